// The three diagnostic listings of the engine's option letters: 't' the
// grammar symbols, 's' the symbol table by kind, 'a' the header of the
// syntax-tree listing. The load calls them after the parse; they write to
// the stream it was given and do nothing without one.
#include <cstdio>

#include "symbols/dumps.h"

namespace {

int printableLength(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

void dumpGrammarSymbols(const SymbolTable& table, FILE* stream) {
    if (!stream || !table.present()) return;
    std::fputs("\n; Grammar symbols.\n\n", stream);
    std::fputs("; Numb Type            Symbol\n", stream);
    for (int32_t i = 0; i < grammarSymbolCount && i < table.symbolCount; ++i) {
        const SymbolEntry& e = entry(table, i);
        std::string_view type;
        if (e.kind != i && e.kind >= 0 && e.kind < table.symbolCount) type = nameOf(table, e.kind);
        const std::string_view name = nameOf(table, i);
        std::fprintf(stream, "; %4d %-15.*s %-50.*s\n", static_cast<int>(i), printableLength(type),
                     type.data(), printableLength(name), name.data());
    }
}

void dumpSymbolTable(const SymbolTable& table, const KindTables& kinds, FILE* stream) {
    if (!stream || !table.present()) return;
    std::fputs("\n; Symbol Table.\n\n", stream);
    std::fputs(";    No.   Hits  What            Symbol\n\n", stream);
    // Positions 1..17 of the kind list hold the 17 kinds, {Date} to {NewsGroup}.
    for (int position = 1; position < kindListLength; ++position) {
        const int16_t kind = kinds.kindList[static_cast<size_t>(position)];
        if (kind <= 0 || kind >= table.symbolCount) continue;
        const std::string_view kindName = nameOf(table, kind);
        bool wrote = false;
        for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
            const SymbolEntry& e = entry(table, i);
            if (e.kind != kind || e.count <= 0) continue;
            const std::string_view name = nameOf(table, i);
            std::fprintf(stream, "; %6d %6lld  %-15.*s %-50.*s\n", static_cast<int>(i),
                         static_cast<long long>(e.count), printableLength(kindName), kindName.data(),
                         printableLength(name), name.data());
            wrote = true;
        }
        if (wrote) std::fputs("\n", stream);
    }
}

void dumpSyntaxTree(FILE* stream) {
    if (!stream) return;
    std::fputs("\n; Abstract-syntax tree, best viewed with MS Line Draw Font.\n", stream);
    std::fputs("\n;  node    id  symb     root\n", stream);
}
