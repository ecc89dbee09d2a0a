// The symbols of each kind (see kind_index.h): a counting sort of the table
// by kind, made by run() at the end of a load.
#include "symbols/kind_index.h"

namespace {

// Groups symbols by kind in two passes over the table: the first counts each kind, running totals
// turn the counts into start offsets, and the second puts each symbol into its kind's next slot.
// The lookups return views into the index's own vectors, so a rebuild or a clear invalidates them.
// Both come back empty once the table's symbol count differs from the one indexed.
bool indexedKind(int16_t kind) { return kind >= 1 && kind < grammarSymbolCount; }

}  // namespace

void buildKindIndex(const SymbolTable& table, KindIndex& index) {
    clearKindIndex(index);
    if (!table.present()) return;
    std::array<int32_t, grammarSymbolCount + 1> counts{};
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        const int16_t kind = entry(table, i).kind;
        if (indexedKind(kind)) ++counts[static_cast<size_t>(kind)];
    }
    int32_t total = 0;
    // Two symbols of kind 1 and three of kind 2 give starts 0, 0, 2, 5. The extra last slot counts
    // nothing and receives the total, which gives the last kind its end.
    for (size_t k = 0; k < counts.size(); ++k) {
        index.start[k] = total;
        total += counts[k];
    }
    index.members.resize(static_cast<size_t>(total));
    index.inOrder.reserve(static_cast<size_t>(total));
    // The copy advances as symbols are placed, so start keeps each group's beginning.
    std::array<int32_t, grammarSymbolCount + 1> next = index.start;
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        const int16_t kind = entry(table, i).kind;
        if (!indexedKind(kind)) continue;
        index.members[static_cast<size_t>(next[static_cast<size_t>(kind)]++)] = i;
        index.inOrder.push_back(i);
    }
    index.indexedSymbols = table.symbolCount;
}

void clearKindIndex(KindIndex& index) {
    index.members.clear();
    index.inOrder.clear();
    index.start.fill(0);
    index.indexedSymbols = 0;
}

std::span<const int32_t> symbolsOfKind(const KindIndex& index, const SymbolTable& table, int16_t kind) {
    if (!indexedKind(kind) || index.indexedSymbols != table.symbolCount || !table.present()) return {};
    const auto first = static_cast<size_t>(index.start[static_cast<size_t>(kind)]);
    const auto last = static_cast<size_t>(index.start[static_cast<size_t>(kind) + 1]);
    return std::span<const int32_t>(index.members).subspan(first, last - first);
}

std::span<const int32_t> symbolsWithKind(const KindIndex& index, const SymbolTable& table) {
    if (index.indexedSymbols != table.symbolCount || !table.present()) return {};
    return index.inOrder;
}
