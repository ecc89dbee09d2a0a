// The tracking report: golden pages over site.log in hits and bytes, days
// without a match, the report numbers it handles, and a day list that holds
// its capacity and never more.
#include <gtest/gtest.h>

#include "reports/format.h"
#include "reports/golden.h"

namespace {

TEST(TrackingReport, GoldenFixtures) {
    struct Row {
        const char* expected;
        int16_t countBytes;
        int16_t report;
        const char* item;
    };
    const Row rows[] = {
        {"site/tracking-file.txt", 0, reportWebFilesNumber, "/index.html"},
        {"site/tracking-file-bytes.txt", 1, reportWebFilesNumber, "/index.html"},
        {"site/tracking-visitor.txt", 0, reportVisitorsNumber, "www.shop.co.uk"},
        {"site/tracking-search-from-filter-list.txt", 0, reportFilterListNumber, "[Foo BAR]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        auto site = loadReportFixture("site.log", [&](ReportSettings& s) { s.countBytes = row.countBytes; });
        EXPECT_EQ(site->tracking(row.report, row.item, 0), 1);
        expectGolden(*site, row.expected);
        EXPECT_EQ(site->log.error(), "");
    }
}

TEST(TrackingReport, DayBytesAreExactWidenTheColumnAndStopAtTheLargestCount) {
    // Two records on the first day and one on the second, in bytes. Sums past
    // 32 bits are exact in a column as wide as the total; a size of twenty
    // nines stands for the largest count, and adding more bytes leaves it there.
    struct Row {
        const char* name;
        const char* sizes[3];
        int64_t bytesTransferred;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"past 32 bits", {"3000000000", "5", "17000000000"}, 20000000005,
         {" ", " 01/Mar/2021  M  3,000,000,005  |#####", " 02/Mar/2021  T 17,000,000,000  |##############################",
          " ", " Total          20,000,000,005 bytes", " "}},
        {"past 64 bits", {"99999999999999999999", "5", "7"}, INT64_MAX,
         {" ", " 01/Mar/2021  M 9,223,372,036,854,775,807  |##############################",
          " 02/Mar/2021  T                         7  |", " ", " Total          9,223,372,036,854,775,807 bytes", " "}},
    };
    const std::string request = " +0000] \"GET /iso HTTP/1.0\" 200 ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string log = "a.example.com - - [01/Mar/2021:10:00:00" + request + row.sizes[0] + "\n" +
                                "a.example.com - - [01/Mar/2021:10:00:01" + request + row.sizes[1] + "\n" +
                                "a.example.com - - [02/Mar/2021:10:00:00" + request + row.sizes[2] + "\n";
        TempDir dir;
        TestSession session;
        loadLog(session.log, dir, log);
        ASSERT_EQ(session.log.error(), "");
        session.settings.countBytes = 1;
        session.accumulate();
        EXPECT_EQ(session.totals.bytesTransferred, row.bytesTransferred);
        EXPECT_EQ(session.tracking(reportWebFilesNumber, "/iso"), 1);
        EXPECT_EQ(session.sink.texts(), row.lines);
    }
}

TEST(TrackingReport, DatesAreNotTracked) {
    auto site = loadReportFixture("site.log");
    EXPECT_EQ(site->tracking(reportDaysNumber, "02/Jan/2000", 0), 0);
    EXPECT_TRUE(site->sink.lines.empty());
}

TEST(TrackingReport, AnItemWithoutMatchesShowsEveryDayEmpty) {
    // With the filter on, the own site's records still count, but a filtered
    // visitor's never match.
    auto site = loadReportFixture("site.log");
    addToFilter(site->log.symbols, "www.shop.co.uk", 0);
    site->accumulate();
    resetSink(site->sink);
    EXPECT_EQ(site->tracking(reportVisitorsNumber, "www.shop.co.uk", 0), 1);
    const std::vector<std::string> expected{
        " ",
        " 02/Jan/2000  S         0  |",
        " 01/Jan/2000  S         0  |",
        " 03/Jan/2000  M         0  |",
        " ",
        " Total                  0 hits",
        " ",
    };
    EXPECT_EQ(site->sink.texts(), expected);
}

// One record a day from 1 January 2001 on, for `days` days.
std::string dailyLog(int days) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string log;
    int month = 0, day = 1, year = 2001;
    for (int i = 0; i < days; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "10.0.0.1 - - [%02d/%s/%d:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 10\n", day,
                      months[month], year);
        log += line;
        if (++day > lengths[month]) {
            day = 1;
            if (++month == 12) {
                month = 0;
                ++year;
            }
        }
    }
    return log;
}

TEST(TrackingReport, DayListKeepsItsFirstDaysAndNeverOverruns) {
    // Fixed limits keep the first 366 days and, with more, say the list is
    // full in place of the total; a growing list keeps every day.
    struct Row {
        int days;
        bool fixed;
        int listed;
    };
    const Row rows[] = {{365, true, 365}, {366, true, 366}, {367, true, 366}, {400, true, 366},
                        {366, false, 366}, {367, false, 367}, {400, false, 400}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.days << (row.fixed ? " fixed" : " growing"));
        TempDir dir;
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        ctx.configuredLimits.fixed = row.fixed;
        loadLog(ctx, dir, dailyLog(row.days));
        ASSERT_EQ(ctx.error(), "");
        ASSERT_EQ(ctx.limits.dayListDays, 366);
        session.accumulate();
        resetSink(sink);
        ASSERT_EQ(session.tracking(reportWebFilesNumber, "/x", 0), 1);
        ASSERT_EQ(sink.lines.size(), static_cast<size_t>(row.listed) + 4);
        EXPECT_EQ(sink.lines[1].text, " 01/Jan/2001  M         1  |##############################");
        const std::string total = formatCount(row.listed).data();
        const std::string last = row.listed < row.days ? " Day list full (366 days): total not shown"
                                                       : " Total          " + total.substr(4) + " hits";
        EXPECT_EQ(sink.lines[sink.lines.size() - 2].text, last);
    }
}

}  // namespace
