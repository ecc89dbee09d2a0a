// Summary reports 1 to 16 and the types lists: golden fixtures over one
// small log (site.log), then the cases a fixture cannot show well: the
// 10,000-item working list, the exchange order on ties, cut names with their
// tags, the single early repaint, and byte totals beyond 32 bits.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "reports/golden.h"

namespace {

// One fixture case: prepare adjusts the settings the site is loaded with, report writes the pages,
// and the sink is compared with the file named in expected. The rows share no state, so they can
// be added, removed or reordered freely.
struct GoldenRow {
    const char* expected;                       // file under tests/fixtures/reports
    std::function<void(ReportSettings&)> prepare;
    std::function<void(const ReportRequest&)> report;
};

// A row that keeps the settings as loaded still needs something callable here: invoking an empty
// std::function throws std::bad_function_call.
void defaults(ReportSettings&) {}

// One report may appear in several rows with another sort mode, type argument or setting, each
// with its own fixture file. The lambdas capture nothing, so what varies must come from the
// settings or from constants in the call.
const GoldenRow summaryRows[] = {
    {"site/days.txt", defaults, [](const ReportRequest& r) { reportDays(r); }},
    {"site/days-bytes.txt", [](ReportSettings& s) { s.countBytes = 1; },
     [](const ReportRequest& r) { reportDays(r); }},
    {"site/hours.txt", defaults, [](const ReportRequest& r) { reportHours(r); }},
    {"site/files.txt", defaults, [](const ReportRequest& r) { reportWebFiles(r, sortByCount, "*"); }},
    {"site/files-by-name.txt", defaults, [](const ReportRequest& r) { reportWebFiles(r, sortByName, "*"); }},
    {"site/files-top2-by-name.txt", [](ReportSettings& s) { s.topItems = 2; },
     [](const ReportRequest& r) { reportWebFiles(r, sortByName, "*"); }},
    {"site/files-type-gif.txt", defaults, [](const ReportRequest& r) { reportWebFiles(r, sortByCount, ".gif"); }},
    {"site/files-fixed-width-30.txt",
     [](ReportSettings& s) {
         // The width of 30 is set together with variableWidth = 0, as the fixture is for a fixed
         // column; the other rows leave both settings alone.
         s.variableWidth = 0;
         s.columnWidth = 30;
     },
     [](const ReportRequest& r) { reportWebFiles(r, sortByCount, "*"); }},
    {"site/files-bytes.txt", [](ReportSettings& s) { s.countBytes = 1; },
     [](const ReportRequest& r) { reportWebFiles(r, sortByCount, "*"); }},
    {"site/filetypes.txt", defaults, [](const ReportRequest& r) { reportFileTypes(r, sortByCount); }},
    {"site/codes.txt", defaults, [](const ReportRequest& r) { reportFileCodes(r, sortByCount); }},
    {"site/visitors.txt", defaults, [](const ReportRequest& r) { reportVisitors(r, sortByCount, "*"); }},
    {"site/visitors-reversed.txt", defaults,
     [](const ReportRequest& r) { reportVisitors(r, sortByReversedName, "*"); }},
    {"site/visitors-type-de.txt", defaults, [](const ReportRequest& r) { reportVisitors(r, sortByCount, "de"); }},
    {"site/visitors-type-unknown.txt", defaults,
     [](const ReportRequest& r) { reportVisitors(r, sortByCount, "nosuchtype"); }},
    {"site/domains.txt", defaults, [](const ReportRequest& r) { reportDomains(r, sortByCount, "*"); }},
    {"site/domains-reversed.txt", defaults,
     [](const ReportRequest& r) { reportDomains(r, sortByReversedName, "*"); }},
    {"site/domtypes.txt", defaults, [](const ReportRequest& r) { reportDomainTypes(r, sortByCount); }},
    {"site/countries.txt", defaults, [](const ReportRequest& r) { reportCountries(r, sortByCount); }},
    {"site/unknowns.txt", defaults, [](const ReportRequest& r) { reportIpVisitors(r, sortByCount); }},
    {"site/usernames.txt", defaults, [](const ReportRequest& r) { reportUserNames(r, sortByCount); }},
    {"site/referrals.txt", defaults, [](const ReportRequest& r) { reportReferringSites(r, sortByCount); }},
    {"site/referrals-filter-off.txt", [](ReportSettings& s) { s.filterOn = 0; },
     [](const ReportRequest& r) { reportReferringSites(r, sortByCount); }},
    {"site/newsgroups.txt", defaults, [](const ReportRequest& r) { reportNewsgroups(r, sortByCount); }},
    {"site/searches.txt", defaults, [](const ReportRequest& r) { reportSearchPhrases(r, sortByCount); }},
    {"site/keywords.txt", defaults, [](const ReportRequest& r) { reportKeywords(r, sortByCount); }},
    {"site/filter.txt", defaults, [](const ReportRequest& r) { reportFilterList(r, sortByCount); }},
};

// The site is loaded again for each row, so a setting such as countBytes = 1 or lines already in
// the sink cannot leak into the next fixture.
TEST(SummaryReports, GoldenFixtures) {
    for (const GoldenRow& row : summaryRows) {
        // All rows fail on the same source lines, so the trace is what tells which fixture was
        // being compared.
        SCOPED_TRACE(row.expected);
        auto site = loadReportFixture("site.log", row.prepare);
        row.report(site->request());
        expectGolden(*site, row.expected);
        EXPECT_EQ(site->log.error(), "");
    }
}

// Both lists run on one site with no reset in between, and each is compared on its own. The second
// text must therefore hold domain types alone, not follow on from the file types.
TEST(SummaryReports, TypesListsCountMembersWithHits) {
    auto site = loadReportFixture("site.log");
    listFileTypes(site->request());
    EXPECT_EQ(typeLinesText(site->sink), readFile(fixturePath("reports/site/types-files.txt")));
    listDomainTypes(site->request());
    EXPECT_EQ(typeLinesText(site->sink), readFile(fixturePath("reports/site/types-domains.txt")));
    // The types lists are kept apart from the report lines: after two lists, nothing may have been
    // added to sink.lines.
    EXPECT_TRUE(site->sink.lines.empty());
    EXPECT_EQ(site->log.error(), "");
}

TEST(SummaryReports, HoursFromTwentyFourOnAreTheUnknownHour) {
    // A time stamp's hour counts in the hours report from 00 to 23; from 24 on
    // the record has the unknown hour, which no line counts, and the record
    // itself is still in the visitor's history.
    struct Row {
        // Kept as text because it is pasted into the time stamp, where "00" needs both its digits.
        const char* hour;
        // The first six characters of each hour line whose count is not zero; empty when the hour
        // is unknown.
        std::vector<std::string> countedHours;
        // The item count stays at 24 whatever the log holds, since hours without hits are listed
        // too; just the hit count drops to 0.
        const char* footer;
    };
    // 23 and 24 stand on the two sides of the limit, and 99 is the largest hour two digits can
    // write.
    const Row rows[] = {
        {"00", {" 00:00"}, " 24 items,             1 hits, filter is on."},
        {"23", {" 23:00"}, " 24 items,             1 hits, filter is on."},
        {"24", {}, " 24 items,             0 hits, filter is on."},
        {"25", {}, " 24 items,             0 hits, filter is on."},
        {"99", {}, " 24 items,             0 hits, filter is on."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hour);
        // A new directory and session for each row keep the single hit of one row out of the
        // counts of the next.
        TempDir dir;
        TestSession s;
        RecordingSink& sink = s.sink;
        EngineContext& ctx = s.log;
        // The record is at half past the hour, so the expected " 23:00" also shows that minutes do
        // not matter to the line chosen.
        loadLog(ctx, dir,
                "a.example.com - - [01/Mar/2001:" + std::string(row.hour) +
                    ":30:00 +0000] \"GET / HTTP/1.0\" 200 10\n");
        ASSERT_EQ(ctx.error(), "");
        s.accumulate();
        // The lines are read by index below, so anything recorded before the report has to be
        // dropped first.
        resetSink(sink);
        reportHours(s.request());
        const std::vector<std::string> lines = sink.texts();
        ASSERT_GE(lines.size(), 27u);
        std::vector<std::string> counted;
        for (size_t i = 1; i <= 24; ++i) {
            // The space before the 0 matters: a count of 10 gives "10  |", which contains "0  |"
            // but not " 0  |", and so is rightly taken as counted.
            if (lines[i].find(" 0  |") == std::string::npos) counted.push_back(lines[i].substr(0, 6));
        }
        EXPECT_EQ(counted, row.countedHours);
        EXPECT_EQ(lines[lines.size() - 2], row.footer);
        resetSink(sink);
        // This must be an ASSERT, because the following lines read the second line of the history.
        // The same single hit is expected in all five rows, also where the hours report counted
        // none.
        ASSERT_EQ(s.history(reportVisitorsNumber, "a.example.com", 0), 1);
        ASSERT_GE(sink.lines.size(), 2u);
        EXPECT_EQ(sink.lines[1].text, "Total number of hits =             1 ");
    }
}

TEST(SummaryReports, ATypeWithoutHitsUnderTheFilterLeavesTheTypesLists) {
    // Every .gif file and every visitor in com is filtered; one of two .jpg
    // files is. With the filter on, a type none of whose records is left is
    // not listed; with the filter off every type is, with all its members.
    const std::string tail = " +0000] \"GET ";
    // The first operand is made a std::string because two char pointers cannot be added; the rest
    // of the chain then joins onto it.
    auto line = [&](const char* client, const char* time, const char* file) {
        return std::string(client) + " - - [01/Mar/2001:" + time + tail + file + " HTTP/1.0\" 200 10\n";
    };
    // The numbers in the lists count members, not requests: /index.html is asked for four times
    // yet gives ".html 1", and the four requests of x.example.de give "de 1".
    const std::string log = line("x.example.de", "10:00:00", "/index.html") +
                            line("x.example.de", "10:00:01", "/pic.gif") +
                            line("x.example.de", "10:00:02", "/a.jpg") +
                            line("x.example.de", "10:00:03", "/b.jpg") +
                            line("shop.example.com", "10:00:04", "/index.html") +
                            line("m.example.net", "10:00:05", "/index.html") +
                            line("www.example.co.uk", "10:00:06", "/index.html");
    struct Row {
        int16_t filterOn;
        // Whole list texts, one "type, tab, members" line each, so the order is tested too: com,
        // net, de, uk, although the log names a de visitor first.
        std::string fileTypes, domainTypes;
    };
    // With the filter on, .gif loses /pic.gif and com loses shop.example.com, their sole members,
    // so both types vanish. The type .jpg loses /b.jpg but keeps /a.jpg, and goes from 2 to 1.
    const Row rows[] = {
        {1, "*\t(all)\n.html\t1\n.jpg\t1\n", "*\t(all)\nnet\t1\nde\t1\nuk\t1\n"},
        {0, "*\t(all)\n.html\t1\n.gif\t1\n.jpg\t2\n", "*\t(all)\ncom\t1\nnet\t1\nde\t1\nuk\t1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filterOn ? "filter on" : "filter off");
        TempDir dir;
        // The filter file has to be in the directory before loadLog runs. It mixes files and
        // visitors, one to a line with CR LF endings.
        dir.write("Zembrat.dat", "/pic.gif\r\n/b.jpg\r\nshop.example.com\r\n");
        TestSession s;
        RecordingSink& sink = s.sink;
        EngineContext& ctx = s.log;
        loadLog(ctx, dir, log);
        ASSERT_EQ(ctx.error(), "");
        // Changed after loading and before accumulate, so the same log and filter file serve both
        // rows and the setting is their one difference.
        s.settings.filterOn = row.filterOn;
        s.accumulate();
        resetSink(sink);
        listFileTypes(s.request());
        EXPECT_EQ(typeLinesText(sink), row.fileTypes);
        listDomainTypes(s.request());
        EXPECT_EQ(typeLinesText(sink), row.domainTypes);
    }
}

// A log of `files` distinct files, each requested `hits` times.
std::string manyFilesLog(int files, int hits = 1) {
    std::string log;
    for (int f = 0; f < files; ++f) {
        for (int h = 0; h < hits; ++h) {
            // Client and time are the same in every record, so just the file name varies: 10,000
            // files give /f0.html to /f9999.html, all from one visitor on one day.
            log += "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /f" + std::to_string(f) +
                   ".html HTTP/1.0\" 200 10\n";
        }
    }
    return log;
}

TEST(SummaryReports, WorkingListHoldsExactlyItsCapacity) {
    // Fixed limits hold 10,000 entries; growing lists hold every file.
    struct Row {
        int files;
        bool fixed;
        bool listed;
    };
    // The fixed rows stand one below, at and one above the limit. The growing rows repeat the last
    // two sizes to show that 10001 files are listed there.
    const Row rows[] = {{9999, true, true}, {10000, true, true}, {10001, true, false},
                        {10000, false, true}, {10001, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.files << (row.fixed ? " fixed" : " growing"));
        TempDir dir;
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        // The choice of limits is made before the log is loaded; the values in force are read from
        // ctx.limits afterwards.
        ctx.configuredLimits.fixed = row.fixed;
        loadLog(ctx, dir, manyFilesLog(row.files));
        ASSERT_EQ(ctx.error(), "");
        // Holds for the growing rows as well, where 10,000 is evidently no cap. If the constant
        // changes, the file counts in the rows have to follow.
        ASSERT_EQ(ctx.limits.reportListEntries, 10000);
        session.accumulate();
        resetSink(sink);
        reportWebFiles(session.request(), sortByCount, "*");
        const std::string footer = sink.lines[sink.lines.size() - 2].text;
        if (row.listed) {
            // The four extra lines are the blank one at the top, the blank one after the items,
            // the footer and the blank one at the end: 10,001 files give 10,005 lines.
            EXPECT_EQ(sink.lines.size(), static_cast<size_t>(row.files) + 4);
            // An overfull list puts its message in this place, so a blank first line shows that
            // none was written.
            EXPECT_EQ(sink.lines[0].text, " ");
            // Cutting at the first comma works because the item count is written without
            // separators: " 10000 items", not " 10,000 items".
            EXPECT_EQ(footer.substr(0, footer.find(',')), " " + std::to_string(row.files) + " items")
                << footer;
        } else {
            // One entry too many empties the report instead of cutting it to the first 10,000: the
            // message comes first, and the footer counts 0 items and 0 hits.
            const std::vector<std::string> expected{"Internal error, more than 10000 items!", " ",
                                                    " 0 items,             0 hits, filter is on.", " "};
            EXPECT_EQ(sink.texts(), expected);
        }
        // Also checked for the overfull list: its message is a line of the report and leaves the
        // engine's error text empty.
        EXPECT_EQ(ctx.error(), "");
    }
}

TEST(SummaryReports, RepaintsOnceAfterTheHundredAndFirstItem) {
    struct Row {
        int files;
        int repaints;
    };
    // 100 files stay just below the threshold and 101 just pass it; 250 still give one repaint, so
    // it is not repeated for each further hundred.
    for (const Row row : {Row{100, 0}, Row{101, 1}, Row{250, 1}}) {
        SCOPED_TRACE(row.files);
        TempDir dir;
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        loadLog(ctx, dir, manyFilesLog(row.files));
        session.accumulate();
        resetSink(sink);
        reportWebFiles(session.request(), sortByName, "*");
        EXPECT_EQ(sink.repaints, row.repaints);
    }
}

// The order of equal items is a result of the exchanges themselves, so putting std::sort or
// std::stable_sort in their place could change the reports. Each log sets the starting order
// through first appearance.
TEST(SummaryReports, ExchangeProcedureDecidesTheOrderOfTies) {
    struct Row {
        const char* name;
        // A vector of pairs, not a map, because a map would sort the names and lose the starting
        // order on which the ties depend.
        std::vector<std::pair<std::string, int>> files;  // in order of first appearance, with hits
        int16_t sortMode;
        std::vector<std::string> order;
    };
    // Names compare without regard to case: in byte order /B would come before /a, but the second
    // row expects it last.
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
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        std::string log;
        for (const auto& [name, hits] : row.files) {
            // The hits of one file are written in a row, so the files first appear in the order of
            // the vector whatever their counts.
            for (int h = 0; h < hits; ++h) {
                log += "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET " + name + " HTTP/1.0\" 200 10\n";
            }
        }
        loadLog(ctx, dir, log);
        session.accumulate();
        resetSink(sink);
        reportWebFiles(session.request(), row.sortMode, "*");
        ASSERT_GE(sink.lines.size(), row.order.size() + 1);
        std::vector<std::string> order;
        // Skips the leading space and takes two characters, so the names in the rows must be
        // exactly two long, such as "/b".
        for (size_t i = 1; i <= row.order.size(); ++i) order.push_back(sink.lines[i].text.substr(1, 2));
        EXPECT_EQ(order, row.order);
    }
}

TEST(SummaryReports, ReversedNamesOfVisitorsNamedByTheFilterFile) {
    // b.aaa.net was made from the filter file before the log named it, so
    // its reversed-name companion is not the symbol after it.
    TempDir dir;
    dir.write("Zembrat.dat", "b.aaa.net\r\nx\r\n");
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    loadLog(ctx, dir,
            "a.zzz.org - - [01/Jan/2000:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n"
            "b.aaa.net - - [01/Jan/2000:10:00:01 +0000] \"GET /a HTTP/1.0\" 200 10\n");
    ASSERT_EQ(ctx.error(), "");
    // b.aaa.net stands in the filter file, so the filter has to be off for it to be listed beside
    // a.zzz.org.
    session.settings.filterOn = 0;
    session.accumulate();
    resetSink(sink);
    // The expected order can come from the reversed names alone: net.aaa.b precedes org.zzz.a,
    // while the plain names and the order in the log would both put a.zzz.org first.
    reportVisitors(session.request(), sortByReversedName, "*");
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
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    const std::string path =
        dir.write("elastic.log", readFile(std::string(ZEMBRAT_EXAMPLES_DIR) + "/elastic_apache_logs.log"));
    runEngine(ctx, path);
    ASSERT_EQ(ctx.error(), "");
    session.settings.countBytes = 1;
    session.accumulate();
    resetSink(sink);
    reportDays(session.request());
    // Bars are scaled to the largest day, which gets 30 characters: 414,259,902 / 878,559,341 * 30
    // is 14.1, drawn as 14. Multiplying such a count by 30 passes 2^32, so the scaling needs 64
    // bits as much as the sum does.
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
    // The total gathered by accumulate has to agree with the footer, which is also the sum of the
    // four day lines.
    EXPECT_EQ(session.totals.bytesTransferred, 2'747'282'740);
}

TEST(SummaryReports, BytesPerItemAreExactAndTheirFooterIsTheirSum) {
    // Status 200 moves 2,735,455,845 bytes of the example log's 2,747,282,740:
    // each line and the footer show the exact figures, 64 bits wide.
    TempDir dir;
    TestSession session;
    runEngine(session.log, copyExample(dir, "elastic_apache_logs.log"));
    ASSERT_EQ(session.log.error(), "");
    session.settings.countBytes = 1;
    session.accumulate();
    resetSink(session.sink);
    reportFileCodes(session.request(), sortByCount);
    const std::vector<std::string> lines = session.sink.texts();
    ASSERT_GE(lines.size(), 3u);
    // Sorting by count puts status 200 on the first item line, right after the blank one.
    EXPECT_EQ(lines[1], " 200  Success: OK                     2,735,455,845  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]");
    // The other six codes share the remaining 11,826,895 bytes, so a footer that left them out
    // would show a smaller figure.
    EXPECT_EQ(lines[lines.size() - 2], " 7 items, 2,747,282,740 bytes, filter is on.");
}

TEST(SummaryReports, ACountWiderThanItsColumnWidensTheWholeReport) {
    // One record of 3,000,000,000 bytes (past 2^31, counted exactly as it was
    // read), one of 5, one of 17,000,000,000 (past 2^32 and wider than 13
    // characters): the count column of every report that shows one grows to
    // the widest figure; below it the column keeps its 13 characters.
    auto line = [](const char* client, const char* day, const char* file, const char* size) {
        return std::string(client) + " - - [" + day + "/Mar/2021:10:00:00 +0000] \"GET " + file + " HTTP/1.0\" 200 " +
               size + "\n";
    };
    struct Row {
        const char* name;
        std::string log;
        std::vector<std::string> files;  // the lines of the files report
        // Looked up anywhere in the general statistics, so its wording and spacing are tested but
        // not its position.
        std::string totalBytes;          // the general statistics' line
    };
    // 9,999,999,999 is the largest number that fits 13 characters with its commas; 17,000,000,000
    // takes 14. In the last row /big.iso gets 3/17 of 30, or 5.3, drawn as 5, and the 5 bytes of
    // /a get no bar.
    const Row rows[] = {
        {"below the widening",
         line("a.example.com", "01", "/big.iso", "3000000000") + line("b.example.com", "01", "/a", "5"),
         {" ", " /big.iso   3,000,000,000  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", " /a                     5  |", " ",
          " 2 items, 3,000,000,005 bytes, filter is on.", " "},
         " Total bytes trans:      3,000,000,005 bytes"},
        {"at 9,999,999,999", line("a.example.com", "01", "/big.iso", "9999999999"),
         {" ", " /big.iso   9,999,999,999  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", " ",
          " 1 items, 9,999,999,999 bytes, filter is on.", " "},
         " Total bytes trans:      9,999,999,999 bytes"},
        {"widened",
         line("a.example.com", "01", "/big.iso", "3000000000") + line("b.example.com", "01", "/a", "5") +
             line("b.example.com", "02", "/huge.iso", "17000000000"),
         {" ", " /huge.iso  17,000,000,000  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", " /big.iso    3,000,000,000  |]]]]]",
          " /a                      5  |", " ", " 3 items, 20,000,000,005 bytes, filter is on.", " "},
         " Total bytes trans:      20,000,000,005 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        TestSession session;
        loadLog(session.log, dir, row.log);
        ASSERT_EQ(session.log.error(), "");
        session.settings.countBytes = 1;
        session.accumulate();
        resetSink(session.sink);
        reportWebFiles(session.request(), sortByCount, "*");
        EXPECT_EQ(session.sink.texts(), row.files);
        // Without this reset the statistics would be searched together with the lines of the files
        // report.
        resetSink(session.sink);
        showGeneralStatistics(session.request());
        const std::vector<std::string> general = session.sink.texts();
        EXPECT_NE(std::find(general.begin(), general.end(), row.totalBytes), general.end());
    }
}

TEST(SummaryReports, VeryLongNamesAreCutNeverOverrun) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    // 5,006 characters in all: the slash, 5,000 times x and the five of ".html".
    const std::string longPath = "/" + std::string(5000, 'x') + ".html";
    loadLog(ctx, dir, "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET " + longPath + " HTTP/1.0\" 200 10\n");
    ASSERT_EQ(ctx.error(), "");
    session.accumulate();
    resetSink(sink);
    reportWebFiles(session.request(), sortByCount, "*");
    ASSERT_EQ(sink.lines.size(), 5u);
    const RecordedLine& line = sink.lines[1];
    // The name is cut to 40 characters, the slash and 39 times x, so the ending is lost from the
    // line while the count and the bar stay whole.
    EXPECT_EQ(line.text, " /" + std::string(39, 'x') + "         1  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]");
    // The tag is the symbol of the full path, so the line still leads to the right item although
    // its text no longer names it completely.
    EXPECT_EQ(line.tag, lookup(ctx.symbols, longPath));
    resetSink(sink);
    reportFilterList(session.request(), sortByCount);
    // The path joins the filter after accumulate has run, and the list must show it without a
    // second accumulate.
    addToFilter(ctx.symbols, longPath, 0);
    resetSink(sink);
    reportFilterList(session.request(), sortByCount);
    ASSERT_EQ(sink.lines.size(), 5u);
    // The filter list is held to an upper bound of 1,024 characters here, not to an exact text;
    // the check below makes sure that the line begins with the path.
    EXPECT_LE(sink.lines[1].text.size(), 1024u);
    EXPECT_EQ(sink.lines[1].text.substr(0, 3), " /x");
}

}  // namespace
