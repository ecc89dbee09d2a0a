// The preloaded symbols at their fixed indexes, their descriptions, and what
// the end of a parse fixes: kinds, replay actions, the site's own address.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "symbols/vocabulary.h"

namespace {

TEST(Vocabulary, FixedIndexes) {
    TempDir dir;
    EngineContext ctx;
    // A log of one empty line is enough to run the parse to its end without adding symbols, so the
    // count of 349 below is the preloaded set.
    loadLog(ctx, dir, "\n");
    ASSERT_EQ(ctx.error(), "");
    struct Case {
        int32_t index;
        std::string name;
        int16_t kind;
        int32_t link;
    };
    // Hour symbols run from 26 to 49 with the hour as their link (49 - 26 = 23). The dash of kind
    // k sits at 321 + k, so kind 10 is at 331. Country names and status codes start with kind 0
    // and get a kind only when a log value meets them.
    const Case cases[] = {
        {0, "<error>", 0, 0},     {7, "<string>", 7, 0},   {8, "{Date}", 8, 0},
        {24, "{NewsGroup}", 24, 0}, {25, "'-'", 25, 0},    {26, "00:00", 9, 0},
        {49, "23:00", 9, 23},     {50, "com", 0, 0},       {58, "nato", 0, 0},
        {59, "ad", 0, 0},         {112, "de", 0, 0},       {281, "uk", 0, 0},
        {301, "zw", 0, 0},        {302, "200", 0, 0},      {321, "503", 0, 0},
        {322, "-", 1, 0},         {331, "-", 10, 0},       {346, "-", 25, 0},
        {347, "/", 0, 0},         {348, "/?", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameOf(ctx.symbols, c.index), c.name) << c.index;
        EXPECT_EQ(entry(ctx.symbols, c.index).kind, c.kind) << c.index;
        EXPECT_EQ(entry(ctx.symbols, c.index).link, c.link) << c.index;
    }
    EXPECT_EQ(ctx.symbols.symbolCount, 349);
    EXPECT_EQ(ctx.kindTables.dashSymbol[10], 331);
    EXPECT_EQ(lookup(ctx.symbols, "-"), -1) << "dash symbols are reached only through dashSymbol";
    EXPECT_EQ(lookup(ctx.symbols, "uk"), 281);
    EXPECT_EQ(lookup(ctx.symbols, "{Client}"), 13);
    close(ctx);
}

TEST(Vocabulary, DescriptionsOnceClassified) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir,
            "a.b.arpa - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n"
            "x.com - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 207 5\n"
            "p.q.uk - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n"
            "p.q.zq - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n");
    ASSERT_EQ(ctx.error(), "");
    // The hosts in the log end in arpa, com and uk, which classifies those preloaded symbols; a
    // description depends on the kind, so index 59 stays without one.
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, 57), "Old style Arpanet");
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, 50), "US Commercial");
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, 281), "United Kingdom");
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, 302), "Success: OK");
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, 59), "") << "a country no log value met has no kind yet";
    // 207 and zq are not preloaded, so they come after index 348 and have no description even
    // though the log gave them a kind.
    const int32_t code207 = symbolOf(ctx, "207", "{FileCode}");
    EXPECT_GT(code207, 348);
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, code207), "");
    const int32_t zq = symbolOf(ctx, "zq", "{Country}");
    EXPECT_GT(zq, 348);
    EXPECT_EQ(descriptionOf(ctx.symbols, ctx.kindTables, zq), "");
    close(ctx);
}

TEST(Vocabulary, EndOfParseTables) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, "\n");
    const KindTables& k = ctx.kindTables;
    // Positions in the kind list (position 0 unused).
    EXPECT_EQ(k.kindList[1], 8) << "{Date}";
    // Position p holds kind p + 7: 13 gives 20 and 16 gives 23.
    EXPECT_EQ(k.kindList[13], 20) << "{Search}";
    EXPECT_EQ(k.kindList[16], 23) << "{Time}";
    EXPECT_EQ(k.kindList[17], 24) << "{NewsGroup}";
    EXPECT_EQ(k.kinds.date, 8);
    EXPECT_EQ(k.kinds.newsGroup, 24);
    // Indexed by kind number: date (8) maps to 3, search (20) to 5, time (23) to 8. The actions 1
    // to 10 appear once each, and kinds without one hold 0.
    const std::array<int16_t, 26> replay = {0, 0, 0, 0, 0, 0, 0, 0, 3, 10, 4, 0, 1,
                                            0, 0, 0, 0, 2, 9, 7, 5, 0, 6, 8, 0, 0};
    EXPECT_EQ(k.replayActionOf, replay);
    EXPECT_EQ(k.topSource, 0) << "no referring site";
    close(ctx);
}

TEST(Vocabulary, TopSourceIsTheMostFrequentEarliestSite) {
    TempDir dir;
    EngineContext ctx;
    const std::string head = "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 ";
    loadLog(ctx, dir,
            head + "\"http://b.example/\" \"A\"\n" + head + "\"http://a.example/\" \"A\"\n" +
                head + "\"http://a.example/\" \"A\"\n" + head + "\"http://b.example/\" \"A\"\n" +
                head + "\"http://c.example/\" \"A\"\n");
    // Sites a and b both have two hits, and b was met first, so it wins the tie; c has one. The
    // symbol is the site alone, without the slash after it.
    const int32_t b = symbolOf(ctx, "http://b.example", "{Source}");
    ASSERT_GT(b, 0);
    EXPECT_EQ(ctx.kindTables.topSource, b);
    // The sign is the filter mark and the magnitude the two hits, so filtering at the end of the
    // parse loses no count.
    EXPECT_EQ(entry(ctx.symbols, b).count, -2) << "the own site is filtered";
    EXPECT_EQ(entry(ctx.symbols, symbolOf(ctx, "http://a.example", "{Source}")).count, 2);
    close(ctx);
}

}  // namespace
