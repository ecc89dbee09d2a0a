// Tables that grow: a log past every fixed capacity loads by default and its
// figures equal a count the test makes itself, while fixed limits stop it
// with the first full table's message; and at each capacity, one below and
// one above it, a load that grows gives the very reports of a load whose
// tables were large from the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reports/catalog.h"
#include "reports/golden.h"
#include "robustness/robustness_support.h"

namespace {

// dd/Mon/yyyy of day `d` counted from 1 January 2001 (no leap year until 2004).
std::string dateOf(int d) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2001, month = 0;
    while (d >= lengths[month]) {
        d -= lengths[month];
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
    char day[4];
    std::snprintf(day, sizeof day, "%02d", (d + 1) % 100);
    return std::string(day) + "/" + months[month] + "/" + std::to_string(year);
}

// What the test counts itself while it writes the log.
struct Expected {
    int32_t records = 0;
    int64_t bytes = 0;
    std::map<std::string, int64_t> hitsPerDay, hitsPerCode;
    std::set<std::string> clients, files;
};

// `lines` records over `days` days from `clients` numeric clients and
// `files` files, with three status codes.
std::string wideLog(int lines, int days, int clients, int files, Expected& expected) {
    static constexpr const char* codes[] = {"200", "404", "304"};
    std::string log;
    log.reserve(static_cast<size_t>(lines) * 100);
    for (int i = 0; i < lines; ++i) {
        const std::string date = dateOf(static_cast<int>(int64_t{i} * days / lines));
        const int c = static_cast<int>(int64_t{i} * 7919 % clients);
        const std::string client = "10." + std::to_string(c / 65536) + "." + std::to_string(c / 256 % 256) + "." +
                                   std::to_string(c % 256);
        const std::string file = "/f" + std::to_string(int64_t{i} * 104729 % files) + ".html";
        const char* code = codes[i % 3];
        const int size = 1 + i % 5000;
        log += client + " - - [" + date + ":10:00:" + (i % 2 ? "01" : "02") + " +0000] \"GET " + file +
               " HTTP/1.0\" " + code + " " + std::to_string(size) + "\n";
        ++expected.records;
        expected.bytes += size;
        ++expected.hitsPerDay[date];
        ++expected.hitsPerCode[code];
        expected.clients.insert(client);
        expected.files.insert(file);
    }
    return log;
}

TEST(TableGrowth, ALogPastEveryFixedTableLoadsAndCountsExactly) {
    // 21,000 clients (past 20,000 symbols), 12,000 files (past 10,000 list
    // entries), 400 days (past 366) and about 1,050,000 history items.
    Expected expected;
    const std::string log = wideLog(262000, 400, 21000, 12000, expected);
    TempDir dir;
    const std::string path = dir.write("access.log", log);
    {
        TestSession fixed;
        fixed.log.configuredLimits.fixed = true;
        runEngine(fixed.log, path);
        EXPECT_EQ(fixed.log.error(), "Number of symbol names exceeds the limit.");
        close(fixed.log);
    }
    TestSession session;
    runEngine(session.log, path);
    ASSERT_EQ(session.log.error(), "");
    EXPECT_GT(session.log.symbols.symbolCount, EngineLimits{}.maxSymbols);
    EXPECT_GT(session.log.history.historyCount, EngineLimits{}.historyItems);
    session.accumulate();
    const ReportTotals& t = session.totals;
    EXPECT_EQ(session.log.load.recordCount, expected.records);
    EXPECT_EQ(session.log.load.badRecordCount, 0);
    EXPECT_EQ(t.countTotal, expected.records);
    EXPECT_EQ(t.bytesTransferred, expected.bytes);
    EXPECT_EQ(t.days, static_cast<int32_t>(expected.hitsPerDay.size()));
    EXPECT_EQ(t.ipVisitors, static_cast<int32_t>(expected.clients.size()));
    EXPECT_EQ(t.webFiles, static_cast<int32_t>(expected.files.size()));
    for (const auto& [date, hits] : expected.hitsPerDay) {
        const int32_t s = symbolOf(session.log, date, "{Date}");
        ASSERT_GE(s, 0) << date;
        EXPECT_EQ(entry(session.log.symbols, s).count, hits) << date;
    }
    for (const auto& [code, hits] : expected.hitsPerCode) {
        EXPECT_EQ(entry(session.log.symbols, symbolOf(session.log, code, "{FileCode}")).count, hits) << code;
    }
    // Every list holds all its items, and the tracking every day.
    resetSink(session.sink);
    reportWebFiles(session.request(), sortByCount, "*");
    EXPECT_EQ(session.sink.lines.size(), expected.files.size() + 4);
    resetSink(session.sink);
    ASSERT_EQ(session.tracking(reportFileCodesNumber, "404"), 1);
    EXPECT_EQ(session.sink.lines.size(), expected.hitsPerDay.size() + 4);
    close(session.log);
}

// Every report, in hits and bytes, as one text.
std::string everyReportText(TestSession& session) {
    std::string text;
    for (const int16_t countBytes : {int16_t{0}, int16_t{1}}) {
        session.settings.countBytes = countBytes;
        session.accumulate();
        for (int16_t number = 0; number < reportCount; ++number) {
            if (number == reportGeneral) continue;  // its space and time figures differ
            resetSink(session.sink);
            runReport(session.request(), number, sortByCount, "*");
            text += session.sink.text();
        }
        resetSink(session.sink);
        session.history(reportFileCodesNumber, "200");
        text += session.sink.text();
        resetSink(session.sink);
        session.tracking(reportFileCodesNumber, "200");
        text += session.sink.text();
    }
    return text;
}

TEST(TableGrowth, AtEachCapacityAGrownLoadReportsAsALargeOne) {
    Expected unused;
    const std::string log = wideLog(3000, 12, 500, 300, unused) +
                            logLine("host.example.de", "/a.html", 3, 10, "http://www.example.com/?q=grow");
    TempDir dir;
    const std::string path = dir.write("access.log", log);
    // The needs of the log, read off a load with the default tables.
    TestSession large;
    runEngine(large.log, path);
    ASSERT_EQ(large.log.error(), "");
    const int32_t symbols = large.log.symbols.symbolCount;
    const int32_t items = large.log.history.historyCount;
    const int64_t names = large.log.symbols.nameCursor;
    const std::string expected = everyReportText(large);
    close(large.log);
    // Each load starts without the filter file the last one wrote.
    const std::filesystem::path filterFile = dir.path() / "Zembrat.dat";
    std::filesystem::remove(filterFile);

    struct Row {
        const char* table;
        int32_t EngineLimits::*capacity;
        int64_t need;
    };
    const Row rows[] = {
        {"symbols", &EngineLimits::maxSymbols, symbols},
        {"hash slots", &EngineLimits::hashSlots, 2 * int64_t{symbols}},
        {"name space", &EngineLimits::nameSpaceBytes, names},
        {"history", &EngineLimits::historyItems, items},
        {"report lists", &EngineLimits::reportListEntries, 500},
        {"days", &EngineLimits::dayListDays, 12},
    };
    for (const Row& row : rows) {
        for (const int64_t delta : {-1, 0, 1}) {
            SCOPED_TRACE(testing::Message() << row.table << " at need " << delta);
            TestSession grown;
            // Small tables everywhere, the one of this row at the boundary.
            EngineLimits& limits = grown.log.configuredLimits;
            limits.maxSymbols = 400;
            limits.hashSlots = 800;
            limits.nameSpaceBytes = 1000;
            limits.historyItems = 100;
            limits.reportListEntries = 10;
            limits.dayListDays = 2;
            limits.*row.capacity = static_cast<int32_t>(row.need + delta);
            if (row.capacity == &EngineLimits::maxSymbols) limits.hashSlots = 2 * limits.maxSymbols;
            runEngine(grown.log, path);
            ASSERT_EQ(grown.log.error(), "");
            EXPECT_EQ(grown.log.symbols.symbolCount, symbols);
            EXPECT_EQ(grown.log.history.historyCount, items);
            EXPECT_TRUE(everyReportText(grown) == expected);
            close(grown.log);
            std::filesystem::remove(filterFile);
        }
    }
}

}  // namespace
