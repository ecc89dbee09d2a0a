// The field actions: run by the parser at each reduction that carries one,
// they turn the field's text in the window into symbols, classify and link
// new symbols, keep the parse-time counts and append symbol indexes to the
// history, only for fields that changed since the previous record. The end
// of a line closes the record with its time item. Also the history store.
//
// Every read stays inside the current token (or the one byte before it and
// the lookahead that the parser has already scanned); malformed field text
// gives defined symbols, never a read outside the field.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/engine.h"
#include "engine/parser_tables.h"

namespace {

constexpr char lineFeed = '\n';
constexpr char endOfText = 0x1A;
constexpr char clientCompanionPrefix = 1;
constexpr char domainCompanionPrefix = 2;
constexpr std::string_view historyMemoryMessage = "Not enough memory available for the history.";

struct Action {
    EngineContext& ctx;
    const Production& production;

    int16_t kind(int i) const { return production.outputKinds[static_cast<size_t>(i)]; }
    SymbolEntry& at(int32_t s) const { return entry(ctx, s); }
    bool isNew(int32_t s) const { return at(s).kind == 0; }
    int32_t dash(int16_t k) const { return ctx.kindTables.dashSymbol[static_cast<size_t>(k)]; }
    std::string_view token() const { return ctx.token.text(); }
    char lookaheadFirst() const { return static_cast<char>(*ctx.lineScanner.tokenStart); }

    ActionResult append(int32_t s) const {
        ctx.history.items[static_cast<size_t>(ctx.history.historyCount)] = s;
        return ActionResult::itemWritten;
    }
    ActionResult dedupeAppend(int32_t& last, int32_t s) const {
        if (s == last) return ActionResult::nothingToCount;
        last = s;
        return append(s);
    }
    void countOnce(int32_t s) const { at(s).count = saturatingAdd(at(s).count, 1); }
    // The common ending: dedupe against the register, give a new symbol its
    // kind and its one count, append it.
    ActionResult classifyAppend(int32_t& last, int32_t s, int16_t newKind) const {
        if (s == last) return ActionResult::nothingToCount;
        if (isNew(s)) {
            at(s).kind = newKind;
            countOnce(s);
        }
        return dedupeAppend(last, s);
    }

    // Whether a field repeats the value of its register. Most fields of a
    // record equal the previous record's, and the register's symbol is the
    // one a lookup of the same text returns (a name's first match in its
    // probe sequence never changes), so the lookup can be skipped. Dash
    // symbols are never found by their text and never match here.
    bool repeats(int32_t last, std::string_view text, bool folded = false) const {
        if (last <= 0 || (last >= firstLogSymbol && last < firstLogSymbol + dashSymbolCount)) return false;
        const SymbolEntry& e = at(last);
        if (e.length != static_cast<int32_t>(text.size())) return false;
        if (!folded) return std::memcmp(e.name, text.data(), text.size()) == 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            if (e.name[i] != c) return false;
        }
        return true;
    }

    // Builds prefix + text + suffix in the scratch area.
    std::string_view compose(std::string_view prefix, std::string_view text,
                             std::string_view suffix = {}) const {
        std::string& s = ctx.nameScratch;
        s.assign(prefix);
        s.append(text);
        s.append(suffix);
        return s;
    }
};

// Overwrites the separator after the identity field with '[' so that the user
// field is scanned as one bracketed token. A line that ends right after the
// host, or right after the identity field, is left alone: writing there would
// swallow a line end and the next line with it, and such a line is rejected.
void openUserField(EngineContext& ctx) {
    const char lookahead = static_cast<char>(*ctx.lineScanner.tokenStart);
    char& separator = *reinterpret_cast<char*>(ctx.lineScanner.scanPosition);
    if (lookahead == lineFeed || lookahead == endOfText) return;
    if (separator == lineFeed || separator == endOfText) return;
    separator = '[';
}

ActionResult clientHostName(Action& a) {
    EngineContext& ctx = a.ctx;
    openUserField(ctx);
    const std::string_view host = a.token();
    if (a.repeats(ctx.registers.lastClient, host)) return ActionResult::nothingToCount;
    const int32_t c = findOrInsert(ctx, host);
    if (c == ctx.registers.lastClient) return ActionResult::nothingToCount;
    if (a.isNew(c)) {
        a.at(c).kind = a.kind(0);
        a.countOnce(c);
        std::string& scratch = ctx.nameScratch;
        scratch.resize(host.size() + 1);
        scratch[0] = clientCompanionPrefix;
        const size_t n = reverseLabels(host, scratch.data() + 1, host.size());
        findOrInsert(ctx, std::string_view(scratch.data(), n + 1));
        const size_t dot = host.size() > 1 ? host.find('.', 1) : std::string_view::npos;
        if (dot != std::string_view::npos) {
            const std::string_view domain = host.substr(dot + 1);
            const int32_t d = findOrInsert(ctx, domain);
            a.at(c).link = d;
            if (a.isNew(d)) {
                scratch.resize(domain.size() + 1);
                scratch[0] = domainCompanionPrefix;
                const size_t m = reverseLabels(domain, scratch.data() + 1, domain.size());
                findOrInsert(ctx, std::string_view(scratch.data(), m + 1));
                a.countOnce(d);
                const std::string_view lastLabel = host.substr(host.rfind('.') + 1);
                const int32_t t = findOrInsert(ctx, lastLabel);
                bool classify = true;
                if (t != d) {
                    a.at(d).kind = a.kind(1);
                    a.at(d).link = t;
                    classify = a.isNew(t);
                    if (classify) a.countOnce(t);
                }
                if (classify) a.at(t).kind = lastLabel.size() > 2 ? a.kind(2) : a.kind(3);
            }
        }
    }
    ctx.registers.lastClient = c;
    return a.append(c);
}

ActionResult clientAddress(Action& a) {
    EngineContext& ctx = a.ctx;
    openUserField(ctx);
    if (a.repeats(ctx.registers.lastClient, a.token())) return ActionResult::nothingToCount;
    return a.classifyAppend(ctx.registers.lastClient, findOrInsert(ctx, a.token()), a.kind(0));
}

ActionResult userName(Action& a) {
    EngineContext& ctx = a.ctx;
    const std::string_view field = a.token();
    if (field.size() >= 2 && field[1] == '-') {
        return a.dedupeAppend(ctx.registers.lastUser, a.dash(a.kind(0)));
    }
    std::string_view name = field.size() > 1 ? field.substr(1) : std::string_view{};
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const int32_t u = findOrInsert(ctx, a.compose("\"", name, "\""));
    return a.classifyAppend(ctx.registers.lastUser, u, a.kind(0));
}

// Reads two characters as a decimal number without validating them.
int twoDigits(char high, char low) { return 10 * (high - '0') + (low - '0'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The symbol of a time text ":mm:ss". A well-formed one (digits, minutes and
// seconds below 60) is remembered by its second of the hour, which names the
// same symbol a lookup of the text would find.
int32_t timeSymbolOf(EngineContext& ctx, std::string_view text) {
    const bool wellFormed = text[0] == ':' && text[3] == ':' && isDigit(text[1]) && isDigit(text[2]) &&
                            isDigit(text[4]) && isDigit(text[5]) && text[1] < '6' && text[4] < '6';
    if (!wellFormed) return findOrInsert(ctx, text);
    const int second = 60 * twoDigits(text[1], text[2]) + twoDigits(text[4], text[5]);
    int32_t& known = ctx.timeSymbols[static_cast<size_t>(second)];
    if (known == 0) known = findOrInsert(ctx, text);
    return known;
}

ActionResult dateAndTime(Action& a) {
    EngineContext& ctx = a.ctx;
    History& history = ctx.history;
    char* const start = reinterpret_cast<char*>(ctx.token.start);
    char* const end = reinterpret_cast<char*>(ctx.token.end);
    // The date text begins with a two-digit day and '/'.
    char* date = start + 1;
    if (end - start < 4 || start[3] != '/') {
        start[0] = '0';
        date = start;
    }
    const std::ptrdiff_t available = end - date;
    // A month name longer than three letters keeps its first three.
    if (available > 10 && date[6] != '/') {
        char* slash = static_cast<char*>(std::memchr(date + 7, '/', static_cast<size_t>(available - 7)));
        if (slash != nullptr && end - (slash + 1) >= 4) {
            std::memmove(date + 7, slash + 1, 4);
            date[6] = '/';
        }
    }
    const size_t dateLength = static_cast<size_t>(std::min<std::ptrdiff_t>(11, available));
    const std::string_view dateText(date, dateLength);
    const int32_t d = a.repeats(ctx.registers.lastDate, dateText) ? ctx.registers.lastDate
                                                                  : findOrInsert(ctx, dateText);
    if (d != ctx.registers.lastDate) {
        if (a.isNew(d)) {
            a.at(d).kind = a.kind(0);
            a.countOnce(d);
            a.at(d).link = weekdayOf(dateText);
        }
        history.items[static_cast<size_t>(history.historyCount)] = d;
        ctx.registers.lastDate = d;
        history.historyCount += 1;
        if (history.historyCount >= history.capacity) return ActionResult::itemWritten;
    }
    // Time ":mm:ss" and hour "hh" follow the first ':' at or after byte 11.
    const std::ptrdiff_t from = std::min<std::ptrdiff_t>(11, available);
    const char* colon = static_cast<const char*>(
        std::memchr(date + from, ':', static_cast<size_t>(available - from)));
    if (colon == nullptr || end - colon < 9) {
        ctx.registers.currentTime = a.dash(a.kind(1));
        return ActionResult::nothingToCount;
    }
    const std::string_view timeText(colon + 3, 6);
    const int32_t t = timeSymbolOf(ctx, timeText);
    ctx.registers.currentTime = t;
    if (a.isNew(t)) {
        a.at(t).kind = a.kind(1);
        a.at(t).link = 60 * twoDigits(timeText[1], timeText[2]) + twoDigits(timeText[4], timeText[5]);
    }
    const int hour = twoDigits(colon[1], colon[2]);
    const bool digits = colon[1] >= '0' && colon[1] <= '9' && colon[2] >= '0' && colon[2] <= '9';
    // An hour outside 00..23 is recorded as the unknown hour.
    const int32_t h = digits && hour < 24 ? firstHour + hour
                                          : ctx.kindTables.dashSymbol[static_cast<size_t>(entry(ctx, firstHour).kind)];
    if (h != ctx.registers.lastHour) {
        if (h >= firstHour && h < firstHour + 24) a.countOnce(h);
        history.items[static_cast<size_t>(history.historyCount)] = h;
        ctx.registers.lastHour = h;
        history.historyCount += 1;
        if (history.historyCount >= history.capacity) return ActionResult::itemWritten;
    }
    return ActionResult::nothingToCount;
}

ActionResult request(Action& a) {
    EngineContext& ctx = a.ctx;
    const std::string_view field = a.token();
    int32_t& lastFile = ctx.registers.lastFile;
    const int32_t fileDash = a.dash(a.kind(0));
    if (field.size() >= 2 && field[1] == '-') return a.dedupeAppend(lastFile, fileDash);
    // The path follows the first space after the method.
    const size_t space = field.find(' ', 1);
    if (space == std::string_view::npos || space + 1 >= field.size()) {
        return a.dedupeAppend(lastFile, fileDash);  // no path at all
    }
    std::string_view rest = field.substr(space + 1);
    // A closing quote as the token's last byte counts as a space.
    std::string_view body = field.back() == '"' && field.size() > space + 1
                                ? field.substr(space + 1, field.size() - space - 2)
                                : rest;
    int32_t f;
    std::string_view path;
    if (rest.size() == 1 && rest[0] == '/') {
        f = ctx.kindTables.rootFileSymbol;
        path = rest;
    } else {
        const size_t pathEnd = body.empty() ? std::string_view::npos : body.find(' ', 1);
        path = body.substr(0, pathEnd);
        if (path.empty()) return a.dedupeAppend(lastFile, fileDash);
        if (path.size() == 1) {
            f = ctx.kindTables.rootFileSymbol;
        } else {
            if (path.back() == '/') path.remove_suffix(1);
            f = findOrInsertOfKind(ctx, path, a.kind(0));
        }
    }
    if (f == lastFile) return ActionResult::nothingToCount;
    if (a.isNew(f)) {
        a.at(f).kind = a.kind(0);
        a.countOnce(f);
        const size_t dot = path.rfind('.');
        const int32_t t = dot == std::string_view::npos ? ctx.kindTables.noExtensionSymbol
                                                        : findOrInsert(ctx, path.substr(dot));
        a.at(f).link = t;
        if (a.isNew(t)) {
            a.at(t).kind = a.kind(1);
            a.countOnce(t);
        }
    }
    lastFile = f;
    return a.append(f);
}

ActionResult statusCode(Action& a) {
    EngineContext& ctx = a.ctx;
    if (a.repeats(ctx.registers.lastCode, a.token())) return ActionResult::nothingToCount;
    return a.classifyAppend(ctx.registers.lastCode, findOrInsert(ctx, a.token()), a.kind(0));
}

// Decimal value of a size text after its leading spaces; saturates at the
// largest 32-bit value.
int32_t sizeValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

ActionResult size(Action& a) {
    EngineContext& ctx = a.ctx;
    const std::string_view field = a.token();
    int32_t z;
    if (!field.empty() && field[0] == '-') {
        z = a.dash(a.kind(0));
    } else {
        // The number with the byte before it, so that a size never shares a
        // symbol with a status code or another number of the line.
        const std::string_view text(field.data() - 1, field.size() + 1);
        z = findOrInsert(ctx, text);
        a.countOnce(z);
        if (a.isNew(z)) {
            a.at(z).kind = a.kind(0);
            a.at(z).link = sizeValue(text);
        }
    }
    return a.dedupeAppend(ctx.registers.lastSize, z);
}

ActionResult referrer(Action& a) {
    EngineContext& ctx = a.ctx;
    int32_t& lastSource = ctx.registers.lastSource;
    const std::string_view field = a.token();
    const int32_t sourceDash = a.dash(a.kind(0));
    if (a.production.rightLength == 0 || field.empty() || field[0] != '"' || field.size() < 2 ||
        field[1] == '-' || field[1] == '"' || a.lookaheadFirst() == lineFeed) {
        return a.dedupeAppend(lastSource, sourceDash);
    }
    std::string_view site = field.substr(1);
    const bool beforeQuery = *ctx.token.end == '?';
    if (!beforeQuery) {
        if (site.back() == '"') site.remove_suffix(1);
        // An http(s) address keeps its scheme and host.
        if (!site.empty() && site[0] == 'h' && site.size() > 8) {
            const size_t slash = site.find('/', 8);
            if (slash != std::string_view::npos) site = site.substr(0, slash);
        }
    }
    const int32_t r = a.repeats(lastSource, site, true) ? lastSource
                                                        : findOrInsertFoldedOfKind(ctx, site, a.kind(0));
    a.countOnce(r);
    if (r == lastSource) return ActionResult::nothingToCount;
    if (a.isNew(r)) {
        a.at(r).kind = a.kind(0);
        if (!site.empty() && site[0] == 'n') {
            std::string_view group;
            bool hasGroup = false;
            const size_t at = site.rfind('@');
            const size_t percent = site.rfind('%');
            if (at != std::string_view::npos && at > 0) {
                group = site.substr(at + 1);
                hasGroup = true;
            } else if (percent != std::string_view::npos && percent > 0) {
                // A '%' among the last two characters leaves no text at all:
                // no newsgroup.
                hasGroup = percent + 3 <= site.size();
                if (hasGroup) group = site.substr(percent + 3);
            }
            if (hasGroup) {
                const int32_t g = findOrInsertFolded(ctx, group);
                if (a.isNew(g)) {
                    a.at(g).kind = a.kind(1);
                    a.countOnce(g);
                }
                a.at(r).link = g;
            }
        }
    }
    lastSource = r;
    return a.append(r);
}

bool gateOpen(EngineContext& ctx) {
    const FieldRegisters& r = ctx.registers;
    if (entry(ctx, r.lastSource).count <= 0 || entry(ctx, r.lastClient).count <= 0) return false;
    const int32_t d = entry(ctx, r.lastClient).link;
    if (d != 0) {
        if (entry(ctx, d).count <= 0) return false;
        const int32_t t = entry(ctx, d).link;
        if (t != 0 && entry(ctx, t).count <= 0) return false;
    }
    return true;
}

ActionResult search(Action& a) {
    EngineContext& ctx = a.ctx;
    int32_t& lastSearch = ctx.registers.lastSearch;
    const int32_t searchDash = a.dash(a.kind(0));
    uint8_t* const start = ctx.token.start;
    uint8_t* const end = ctx.token.end;
    if (a.lookaheadFirst() == lineFeed || start == end || *start != '?') {
        return a.dedupeAppend(lastSearch, searchDash);
    }
    if (!gateOpen(ctx)) return ActionResult::nothingToCount;
    start[0] = '&';
    end[-1] = '&';
    ctx.queryScanner.end = end;
    ctx.token.end = start;
    // The phrase is gathered behind the keyword text in the scratch area.
    std::string& scratch = ctx.nameScratch;
    scratch.assign("[");
    const size_t phraseEnd = static_cast<size_t>(end - start) + 2;
    scratch.resize(phraseEnd + 1);
    size_t phraseLength = 1;
    bool anyWord = false;
    const int16_t keywordKind = a.kind(1);
    for (int16_t code = nextQueryToken(ctx); code != queryEnd; code = nextQueryToken(ctx)) {
        if (code != queryKeyword) continue;
        const std::string_view word = ctx.token.text();
        std::memcpy(scratch.data() + phraseLength, word.data(), word.size());
        phraseLength += word.size();
        scratch[phraseLength++] = ' ';
        anyWord = true;
        // The keyword's text is built after the phrase, in the same area.
        const size_t keywordAt = scratch.size();
        scratch.push_back('\'');
        scratch.append(word);
        scratch.push_back('\'');
        const int32_t k = findOrInsertFolded(ctx, std::string_view(scratch).substr(keywordAt));
        scratch.resize(keywordAt);
        if (a.isNew(k)) {
            a.at(k).kind = keywordKind;
            a.countOnce(k);
        } else if (a.at(k).kind == keywordKind) {
            a.countOnce(k);
        }
    }
    ctx.token.start = start;
    ctx.token.end = end;
    if (!anyWord) return a.dedupeAppend(lastSearch, searchDash);
    scratch[phraseLength - 1] = ']';
    return a.classifyAppend(lastSearch, findOrInsert(ctx, std::string_view(scratch.data(), phraseLength)), a.kind(0));
}

ActionResult endOfRecordAction(Action& a) {
    EngineContext& ctx = a.ctx;
    History& history = ctx.history;
    if (history.historyCount <= history.recordMark) return ActionResult::nothingToCount;
    // A record before any time stamp closes with the unknown time.
    const int32_t time = ctx.registers.currentTime != 0 ? ctx.registers.currentTime : a.dash(a.kind(0));
    history.recordMark = history.historyCount;
    history.restartPosition = history.historyCount + 1;
    ctx.storedRegisters = ctx.registers;
    return a.append(time);
}

}  // namespace

ActionResult runFieldAction(EngineContext& ctx, int action, int production) {
    Action a{ctx, productions[static_cast<size_t>(production)]};
    switch (action) {
    case 0: return clientHostName(a);
    case 1: return statusCode(a);
    case 2: return clientAddress(a);
    case 3: return dateAndTime(a);
    case 4: return request(a);
    case 5: return search(a);
    case 6: return size(a);
    case 7: return referrer(a);
    case 8: return endOfRecordAction(a);
    case 9: return userName(a);
    case 10: finishParse(ctx, production); return ActionResult::nothingToCount;
    default: return ActionResult::nothingToCount;
    }
}

void rollBackRejectedLine(EngineContext& ctx) {
    ctx.history.historyCount = ctx.history.restartPosition;
    ctx.registers = ctx.storedRegisters;
}

void allocateHistory(EngineContext& ctx) {
    History& history = ctx.history;
    const EngineLimits& limits = ctx.limits;
    history.items.reset(new (std::nothrow) int32_t[static_cast<size_t>(limits.historyItems)]);
    ctx.replayState.days.reset(new (std::nothrow) DayEntry[static_cast<size_t>(limits.dayListDays)]);
    if (!history.items || !ctx.replayState.days) {
        history.items.reset();
        reportError(ctx, historyMemoryMessage);
        return;
    }
    history.items[0] = 0;
    history.capacity = limits.historyItems;
    history.historyCount = 1;
    history.recordMark = 1;
    history.restartPosition = 1;
    history.replayStart = 1;
    history.flagWord = 0;
    ctx.replayState.dayCount = 0;
    ctx.timeSymbols.fill(0);
    ctx.nameScratch.reserve(static_cast<size_t>(limits.windowBytes) * 2 + 64);
}

void releaseHistory(EngineContext& ctx) {
    ctx.history.items.reset();
    ctx.history.capacity = 0;
}

int32_t historyBytes(const EngineContext& ctx) {
    return static_cast<int32_t>(4 * static_cast<int64_t>(ctx.history.historyCount - 1));
}

int weekdayOf(std::string_view dateText) {
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto at = [&](size_t i) { return i < dateText.size() ? dateText[i] : '0'; };
    const int64_t day = twoDigits(at(0), at(1));
    int64_t month = 13;
    const std::string_view name = dateText.size() >= 6 ? dateText.substr(3, 3) : std::string_view{};
    for (int m = 0; m < 12; ++m) {
        if (name == months[m]) month = m + 1;
    }
    int64_t year = 0;
    for (size_t i = 7; i < 11; ++i) year = year * 10 + (at(i) - '0');
    if (month == 13) {
        month = 1;
        year += 1;
    }
    // Days from 1 January 1970 in the proleptic Gregorian calendar.
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return static_cast<int>(((4 + days) % 7 + 7) % 7);
}

size_t reverseLabels(std::string_view name, char* out, size_t outSize) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    // A dot at the very end stays with the last label.
    const bool trailingDot = name.size() > 1 && name.back() == '.';
    std::string_view core = trailingDot ? name.substr(0, name.size() - 1) : name;
    size_t written = 0;
    const auto put = [&](std::string_view piece) {
        const size_t n = std::min(piece.size(), outSize - written);
        std::memcpy(out + written, piece.data(), n);
        written += n;
    };
    size_t labelEnd = core.size();
    bool first = true;
    for (;;) {
        const size_t dot = labelEnd == 0 ? std::string_view::npos : core.rfind('.', labelEnd - 1);
        const size_t labelStart = dot == std::string_view::npos ? 0 : dot + 1;
        if (!first) put(".");
        put(core.substr(labelStart, labelEnd - labelStart));
        if (first && trailingDot) put(".");
        first = false;
        if (dot == std::string_view::npos) break;
        labelEnd = dot;
    }
    return written;
}
