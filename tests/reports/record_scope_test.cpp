// The record scope through every consumer of the replay: a log of several
// days whose time stamps carry different UTC offsets (a change to summer
// time, records written at +0300 and -0700 around midnight), reported for
// date ranges and --where items, against counts the test makes from its own
// table of the log's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "reports/catalog.h"
#include "reports/record_scope_items.h"
#include "support/fixtures.h"

namespace {

// One record of the log and the calendar day its time stamp writes.
struct LogRecord {
    const char* host;
    int localDay;  // yyyymmdd of the time stamp as written
    // Written into the log unchanged, so localDay has to be kept equal to its date part by hand.
    const char* stamp;
    const char* path;
    int code;
    int bytes;
};

// 30 March 2025 is the change from +0100 to +0200; the -0700 and +0300
// records lie on another UTC day than the day they are written on.
const LogRecord records[] = {
    {"a.example.com", 20250329, "29/Mar/2025:10:00:00 +0100", "/index.html", 200, 100},
    {"b.example.org", 20250329, "29/Mar/2025:23:59:59 +0100", "/missing.html", 404, 10},
    {"a.example.com", 20250330, "30/Mar/2025:01:30:00 +0100", "/index.html", 200, 100},
    {"a.example.com", 20250330, "30/Mar/2025:03:30:00 +0200", "/about.html", 200, 200},
    {"c.example.net", 20250330, "30/Mar/2025:23:30:00 -0700", "/missing.html", 404, 10},
    {"b.example.org", 20250331, "31/Mar/2025:00:30:00 +0300", "/index.html", 500, 1},
    {"a.example.com", 20250331, "31/Mar/2025:09:00:00 +0200", "/missing.html", 404, 10},
    {"c.example.net", 20250331, "31/Mar/2025:12:00:00 +0200", "/about.html", 200, 200},
    {"b.example.org", 20250402, "02/Apr/2025:08:00:00 +0200", "/index.html", 200, 100},
    {"c.example.net", 20250402, "02/Apr/2025:08:00:05 +0200", "/missing.html", 404, 10},
};

// The records keep the table's order, which is not the order of UTC time: 30/Mar 23:30 -0700 is
// 06:30 UTC on 31 March, and the record after it, 31/Mar 00:30 +0300, is 21:30 UTC on 30 March. A
// replay that took days from UTC would swap these two.
std::string logText() {
    std::string text;
    for (const LogRecord& r : records) {
        text += std::string(r.host) + " - - [" + r.stamp + "] \"GET " + r.path + " HTTP/1.1\" " +
                std::to_string(r.code) + " " + std::to_string(r.bytes) + " \"-\" \"Test\"\n";
    }
    return text;
}

// The figures a scope should give; days counts the distinct written days that have at least one
// kept record.
struct Expected {
    int64_t hits = 0;
    int64_t bytes = 0;
    int32_t days = 0;
};

// Counts straight from the table, without the engine, so both sides of a comparison come from
// separate code. For 31 March it keeps three records: 3 hits, 1 + 10 + 200 = 211 bytes, 1 day.
template <typename Keep>
Expected countOf(Keep keep) {
    Expected e;
    std::set<int> days;
    for (const LogRecord& r : records) {
        if (!keep(r)) continue;
        ++e.hits;
        e.bytes += r.bytes;
        days.insert(r.localDay);
    }
    e.days = static_cast<int32_t>(days.size());
    return e;
}

struct ScopedLog : TestSession {
    TempDir dir;
    ScopedLog() {
        loadLog(log, dir, logText());
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor cannot
        // hold such a return.
        EXPECT_EQ(log.error(), "");
    }
    // The scope has to be set before accumulate(), which makes the totals the tests read
    // afterwards. The sink is emptied so that no earlier lines mix with those of the next report.
    void scope(const RecordScope& s) {
        log.history.scope = s;
        accumulate();
        sink.lines.clear();
    }
    // The hits the days report lists, and its lines.
    int64_t daysReportHits(std::vector<std::string>& days) {
        // Found days are appended to the caller's vector, so callers pass an empty one when they
        // go on to check its size.
        sink.lines.clear();
        runReport(request(), reportDaysNumber, sortByCount, "*");
        int64_t sum = 0;
        for (const RecordedLine& line : sink.lines) {
            // A day's line is a blank followed by dd/Mon/yyyy, which puts the first '/' at index 3
            // and the date at 1 to 11. The length is tested first, so that the index is valid;
            // lines of other shapes are passed over.
            if (line.text.size() > 12 && line.text[3] == '/') {
                days.push_back(line.text.substr(1, 11));
                // The hits stand before the first '|' with one blank between. Starting three
                // places left of the bar skips that blank and the last digit, so for "10 |" the
                // search passes the '1' and stops at the blank before it; stoll then reads 10.
                sum += std::stoll(line.text.substr(line.text.find_last_of(' ', line.text.find('|') - 3)));
            }
        }
        return sum;
    }
};

TEST(RecordScope, DateRangesCountTheRecordsOfTheirDaysAsTheTimeStampsWriteThem) {
    struct Row {
        const char* name;
        const char* from;  // nullptr: open
        const char* until;
        // As yyyymmdd numbers, days compare in calendar order; 0 and 99999999 lie outside every
        // day of the table and stand for an open end.
        int fromDay;
        int untilDay;
    };
    // The change of offset row keeps three records, 01:30 +0100, 03:30 +0200 and 23:30 -0700, so 3
    // hits and 310 bytes, although the last one is already 31 March in UTC.
    const Row rows[] = {
        {"one day", "2025-03-31", "2025-03-31", 20250331, 20250331},
        {"one day in the other form", "31/Mar/2025", "31/mar/2025", 20250331, 20250331},
        {"open start", nullptr, "2025-03-30", 0, 20250330},
        {"open end", "2025-03-31", nullptr, 20250331, 99999999},
        {"a day without a record", "2025-04-01", "2025-04-01", 20250401, 20250401},
        {"before the log", "2020-01-01", "2020-12-31", 20200101, 20201231},
        {"over the change of offset", "2025-03-30", "2025-03-30", 20250330, 20250330},
        {"the whole log", "2025-03-29", "2025-04-02", 20250329, 20250402},
    };
    // One loaded log serves all rows, so each call of scope() must also replace whatever the row
    // before it selected.
    ScopedLog site;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordScope scope;
        // An open end leaves the scope's default value in place.
        if (row.from) scope.fromDay = *parseDayArgument(row.from);
        if (row.until) scope.untilDay = *parseDayArgument(row.until);
        site.scope(scope);
        const Expected e = countOf([&](const LogRecord& r) { return r.localDay >= row.fromDay && r.localDay <= row.untilDay; });
        EXPECT_EQ(site.totals.countTotal, e.hits);
        EXPECT_EQ(site.totals.bytesTransferred, e.bytes);
        EXPECT_EQ(site.totals.days, e.days);
        std::vector<std::string> days;
        EXPECT_EQ(site.daysReportHits(days), e.hits);
        EXPECT_EQ(static_cast<int32_t>(days.size()), e.days) << "only days with records are listed";

        // A tracking and a history walk the same records.
        const Expected missing = countOf([&](const LogRecord& r) {
            return r.localDay >= row.fromDay && r.localDay <= row.untilDay && std::string(r.path) == "/missing.html";
        });
        // The days report left its lines in the sink; without this, index 1 below would not be the
        // history's total.
        site.sink.lines.clear();
        ASSERT_EQ(site.history(reportWebFilesNumber, "/missing.html"), 1);
        const std::string& total = site.sink.lines.at(1).text;
        // Checked before the number is read, so that a changed layout shows the line itself and
        // not a wrong count.
        ASSERT_EQ(total.rfind("Total number of hits =", 0), 0U) << total;
        EXPECT_EQ(std::stoll(total.substr(total.find('=') + 1)), missing.hits);
        std::optional<TrackedDays> tracked =
            trackedDays(site.request(), site.pages, reportWebFilesNumber, "/missing.html", 0);
        ASSERT_TRUE(tracked);
        int64_t trackedHits = 0;
        // The tracked values are summed over the days and must reach the same figure as the
        // history: 4 for the whole log, one each on 29, 30 and 31 March and 2 April.
        for (const TrackedDay& day : tracked->days) trackedHits += day.value;
        EXPECT_EQ(trackedHits, missing.hits);
    }
}

TEST(RecordScope, WhereItemsOfOneReportMeanAnyOfThemAndOfDifferentReportsAllOfThem) {
    struct Item {
        int16_t report;
        const char* text;
    };
    struct Row {
        const char* name;
        std::vector<Item> items;
        // The row's condition written by hand over the table; the lambdas capture nothing, so they
        // convert to a plain function pointer.
        bool (*keep)(const LogRecord&);
    };
    // Codes 404 or 500 keep 4 + 1 = 5 records, while 404 together with c.example.net keeps 2. Code
    // 200 given twice must still count its 5 records once.
    const Row rows[] = {
        {"one code", {{reportFileCodesNumber, "404"}}, [](const LogRecord& r) { return r.code == 404; }},
        {"two codes", {{reportFileCodesNumber, "404"}, {reportFileCodesNumber, "500"}},
         [](const LogRecord& r) { return r.code == 404 || r.code == 500; }},
        {"a code and a visitor", {{reportFileCodesNumber, "404"}, {reportVisitorsNumber, "c.example.net"}},
         [](const LogRecord& r) { return r.code == 404 && std::string(r.host) == "c.example.net"; }},
        {"a day and a file", {{reportDaysNumber, "31/Mar/2025"}, {reportWebFilesNumber, "/index.html"}},
         [](const LogRecord& r) { return r.localDay == 20250331 && std::string(r.path) == "/index.html"; }},
        {"the same item twice", {{reportFileCodesNumber, "200"}, {reportFileCodesNumber, "200"}},
         [](const LogRecord& r) { return r.code == 200; }},
    };
    ScopedLog site;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordScope scope;
        // Items are looked up in the loaded log, so the load comes first, and a fresh scope for
        // each row keeps items from piling up.
        for (const Item& item : row.items) ASSERT_TRUE(addScopeItem(site.log, scope, item.report, item.text));
        site.scope(scope);
        const Expected e = countOf(row.keep);
        EXPECT_EQ(site.totals.countTotal, e.hits);
        EXPECT_EQ(site.totals.days, e.days);
        // A report of another field lists only what the selected records carry.
        site.sink.lines.clear();
        runReport(site.request(), reportVisitorsNumber, sortByName, "*");
        std::set<std::string> hosts;
        for (const LogRecord& r : records) {
            if (row.keep(r)) hosts.insert(r.host);
        }
        // A host counts as listed when its name occurs in any line, so the layout of the report
        // does not matter here; the sets drop repeats on both sides.
        std::set<std::string> listed;
        for (const RecordedLine& line : site.sink.lines) {
            for (const char* host : {"a.example.com", "b.example.org", "c.example.net"}) {
                if (line.text.find(host) != std::string::npos) listed.insert(host);
            }
        }
        EXPECT_EQ(listed, hosts);
    }
}

TEST(RecordScope, ADayOfTheScopeIsListedEvenWhenTheFilterLeavesItNothing) {
    // As without a scope, a day whose records are all filtered is listed with
    // no hits; the days outside the scope are not listed at all.
    ScopedLog site;
    // The filter is filled before scope(), whose accumulate() then counts with it.
    addToFilter(site.log.symbols, "b.example.org", 0);
    addToFilter(site.log.symbols, "c.example.net", 0);
    RecordScope scope;
    // From 2 April on, two records remain, one of b.example.org with 100 bytes and one of
    // c.example.net with 10. Both hosts are filtered, which leaves no hits but one day and 110
    // bytes.
    scope.fromDay = *parseDayArgument("2025-04-02");
    site.scope(scope);
    std::vector<std::string> days;
    EXPECT_EQ(site.daysReportHits(days), 0);
    EXPECT_EQ(days, std::vector<std::string>{"02/Apr/2025"});
    EXPECT_EQ(site.totals.days, 1);
    EXPECT_EQ(site.totals.bytesTransferred, 110) << "filtered records still moved their bytes";
}

TEST(RecordScope, AnItemWithoutAHistoryOrNotInTheLogSelectsNothingAndIsNotAdded) {
    ScopedLog site;
    RecordScope scope;
    // The log does have a record at 10:00, so this refusal comes from the report and not from a
    // missing item; code 999 is refused because no record carries it.
    EXPECT_FALSE(addScopeItem(site.log, scope, reportHoursNumber, "10"));
    EXPECT_FALSE(addScopeItem(site.log, scope, reportKeywordsNumber, "x"));
    EXPECT_FALSE(addScopeItem(site.log, scope, reportFileCodesNumber, "999"));
    // Refused items leave the scope as it was, so it still counts as no scope at all.
    EXPECT_FALSE(scope.active());
}

TEST(RecordScope, TheGeneralStatisticsEndWithTheRangeAndTheItemsOnlyUnderAScope) {
    ScopedLog site;
    runReport(site.request(), reportGeneral, sortByCount, "*");
    // A copy, because scope() empties the sink; a reference would lose the unscoped lines before
    // their number is compared.
    const std::vector<RecordedLine> unscoped = site.sink.lines;
    RecordScope scope;
    scope.fromDay = *parseDayArgument("2025-03-30");
    ASSERT_TRUE(addScopeItem(site.log, scope, reportFileCodesNumber, "404"));
    ASSERT_TRUE(addScopeItem(site.log, scope, reportFileCodesNumber, "500"));
    site.scope(scope);
    runReport(site.request(), reportGeneral, sortByCount, "*");
    const std::vector<RecordedLine>& lines = site.sink.lines;
    // The three added lines are the range, the items and a closing blank line. ASSERT protects the
    // indexing below when lines are missing.
    ASSERT_EQ(lines.size(), unscoped.size() + 3);
    EXPECT_EQ(lines[unscoped.size()].text, " Date range:             from 30/Mar/2025 ");
    EXPECT_EQ(lines[unscoped.size() + 1].text, " Records with:           codes:404 or codes:500 ");
    EXPECT_EQ(lines[unscoped.size() + 2].text, " ");
}

TEST(RecordScope, DayArgumentsAreCheckedDatesInEitherForm) {
    struct Row {
        const char* text;
        // No value means that the argument must be refused.
        std::optional<std::string> day;  // as the log writes it
    };
    // The refusals cover dates that do not exist (29 February outside a leap year, month 13, day
    // 32) and texts of the wrong shape: a one-digit month, a full month name, a sign in the year,
    // a letter among the digits, and nothing at all.
    const Row rows[] = {
        {"2025-04-20", "20/Apr/2025"}, {"20/Apr/2025", "20/Apr/2025"}, {"20/APR/2025", "20/Apr/2025"},
        {"2024-02-29", "29/Feb/2024"}, {"2025-02-29", std::nullopt},  {"2025-13-01", std::nullopt},
        {"2025-4-20", std::nullopt},   {"20/April/2025", std::nullopt}, {"", std::nullopt},
        {"2025-04-2x", std::nullopt},  {"+025-04-20", std::nullopt},  {"32/Jan/2025", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<int32_t> day = parseDayArgument(row.text);
        ASSERT_EQ(day.has_value(), row.day.has_value());
        if (day) {
            // Comparing the text written back shows that both forms, in either letter case, lead
            // to the same day.
            EXPECT_EQ(dateTextOfDay(*day), *row.day);
        }
    }
    // The log's own texts take only its English month names as written.
    EXPECT_TRUE(dayOfDateText("20/Apr/2025"));
    EXPECT_FALSE(dayOfDateText("20/APR/2025"));
    // Day 0 is a real date, so a failed parse shows only in the empty optional, never in a zero.
    EXPECT_EQ(*dayOfDateText("01/Jan/1970"), 0);
}

}  // namespace
