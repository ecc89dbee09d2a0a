// Summary reports 1 to 16 and the types lists: golden fixtures over one
// small log (site.log), then the cases a fixture cannot show well: the
// 10,000-item working list, the exchange order on ties, cut names with their
// tags, the single early repaint, and byte totals beyond 32 bits.
#include <gtest/gtest.h>

#include <functional>

#include "reports/golden.h"

namespace {

struct GoldenRow {
    const char* expected;                       // file under tests/fixtures/reports
    std::function<void(ReportSettings&)> prepare;
    std::function<void(EngineContext&)> report;
};

void defaults(ReportSettings&) {}

const GoldenRow summaryRows[] = {
    {"site/days.txt", defaults, [](EngineContext& c) { reportDays(c); }},
    {"site/days-bytes.txt", [](ReportSettings& s) { s.countBytes = 1; },
     [](EngineContext& c) { reportDays(c); }},
    {"site/hours.txt", defaults, [](EngineContext& c) { reportHours(c); }},
    {"site/files.txt", defaults, [](EngineContext& c) { reportWebFiles(c, sortByCount, "*"); }},
    {"site/files-by-name.txt", defaults, [](EngineContext& c) { reportWebFiles(c, sortByName, "*"); }},
    {"site/files-top2-by-name.txt", [](ReportSettings& s) { s.topItems = 2; },
     [](EngineContext& c) { reportWebFiles(c, sortByName, "*"); }},
    {"site/files-type-gif.txt", defaults, [](EngineContext& c) { reportWebFiles(c, sortByCount, ".gif"); }},
    {"site/files-fixed-width-30.txt",
     [](ReportSettings& s) {
         s.variableWidth = 0;
         s.columnWidth = 30;
     },
     [](EngineContext& c) { reportWebFiles(c, sortByCount, "*"); }},
    {"site/files-bytes.txt", [](ReportSettings& s) { s.countBytes = 1; },
     [](EngineContext& c) { reportWebFiles(c, sortByCount, "*"); }},
    {"site/filetypes.txt", defaults, [](EngineContext& c) { reportFileTypes(c, sortByCount); }},
    {"site/codes.txt", defaults, [](EngineContext& c) { reportFileCodes(c, sortByCount); }},
    {"site/visitors.txt", defaults, [](EngineContext& c) { reportVisitors(c, sortByCount, "*"); }},
    {"site/visitors-reversed.txt", defaults,
     [](EngineContext& c) { reportVisitors(c, sortByReversedName, "*"); }},
    {"site/visitors-type-de.txt", defaults, [](EngineContext& c) { reportVisitors(c, sortByCount, "de"); }},
    {"site/visitors-type-unknown.txt", defaults,
     [](EngineContext& c) { reportVisitors(c, sortByCount, "nosuchtype"); }},
    {"site/domains.txt", defaults, [](EngineContext& c) { reportDomains(c, sortByCount, "*"); }},
    {"site/domains-reversed.txt", defaults,
     [](EngineContext& c) { reportDomains(c, sortByReversedName, "*"); }},
    {"site/domtypes.txt", defaults, [](EngineContext& c) { reportDomainTypes(c, sortByCount); }},
    {"site/countries.txt", defaults, [](EngineContext& c) { reportCountries(c, sortByCount); }},
    {"site/unknowns.txt", defaults, [](EngineContext& c) { reportIpVisitors(c, sortByCount); }},
    {"site/usernames.txt", defaults, [](EngineContext& c) { reportUserNames(c, sortByCount); }},
    {"site/referrals.txt", defaults, [](EngineContext& c) { reportReferringSites(c, sortByCount); }},
    {"site/referrals-filter-off.txt", [](ReportSettings& s) { s.filterOn = 0; },
     [](EngineContext& c) { reportReferringSites(c, sortByCount); }},
    {"site/newsgroups.txt", defaults, [](EngineContext& c) { reportNewsgroups(c, sortByCount); }},
    {"site/searches.txt", defaults, [](EngineContext& c) { reportSearchPhrases(c, sortByCount); }},
    {"site/keywords.txt", defaults, [](EngineContext& c) { reportKeywords(c, sortByCount); }},
    {"site/filter.txt", defaults, [](EngineContext& c) { reportFilterList(c, sortByCount); }},
};

TEST(SummaryReports, GoldenFixtures) {
    for (const GoldenRow& row : summaryRows) {
        SCOPED_TRACE(row.expected);
        auto log = loadReportFixture("site.log", row.prepare);
        row.report(log->ctx);
        expectGolden(*log, row.expected);
        EXPECT_EQ(log->ctx.error(), "");
    }
}

TEST(SummaryReports, TypesListsCountMembersWithHits) {
    auto log = loadReportFixture("site.log");
    listFileTypes(log->ctx);
    EXPECT_EQ(typeLinesText(log->sink), readFile(fixturePath("reports/site/types-files.txt")));
    listDomainTypes(log->ctx);
    EXPECT_EQ(typeLinesText(log->sink), readFile(fixturePath("reports/site/types-domains.txt")));
    EXPECT_TRUE(log->sink.lines.empty());
    EXPECT_EQ(log->ctx.error(), "");
}

TEST(SummaryReports, HoursFromTwentyFourOnAreTheUnknownHour) {
    // A time stamp's hour counts in the hours report from 00 to 23; from 24 on
    // the record has the unknown hour, which no line counts, and the record
    // itself is still in the visitor's history.
    struct Row {
        const char* hour;
        std::vector<std::string> countedHours;
        const char* footer;
    };
    const Row rows[] = {
        {"00", {" 00:00"}, " 24 items,             1 hits, filter is on."},
        {"23", {" 23:00"}, " 24 items,             1 hits, filter is on."},
        {"24", {}, " 24 items,             0 hits, filter is on."},
        {"25", {}, " 24 items,             0 hits, filter is on."},
        {"99", {}, " 24 items,             0 hits, filter is on."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hour);
        TempDir dir;
        EngineContext ctx;
        RecordingSink sink;
        ctx.sink = &sink;
        loadLog(ctx, dir,
                "a.example.com - - [01/Mar/2001:" + std::string(row.hour) +
                    ":30:00 +0000] \"GET / HTTP/1.0\" 200 10\n");
        ASSERT_EQ(ctx.error(), "");
        accumulate(ctx);
        resetSink(sink);
        reportHours(ctx);
        const std::vector<std::string> lines = sink.texts();
        ASSERT_GE(lines.size(), 27u);
        std::vector<std::string> counted;
        for (size_t i = 1; i <= 24; ++i) {
            if (lines[i].find(" 0  |") == std::string::npos) counted.push_back(lines[i].substr(0, 6));
        }
        EXPECT_EQ(counted, row.countedHours);
        EXPECT_EQ(lines[lines.size() - 2], row.footer);
        resetSink(sink);
        ASSERT_EQ(historyReport(ctx, reportVisitorsNumber, "a.example.com", 0, 1), 1);
        ASSERT_GE(sink.lines.size(), 2u);
        EXPECT_EQ(sink.lines[1].text, "Total number of hits =             1 ");
    }
}

TEST(SummaryReports, ATypeWithoutHitsUnderTheFilterLeavesTheTypesLists) {
    // Every .gif file and every visitor in com is filtered; one of two .jpg
    // files is. With the filter on, a type none of whose records is left is
    // not listed; with the filter off every type is, with all its members.
    const std::string tail = " +0000] \"GET ";
    auto line = [&](const char* client, const char* time, const char* file) {
        return std::string(client) + " - - [01/Mar/2001:" + time + tail + file + " HTTP/1.0\" 200 10\n";
    };
    const std::string log = line("x.example.de", "10:00:00", "/index.html") +
                            line("x.example.de", "10:00:01", "/pic.gif") +
                            line("x.example.de", "10:00:02", "/a.jpg") +
                            line("x.example.de", "10:00:03", "/b.jpg") +
                            line("shop.example.com", "10:00:04", "/index.html") +
                            line("m.example.net", "10:00:05", "/index.html") +
                            line("www.example.co.uk", "10:00:06", "/index.html");
    struct Row {
        int16_t filterOn;
        std::string fileTypes, domainTypes;
    };
    const Row rows[] = {
        {1, "*\t(all)\n.html\t1\n.jpg\t1\n", "*\t(all)\nnet\t1\nde\t1\nuk\t1\n"},
        {0, "*\t(all)\n.html\t1\n.gif\t1\n.jpg\t2\n", "*\t(all)\ncom\t1\nnet\t1\nde\t1\nuk\t1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filterOn ? "filter on" : "filter off");
        TempDir dir;
        dir.write("Zembrat.dat", "/pic.gif\r\n/b.jpg\r\nshop.example.com\r\n");
        EngineContext ctx;
        RecordingSink sink;
        ctx.sink = &sink;
        loadLog(ctx, dir, log);
        ASSERT_EQ(ctx.error(), "");
        ctx.settings.filterOn = row.filterOn;
        accumulate(ctx);
        resetSink(sink);
        listFileTypes(ctx);
        EXPECT_EQ(typeLinesText(sink), row.fileTypes);
        listDomainTypes(ctx);
        EXPECT_EQ(typeLinesText(sink), row.domainTypes);
    }
}

// A log of `files` distinct files, each requested `hits` times.
std::string manyFilesLog(int files, int hits = 1) {
    std::string log;
    for (int f = 0; f < files; ++f) {
        for (int h = 0; h < hits; ++h) {
            log += "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /f" + std::to_string(f) +
                   ".html HTTP/1.0\" 200 10\n";
        }
    }
    return log;
}

TEST(SummaryReports, WorkingListHoldsExactlyItsCapacity) {
    struct Row {
        int files;
        bool listed;
    };
    const Row rows[] = {{9999, true}, {10000, true}, {10001, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files);
        TempDir dir;
        EngineContext ctx;
        RecordingSink sink;
        ctx.sink = &sink;
        loadLog(ctx, dir, manyFilesLog(row.files));
        ASSERT_EQ(ctx.error(), "");
        ASSERT_EQ(ctx.limits.reportListEntries, 10000);
        accumulate(ctx);
        resetSink(sink);
        reportWebFiles(ctx, sortByCount, "*");
        const std::string footer = sink.lines[sink.lines.size() - 2].text;
        if (row.listed) {
            EXPECT_EQ(sink.lines.size(), static_cast<size_t>(row.files) + 4);
            EXPECT_EQ(sink.lines[0].text, " ");
            EXPECT_EQ(footer.substr(0, footer.find(',')), " " + std::to_string(row.files) + " items")
                << footer;
        } else {
            const std::vector<std::string> expected{"Internal error, more than 10000 items!", " ",
                                                    " 0 items,             0 hits, filter is on.", " "};
            EXPECT_EQ(sink.texts(), expected);
        }
        EXPECT_EQ(ctx.error(), "");
    }
}

TEST(SummaryReports, RepaintsOnceAfterTheHundredAndFirstItem) {
    struct Row {
        int files;
        int repaints;
    };
    for (const Row row : {Row{100, 0}, Row{101, 1}, Row{250, 1}}) {
        SCOPED_TRACE(row.files);
        TempDir dir;
        EngineContext ctx;
        RecordingSink sink;
        ctx.sink = &sink;
        loadLog(ctx, dir, manyFilesLog(row.files));
        accumulate(ctx);
        resetSink(sink);
        reportWebFiles(ctx, sortByName, "*");
        EXPECT_EQ(sink.repaints, row.repaints);
    }
}

TEST(SummaryReports, ExchangeProcedureDecidesTheOrderOfTies) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, int>> files;  // in order of first appearance, with hits
        int16_t sortMode;
        std::vector<std::string> order;
    };
    const Row rows[] = {
        // Position 0 takes /b (/a moves to 1); position 1 takes /d (/a moves
        // to 3); /c and /a are equal and stay. A stable sort gives b d a c.
        {"by count", {{"/a", 1}, {"/b", 3}, {"/c", 1}, {"/d", 3}}, sortByCount, {"/b", "/d", "/c", "/a"}},
        // /B and /b compare equal; /a takes position 0 and sends /B behind
        // /b. A stable sort gives a B b.
        {"by name with equal names", {{"/B", 1}, {"/b", 1}, {"/a", 1}}, sortByName, {"/a", "/b", "/B"}},
        {"by name", {{"/c", 1}, {"/A", 2}, {"/b", 3}}, sortByName, {"/A", "/b", "/c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        EngineContext ctx;
        RecordingSink sink;
        ctx.sink = &sink;
        std::string log;
        for (const auto& [name, hits] : row.files) {
            for (int h = 0; h < hits; ++h) {
                log += "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET " + name + " HTTP/1.0\" 200 10\n";
            }
        }
        loadLog(ctx, dir, log);
        accumulate(ctx);
        resetSink(sink);
        reportWebFiles(ctx, row.sortMode, "*");
        ASSERT_GE(sink.lines.size(), row.order.size() + 1);
        std::vector<std::string> order;
        for (size_t i = 1; i <= row.order.size(); ++i) order.push_back(sink.lines[i].text.substr(1, 2));
        EXPECT_EQ(order, row.order);
    }
}

TEST(SummaryReports, ReversedNamesOfVisitorsNamedByTheFilterFile) {
    // b.aaa.net was made from the filter file before the log named it, so
    // its reversed-name companion is not the symbol after it.
    TempDir dir;
    dir.write("Zembrat.dat", "b.aaa.net\r\nx\r\n");
    EngineContext ctx;
    RecordingSink sink;
    ctx.sink = &sink;
    loadLog(ctx, dir,
            "a.zzz.org - - [01/Jan/2000:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n"
            "b.aaa.net - - [01/Jan/2000:10:00:01 +0000] \"GET /a HTTP/1.0\" 200 10\n");
    ASSERT_EQ(ctx.error(), "");
    ctx.settings.filterOn = 0;
    accumulate(ctx);
    resetSink(sink);
    reportVisitors(ctx, sortByReversedName, "*");
    const std::vector<std::string> expected{
        " ",
        "  b.aaa.net         1  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",  // net.aaa.b
        "  a.zzz.org         1  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",  // org.zzz.a
        " ",
        " 2 items,             2 hits, filter is off.",
        " ",
    };
    EXPECT_EQ(sink.texts(), expected);
}

TEST(SummaryReports, ByteTotalsBeyondThirtyTwoBitsKeepTheirBars) {
    // The example log moves about 2.7 GB: the day sums exceed 2^31 together,
    // and the footer shows the whole sum in its 13 characters.
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.sink = &sink;
    const std::string path =
        dir.write("elastic.log", readFile(std::string(ZEMBRAT_EXAMPLES_DIR) + "/elastic_apache_logs.log"));
    runEngine(ctx, path);
    ASSERT_EQ(ctx.error(), "");
    ctx.settings.countBytes = 1;
    accumulate(ctx);
    resetSink(sink);
    reportDays(ctx);
    const std::vector<std::string> expected{
        " ",
        " 17/May/2015  S   414,259,902  |]]]]]]]]]]]]]]",
        " 18/May/2015  M   788,636,158  |]]]]]]]]]]]]]]]]]]]]]]]]]]",
        " 19/May/2015  T   665,827,339  |]]]]]]]]]]]]]]]]]]]]]]",
        " 20/May/2015  W   878,559,341  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        " ",
        " 4 items, 2,747,282,740 bytes, filter is on.",
        " ",
    };
    EXPECT_EQ(sink.texts(), expected);
    EXPECT_EQ(ctx.totals.bytesTransferred, 2'747'282'740);
}

TEST(SummaryReports, VeryLongNamesAreCutNeverOverrun) {
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.sink = &sink;
    const std::string longPath = "/" + std::string(5000, 'x') + ".html";
    loadLog(ctx, dir, "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET " + longPath + " HTTP/1.0\" 200 10\n");
    ASSERT_EQ(ctx.error(), "");
    accumulate(ctx);
    resetSink(sink);
    reportWebFiles(ctx, sortByCount, "*");
    ASSERT_EQ(sink.lines.size(), 5u);
    const RecordedLine& line = sink.lines[1];
    EXPECT_EQ(line.text, " /" + std::string(39, 'x') + "         1  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]");
    EXPECT_EQ(line.tag, lookup(ctx, longPath));
    resetSink(sink);
    reportFilterList(ctx, sortByCount);
    addToFilter(ctx, longPath, 0);
    resetSink(sink);
    reportFilterList(ctx, sortByCount);
    ASSERT_EQ(sink.lines.size(), 5u);
    EXPECT_LE(sink.lines[1].text.size(), 1024u);
    EXPECT_EQ(sink.lines[1].text.substr(0, 3), " /x");
}

}  // namespace
