// The field actions: run by the parser at each reduction that carries one,
// they turn the field's text in the window into symbols, classify and link
// new symbols, keep the parse-time counts and append symbol indexes to the
// history, only for fields that changed since the previous record. The end
// of a line closes the record with its time item.
//
// Every read stays inside the current token (or the one byte before it and
// the lookahead that the parser has already scanned); malformed field text
// gives defined symbols, never a read outside the field.
#include <algorithm>
#include <array>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "base/ascii.h"
#include "logread/scanner.h"
#include "symbols/field_action_support.h"
#include "symbols/names.h"

using namespace field_actions;

namespace {

constexpr char endOfText = 0x1A;
constexpr char clientCompanionPrefix = 1;
constexpr char domainCompanionPrefix = 2;
constexpr std::string_view historyFullMessage = "History space not large enough.";

// Whether a client that the scanner read as a word is an IPv6 address, in
// any of its textual forms (compressed, with an IPv4 tail, with a zone index
// after '%'). Only such a text holds a ':', so host names pay one search.
bool isIpv6Address(std::string_view text) {
    if (std::memchr(text.data(), ':', text.size()) == nullptr) return false;
    const size_t zone = text.find('%');
    if (zone != std::string_view::npos && zone + 1 >= text.size()) return false;  // an empty zone
    const std::string_view address = text.substr(0, zone);
    std::array<char, INET6_ADDRSTRLEN> text0{};
    if (address.size() >= text0.size()) return false;
    std::memcpy(text0.data(), address.data(), address.size());
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, text0.data(), &parsed) == 1;
}

ActionResult clientHostName(Action& a) {
    FieldLoader& ctx = a.ctx;
    openUserField(ctx.input);
    const std::string_view host = a.token();
    if (a.repeats(ctx.registers.lastClient, host)) return ActionResult::nothingToCount;
    // An IPv6 address is a visitor known only by address, as an IPv4 one.
    if (isIpv6Address(host)) {
        return a.classifyAppend(ctx.registers.lastClient, findOrInsertHinted(ctx.symbols, host, ctx.hint),
                                kindNumber(Kind::dns));
    }
    const int32_t c = findOrInsertHinted(ctx.symbols, host, ctx.hint);
    if (c == ctx.registers.lastClient) return ActionResult::nothingToCount;
    if (a.isNew(c)) {
        a.at(c).kind = a.kind(0);
        a.countOnce(c);
        std::string& scratch = ctx.nameScratch;
        scratch.resize(host.size() + 1);
        scratch[0] = clientCompanionPrefix;
        const size_t n = reverseLabels(host, scratch.data() + 1, host.size());
        findOrInsert(ctx.symbols, std::string_view(scratch.data(), n + 1));
        const size_t dot = host.size() > 1 ? findByte(host, '.', 1) : std::string_view::npos;
        if (dot != std::string_view::npos) {
            const std::string_view domain = host.substr(dot + 1);
            const int32_t d = findOrInsert(ctx.symbols, domain);
            a.at(c).link = d;
            if (a.isNew(d)) {
                scratch.resize(domain.size() + 1);
                scratch[0] = domainCompanionPrefix;
                const size_t m = reverseLabels(domain, scratch.data() + 1, domain.size());
                findOrInsert(ctx.symbols, std::string_view(scratch.data(), m + 1));
                a.countOnce(d);
                const std::string_view lastLabel = host.substr(host.rfind('.') + 1);
                const int32_t t = findOrInsert(ctx.symbols, lastLabel);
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
    FieldLoader& ctx = a.ctx;
    openUserField(ctx.input);
    if (a.repeats(ctx.registers.lastClient, a.token())) return ActionResult::nothingToCount;
    return a.classifyAppend(ctx.registers.lastClient, findOrInsertHinted(ctx.symbols, a.token(), ctx.hint), a.kind(0));
}

ActionResult userName(Action& a) {
    FieldLoader& ctx = a.ctx;
    const std::string_view field = a.token();
    if (field.size() >= 2 && field[1] == '-') {
        return a.dedupeAppend(ctx.registers.lastUser, a.dash(a.kind(0)));
    }
    std::string_view name = field.size() > 1 ? field.substr(1) : std::string_view{};
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const int32_t u = findOrInsert(ctx.symbols, a.compose("\"", name, "\""));
    return a.classifyAppend(ctx.registers.lastUser, u, a.kind(0));
}

// Reads two characters as a decimal number without validating them.
int twoDigits(char high, char low) { return 10 * (high - '0') + (low - '0'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The symbol of a time text ":mm:ss". A well-formed one (digits, minutes and
// seconds below 60) is remembered by its second of the hour, which names the
// same symbol a lookup of the text would find; `remembered` tells that it
// came so, and was therefore classified when it was first met.
int32_t timeSymbolOf(FieldLoader& ctx, std::string_view text, bool& remembered) {
    remembered = false;
    const bool wellFormed = text[0] == ':' && text[3] == ':' && isDigit(text[1]) && isDigit(text[2]) &&
                            isDigit(text[4]) && isDigit(text[5]) && text[1] < '6' && text[4] < '6';
    if (!wellFormed) return findOrInsert(ctx.symbols, text);
    const int second = 60 * twoDigits(text[1], text[2]) + twoDigits(text[4], text[5]);
    int32_t& known = ctx.timeSymbols[static_cast<size_t>(second)];
    remembered = known != 0;
    if (!remembered) known = findOrInsert(ctx.symbols, text);
    return known;
}

ActionResult dateAndTime(Action& a) {
    FieldLoader& ctx = a.ctx;
    History& history = ctx.history;
    char* const start = reinterpret_cast<char*>(ctx.token.start);
    char* const end = reinterpret_cast<char*>(ctx.token.end);
    // The date text begins with a two-digit day and '/'.
    char* date = start + 1;
    if (end - start < 4 || start[3] != '/') {
        keepOriginalByte(ctx.input.reader, reinterpret_cast<uint8_t*>(start));
        start[0] = '0';
        date = start;
    }
    const std::ptrdiff_t available = end - date;
    // A month name longer than three letters keeps its first three.
    if (available > 10 && date[6] != '/') {
        char* slash = static_cast<char*>(std::memchr(date + 7, '/', static_cast<size_t>(available - 7)));
        if (slash != nullptr && end - (slash + 1) >= 4) {
            for (char* kept = date + 6; kept < date + 11; ++kept) {
                keepOriginalByte(ctx.input.reader, reinterpret_cast<uint8_t*>(kept));
            }
            std::memmove(date + 7, slash + 1, 4);
            date[6] = '/';
        }
    }
    const size_t dateLength = static_cast<size_t>(std::min<std::ptrdiff_t>(11, available));
    const std::string_view dateText(date, dateLength);
    const int32_t d = a.repeats(ctx.registers.lastDate, dateText) ? ctx.registers.lastDate
                                                                  : findOrInsert(ctx.symbols, dateText);
    if (d != ctx.registers.lastDate) {
        if (a.isNew(d)) {
            a.at(d).kind = a.kind(0);
            a.countOnce(d);
            a.at(d).link = weekdayOf(dateText);
        }
        history.items[static_cast<size_t>(history.historyCount)] = d;
        ctx.registers.lastDate = d;
        history.historyCount += 1;
        if (history.historyCount >= history.capacity && !growHistory(history)) return ActionResult::itemWritten;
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
    bool remembered = false;
    const int32_t t = timeSymbolOf(ctx, timeText, remembered);
    ctx.registers.currentTime = t;
    // A remembered time was looked at when first met: its entry, far away
    // in the table, need not be read again.
    if (!remembered && a.isNew(t)) {
        a.at(t).kind = a.kind(1);
        a.at(t).link = 60 * twoDigits(timeText[1], timeText[2]) + twoDigits(timeText[4], timeText[5]);
    }
    const int hour = twoDigits(colon[1], colon[2]);
    const bool digits = colon[1] >= '0' && colon[1] <= '9' && colon[2] >= '0' && colon[2] <= '9';
    // An hour outside 00..23 is recorded as the unknown hour.
    const int32_t h = digits && hour < 24 ? firstHour + hour
                                          : ctx.kindTables.dashSymbol[static_cast<size_t>(entry(ctx.symbols, firstHour).kind)];
    if (h != ctx.registers.lastHour) {
        if (h >= firstHour && h < firstHour + 24) a.countOccurrence(h);
        history.items[static_cast<size_t>(history.historyCount)] = h;
        ctx.registers.lastHour = h;
        history.historyCount += 1;
        if (history.historyCount >= history.capacity && !growHistory(history)) return ActionResult::itemWritten;
    }
    return ActionResult::nothingToCount;
}

ActionResult request(Action& a) {
    FieldLoader& ctx = a.ctx;
    int32_t& lastFile = ctx.registers.lastFile;
    const RequestTarget target = requestTarget(a.token());
    if (target.kind == RequestTarget::none) return a.dedupeAppend(lastFile, a.dash(a.kind(0)));
    const int32_t f = target.kind == RequestTarget::root
                          ? ctx.kindTables.rootFileSymbol
                          : findOrInsertOfKindHinted(ctx.symbols, target.path, a.kind(0), ctx.hint);
    if (f == lastFile) return ActionResult::nothingToCount;
    if (a.isNew(f)) {
        const std::string_view path = target.path;
        a.at(f).kind = a.kind(0);
        a.countOnce(f);
        const size_t dot = path.rfind('.');
        const int32_t t = dot == std::string_view::npos ? ctx.kindTables.noExtensionSymbol
                                                        : findOrInsert(ctx.symbols, path.substr(dot));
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
    FieldLoader& ctx = a.ctx;
    // A server that wrote no status (or a format without one) gives '-'.
    if (a.production.rightLength == 1 && a.token() == "-") return a.dedupeAppend(ctx.registers.lastCode, a.dash(a.kind(0)));
    if (a.repeats(ctx.registers.lastCode, a.token())) return ActionResult::nothingToCount;
    return a.classifyAppend(ctx.registers.lastCode, findOrInsert(ctx.symbols, a.token()), a.kind(0));
}

// Decimal value of a size text after its leading spaces, as a size's link
// holds it: sizes from sizeLinkLimit on are read again from the name
// (sizeBytes), so the link saturates there.
int32_t sizeValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), sizeLinkLimit);
    }
    return static_cast<int32_t>(value);
}

ActionResult size(Action& a) {
    FieldLoader& ctx = a.ctx;
    const std::string_view field = a.token();
    int32_t z;
    if (!field.empty() && field[0] == '-') {
        z = a.dash(a.kind(0));
    } else {
        // The number with the byte before it, so that a size never shares a
        // symbol with a status code or another number of the line.
        const std::string_view text = sizeName(field);
        z = findOrInsertHinted(ctx.symbols, text, ctx.hint);
        a.countOccurrence(z);
        if (a.isNew(z)) {
            a.at(z).kind = a.kind(0);
            a.at(z).link = sizeValue(text);
        }
    }
    return a.dedupeAppend(ctx.registers.lastSize, z);
}

// The user agent: the quoted text of production 23, which production 27
// extends by a query token (an agent with a '?' in it); none for production
// 22. Kept in the registers until the record ends.
ActionResult agent(Action& a) {
    FieldLoader& ctx = a.ctx;
    const uint8_t length = a.production.rightLength;
    if (length == 0) {
        ctx.registers.agent = 0;
        return ActionResult::nothingToCount;
    }
    std::string_view text = a.token();
    if (length == 1 && !text.empty() && text.front() == '"') text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    if (length == 1) {
        const std::string_view last = ctx.agents.text(ctx.registers.agent);
        if (ctx.registers.agent == 0 || last != text) ctx.registers.agent = findOrAddRecentAgent(ctx.agents, text);
        return ActionResult::nothingToCount;
    }
    const std::string_view joined = a.compose(ctx.agents.text(ctx.registers.agent), text);
    ctx.registers.agent = findOrAddAgent(ctx.agents, joined);
    return ActionResult::nothingToCount;
}

ActionResult endOfRecordAction(Action& a) {
    FieldLoader& ctx = a.ctx;
    History& history = ctx.history;
    if (history.historyCount <= history.recordMark) return ActionResult::nothingToCount;
    // A record before any time stamp closes with the unknown time.
    const int32_t time = ctx.registers.currentTime != 0 ? ctx.registers.currentTime : a.dash(a.kind(0));
    appendAgentChange(ctx.agents, history.historyCount, ctx.registers.agent);
    history.recordMark = history.historyCount;
    history.restartPosition = history.historyCount + 1;
    ctx.storedRegisters = ctx.registers;
    return a.append(time);
}

}  // namespace

RequestTarget requestTarget(std::string_view field) {
    if (field.size() >= 2 && field[1] == '-') return {};
    // The path follows the first space after the method.
    const size_t space = findByte(field, ' ', 1);
    if (space == std::string_view::npos || space + 1 >= field.size()) return {};  // no path at all
    const std::string_view rest = field.substr(space + 1);
    if (rest.size() == 1 && rest[0] == '/') return {RequestTarget::root, rest};
    // A closing quote as the token's last byte counts as a space.
    const std::string_view body = field.back() == '"' && field.size() > space + 1
                                      ? field.substr(space + 1, field.size() - space - 2)
                                      : rest;
    const size_t pathEnd = body.empty() ? std::string_view::npos : findByte(body, ' ', 1);
    std::string_view path = body.substr(0, pathEnd);
    if (path.empty()) return {};
    if (path.size() == 1) return {RequestTarget::root, path};
    if (path.back() == '/') path.remove_suffix(1);
    return {RequestTarget::file, path};
}

std::string_view sizeName(std::string_view field) { return {field.data() - 1, field.size() + 1}; }

// A line that ends right after the host, or right after the identity field,
// is left alone: writing there would swallow a line end and the next line
// with it, and such a line is rejected.
void openUserField(LogInput& input) {
    const char lookahead = static_cast<char>(*input.lineScanner.tokenStart);
    char& separator = *reinterpret_cast<char*>(input.lineScanner.scanPosition);
    if (lookahead == lineFeed || lookahead == endOfText) return;
    if (separator == lineFeed || separator == endOfText) return;
    keepOriginalByte(input.reader, reinterpret_cast<uint8_t*>(&separator));
    separator = '[';
}

FieldLoader::FieldLoader(LogInput& in, SymbolTable& table, KindTables& kinds, History& store,
                         const EngineLimits& limits, AgentColumn& agentColumn)
    : input(in), token(in.token), lineScanner(in.lineScanner), symbols(table), kindTables(kinds),
      history(store), agents(agentColumn) {
    nameScratch.reserve(static_cast<size_t>(limits.windowBytes) * 2 + 64);
}

bool FieldLoader::field(FieldAction action, int production) {
    Action a{*this, productions[static_cast<size_t>(production)]};
    ActionResult result = ActionResult::nothingToCount;
    switch (action) {
    case FieldAction::clientHostName: result = clientHostName(a); break;
    case FieldAction::statusCode: result = statusCode(a); break;
    case FieldAction::clientAddress: result = clientAddress(a); break;
    case FieldAction::dateAndTime: result = dateAndTime(a); break;
    case FieldAction::request: result = request(a); break;
    case FieldAction::search: result = search(a); break;
    case FieldAction::size: result = size(a); break;
    case FieldAction::referrer: result = referrer(a); break;
    case FieldAction::endOfRecord: result = endOfRecordAction(a); break;
    case FieldAction::userName: result = userName(a); break;
    case FieldAction::agent: result = agent(a); break;
    case FieldAction::finishParse: finishParse(symbols, kindTables, production); break;
    case FieldAction::none: break;
    }
    if (result == ActionResult::itemWritten) {
        history.historyCount += 1;
        if (history.historyCount >= history.capacity && !growHistory(history)) {
            input.diagnostics.report(history.fixed ? historyFullMessage : historyMemoryMessage);
        }
    }
    return !input.failed();
}

void FieldLoader::lineRejected() {
    history.historyCount = history.restartPosition;
    registers = storedRegisters;
}

void FieldLoader::continueFrom(const FieldLoader& other) {
    registers = other.registers;
    storedRegisters = other.storedRegisters;
    timeSymbols = other.timeSymbols;
}

bool FieldLoader::logEnded(int production) {
    finishParse(symbols, kindTables, production);
    return !input.failed();
}
