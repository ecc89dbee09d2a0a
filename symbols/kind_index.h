// The symbols of each kind: made once a load has parsed, so that a report of
// one kind visits the symbols of that kind and not the whole table (the
// preloaded vocabularies and every other kind among them).
//
// Contract
// - buildKindIndex lists every symbol from grammarSymbolCount on whose kind
//   is a grammar kind (1..grammarSymbolCount - 1), by kind, and within a kind
//   in index order, the order a scan of the table meets them in; and all of
//   them together in index order. It takes room for what the table holds,
//   nothing sized by a limit.
// - The kinds of symbols do not change after the parse, so the index stays
//   right until the next load; run() makes it and close() clears it. A
//   filter edit that adds names (the user agents') makes it again. symbolsOfKind is empty for kind 0, a kind outside the
//   grammar's, and an index made for another symbol count.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "logread/grammar.h"
#include "symbols/symbol_table.h"

struct KindIndex {
    std::vector<int32_t> members;  // symbol indexes, grouped by kind
    std::vector<int32_t> inOrder;  // the same symbols in index order
    // The members of kind k are members[start[k]] .. members[start[k + 1] - 1].
    std::array<int32_t, grammarSymbolCount + 1> start{};
    int32_t indexedSymbols = 0;    // the table's symbol count it was made for
};

void buildKindIndex(const SymbolTable& table, KindIndex& index);
void clearKindIndex(KindIndex& index);
std::span<const int32_t> symbolsOfKind(const KindIndex& index, const SymbolTable& table, int16_t kind);
// Every symbol of a kind, in index order (empty when made for another count).
std::span<const int32_t> symbolsWithKind(const KindIndex& index, const SymbolTable& table);
