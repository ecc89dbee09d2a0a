// Replay of the history: counting in hits and bytes with the filter on and
// off, the totals and member counters, counts that saturate instead of
// wrapping into a filter mark, tracking days, and where a stopped walk
// resumes.
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

std::string line(const char* client, const char* date, const char* file, const char* code, const char* size,
                 const char* referrer = "-") {
    return std::string(client) + " - - [" + date + ":10:00:00 +0000] \"GET " + file + " HTTP/1.0\" " + code + " " +
           size + " \"" + referrer + "\" \"Agent\"\n";
}

class ReplayTest : public testing::Test {
protected:
    void load(const std::string& content) {
        ctx.sink = &sink;
        loadLog(ctx, dir, content);
        ASSERT_EQ(ctx.error(), "");
    }
    int32_t countOf(std::string_view name) {
        const int32_t s = lookup(ctx, name);
        EXPECT_GE(s, 0) << name;
        return s < 0 ? 0 : entry(ctx, s).count;
    }
    int32_t linkOf(std::string_view name) {
        const int32_t s = lookup(ctx, name);
        EXPECT_GE(s, 0) << name;
        return s < 0 ? 0 : entry(ctx, s).link;
    }
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
};

const std::string threeRecords = line("a.example.de", "01/Jan/2000", "/one.html", "200", "100") +
                                 line("a.example.de", "01/Jan/2000", "/two.gif", "404", "-") +
                                 line("10.0.0.1", "02/Jan/2000", "/one.html", "200", "250");

TEST_F(ReplayTest, HitsAndBytesWithTheFilterOnAndOff) {
    struct Row {
        const char* name;
        int16_t countBytes;
        int16_t filterOn;
        bool filterCode404;
        // Counts after the accumulation of: a.example.de, 01/Jan/2000,
        // /one.html, /two.gif, 404, .html, de.
        std::array<int32_t, 7> counts;
    };
    const Row rows[] = {
        {"hits", 0, 1, false, {2, 2, 2, 1, 1, 2, 2}},
        {"bytes, a dash size adds 0", 1, 1, false, {100, 100, 350, 0, 0, 350, 100}},
        {"hits, 404 filtered", 0, 1, true, {1, 1, 2, 0, -1, 2, 1}},
        {"bytes, 404 filtered", 1, 1, true, {100, 100, 350, 0, filteredZero, 350, 100}},
        {"hits, 404 filtered, filter off", 0, 0, true, {2, 2, 2, 1, -1, 2, 2}},
    };
    load(threeRecords);
    const char* const names[] = {"a.example.de", "01/Jan/2000", "/one.html", "/two.gif", "404", ".html", "de"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GE(lookup(ctx, "404"), 0);
        if (row.filterCode404) {
            addToFilter(ctx, "404", 0);
        } else {
            removeFromFilter(ctx, "404", 0);
        }
        ctx.settings.countBytes = row.countBytes;
        ctx.settings.filterOn = row.filterOn;
        accumulate(ctx);
        for (size_t i = 0; i < row.counts.size(); ++i) EXPECT_EQ(countOf(names[i]), row.counts[i]) << names[i];
        if (!row.filterOn) {
            EXPECT_EQ(ctx.replayState.filteredFields, 0);
        }
    }
}

TEST_F(ReplayTest, TotalsAndMemberCounters) {
    load(threeRecords + line("b.example.de", "02/Jan/2000", "/three.html", "200", "50") +
         line("x.com", "02/Jan/2000", "/", "200", "50"));
    accumulate(ctx);
    const ReportTotals& t = ctx.totals;
    EXPECT_EQ(t.days, 2);
    EXPECT_EQ(t.bytesTransferred, 100 + 250 + 50 + 50);
    EXPECT_EQ(t.countTotal, 5);
    EXPECT_EQ(t.webFiles, 4);
    EXPECT_EQ(t.fileTypes, 3);  // .html, .gif and the type of files without one
    EXPECT_EQ(t.fileCodes, 2);
    EXPECT_EQ(t.visitors, 3);   // a.example.de, b.example.de, x.com
    EXPECT_EQ(t.domains, 1);    // example.de
    EXPECT_EQ(t.domainTypes, 1);
    EXPECT_EQ(t.countries, 1);
    EXPECT_EQ(t.ipVisitors, 1);
    EXPECT_EQ(t.userNames, 0);
    EXPECT_EQ(t.referringSites, 0);
    // Member counters: minus the files of a type, the domains of a country.
    EXPECT_EQ(linkOf(".html"), -2);
    EXPECT_EQ(linkOf(".gif"), -1);
    EXPECT_EQ(linkOf("de"), -1);
    EXPECT_EQ(linkOf("com"), 0);  // x.com links to com directly: no domain

    // In bytes mode the file without bytes drops out of the distinct counts.
    ctx.settings.countBytes = 1;
    accumulate(ctx);
    EXPECT_EQ(ctx.totals.countTotal, 450);
    EXPECT_EQ(ctx.totals.webFiles, 3);
    EXPECT_EQ(linkOf(".gif"), 0);
    EXPECT_EQ(ctx.totals.bytesTransferred, 450);
}

TEST_F(ReplayTest, FilteredDomainTypeExcludesItsVisitors) {
    load(line("host.x.com", "01/Jan/2000", "/a", "200", "1") + line("x2.com", "01/Jan/2000", "/b", "200", "1") +
         line("a.example.de", "01/Jan/2000", "/c", "200", "1"));
    addToFilter(ctx, "com", 0);
    accumulate(ctx);
    EXPECT_EQ(countOf("01/Jan/2000"), 1);
    EXPECT_EQ(countOf("/a"), 0);
    EXPECT_EQ(countOf("/b"), 0);
    EXPECT_EQ(countOf("/c"), 1);
    EXPECT_EQ(countOf("com"), -2);
    EXPECT_EQ(ctx.totals.visitors, 1);
}

TEST_F(ReplayTest, FilteredCountryWithoutRecordsHasNoCount) {
    load(threeRecords);
    addToFilter(ctx, "fr", 0);  // preloaded, never met in the log
    accumulate(ctx);
    EXPECT_EQ(countOf("fr"), filteredZero);
    EXPECT_EQ(countMagnitude(countOf("fr")), 0);
    EXPECT_EQ(entry(ctx, 0).count, 0);  // fields no record carried count for nothing
}

TEST_F(ReplayTest, CountsSaturateInsteadOfWrapping) {
    // About 2.7 GB in 10,000 records: in bytes mode status 200 and the user
    // dash pass 2^31. They stop at the largest count and stay unfiltered; a
    // filtered one being built stops at -1 and stays filtered.
    const std::string path =
        dir.write("elastic.log", readFile(std::string(ZEMBRAT_EXAMPLES_DIR) + "/elastic_apache_logs.log"));
    ctx.sink = &sink;
    runEngine(ctx, path);
    ASSERT_EQ(ctx.error(), "");
    ctx.settings.countBytes = 1;
    accumulate(ctx);
    EXPECT_EQ(ctx.totals.bytesTransferred, 2'747'282'740);
    EXPECT_EQ(ctx.totals.countTotal, 2'747'282'740);
    EXPECT_EQ(countOf("200"), INT32_MAX);
    EXPECT_GT(countOf("17/May/2015"), 0);

    addToFilter(ctx, "200", 0);
    ctx.settings.filterOn = 0;  // every record still counts for the filtered code
    accumulate(ctx);
    EXPECT_EQ(countOf("200"), -INT32_MAX);
    EXPECT_EQ(countMagnitude(countOf("200")), INT32_MAX);
}

TEST_F(ReplayTest, TrackingClosesEveryDayItPasses) {
    load(line("10.0.0.1", "01/Jan/2000", "/a", "200", "10") + line("10.0.0.1", "02/Jan/2000", "/b", "200", "20") +
         line("10.0.0.1", "02/Jan/2000", "/a", "200", "30") + line("10.0.0.1", "02/Jan/2000", "/b", "200", "40") +
         line("10.0.0.1", "03/Jan/2000", "/a", "200", "50"));
    accumulate(ctx);
    struct Row {
        int16_t countBytes;
        std::vector<int64_t> values;
    };
    for (const Row& row : {Row{0, {0, 2, 0}}, Row{1, {0, 60, 0}}}) {
        SCOPED_TRACE(row.countBytes);
        ctx.settings.countBytes = row.countBytes;
        ReplayState& state = ctx.replayState;
        clearSelection(ctx);
        state.selection.selFile = lookup(ctx, "/b");
        state.mode = replayTracking;
        state.trackDate = 0;
        state.trackSum = 0;
        state.dayCount = 0;
        state.resumeAt = 0;
        replay(ctx, 1);
        finishReplay(ctx);
        std::vector<int64_t> values;
        std::vector<std::string> dates;
        for (int32_t d = 0; d < state.dayCount; ++d) {
            values.push_back(state.days[d].value);
            dates.emplace_back(nameOf(ctx, state.days[d].date));
        }
        EXPECT_EQ(values, row.values);
        EXPECT_EQ(dates, (std::vector<std::string>{"01/Jan/2000", "02/Jan/2000", "03/Jan/2000"}));
    }
}

TEST_F(ReplayTest, StoppedWalkResumesAtTheItemWhereItStopped) {
    std::string content;
    for (int i = 0; i < 200; ++i) {
        content += line(i % 2 ? "10.0.0.1" : "10.0.0.2", "01/Jan/2000", i % 2 ? "/odd" : "/even", "200",
                        std::to_string(i + 1).c_str());
    }
    load(content);
    accumulate(ctx);
    ctx.settings.lengthLimit = 50;
    ASSERT_EQ(historyReport(ctx, reportWebFilesNumber, "", 0, 1), 1);
    ASSERT_TRUE(ctx.replayState.stopRequested);
    const int32_t resumeAt = ctx.replayState.resumeAt;
    ASSERT_GT(resumeAt, 1);
    // The walk stopped at the closing item of the record after the one that
    // did not fit: printed records, that one, and this one closed before it.
    const int16_t time = ctx.kindTables.kinds.time;
    int32_t closed = 0;
    for (int32_t i = 1; i <= resumeAt; ++i) closed += entry(ctx, ctx.history.items[i]).kind == time;
    EXPECT_EQ(entry(ctx, ctx.history.items[resumeAt]).kind, time);
    EXPECT_EQ(closed, ctx.historyState.printedRecords + 2);

    // A replay from position 1 starts there; one that runs to the end leaves
    // nothing to resume.
    ctx.replayState.mode = replayTracking;
    ctx.replayState.stopRequested = false;
    replay(ctx, 1);
    EXPECT_EQ(ctx.replayState.resumeAt, 0);
}

TEST_F(ReplayTest, AccumulationStartsAfresh) {
    load(threeRecords);
    accumulate(ctx);
    const ReportTotals first = ctx.totals;
    ctx.replayState.resumeAt = 5;
    ctx.replayState.stopRequested = true;
    accumulate(ctx);
    EXPECT_EQ(ctx.totals.countTotal, first.countTotal);
    EXPECT_EQ(countOf("/one.html"), 2);
    EXPECT_EQ(ctx.replayState.resumeAt, 0);
    EXPECT_FALSE(ctx.replayState.stopRequested);
}

}  // namespace
