// Logs that fill the engine's tables: more distinct values than the symbol
// table holds, names that fill its name space, and more records than the
// history holds. Each stops the load with its message and a clean state:
// close() still writes the filter file, whole, and the log is not written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view tooManySymbols = "Number of symbol names exceeds the limit.";
constexpr std::string_view nameSpaceFull = "Symbol name space too small.";
constexpr std::string_view historyFull = "History space not large enough.";

// The filter file the folder holds before the load, and what close() must
// leave: the same names, each on a CR LF line, in the order they were read.
constexpr std::string_view filterBefore = "/x.html\r\nclient7\r\n";

struct TableCase {
    const char* name;
    int lines;
    size_t clientLength;  // the distinct client names are padded to this length
    std::string_view message;
};

std::string clientName(int i, size_t length) {
    std::string name = "client" + std::to_string(i);
    if (name.size() < length) name.append(length - name.size(), 'x');
    return name;
}

TEST(TableLimits, SymbolTableFullStopsCleanlyAndKeepsTheFilterFile) {
    const TableCase cases[] = {
        // 20,000 symbols, 349 of them preloaded: 21,000 clients are too many.
        {"21,000 distinct clients", 21000, 0, tooManySymbols},
        // 1,024,000 bytes of names: 5,000 names of 250 bytes do not fit.
        {"5,000 names of 250 bytes", 5000, 250, nameSpaceFull},
    };
    for (const TableCase& c : cases) {
        TempDir dir;
        std::string log;
        for (int i = 0; i < c.lines; ++i) log += logLine(clientName(i, c.clientLength), "/x.html");
        const std::string path = dir.write("access.log", log);
        dir.write("Zembrat.dat", filterBefore);
        const FileSnapshot before = FileSnapshot::of(path);

        TestSession session;

        EngineContext& ctx = session.log;

        RecordingSink& sink = session.sink;
        ctx.configuredLimits.fixed = true;
        runEngine(ctx, path);
        EXPECT_EQ(ctx.error(), c.message) << c.name;
        ASSERT_FALSE(sink.lines.empty()) << c.name;
        EXPECT_EQ(sink.lines.back().text, c.message) << c.name;
        EXPECT_TRUE(ctx.loaded) << c.name;
        EXPECT_EQ(filteredNames(ctx), (std::vector<std::string>{"/x.html", "client7"})) << c.name;
        sink.lines.clear();
        close(ctx);
        EXPECT_TRUE(sink.lines.empty()) << c.name << ": close reported something";
        EXPECT_FALSE(ctx.symbols.present()) << c.name;
        EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), filterBefore) << c.name;
        EXPECT_EQ(FileSnapshot::of(path), before) << c.name << ": the log was written";

        // The engine is fit for the next log.
        runEngine(ctx, dir.write("small.log", logLine("host.example.de", "/y.html")));
        EXPECT_EQ(ctx.error(), "") << c.name;
        EXPECT_EQ(runEveryReport(session), std::vector<std::string>{}) << c.name;
        close(ctx);
    }
}

TEST(TableLimits, FilterFileNamesThatFillTheTableProtectTheFile) {
    // A filter file with more names than the symbol table holds: the load
    // stops with the table's message naming the file, and the file is left
    // as it was.
    TempDir dir;
    std::string names;
    for (int i = 0; i < 21000; ++i) names += "name" + std::to_string(i) + "\r\n";
    dir.write("Zembrat.dat", names);
    TestSession session;
    EngineContext& ctx = session.log;
    ctx.configuredLimits.fixed = true;
    loadLog(ctx, dir, logLine("host.example.de", "/y.html"));
    const std::string filterPath = (dir.path() / "Zembrat.dat").string();
    EXPECT_EQ(ctx.error(), "Filter file \"" + filterPath + "\" cannot be loaded: " + std::string(tooManySymbols));
    close(ctx);
    EXPECT_EQ(readFile(filterPath), names);
}

// A log whose history needs `items` items with the fixed capacity of
// 1,000,000: the first record stores its ten fields, every following record
// alternates between two clients, two files and two sizes and so stores four
// items (client, file, size, time).
std::string logOfHistoryItems(int64_t items) {
    std::string log = logLine("a.example.com", "/a.html", 10, 100);
    int64_t stored = 10;
    const std::string lines[2] = {logLine("b.example.com", "/b.html", 10, 200),
                                  logLine("a.example.com", "/a.html", 10, 100)};
    for (int64_t i = 0; stored + 4 <= items; ++i, stored += 4) log += lines[i % 2];
    return log;
}

TEST(TableLimits, HistoryOfAMillionItemsStopsTheLoad) {
    TempDir dir;
    const std::string path = dir.write("access.log", logOfHistoryItems(1000004));
    const FileSnapshot before = FileSnapshot::of(path);
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    ctx.configuredLimits.fixed = true;
    runEngine(ctx, path);
    EXPECT_EQ(ctx.error(), historyFull);
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.back().text, historyFull);
    EXPECT_EQ(ctx.history.historyCount, 1000000);
    sink.lines.clear();
    close(ctx);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_TRUE(fs::exists(dir.path() / "Zembrat.dat"));
    EXPECT_EQ(FileSnapshot::of(path), before);
}

TEST(TableLimits, HistoryCapacityBoundary) {
    // With room for N items (position 0 unused), N - 2 items load and N - 1
    // stop the parse: historyCount may not reach N.
    constexpr int32_t capacity = 1000;
    struct Case {
        const char* name;
        int64_t items;
        bool fits;
    };
    const Case cases[] = {
        {"capacity - 3 items", capacity - 3, true},
        {"capacity - 2 items", capacity - 2, true},
        {"capacity - 1 items", capacity - 1, false},
    };
    for (const Case& c : cases) {
        // Ten items for the first record and one time item for every copy.
        std::string log = logLine("a.example.com", "/a.html");
        for (int64_t i = 10; i < c.items; ++i) log += logLine("a.example.com", "/a.html");
        TempDir dir;
        TestSession session;
        EngineContext& ctx = session.log;
        ctx.configuredLimits.historyItems = capacity;
        ctx.configuredLimits.fixed = true;
        loadLog(ctx, dir, log);
        EXPECT_EQ(ctx.error(), c.fits ? std::string_view() : historyFull) << c.name;
        if (c.fits) {
            EXPECT_EQ(ctx.history.historyCount, c.items + 1) << c.name;
            EXPECT_EQ(runEveryReport(session), std::vector<std::string>{}) << c.name;
        }
        close(ctx);
    }
}

}  // namespace

namespace {

// A log of `runs` records of /a.html whose dates alternate between two
// days, so that every record is a run of its own in the day list.
std::string interleavedDays(int runs) {
    std::string log;
    for (int i = 0; i < runs; ++i) log += logLine("host.example.de", "/a.html", 10 + i % 2);
    return log;
}

// The last line of the tracking of /a.html before the closing blank one.
std::string trackingEnd(const std::string& log, bool fixed, int32_t days) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    ctx.configuredLimits.fixed = fixed;
    ctx.configuredLimits.dayListDays = days;
    const std::string path = loadLog(ctx, dir, log);
    const FileSnapshot before = FileSnapshot::of(path);
    session.accumulate();
    session.sink.lines.clear();
    if (session.tracking(reportWebFilesNumber, "/a.html") != 1) return "no tracking";
    const std::vector<std::string> lines = session.sink.texts();
    close(ctx);
    if (!(FileSnapshot::of(path) == before)) return "the log was written";
    return lines.size() >= 2 ? lines[lines.size() - 2] : "too few lines";
}

}  // namespace

TEST(TableLimits, AFullDayListSaysSoInPlaceOfItsTotal) {
    struct Case {
        const char* name;
        int runs;
        bool fixed;
        int32_t days;
        std::string last;
    };
    const Case cases[] = {
        {"one day fewer than the list holds", 2, true, 3, " Total                  2 hits"},
        {"as many days as the list holds", 3, true, 3, " Total                  3 hits"},
        {"one day more than the list holds", 4, true, 3, " Day list full (3 days): total not shown"},
        {"1,000 interleaved hits, fixed", 1000, true, 366, " Day list full (366 days): total not shown"},
        {"1,000 interleaved hits, growing", 1000, false, 366, " Total              1,000 hits"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trackingEnd(interleavedDays(c.runs), c.fixed, c.days), c.last) << c.name;
    }
}
