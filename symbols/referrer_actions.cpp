// The field actions of the referrer and its query: the referring site (or
// newsgroup) and, behind a gate of unfiltered visitor and site, the search
// phrase and its keywords (a record behind a closed gate has no phrase).
#include <cstring>

#include "logread/scanner.h"
#include "symbols/field_action_support.h"
#include "symbols/search_keywords.h"

namespace field_actions {

namespace {

bool gateOpen(FieldLoader& ctx) {
    const FieldRegisters& r = ctx.registers;
    if (entry(ctx.symbols, r.lastSource).count <= 0 || entry(ctx.symbols, r.lastClient).count <= 0) return false;
    const int32_t d = entry(ctx.symbols, r.lastClient).link;
    if (d != 0) {
        if (entry(ctx.symbols, d).count <= 0) return false;
        const int32_t t = entry(ctx.symbols, d).link;
        if (t != 0 && entry(ctx.symbols, t).count <= 0) return false;
    }
    return true;
}

}  // namespace

ActionResult referrer(Action& a) {
    FieldLoader& ctx = a.ctx;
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
            const size_t slash = findByte(site, '/', 8);
            if (slash != std::string_view::npos) site = site.substr(0, slash);
        }
    }
    const int32_t r = a.repeats(lastSource, site, true) ? lastSource
                                                        : findOrInsertFoldedOfKind(ctx.symbols, site, a.kind(0));
    a.countOccurrence(r);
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
                const int32_t g = findOrInsertFolded(ctx.symbols, group);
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

ActionResult search(Action& a) {
    FieldLoader& ctx = a.ctx;
    int32_t& lastSearch = ctx.registers.lastSearch;
    const int32_t searchDash = a.dash(a.kind(0));
    uint8_t* const start = ctx.token.start;
    uint8_t* const end = ctx.token.end;
    if (a.lookaheadFirst() == lineFeed || start == end || *start != '?') {
        return a.dedupeAppend(lastSearch, searchDash);
    }
    // Behind a closed gate the phrase is not recorded: the record stores
    // that it has none, or it would carry on the previous record's phrase
    // (which a report with the filter off would count for it).
    if (!gateOpen(ctx)) return a.dedupeAppend(lastSearch, searchDash);
    keepOriginalByte(ctx.input.reader, start);
    keepOriginalByte(ctx.input.reader, end - 1);
    start[0] = '&';
    end[-1] = '&';
    ctx.token.end = start;
    // The phrase is gathered behind the keyword text in the scratch area.
    std::string& scratch = ctx.nameScratch;
    scratch.clear();
    scratch.push_back(phraseOpen);
    const size_t phraseEnd = static_cast<size_t>(end - start) + 2;
    scratch.resize(phraseEnd + 1);
    size_t phraseLength = 1;
    bool anyWord = false;
    const int16_t keywordKind = a.kind(1);
    for (int16_t code = nextQueryToken(ctx.token, end); code != queryEnd; code = nextQueryToken(ctx.token, end)) {
        if (code != queryKeyword) continue;
        const std::string_view word = ctx.token.text();
        std::memcpy(scratch.data() + phraseLength, word.data(), word.size());
        phraseLength += word.size();
        scratch[phraseLength++] = phraseWordSeparator;
        anyWord = true;
        // The keyword's text is built after the phrase, in the same area.
        const size_t keywordAt = scratch.size();
        scratch.push_back(keywordQuote);
        scratch.append(word);
        scratch.push_back(keywordQuote);
        const int32_t k = findOrInsertFolded(ctx.symbols, std::string_view(scratch).substr(keywordAt));
        scratch.resize(keywordAt);
        // Met first or again, a keyword counts each time.
        if (a.isNew(k)) {
            a.at(k).kind = keywordKind;
            a.countOccurrence(k);
        } else if (a.at(k).kind == keywordKind) {
            a.countOccurrence(k);
        }
    }
    ctx.token.start = start;
    ctx.token.end = end;
    if (!anyWord) return a.dedupeAppend(lastSearch, searchDash);
    scratch[phraseLength - 1] = phraseClose;
    return a.classifyAppend(lastSearch, findOrInsert(ctx.symbols, std::string_view(scratch.data(), phraseLength)), a.kind(0));
}

}  // namespace field_actions
