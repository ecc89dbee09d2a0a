// The preloaded symbols 0..348 (grammar symbols, hours, domain types,
// countries, status codes, dash symbols, the root and no-extension files),
// their descriptions, and what the end of a parse fixes: the kind numbers,
// the kind list, the replay-action table, the filter marks and the site's
// own address.
#include <cstdio>

#include "symbols/vocabulary.h"

#include "logread/grammar.h"
#include "symbols/vocabulary_tables.h"

namespace {

// "00:00" .. "23:00", NUL-terminated, for the hour symbols.
struct HourNames {
    std::array<std::array<char, 6>, hourCount> text{};
    constexpr HourNames() {
        for (int h = 0; h < hourCount; ++h) {
            text[static_cast<size_t>(h)] = {static_cast<char>('0' + h / 10),
                                            static_cast<char>('0' + h % 10), ':', '0', '0', '\0'};
        }
    }
};
constexpr HourNames hourNames;
constexpr int16_t hourKind = kindNumber(Kind::hour);

constexpr std::string_view rootFileName = "/";
constexpr std::string_view noExtensionName = "/?";

// Enters a constant name under its whole text without copying it.
int32_t preload(SymbolTable& table, std::string_view name, int16_t kind, int32_t link) {
    lookup(table, name);
    const int32_t index = table.symbolCount++;
    table.slots[static_cast<size_t>(table.probeMemo)] = index;
    table.entries[static_cast<size_t>(index)] = {name.data(), kind, link, 0,
                                                 static_cast<int32_t>(name.size())};
    return index;
}

}  // namespace

void preloadVocabularies(SymbolTable& table) {
    for (int16_t i = 0; i < grammarSymbolCount; ++i) preload(table, grammarSymbolNames[static_cast<size_t>(i)], i, 0);
    for (int h = 0; h < hourCount; ++h) {
        preload(table, std::string_view(hourNames.text[static_cast<size_t>(h)].data(), 5), hourKind, h);
    }
    for (const Vocabulary& v : domainTypes) preload(table, v.name, 0, 0);
    for (const Vocabulary& v : countries) preload(table, v.name, 0, 0);
    for (const Vocabulary& v : statusCodes) preload(table, v.name, 0, 0);
}

void makeDashSymbols(SymbolTable& table, KindTables& tables) {
    for (int k = 1; k <= dashSymbolCount; ++k) {
        const char key[2] = {static_cast<char>(k), '-'};
        const int32_t index = findOrInsert(table, std::string_view(key, 2));
        if (tableFailed(table)) return;  // the table is full (reported)
        SymbolEntry& e = entry(table, index);
        e.kind = static_cast<int16_t>(k);
        e.link = 0;
        // The stored name reads "-" from now on; no lookup finds it again.
        e.name += 1;
        e.length = 1;
        e.hiddenBytes = 1;
        tables.dashSymbol[static_cast<size_t>(k)] = index;
    }
    tables.rootFileSymbol = findOrInsert(table, rootFileName);
    tables.noExtensionSymbol = findOrInsert(table, noExtensionName);
}

std::string_view descriptionOf(const SymbolTable& table, const KindTables& tables, int32_t index) {
    const KindNumbers& k = tables.kinds;
    const int16_t kind = entry(table, index).kind;
    if (kind == 0) return {};
    if (kind == k.domType && index >= firstDomainType && index < firstCountry) {
        return domainTypes[static_cast<size_t>(index - firstDomainType)].description;
    }
    if (kind == k.country && index >= firstCountry && index < firstStatusCode) {
        return countries[static_cast<size_t>(index - firstCountry)].description;
    }
    if (kind == k.fileCode && index >= firstStatusCode && index < firstLogSymbol) {
        return statusCodes[static_cast<size_t>(index - firstStatusCode)].description;
    }
    return {};
}

void finishParse(SymbolTable& table, KindTables& tables, int production) {
    tables.replayActionOf.fill(0);
    for (const Production& p : productions) {
        if (p.action != FieldAction::none && p.outputKindCount > 0) {
            tables.replayActionOf[static_cast<size_t>(p.outputKinds[0])] = static_cast<int16_t>(p.action);
        }
    }
    const Production& log = productions[static_cast<size_t>(production)];
    tables.kindList.fill(0);
    for (size_t i = 0; i < log.outputKindCount && i + 1 < tables.kindList.size(); ++i) {
        tables.kindList[i + 1] = log.outputKinds[i];
    }
    const auto& l = tables.kindList;
    tables.kinds = KindNumbers{l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9],
                               l[10], l[11], l[12], l[13], l[14], l[15], l[16], l[17]};
    restoreFilterMarks(table, tables.kinds, false);

    int32_t best = 0;
    int64_t bestMagnitude = 0;
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        const SymbolEntry& e = entry(table, i);
        if (e.kind != tables.kinds.source) continue;
        const int64_t magnitude = countMagnitude(e.count);
        if (magnitude > bestMagnitude) {
            best = i;
            bestMagnitude = magnitude;
        }
    }
    tables.topSource = best;
    if (best != 0) entry(table, best).count = -bestMagnitude;
}

namespace {

// Kinds left out of the clearing before an accumulation (and out of the
// filter-mark restore after it): their counts are the parse-time counts.
bool keepsParseCount(const KindNumbers& k, int16_t kind) {
    return kind == k.size || kind == k.time || kind == k.keyword;
}

}  // namespace

void restoreFilterMarks(SymbolTable& table, const KindNumbers& kinds, bool accumulatedKindsOnly) {
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        SymbolEntry& e = table.entries[static_cast<size_t>(i)];
        if (accumulatedKindsOnly && keepsParseCount(kinds, e.kind)) continue;
        e.count = restoredFilterMark(e.count);
    }
}

void clearCountsForAccumulation(SymbolTable& table, const KindNumbers& kinds) {
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        SymbolEntry& e = table.entries[static_cast<size_t>(i)];
        if (keepsParseCount(kinds, e.kind)) continue;
        if (e.kind == kinds.fileType || e.kind == kinds.domType || e.kind == kinds.country) e.link = 0;
        e.count = clearedCount(e.count);
    }
}

int64_t sizeBytes(const SymbolTable& table, int32_t sizeSymbol) {
    if (sizeSymbol <= 0 || sizeSymbol >= table.symbolCount) return 0;
    const SymbolEntry& e = table.entries[static_cast<size_t>(sizeSymbol)];
    if (e.link < sizeLinkLimit) return e.link;
    // The name is the number with the byte before it, read as the size
    // action reads it: after its leading spaces.
    const std::string_view text = nameOf(table, sizeSymbol);
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text[i] - '0', &value)) {
            return INT64_MAX;
        }
    }
    return value;
}
