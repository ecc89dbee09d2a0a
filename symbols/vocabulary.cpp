// The preloaded symbols 0..348 (grammar symbols, hours, domain types,
// countries, status codes, dash symbols, the root and no-extension files),
// their descriptions, and what the end of a parse fixes: the kind numbers,
// the kind list, the replay-action table, the filter marks and the site's
// own address.
#include <cstdio>

#include "engine/engine.h"
#include "engine/parser_tables.h"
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
constexpr int16_t hourKind = 9;  // the grammar symbol "{Hour}"

constexpr std::string_view rootFileName = "/";
constexpr std::string_view noExtensionName = "/?";

// Enters a constant name under its whole text without copying it.
int32_t preload(EngineContext& ctx, std::string_view name, int16_t kind, int32_t link) {
    SymbolTable& table = ctx.symbols;
    lookup(ctx, name);
    const int32_t index = table.symbolCount++;
    table.slots[static_cast<size_t>(table.probeMemo)] = index;
    table.entries[static_cast<size_t>(index)] = {name.data(), kind, link, 0,
                                                 static_cast<int32_t>(name.size())};
    return index;
}

}  // namespace

void preloadVocabularies(EngineContext& ctx) {
    for (int16_t i = 0; i < grammarSymbolCount; ++i) preload(ctx, grammarSymbolNames[static_cast<size_t>(i)], i, 0);
    for (int h = 0; h < hourCount; ++h) {
        preload(ctx, std::string_view(hourNames.text[static_cast<size_t>(h)].data(), 5), hourKind, h);
    }
    for (const Vocabulary& v : domainTypes) preload(ctx, v.name, 0, 0);
    for (const Vocabulary& v : countries) preload(ctx, v.name, 0, 0);
    for (const Vocabulary& v : statusCodes) preload(ctx, v.name, 0, 0);
}

void makeDashSymbols(EngineContext& ctx) {
    ctx.registers = FieldRegisters{};
    ctx.storedRegisters = FieldRegisters{};
    KindTables& tables = ctx.kindTables;
    for (int k = 1; k <= dashSymbolCount; ++k) {
        const char key[2] = {static_cast<char>(k), '-'};
        const int32_t index = findOrInsert(ctx, std::string_view(key, 2));
        if (ctx.failed()) return;
        SymbolEntry& e = entry(ctx, index);
        e.kind = static_cast<int16_t>(k);
        e.link = 0;
        // The stored name reads "-" from now on; no lookup finds it again.
        e.name += 1;
        e.length = 1;
        tables.dashSymbol[static_cast<size_t>(k)] = index;
    }
    tables.rootFileSymbol = findOrInsert(ctx, rootFileName);
    tables.noExtensionSymbol = findOrInsert(ctx, noExtensionName);
}

std::string_view descriptionOf(const EngineContext& ctx, int32_t index) {
    const KindNumbers& k = ctx.kindTables.kinds;
    const int16_t kind = entry(ctx, index).kind;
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

void finishParse(EngineContext& ctx, int production) {
    KindTables& tables = ctx.kindTables;
    tables.replayActionOf.fill(0);
    for (const Production& p : productions) {
        if (p.action >= 0 && p.outputKindCount > 0) {
            tables.replayActionOf[static_cast<size_t>(p.outputKinds[0])] = p.action;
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
    restoreFilterMarks(ctx, false);

    int32_t best = 0;
    int32_t bestMagnitude = 0;
    for (int32_t i = grammarSymbolCount; i < ctx.symbols.symbolCount; ++i) {
        const SymbolEntry& e = entry(ctx, i);
        if (e.kind != tables.kinds.source) continue;
        const int32_t magnitude = countMagnitude(e.count);
        if (magnitude > bestMagnitude) {
            best = i;
            bestMagnitude = magnitude;
        }
    }
    tables.topSource = best;
    if (best != 0) entry(ctx, best).count = -bestMagnitude;
}

int16_t kindPosition(const EngineContext& ctx, int16_t kind) {
    const auto& list = ctx.kindTables.kindList;
    for (int16_t p = 0; p < 17; ++p) {
        if (list[static_cast<size_t>(p)] == kind) return p;
    }
    return 0;
}
