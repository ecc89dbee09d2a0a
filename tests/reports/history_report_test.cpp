// The history report: golden pages over site.log, visits and the time spent,
// the report numbers it handles, and paging: every matching record printed
// exactly once over all pages, each page ending where the length limit
// stops it.
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/catalog.h"
#include "reports/golden.h"

namespace {

// One golden history: the report number and the item picked in it, with the expected file named
// relative to tests/fixtures/reports.
struct HistoryRow {
    const char* expected;
    int16_t report;
    const char* item;
};

// Items are passed as text with 0 as the third argument, so they are found by name. User names
// keep their double quotes and search phrases their brackets; in the filter list it is the
// brackets that make "[Foo BAR]" an item with a history, while a keyword in single quotes has
// none.
TEST(HistoryReport, GoldenFixtures) {
    const HistoryRow rows[] = {
        {"site/history-visitor.txt", reportVisitorsNumber, "a.b.example.de"},
        {"site/history-two-visits.txt", reportVisitorsNumber, "www.shop.co.uk"},
        {"site/history-file.txt", reportWebFilesNumber, "/index.html"},
        {"site/history-user.txt", reportUserNamesNumber, "\"alice\""},
        {"site/history-own-site.txt", reportReferringSitesNumber, "http://www.mysite.com"},
        {"site/history-search-from-filter-list.txt", reportFilterListNumber, "[Foo BAR]"},
    };
    for (const HistoryRow& row : rows) {
        SCOPED_TRACE(row.expected);
        auto site = loadReportFixture("site.log");
        EXPECT_EQ(site->history(row.report, row.item, 0), 1);
        expectGolden(*site, row.expected);
        EXPECT_EQ(site->log.error(), "");
    }
}

TEST(HistoryReport, SubsetOfAFileOnOneDay) {
    auto site = loadReportFixture("site.log");
    ASSERT_EQ(site->history(reportWebFilesNumber, "/index.html", 0), 1);
    // Drops the page of the first call, so the golden file holds just the second one. That call
    // passes false as its fourth argument and narrows the records already selected for /index.html
    // to one day, instead of starting from the whole log.
    resetSink(site->sink);
    ASSERT_EQ(site->history(reportDaysNumber, "03/Jan/2000", 0, false), 1);
    expectGolden(*site, "site/history-subset-file-day.txt");
}

// A return of 0 means the request was not handled, which differs from a refusal that prints a
// message and returns 1. Both history and tracking must answer 0 for reports without a history,
// for an unknown item and for a number such as -1.
TEST(HistoryReport, ReportsWithoutAHistoryAreNotHandled) {
    struct Row {
        int16_t report;
        const char* item;
    };
    const Row rows[] = {
        {reportGeneral, "x"},
        {reportHoursNumber, "10:00"},
        {reportKeywordsNumber, "'foo'"},
        {reportFilterListNumber, "'foo'"},     // a keyword picked in the filter list
        {reportFilterListNumber, "no such item"},
        {reportCount, "x"},
        {-1, "x"},
    };
    auto site = loadReportFixture("site.log");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.report);
        EXPECT_EQ(site->history(row.report, row.item, 0), 0);
        EXPECT_EQ(site->tracking(row.report, row.item, 0), 0);
    }
    // Checked once after the loop: the rows share one session whose sink was empty at the start,
    // so a line printed by either call in any row would still be here.
    EXPECT_TRUE(site->sink.lines.empty());
}

// Builds one log line with status 200 and size 10; the time is given without its zone. The default
// "-" stands for no referrer, so such records get no site or phrase lines under the visit's
// header.
std::string record(const char* client, const char* time, const char* file, const char* referrer = "-") {
    return std::string(client) + " - - [" + time + " +0000] \"GET " + file + " HTTP/1.0\" 200 10 \"" + referrer +
           "\" \"Agent\"\n";
}

TEST(HistoryReport, TimeSpentUntilTheVisitorsNextRequest) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    loadLog(ctx, dir,
            record("a.example.com", "01/Mar/2001:10:00:00", "/1") +  // 40 s
                record("a.example.com", "01/Mar/2001:10:00:40", "/2") +  // 2 min
                record("a.example.com", "01/Mar/2001:10:02:40", "/3") +  // 45 min: a new visit
                record("a.example.com", "01/Mar/2001:10:47:40", "/4") +  // clock goes back
                record("a.example.com", "01/Mar/2001:10:47:10", "/5") +  // next day
                record("a.example.com", "02/Mar/2001:10:47:20", "/6"));
    session.accumulate();
    resetSink(sink);
    ASSERT_EQ(session.history(reportVisitorsNumber, "a.example.com", 0), 1);
    // The time spent is the gap to the visitor's next request: 10:00:00 to 10:00:40 gives 0:40,
    // and 10:00:40 to 10:02:40 gives 2:00. The 45 minutes after /3 are too long, so its time is
    // unknown and /4 opens a new visit. The step back from 10:47:40 to 10:47:10 shows as 0:00 and
    // does not break the visit. /6 comes a day later, and nothing follows it.
    const std::vector<RecordedLine> expected{
        {" ", 0},
        {"Total number of hits =             6 ", 0},
        {" ", 0},
        {"01/Mar/2001  a.example.com  ", 14},
        {"             10:00:00  0:40  200       10  /1    ", 44},
        {"             10:00:40  2:00  200       10  /2    ", 44},
        {"             10:02:40 ?????  200       10  /3    ", 44},
        {" ", 0},
        {"01/Mar/2001  a.example.com  ", 14},
        {"             10:47:40  0:00  200       10  /4    ", 44},
        {"             10:47:10 ?????  200       10  /5    ", 44},
        {" ", 0},
        {"02/Mar/2001  a.example.com  ", 14},
        {"             10:47:20 ?????  200       10  /6    ", 44},
        {" ", 0},
        {"/*----------------- End of History Report -----------------*/ ", 0},
        {" ", 0},
    };
    EXPECT_EQ(sink.lines, expected);
}

TEST(HistoryReport, AVisitEndsAtAPauseOfHalfAnHour) {
    // Below 1,800 seconds the pause is the time spent on the page and the next
    // request continues the visit; from 1,800 seconds on the time is unknown
    // and the next request opens a new visit under a header of its own.
    struct Row {
        int32_t pause;
        const char* secondTime;
        const char* spent;
        bool newVisit;
    };
    const Row rows[] = {
        {1799, "10:29:59", "29:59", false},
        {1800, "10:30:00", "?????", true},
        {1801, "10:30:01", "?????", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pause);
        TempDir dir;
        TestSession s;
        RecordingSink& sink = s.sink;
        EngineContext& ctx = s.log;
        // The time is joined in a temporary string whose characters stay valid until the whole
        // call ends, and record copies them into its result.
        loadLog(ctx, dir,
                record("a.example.com", "01/Mar/2001:10:00:00", "/1") +
                    record("a.example.com", (std::string("01/Mar/2001:") + row.secondTime).c_str(), "/2"));
        ASSERT_EQ(ctx.error(), "");
        s.accumulate();
        resetSink(sink);
        ASSERT_EQ(s.history(reportVisitorsNumber, "a.example.com", 0), 1);
        std::vector<std::string> expected{
            " ",
            "Total number of hits =             2 ",
            " ",
            "01/Mar/2001  a.example.com  ",
            std::string("             10:00:00 ") + row.spent + "  200       10  /1    ",
        };
        // A new visit repeats the full header after a blank line, although date and visitor are
        // the same as before.
        if (row.newVisit) {
            expected.push_back(" ");
            expected.push_back("01/Mar/2001  a.example.com  ");
        }
        // The second record is the visitor's last, so its time is unknown in all three rows,
        // whatever the pause was.
        expected.push_back(std::string("             ") + row.secondTime + " ?????  200       10  /2    ");
        expected.insert(expected.end(),
                        {" ", "/*----------------- End of History Report -----------------*/ ", " "});
        EXPECT_EQ(sink.texts(), expected);
    }
}

// The visitors of the records a history shows, one per record, in order.
std::vector<std::string> visitorsOfRecords(const RecordingSink& sink) {
    // Remembers the visitor of the latest header and adds it once per record line, so a visitor
    // with two records in one visit is listed twice.
    std::vector<std::string> visitors;
    std::string visitor;
    for (const RecordedLine& line : sink.lines) {
        // A header starts with its date in the first column. Tagged lines that start with 13
        // blanks are passed over, so they cannot replace the visitor's name.
        if (line.tag == 14 && line.text.compare(0, 13, std::string(13, ' ')) != 0) {
            // The name lies between the first and the second pair of blanks: in "01/Mar/2001  y.de
            // " it starts at 13 and ends before the closing pair, giving "y.de".
            const size_t from = line.text.find("  ") + 2;
            visitor = line.text.substr(from, line.text.find("  ", from) - from);
        } else if (line.tag == 44) {
            visitors.push_back(visitor);
        }
    }
    return visitors;
}

TEST(HistoryReport, ACountryOrADomainTypeSelectsTheRecordsOfItsVisitors) {
    // Visitors in a domain of a country, straight in a country, in another
    // country, in a domain type (with a domain and straight), by address and
    // without a dot.
    const std::string log = record("a.b.example.de", "01/Mar/2001:10:00:00", "/1") +
                            record("y.de", "01/Mar/2001:10:01:00", "/2") +
                            record("shop.example.fr", "01/Mar/2001:10:02:00", "/3") +
                            record("x.example.com", "01/Mar/2001:10:03:00", "/4") +
                            record("192.168.1.2", "01/Mar/2001:10:04:00", "/5") +
                            record("solo.com", "01/Mar/2001:10:05:00", "/6") +
                            record("www.shop.co.uk", "01/Mar/2001:10:06:00", "/7") +
                            record("nodot", "01/Mar/2001:10:07:00", "/8") +
                            record("mail.other.de", "01/Mar/2001:10:08:00", "/9");
    struct Row {
        int16_t report;
        const char* item;
        std::vector<std::string> visitors;
    };
    const Row rows[] = {
        {reportCountriesNumber, "de", {"a.b.example.de", "y.de", "mail.other.de"}},
        {reportCountriesNumber, "fr", {"shop.example.fr"}},
        {reportCountriesNumber, "uk", {"www.shop.co.uk"}},
        {reportDomainTypesNumber, "com", {"x.example.com", "solo.com"}},
    };
    TempDir dir;
    TestSession s;
    RecordingSink& sink = s.sink;
    EngineContext& ctx = s.log;
    loadLog(ctx, dir, log);
    ASSERT_EQ(ctx.error(), "");
    s.accumulate();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        resetSink(sink);
        ASSERT_EQ(s.history(row.report, row.item, 0), 1);
        EXPECT_EQ(visitorsOfRecords(sink), row.visitors);
        ASSERT_GE(sink.lines.size(), 2u);
        // The blanks are counted for a one-digit total, so a row with ten or more visitors would
        // need one blank fewer.
        EXPECT_EQ(sink.lines[1].text, "Total number of hits =             " + std::to_string(row.visitors.size()) + " ");
    }
}

TEST(HistoryReport, AnItemIsTheOneOfItsReportsKindWhenTextsMeet) {
    // "http://twin.example" is a requested file and a referring site; the
    // site's own address is the most frequent referrer.
    const std::string own = "d.example.com - - [01/Mar/2021:10:00:03 +0000] \"GET /z.html HTTP/1.0\" 200 5 \"http://www.mysite.example/\" \"-\"\n";
    // Three records from the own site against two from twin.example keep twin.example from
    // becoming the top source, whose history is refused.
    const std::string log = own + own + own +
        "a.example.com - - [01/Mar/2021:10:00:00 +0000] \"GET http://twin.example HTTP/1.0\" 200 10 \"-\" \"-\"\n"
        "b.example.com - - [01/Mar/2021:10:00:01 +0000] \"GET /x.html HTTP/1.0\" 200 20 \"http://twin.example/page\" \"-\"\n"
        "c.example.com - - [01/Mar/2021:10:00:02 +0000] \"GET /y.html HTTP/1.0\" 200 30 \"http://twin.example/p2\" \"-\"\n";
    TempDir dir;
    TestSession session;
    loadLog(session.log, dir, log);
    ASSERT_EQ(session.log.error(), "");
    session.accumulate();
    // Both referrers, /page and /p2, are cut to this host when they are read, which is why the
    // site has two hits and the file of the same text has one.
    const std::string name = "http://twin.example";
    struct Row {
        int16_t report;
        const char* kind;
        const char* total;  // of its history
    };
    const Row rows[] = {
        {reportWebFilesNumber, "{File}", "Total number of hits =             1 "},
        {reportReferringSitesNumber, "{Source}", "Total number of hits =             2 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // The same text stands for two symbols, one per kind, and the report number has to pick
        // the right one. Taking the first match by text alone would give one of the rows the
        // other's records.
        EXPECT_EQ(itemOfReport(session.log, row.report, name), symbolOf(session.log, name, row.kind));
        resetSink(session.sink);
        ASSERT_EQ(session.history(row.report, name), 1);
        ASSERT_GE(session.sink.lines.size(), 2u);
        EXPECT_EQ(session.sink.lines[1].text, row.total);
    }
    // The text exists in the log but not as a visitor, so the answer is -1, just as for a text
    // that does not occur at all.
    EXPECT_EQ(itemOfReport(session.log, reportVisitorsNumber, name), -1);
    EXPECT_EQ(itemOfReport(session.log, reportWebFilesNumber, "http://none.example"), -1);
}

// ---- Paging ----

struct Page {
    std::vector<std::string> lines;
};

// Every page of a history with `lengthLimit`, continuing while a page stops.
std::vector<Page> allPages(TestSession& session, int16_t report, const std::string& item, int32_t lengthLimit) {
    // The first call starts a new history; the later ones pass continuing and resume from the
    // cursor the session kept. The session must therefore not run another history in between. The
    // length limit stays set in the session afterwards.
    std::vector<Page> pages;
    session.settings.lengthLimit = lengthLimit;
    bool continuing = false;
    // Bounds the loop, so a cursor that never returns to 0 ends in a failed comparison instead of
    // a test that hangs.
    for (int guard = 0; guard < 10000; ++guard) {
        // Emptied before each call, so a page holds its own lines and not those of the pages
        // before it.
        resetSink(session.sink);
        EXPECT_EQ(session.history(report, item, 0, true, continuing), 1);
        pages.push_back({session.sink.texts()});
        if (session.pages.cursor.position == 0) break;  // the page did not stop
        continuing = true;
    }
    return pages;
}

std::vector<std::string> detailLines(const std::vector<Page>& pages) {
    std::vector<std::string> details;
    for (const Page& page : pages) {
        for (const std::string& line : page.lines) {
            // A record line has 13 blanks and then its time, as in "             10:00:00", with a
            // digit at 13 and the colon at 15. Site and phrase lines have the same indent but
            // another character at 15, such as the second "t" of "http". The size check comes
            // first so that both reads stay inside the line.
            if (line.size() > 15 && line.compare(0, 13, std::string(13, ' ')) == 0 && line[13] != ' ' &&
                line[15] == ':') {
                details.push_back(line);
            }
        }
    }
    return details;
}

// Visitors a and b take turns; a's requests come from two referring sites
// with their own search phrases, so that a's later request may continue a
// visit that began before the page stopped.
std::string alternatingLog(int records) {
    // These three records come on top of the number asked for, so a call with 120 yields 123
    // record lines.
    std::string log;
    log += record("top.example.org", "01/Mar/2001:00:00:00", "/top", "http://top.example/") +
           record("top.example.org", "01/Mar/2001:00:00:01", "/top", "http://top.example/") +
           record("top.example.org", "01/Mar/2001:00:00:02", "/top", "http://top.example/");
    for (int i = 0; i < records; ++i) {
        char time[32];
        // Record i falls in minute i after 01:00, and its seconds stay below 7, so the times keep
        // rising: i = 61 gives 02:01:05. The hour stays valid up to 1,380 records.
        std::snprintf(time, sizeof time, "01/Mar/2001:%02d:%02d:%02d", 1 + i / 60, i % 60, i % 7);
        const std::string file = "/r" + std::to_string(i);
        // One record in five is b's, while the referrer changes with every record. As 5 is odd, b
        // also meets both sites: i = 3 comes from one.example and i = 8 from two.example.
        const char* client = (i % 5 == 3) ? "b.example.org" : "a.example.org";
        const char* referrer = (i % 2) ? "http://one.example/s?q=alpha" : "http://two.example/s?q=beta";
        log += record(client, time, file.c_str(), referrer);
    }
    return log;
}

TEST(HistoryReport, EveryRecordIsPrintedOnceOverAllPages) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    loadLog(ctx, dir, alternatingLog(120));
    ASSERT_EQ(ctx.error(), "");
    session.accumulate();
    // The empty item takes in all requested files. With a limit far above the record count
    // everything lands on one page, which serves as the reference for the limited runs.
    const std::vector<Page> whole = allPages(session, reportWebFilesNumber, "", 1000000);
    ASSERT_EQ(whole.size(), 1u);
    const std::vector<std::string> expected = detailLines(whole);
    ASSERT_EQ(expected.size(), 123u);

    for (int32_t limit : {3, 4, 5, 6, 7, 10, 11, 50, 99}) {
        SCOPED_TRACE(testing::Message() << "lengthLimit " << limit);
        const std::vector<Page> pages = allPages(session, reportWebFilesNumber, "", limit);
        ASSERT_GT(pages.size(), 1u);
        // Comparing whole lines in order catches lost, repeated and swapped records. It also
        // covers the time spent, which for the last record of a page may depend on a request that
        // is printed on the next page.
        EXPECT_EQ(detailLines(pages), expected);
        const std::string stopLine = "* Length limit reached at " + std::to_string(limit) +
                                     " lines, double click here to see more ...";
        for (size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(testing::Message() << "page " << p);
            const auto& lines = pages[p].lines;
            // Makes the reads from the front and up to three lines from the back valid on every
            // page.
            ASSERT_GE(lines.size(), 4u);
            EXPECT_EQ(lines[0], " ");
            EXPECT_EQ(lines[1], p == 0 ? " " : " Continued from previous history report ... ");
            const bool last = p + 1 == pages.size();
            if (!last) {
                // The page ends with the "*" line and one blank line, and the
                // line before the "*" line is the blank line of the header
                // that did not fit.
                ASSERT_GE(lines.size(), 3u);
                EXPECT_EQ(lines[lines.size() - 2], stopLine);
                EXPECT_EQ(lines.back(), " ");
                EXPECT_EQ(lines[lines.size() - 3], " ");
            } else {
                EXPECT_EQ(lines[lines.size() - 2], "/*----------------- End of History Report -----------------*/ ");
                EXPECT_EQ(std::count(lines.begin(), lines.end(), stopLine), 0);
            }
            // The total appears as the second line only when the history fits on one page. Here
            // there are several, so neither the first page nor the last may show it.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("Total number of", 0) == 0; }),
                      0);
        }
    }
}

TEST(HistoryReport, RecordAfterTheStopIsNotPrintedBeforeTheNextPage) {
    // a's first request is shown; its second (from another site) needs a
    // header that does not fit; its third continues the first visit and
    // needs no header, so it must not slip in after the "*" line.
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    const std::string log =
        record("t.example.org", "01/Mar/2001:09:00:00", "/t", "http://top.example/") +
        record("t.example.org", "01/Mar/2001:09:00:01", "/t", "http://top.example/") +
        record("a.example.org", "01/Mar/2001:10:00:00", "/first", "http://one.example/s?q=alpha") +
        record("a.example.org", "01/Mar/2001:10:01:00", "/second", "http://two.example/s?q=beta") +
        record("a.example.org", "01/Mar/2001:10:02:00", "/third", "http://one.example/s?q=alpha");
    loadLog(ctx, dir, log);
    session.accumulate();
    // The blank line above the header, the header, the site, the phrase and the record make five
    // lines, so the limit is met just as /second asks for a header of its own.
    const std::vector<Page> pages = allPages(session, reportVisitorsNumber, "a.example.org", 5);
    ASSERT_EQ(pages.size(), 3u);
    const std::vector<std::string> first{
        " ",
        " ",
        " ",
        "01/Mar/2001  a.example.org  ",
        "             http://one.example/s  ",
        "             [alpha]  ",
        "             10:00:00  1:00  200       10  /first    ",
        " ",
        "* Length limit reached at 5 lines, double click here to see more ...",
        " ",
    };
    EXPECT_EQ(pages[0].lines, first);
    // /second shows 1:00 although the request that ends it, /third at 10:02:00, is not printed
    // until the next page.
    const std::vector<std::string> second{
        " ",
        " Continued from previous history report ... ",
        " ",
        "01/Mar/2001  a.example.org  ",
        "             http://two.example/s  ",
        "             [beta]  ",
        "             10:01:00  1:00  200       10  /second    ",
        " ",
        "* Length limit reached at 5 lines, double click here to see more ...",
        " ",
    };
    EXPECT_EQ(pages[1].lines, second);
    // /third continues the visit of the first page, yet its date, site and phrase are printed
    // again, because a new page cannot lean on a header shown earlier. It is a's last request, so
    // its time is unknown.
    const std::vector<std::string> third{
        " ",
        " Continued from previous history report ... ",
        " ",
        "01/Mar/2001  a.example.org  ",
        "             http://one.example/s  ",
        "             [alpha]  ",
        "             10:02:00 ?????  200       10  /third    ",
        " ",
        "/*----------------- End of History Report -----------------*/ ",
        " ",
    };
    EXPECT_EQ(pages[2].lines, third);
}

// The limit is reached with a's record while a single record is left. That record must neither be
// dropped nor squeezed in after the stop line; it gets a second page, which closes with the normal
// end line.
TEST(HistoryReport, LastRecordThatReachesTheLimitOpensAPageOfItsOwn) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    loadLog(ctx, dir,
            record("a.example.org", "01/Mar/2001:10:00:00", "/x") +
                record("b.example.org", "01/Mar/2001:10:00:05", "/x"));
    session.accumulate();
    const std::vector<Page> pages = allPages(session, reportWebFilesNumber, "/x", 3);
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<std::string> first{
        " ", " ", " ", "01/Mar/2001  a.example.org  ", "             10:00:00 ?????  200       10  /x    ", " ",
        "* Length limit reached at 3 lines, double click here to see more ...", " ",
    };
    EXPECT_EQ(pages[0].lines, first);
    const std::vector<std::string> second{
        " ", " Continued from previous history report ... ", " ", "01/Mar/2001  b.example.org  ",
        "             10:00:05 ?????  200       10  /x    ", " ",
        "/*----------------- End of History Report -----------------*/ ", " ",
    };
    EXPECT_EQ(pages[1].lines, second);
}

TEST(HistoryReport, ProgressEveryFiftyRecordsAndOneRepaint) {
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    std::string log;
    for (int i = 0; i < 100; ++i) {
        char time[32];
        // One request a minute from midnight, so i = 99 gives 01:39:00. The two visitors
        // alternate, but the history of /x takes in all 100 records.
        std::snprintf(time, sizeof time, "01/Mar/2001:%02d:%02d:00", i / 60, i % 60);
        log += record(i % 2 ? "a.example.org" : "b.example.org", time, "/x");
    }
    loadLog(ctx, dir, log);
    session.accumulate();
    // Also clears the progress values and the repaint count, so what is checked below stems from
    // the history call alone.
    resetSink(sink);
    ASSERT_EQ(session.history(reportWebFilesNumber, "/x", 0), 1);
    // For 100 records there is one step at 50 and a closing value one above the record count; no
    // separate step at 100 is expected.
    EXPECT_EQ(sink.progress, (std::vector<int32_t>{50, 101}));
    EXPECT_EQ(sink.repaints, 1);
}

TEST(HistoryReport, OwnSiteIsRefusedAndChangesNothingElse) {
    auto site = loadReportFixture("site.log");
    // The symbol of the most frequent referring site, which the program takes for the user's own.
    // It must not be 0, because 0 is what the other tests pass to have the item found by its text.
    const int32_t top = site->log.kindTables.topSource;
    ASSERT_NE(top, 0);
    // The text matches nothing, so the refusal has to come from the symbol in the third argument.
    // It returns 1, as the request was handled, and the page holds just the message between blank
    // lines, without the end line of a history.
    EXPECT_EQ(site->history(reportReferringSitesNumber, "no such name", top), 1);
    const std::vector<std::string> expected{" ", " Cannot show history for your domain name. ", " "};
    EXPECT_EQ(site->sink.texts(), expected);
    EXPECT_EQ(site->log.error(), "");
}

}  // namespace
