// The symbols of each kind: for every kind number, in and out of the
// grammar's range, the index lists exactly what a scan of the table finds,
// in the scan's order, and all kinds together in index order; it is empty
// once the table holds another count, and a close clears it.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "support/fixtures.h"

namespace {

// What a report scanning the whole table for `kind` would visit.
std::vector<int32_t> scanned(const SymbolTable& table, int16_t kind) {
    std::vector<int32_t> found;
    if (kind < 1 || kind >= grammarSymbolCount) return found;
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        if (entry(table, i).kind == kind) found.push_back(i);
    }
    return found;
}

TEST(KindIndex, ListsWhatAScanOfTheTableFindsForEveryKind) {
    const TempDir dir;
    EngineContext ctx;
    runEngine(ctx, copyExample(dir, "elastic_apache_logs.log"));
    ASSERT_FALSE(ctx.failed()) << ctx.error();
    int kindsWithMembers = 0;
    for (int kind = -1; kind <= grammarSymbolCount + 1; ++kind) {
        const auto k = static_cast<int16_t>(kind);
        const std::span<const int32_t> members = symbolsOfKind(ctx.kindIndex, ctx.symbols, k);
        EXPECT_EQ(std::vector<int32_t>(members.begin(), members.end()), scanned(ctx.symbols, k)) << "kind " << kind;
        if (!members.empty()) ++kindsWithMembers;
    }
    std::vector<int32_t> kinded;
    for (int32_t i = grammarSymbolCount; i < ctx.symbols.symbolCount; ++i) {
        const int16_t kind = entry(ctx.symbols, i).kind;
        if (kind >= 1 && kind < grammarSymbolCount) kinded.push_back(i);
    }
    const std::span<const int32_t> all = symbolsWithKind(ctx.kindIndex, ctx.symbols);
    EXPECT_EQ(std::vector<int32_t>(all.begin(), all.end()), kinded);
    EXPECT_GE(kindsWithMembers, 10);
    close(ctx);
    EXPECT_TRUE(ctx.kindIndex.members.empty());
}

TEST(KindIndex, AnIndexMadeForAnotherSymbolCountListsNothing) {
    const TempDir dir;
    EngineContext ctx;
    runEngine(ctx, copyExample(dir, "elastic_apache_logs.log"));
    ASSERT_FALSE(ctx.failed()) << ctx.error();
    const int16_t file = ctx.kindTables.kinds.file;
    ASSERT_FALSE(symbolsOfKind(ctx.kindIndex, ctx.symbols, file).empty());
    ++ctx.kindIndex.indexedSymbols;
    EXPECT_TRUE(symbolsOfKind(ctx.kindIndex, ctx.symbols, file).empty());
    EXPECT_TRUE(symbolsWithKind(ctx.kindIndex, ctx.symbols).empty());
    --ctx.kindIndex.indexedSymbols;
    EXPECT_FALSE(symbolsOfKind(ctx.kindIndex, ctx.symbols, file).empty());
}

}  // namespace
