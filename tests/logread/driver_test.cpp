// The run driver: option words, the message channel, the order of the load
// and close steps, and what a run records.
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

// Ends in its own line feed, so line + line is a log of two records.
const std::string line = "h.example.com - - [10/Oct/1999:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 10 \"http://ref.example/p\" \"A\"\n";

TEST(Driver, OptionWords) {
    struct Case {
        std::vector<const char*> argv;
        std::string error;
        RunOptions options;
    };
    // The last row puts a valid word before the bad one: a is applied as it is read and stays set
    // when xyz stops the run.
    const Case cases[] = {
        {{"z"}, "No arguments given to program", {}},
        {{"z", "x.log", "xyz"}, "Invalid option: xyz\n", {}},
        {{"z", "x.log", "a", "xyz"}, "Invalid option: xyz\n", {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EngineContext ctx;
        RecordingSink sink;
        ctx.diagnostics.sink = &sink;
        run(ctx, static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(ctx.error(), c.error);
        EXPECT_TRUE(sink.lines.empty()) << "option messages stay off the report list";
        // Only this field is compared; the other values in a row's expected options play no part.
        EXPECT_EQ(ctx.options.a, c.options.a);
        close(ctx);
    }
}

TEST(Driver, OptionLettersAndTheirImplications) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, line, {"verbose", "hello", "iii"});
    EXPECT_EQ(ctx.error(), "");
    const RunOptions& o = ctx.options;
    // No word starts with d or e, yet both are set, so they follow from the other options. Letters
    // inside a word do not count by themselves: verbose also holds an s, and s stays 0.
    EXPECT_EQ(std::vector<int>({o.a, o.d, o.e, o.h, o.i, o.s, o.t, o.v}),
              std::vector<int>({0, 1, 1, 1, 1, 0, 0, 1}));
    close(ctx);
}

TEST(Driver, FirstArgumentsFailBeforeAnyTable) {
    EngineContext ctx;
    const char* argv[] = {"z"};
    run(ctx, 1, argv);
    // A run that failed at its arguments still counts as loaded, so a close is due even though no
    // table was made.
    EXPECT_TRUE(ctx.loaded);
    EXPECT_FALSE(ctx.symbols.present());
    close(ctx);
    EXPECT_FALSE(ctx.loaded);
}

TEST(Driver, MissingFileThenCloseWritesNothing) {
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.diagnostics.sink = &sink;
    const std::string path = (dir.path() / "none.log").string();
    runEngine(ctx, path);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{" ", "File \"" + path + "\" does not exist."}));
    close(ctx);
    // A close normally leaves the filter file beside the log; after a load that found no log there
    // must be none.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Zembrat.dat"));
}

TEST(Driver, RecordsSpaceUsed) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, line + line);
    ASSERT_EQ(ctx.error(), "");
    // Four bytes an item, for one item fewer than historyCount; symbols take their name bytes plus
    // 16 for each entry. A change of either size has to be made here as well.
    EXPECT_EQ(ctx.load.historySpaceUsed, (ctx.history.historyCount - 1) * 4);
    EXPECT_EQ(ctx.load.symbolSpaceUsed, ctx.symbols.nameCursor + 16 * ctx.symbols.symbolCount);
    EXPECT_GE(ctx.load.loadHundredths, 0);
    EXPECT_LT(ctx.load.loadHundredths, 100);
    close(ctx);
}

TEST(Driver, LoadingTimeSplit) {
    struct Case {
        int64_t ms;
        int32_t seconds, hundredths;
    };
    // The part below a second is cut, not rounded: 1234 ms leaves 234 ms, which gives 23
    // hundredths, and 9 ms gives 0. 99999 ms has to stay at 99 and 99 without carrying into the
    // seconds.
    const Case cases[] = {{1234, 1, 23}, {9, 0, 0}, {10, 0, 1}, {99999, 99, 99}};
    for (const Case& c : cases) {
        LoadStatistics load;
        recordLoadTime(load, c.ms);
        EXPECT_EQ(load.loadSeconds, c.seconds) << c.ms;
        EXPECT_EQ(load.loadHundredths, c.hundredths) << c.ms;
    }
}

TEST(Driver, SecondRunClosesTheFirst) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, line);
    const int32_t firstCount = ctx.symbols.symbolCount;
    const std::string other = dir.write("other.log", "x - - [11/Oct/1999:13:55:36 -0700] \"GET /b HTTP/1.0\" 404 -\n");
    // No close comes before this call: the run itself has to close the first log, and that close
    // writes the filter file checked below.
    runEngine(ctx, other);
    EXPECT_EQ(ctx.error(), "");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Zembrat.dat")) << "the first run's filter file";
    EXPECT_EQ(symbolOf(ctx, "h.example.com", "{Client}"), -1);
    EXPECT_NE(symbolOf(ctx, "x", "{Client}"), -1);
    EXPECT_LT(ctx.symbols.symbolCount, firstCount + 10);
    close(ctx);
    close(ctx);  // a second close does nothing
    EXPECT_FALSE(ctx.loaded);
}

TEST(Driver, FullHistoryStopsTheParseAndStillCloses) {
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.diagnostics.sink = &sink;
    // Twenty lines with different clients and paths need more than 50 history items, so the parse
    // runs out of room partway through the log.
    ctx.configuredLimits.historyItems = 50;
    ctx.configuredLimits.fixed = true;
    std::string log;
    for (int i = 0; i < 20; ++i) log += "c" + std::to_string(i) + " - - [10/Oct/1999:13:55:36 -0700] \"GET /" + std::to_string(i) + " HTTP/1.0\" 200 " + std::to_string(i) + "\n";
    loadLog(ctx, dir, log);
    EXPECT_EQ(ctx.error(), "History space not large enough.");
    EXPECT_EQ(sink.texts().back(), "History space not large enough.");
    // The stopped load stays open, so the close below still has a filter file to write and both
    // tables to release.
    EXPECT_TRUE(ctx.loaded);
    close(ctx);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Zembrat.dat"));
    EXPECT_FALSE(ctx.symbols.present());
    EXPECT_FALSE(ctx.history.present());
}

TEST(Driver, TinyLimitsAreRaisedToWhatALoadNeeds) {
    TempDir dir;
    EngineContext ctx;
    ctx.configuredLimits = EngineLimits{1, 1, 1, 0, 1, 0, 0, 0, true};
    loadLog(ctx, dir, line + line);
    // No limit given is above 1, yet there is room for 349 symbols, and 698 is two hash slots for
    // each of them. The name space stays too small, so the load fails all the same.
    EXPECT_EQ(ctx.limits.maxSymbols, 349);
    EXPECT_GE(ctx.limits.hashSlots, 698);
    EXPECT_EQ(ctx.error(), "Symbol name space too small.") << "the dash symbols need name bytes";
    close(ctx);
}

TEST(Driver, FailedLoadNeverWritesThePreviousLogsFilterFile) {
    TempDir first, second;
    EngineContext ctx;
    loadLog(ctx, first, line);
    close(ctx);
    const std::string kept = readFile(first.path() / "Zembrat.dat");
    // If this file were empty, a later overwrite with nothing would go unnoticed.
    ASSERT_NE(kept, "");
    // Left open so that the next load has to close it. That load then fails in a context that has
    // just served this folder, and its own close must not write here.
    loadLog(ctx, first, line);
    ctx.configuredLimits.nameSpaceBytes = 10;  // the second load fails before its filter file is read
    ctx.configuredLimits.fixed = true;
    loadLog(ctx, second, line);
    EXPECT_EQ(ctx.error(), "Symbol name space too small.");
    close(ctx);
    EXPECT_EQ(readFile(first.path() / "Zembrat.dat"), kept);
}

TEST(Driver, RunAndCloseReturnZero) {
    TempDir dir;
    const std::string path = dir.write("p.log", line);
    const char* argv[] = {"z", path.c_str()};
    EngineContext ctx;
    EXPECT_EQ(run(ctx, 2, argv), 0);
    EXPECT_EQ(ctx.error(), "");
    EXPECT_EQ(ctx.load.recordCount, 1);
    EXPECT_EQ(close(ctx), 0);
    EXPECT_FALSE(ctx.loaded);
}

}  // namespace
