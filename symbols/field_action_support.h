// What the field actions share: the view of one reduction an action works
// on, and the common endings of an action. Internal to the field actions
// (field_actions.cpp, referrer_actions.cpp).
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "symbols/field_actions.h"

namespace field_actions {

inline constexpr char lineFeed = '\n';

// The first `c` in `text` at or after `from`, or npos: string_view::find by
// the library's memchr, which the per-field paths call often.
inline size_t findByte(std::string_view text, char c, size_t from = 0) {
    if (from >= text.size()) return std::string_view::npos;
    const void* at = std::memchr(text.data() + from, c, text.size() - from);
    return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// What an action leaves to the loader.
enum class ActionResult { itemWritten, nothingToCount };

struct Action {
    FieldLoader& ctx;
    const Production& production;

    int16_t kind(int i) const { return production.outputKinds[static_cast<size_t>(i)]; }
    SymbolEntry& at(int32_t s) const { return entry(ctx.symbols, s); }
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
    // A count of a symbol made when it is first met (countOnce), or one of
    // the counts a symbol takes each time it is met (countOccurrence).
    void countOnce(int32_t s) const {
        at(s).count = saturatingAdd(at(s).count, 1);
        if (ctx.countLog != nullptr) ctx.countLog->push_back(firstCountMark(s));
    }
    void countOccurrence(int32_t s) const {
        at(s).count = saturatingAdd(at(s).count, 1);
        if (ctx.countLog != nullptr) ctx.countLog->push_back(s);
    }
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
            if (e.name[i] != ascii::toLower(text[i])) return false;
        }
        return true;
    }

    // Builds prefix + text + suffix in the scratch area.
    std::string_view compose(std::string_view prefix, std::string_view text,
                             std::string_view suffix = {}) const {
        std::string& s = ctx.nameScratch;
        s.clear();
        s.append(prefix);
        s.append(text);
        s.append(suffix);
        return s;
    }
};

ActionResult referrer(Action& a);
ActionResult search(Action& a);

}  // namespace field_actions
