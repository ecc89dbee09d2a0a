// The symbol table: golden hashes, exact and folded lookups, the limits at
// their boundaries, probing, and the two whole-table passes around replays.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "symbols/vocabulary.h"

namespace {

// A context with a fresh, preloaded symbol table and no log.
struct Table {
    EngineContext ctx;
    RecordingSink sink;
    explicit Table(EngineLimits limits = {}) {
        // ctx keeps a pointer to its sibling member, so a Table has to stay where it was built: a
        // copy would go on reporting to the first one's sink. Sink and limits are both set before
        // createSymbolTable is called with them.
        ctx.diagnostics.sink = &sink;
        ctx.limits = limits;
        createSymbolTable(ctx.symbols, ctx.limits, ctx.diagnostics);
        preloadVocabularies(ctx.symbols);
    }
};

// The exact values are the length plus each byte shifted left by 0, 3, 6 and so on to 24, then
// from 0 again: "abc" gives 3 + 97 + 98*8 + 99*64 = 7220. In the twelve-byte name 'A' and 'B' get
// shifts 3 and 6, so folding them to lower case adds 32*8 + 32*64 = 2304, the difference between
// its two values.
TEST(SymbolTable, GoldenHashes) {
    struct Case {
        std::string name;
        uint32_t exact, folded;
    };
    const Case cases[] = {
        {"abc", 7220, 7220},
        {"", 0, 0},
        {"/index.html", 2180725455u, 2180725455u},
        {"\xe9t\xe9", 4294966732u, 16076},  // signed bytes in the exact hash
        {"0123456789AB", 1071007493u, 1071009797u},  // the shift wraps after 24
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hashName(c.name), c.exact) << c.name;
        // The folded hash takes bytes as unsigned. For the name with 0xE9 the exact sum is 3 - 23
        // + 928 - 1472 = -564, which wraps to 4294966732; the folded one is 3 + 233 + 928 + 14912
        // = 16076.
        EXPECT_EQ(hashNameFolded(c.name), c.folded) << c.name;
    }
}

TEST(SymbolTable, ExactAndFoldedLookups) {
    Table t;
    EngineContext& ctx = t.ctx;
    const int32_t abc = findOrInsert(ctx.symbols, "abc");
    EXPECT_EQ(lookup(ctx.symbols, "Abc"), -1);
    EXPECT_EQ(lookupFolded(ctx.symbols, "Abc"), abc);
    // A prefix and an extension of a stored name must both miss, so a match has to cover the whole
    // length.
    EXPECT_EQ(lookup(ctx.symbols, "ab"), -1);
    EXPECT_EQ(lookup(ctx.symbols, "abcd"), -1);
    ASSERT_EQ(lookupFolded(ctx.symbols, "ABC.DEF\xC9"), -1);
    // The assertion above makes sure the name is absent before it is inserted. The stored text is
    // in lower case for the ASCII letters only: byte 0xC9 stays as it is, and a later folded
    // search must find it by that same byte.
    const int32_t folded = insertFolded(ctx.symbols, "ABC.DEF\xC9");
    EXPECT_EQ(nameOf(ctx.symbols, folded), "abc.def\xC9");
    EXPECT_EQ(findOrInsertFolded(ctx.symbols, "abc.DEF\xC9"), folded);
    const SymbolEntry& e = entry(ctx.symbols, abc);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.link, 0);
    EXPECT_EQ(e.count, 0);
}

// With fixed set, a full table reports an error instead of growing; the two boundary tests depend
// on that.
EngineLimits fixedLimits() {
    EngineLimits limits;
    limits.fixed = true;
    return limits;
}

TEST(SymbolTable, SymbolLimitAtItsBoundary) {
    Table t(fixedLimits());
    EngineContext& ctx = t.ctx;
    int32_t last = 0;
    // Filling starts at the current count, however many symbols the vocabularies took, and stops
    // with room for one more. If one of these names were in the table already, the count would
    // fall short and the assertion below would end the test.
    for (int i = ctx.symbols.symbolCount; i < 19999; ++i) findOrInsert(ctx.symbols, "s" + std::to_string(i));
    ASSERT_EQ(ctx.symbols.symbolCount, 19999);
    last = findOrInsert(ctx.symbols, "one more");
    EXPECT_EQ(last, 19999);
    EXPECT_FALSE(ctx.failed());
    // A refused insert returns 0, not the -1 of a failed lookup. Its message must reach the sink
    // once, and the count must stay at 20000, so the highest symbol number remains 19999.
    EXPECT_EQ(findOrInsert(ctx.symbols, "too many"), 0);
    EXPECT_EQ(ctx.error(), "Number of symbol names exceeds the limit.");
    EXPECT_EQ(t.sink.texts(), std::vector<std::string>{"Number of symbol names exceeds the limit."});
    EXPECT_EQ(ctx.symbols.symbolCount, 20000);
    EXPECT_EQ(findOrInsert(ctx.symbols, "one more"), 19999) << "earlier symbols are still found";
}

TEST(SymbolTable, NameSpaceAtItsBoundary) {
    EngineLimits limits = fixedLimits();
    limits.nameSpaceBytes = 100;
    Table t(limits);
    EngineContext& ctx = t.ctx;
    const int64_t room = ctx.symbols.nameSpaceBytes - ctx.symbols.nameCursor;
    ASSERT_EQ(room, 100) << "preloaded names are not copied";
    // A stored name takes its length plus a closing NUL: 98 + 1 = 99 of the 100 bytes.
    EXPECT_NE(findOrInsert(ctx.symbols, std::string(98, 'a')), 0);
    EXPECT_EQ(findOrInsert(ctx.symbols, "b"), 0) << "needs 2 bytes, 1 is left";
    EXPECT_EQ(ctx.error(), "Symbol name space too small.");
    // Cleared so that the last check tells about the empty name alone and not about the refused
    // "b".
    ctx.diagnostics.clear();
    EXPECT_NE(findOrInsert(ctx.symbols, ""), 0) << "the empty name and its NUL fill the last byte";
    EXPECT_FALSE(ctx.failed());
}

TEST(SymbolTable, CollidingNamesAreBothFound) {
    Table t;
    EngineContext& ctx = t.ctx;
    // Two names whose first slot is the same (3651).
    const std::string first = "x11", second = "x90";
    ASSERT_EQ(hashName(first) % 40000, hashName(second) % 40000);
    // Both hashes are 3651: 3 + 120 + 49*8 + 49*64 for "x11" and 3 + 120 + 57*8 + 48*64 for "x90".
    // The first takes the slot, so the second has to be placed, and found again, by probing.
    const int32_t a = findOrInsert(ctx.symbols, first);
    const int32_t b = findOrInsert(ctx.symbols, second);
    EXPECT_NE(a, b);
    EXPECT_EQ(lookup(ctx.symbols, first), a);
    EXPECT_EQ(lookup(ctx.symbols, second), b);
}

TEST(SymbolTable, ProbeThatCyclesStillEnds) {
    // The empty name hashes to 0, which the multiplicative step never leaves:
    // with slot 0 taken by another name its probe must still end.
    Table t;
    EngineContext& ctx = t.ctx;
    std::string atSlotZero;
    // Searches for a name whose first slot is 0 and which is not in the table yet, so that
    // inserting it would fill that slot.
    for (int i = 0; atSlotZero.empty(); ++i) {
        const std::string candidate = "z" + std::to_string(i);
        if (hashName(candidate) % 40000 == 0 && lookup(ctx.symbols, candidate) == -1) atSlotZero = candidate;
    }
    // A preloaded name may hold slot 0 already; then that one serves, and its text is read back
    // below so that the last lookup asks for the name really there.
    const int32_t other = ctx.symbols.slots[0] >= 0 ? ctx.symbols.slots[0] : findOrInsert(ctx.symbols, atSlotZero);
    if (other != ctx.symbols.slots[0]) FAIL() << "slot 0 should hold " << atSlotZero;
    atSlotZero = std::string(nameOf(ctx.symbols, other));
    EXPECT_EQ(lookup(ctx.symbols, ""), -1);
    const int32_t empty = insert(ctx.symbols, "");
    EXPECT_NE(empty, other);
    EXPECT_EQ(lookup(ctx.symbols, ""), empty);
    EXPECT_EQ(lookup(ctx.symbols, atSlotZero), other);
}

// A table that starts small and grows: the views another thread holds must
// stay readable through every growth.
EngineLimits smallGrowingLimits() {
    EngineLimits limits;
    limits.maxSymbols = 400;
    limits.hashSlots = 800;
    return limits;
}

TEST(SymbolTable, SharedLookupsFindWhatLookupFindsThroughEveryGrowth) {
    Table t(smallGrowingLimits());
    SymbolTable& table = t.ctx.symbols;
    shareLookups(table);
    const SymbolView* first = currentView(table);
    ASSERT_NE(first, nullptr);
    const uint32_t firstEpoch = first->slotEpoch;
    // Inserted after the first view was taken and before the growth, so the old view can be asked
    // for it later.
    const int32_t early = findOrInsert(table, "/early.html");
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("/page/" + std::to_string(i));
    for (const std::string& name : names) findOrInsert(table, name);
    ASSERT_GT(table.maxSymbols, 400) << "the entries grew";
    const SymbolView* now = currentView(table);
    ASSERT_NE(now->slotEpoch, firstEpoch) << "the index was rebuilt";
    // The first view still reads its own blocks: what was there is found.
    EXPECT_EQ(sharedLookup(*first, "/early.html"), early);
    for (const std::string& name : names) ASSERT_EQ(sharedLookup(*now, name), lookup(table, name)) << name;
    EXPECT_EQ(sharedLookup(*now, "/never.html"), -1);
    EXPECT_EQ(sharedLookup(*now, "/page/1"), lookup(table, "/page/1"));
    // The view pointers taken above are not read after this call; only the epoch was kept as a
    // value.
    endSharedLookups(table);
    EXPECT_EQ(currentView(table), nullptr);
    const int32_t after = findOrInsert(table, "/after.html");
    EXPECT_EQ(after, table.symbolCount - 1) << "the table goes on unshared";
    EXPECT_EQ(lookup(table, "/after.html"), after);
}

TEST(SymbolTable, AHintIsTakenOnlyWhereItNamesWhatTheLookupWouldFind) {
    Table t(smallGrowingLimits());
    SymbolTable& table = t.ctx.symbols;
    shareLookups(table);
    const int32_t file = findOrInsert(table, "/a.html");
    const int32_t other = findOrInsert(table, "/b.html");
    const int16_t fileKind = 40, siteKind = 41;
    // Gives the symbol a kind, so that the same text asked for with siteKind passes it over and
    // gets another symbol.
    entry(table, file).kind = fileKind;
    const uint32_t epoch = table.slotEpoch;
    struct Case {
        const char* why;
        std::string name;
        int16_t kind;  // -1: findOrInsertHinted
        LookupHint hint;
        bool taken;
    } cases[] = {
        {"the symbol of the name", "/a.html", -1, {file, epoch}, true},
        {"the same, of its kind", "/a.html", fileKind, {file, epoch}, true},
        {"another name's symbol", "/a.html", -1, {other, epoch}, false},
        {"a name one byte longer", "/a.html5", -1, {file, epoch}, false},
        {"a name one byte shorter", "/a.htm", -1, {file, epoch}, false},
        {"no hint", "/a.html", -1, {-1, epoch}, false},
        {"a symbol past the table", "/a.html", -1, {table.symbolCount, epoch}, false},
        {"an index of another epoch", "/a.html", -1, {file, epoch + 1}, false},
        {"a symbol of another kind", "/a.html", siteKind, {file, epoch}, false},
    };
    for (const Case& c : cases) {
        const int64_t before = table.hintsTaken;
        // What the lookup without a hint gives, found on a copy of the
        // question: for the kind that passes over, a symbol of its own.
        const int32_t got = c.kind < 0 ? findOrInsertHinted(table, c.name, c.hint)
                                       : findOrInsertOfKindHinted(table, c.name, c.kind, c.hint);
        // Asked second on purpose: if the hinted call inserted the name, this one must find that
        // very symbol. Equal numbers therefore also show that no duplicate was made.
        const int32_t expected = c.kind < 0 ? findOrInsert(table, c.name) : findOrInsertOfKind(table, c.name, c.kind);
        EXPECT_EQ(got, expected) << c.why;
        EXPECT_EQ(table.hintsTaken - before, c.taken ? 1 : 0) << c.why;
    }
    EXPECT_NE(findOrInsertOfKind(table, "/a.html", siteKind), file) << "a site of that text is a symbol of its own";
    endSharedLookups(table);
}

TEST(SymbolTable, NoTableFindsNothing) {
    EngineContext ctx;
    EXPECT_EQ(lookup(ctx.symbols, "x"), -1);
    // Without createSymbolTable the result is 0 as for a full table, but here no error is
    // recorded.
    EXPECT_EQ(findOrInsert(ctx.symbols, "x"), 0);
    EXPECT_FALSE(ctx.failed());
}

TEST(SymbolTable, NamesWithNulBytesAreFoundAgain) {
    Table t;
    EngineContext& ctx = t.ctx;
    // The length is given because the constructor taking only a pointer would stop at the NUL and
    // yield "a".
    const std::string name("a\0b", 3);
    const int32_t s = findOrInsert(ctx.symbols, name);
    EXPECT_EQ(lookup(ctx.symbols, name), s);
    EXPECT_EQ(lookup(ctx.symbols, "a"), -1);
}

TEST(SymbolTable, FilterMarkPasses) {
    Table t;
    EngineContext& ctx = t.ctx;
    ctx.kindTables.kinds.size = 22;
    ctx.kindTables.kinds.time = 23;
    ctx.kindTables.kinds.keyword = 21;
    ctx.kindTables.kinds.country = 16;
    struct Case {
        int64_t before, restored;
    };
    // A count built up from filteredZero becomes the negative of what was added: filteredZero + 3
    // turns into -3. A bare filteredZero stays, since 0 could not carry the mark, and unmarked
    // counts are left alone.
    const Case restore[] = {{filteredZero + 3, -3}, {filteredZero, filteredZero}, {7, 7}, {0, 0}};
    std::vector<int32_t> symbols;
    for (const Case& c : restore) {
        const int32_t s = findOrInsert(ctx.symbols, "r" + std::to_string(symbols.size()));
        entry(ctx.symbols, s).count = c.before;
        symbols.push_back(s);
    }
    restoreFilterMarks(ctx.symbols, ctx.kindTables.kinds, false);
    for (size_t i = 0; i < symbols.size(); ++i) EXPECT_EQ(entry(ctx.symbols, symbols[i]).count, restore[i].restored);

    const int32_t country = findOrInsert(ctx.symbols, "zz");
    entry(ctx.symbols, country) = {entry(ctx.symbols, country).name, 16, 12, -4, 2};
    const int32_t size = findOrInsert(ctx.symbols, " 9");
    entry(ctx.symbols, size) = {entry(ctx.symbols, size).name, 22, 9, 9, 2};
    entry(ctx.symbols, 5).count = 3;  // a grammar symbol is never touched
    // A negative count restarts at filteredZero and so keeps its mark, while the plain 7 of
    // symbols[2] goes to 0. The entry of the size kind keeps both link and count.
    clearCountsForAccumulation(ctx.symbols, ctx.kindTables.kinds);
    EXPECT_EQ(entry(ctx.symbols, country).link, 0);
    EXPECT_EQ(entry(ctx.symbols, country).count, filteredZero);
    EXPECT_EQ(entry(ctx.symbols, size).count, 9);
    EXPECT_EQ(entry(ctx.symbols, size).link, 9);
    EXPECT_EQ(entry(ctx.symbols, 5).count, 3);
    EXPECT_EQ(entry(ctx.symbols, symbols[2]).count, 0);
}

TEST(SymbolTable, CountsNeverWrap) {
    struct Case {
        int64_t count;
        int64_t add;
        int64_t result;
    };
    // Unmarked counts stop at INT64_MAX. Marked ones climb from filteredZero and stop at -1,
    // because one step further would be 0, which reads as an unmarked count.
    const Case cases[] = {
        {5, 1, 6},
        {0, int64_t{3} << 32, int64_t{3} << 32},  // bytes beyond 32 bits add up exactly
        {INT64_MAX - 5, 5, INT64_MAX},
        {INT64_MAX - 5, 6, INT64_MAX},
        {INT64_MAX, 1, INT64_MAX},
        {filteredZero, 1, filteredZero + 1},
        {filteredZero, INT64_C(3000000000), filteredZero + INT64_C(3000000000)},
        {filteredZero + 1, INT64_MAX - 1, -1},
        {filteredZero + 1, INT64_MAX, -1},
        {-1, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(saturatingAdd(c.count, c.add), c.result) << c.count << "+" << c.add;
    EXPECT_EQ(countMagnitude(filteredZero), 0);
    EXPECT_EQ(countMagnitude(-12), 12);
    EXPECT_EQ(countMagnitude(12), 12);
}

}  // namespace
