// Replay of the history: counting in hits and bytes with the filter on and
// off, the totals and member counters, counts that saturate instead of
// wrapping into a filter mark, tracking days, where a stopped walk resumes,
// and the walk that reads each item's action from the per-symbol actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "support/fixtures.h"

namespace {

std::string line(const char* client, const char* date, const char* file, const char* code, const char* size,
                 const char* referrer = "-") {
    return std::string(client) + " - - [" + date + ":10:00:00 +0000] \"GET " + file + " HTTP/1.0\" " + code + " " +
           size + " \"" + referrer + "\" \"Agent\"\n";
}

// Counts the records a walk hands over and those it calls filtered; stops
// the walk at record `stopAt` (0: never).
class RecordTally final : public RecordHandler {
public:
    explicit RecordTally(int32_t stopAt = 0) : stopAt_(stopAt) {}
    bool record(const ReplayRecord& record) override {
        ++records;
        if (record.filtered) ++filtered;
        return stopAt_ == 0 || records < stopAt_;
    }
    int32_t records = 0;
    int32_t filtered = 0;

private:
    int32_t stopAt_;
};

class ReplayTest : public testing::Test {
protected:
    void load(const std::string& content) {
        loadLog(ctx, dir, content);
        ASSERT_EQ(ctx.error(), "");
    }
    ReplaySource source(bool filterOn) const { return {ctx.symbols, ctx.kindTables, ctx.history, filterOn, &ctx.agents}; }
    int64_t countOf(std::string_view name) {
        const int32_t s = lookup(ctx.symbols, name);
        EXPECT_GE(s, 0) << name;
        return s < 0 ? 0 : entry(ctx.symbols, s).count;
    }
    int32_t linkOf(std::string_view name) {
        const int32_t s = lookup(ctx.symbols, name);
        EXPECT_GE(s, 0) << name;
        return s < 0 ? 0 : entry(ctx.symbols, s).link;
    }
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    ReportSettings& settings = session.settings;
    const ReportTotals& totals = session.totals;
};

const std::string threeRecords = line("a.example.de", "01/Jan/2000", "/one.html", "200", "100") +
                                 line("a.example.de", "01/Jan/2000", "/two.gif", "404", "-") +
                                 line("10.0.0.1", "02/Jan/2000", "/one.html", "200", "250");

// Renders every record a walk hands over as one line of text.
class RecordWriter final : public RecordHandler {
public:
    explicit RecordWriter(const SymbolTable& symbols) : symbols_(symbols) {}
    bool record(const ReplayRecord& r) override {
        const RecordRegisters& f = r.fields;
        text += name(f.date) + " " + name(f.hour) + name(r.timeSymbol) + " " + name(f.client) + " [" +
                name(f.domain) + " " + name(f.siteType) + "] " + name(f.user) + " " + name(f.file) + " (" +
                name(f.fileType) + ") " + name(f.code) + " " + name(f.size) + " " + name(f.source) + " " +
                name(f.search) + (r.filtered ? " filtered" : "") + (r.selected ? " selected" : "") + "\n";
        return true;
    }
    std::string text;

private:
    std::string name(int32_t s) const { return s > 0 ? std::string(nameOf(symbols_, s)) : "0"; }
    const SymbolTable& symbols_;
};

// Every record a walk hands over, as RecordWriter writes them.
std::string walked(const ReplaySource& source) {
    RecordWriter writer(source.symbols);
    ReplayCursor cursor;
    replay(source, Selection{}, cursor, writer);
    return writer.text;
}

// A walk that reads the per-symbol actions hands over what a walk that
// reads the entries does, for every bundled log; actions that no longer
// match the table (one symbol short) are not read.
TEST(ReplayItemActions, AWalkWithThemHandsOverWhatOneWithoutThemDoes) {
    const std::vector<std::string> logs = bundledLogs();
    ASSERT_GT(logs.size(), 30u) << "the bundled logs were not found";
    for (const std::string& path : logs) {
        TestSession session;
        EngineContext& log = session.log;
        TempDir dir;
        log.filterFilePath = (dir.path() / "filter.dat").string();
        runEngine(log, path);
        if (log.failed() || log.symbols.symbolCount == 0) continue;
        const ReplaySource fromEntries{log.symbols, log.kindTables, log.history, true, &log.agents};
        const std::string expected = walked(fromEntries);

        const std::vector<int8_t> actions = replayActions(log.symbols, log.kindTables);
        ASSERT_EQ(actions.size(), static_cast<size_t>(log.symbols.symbolCount)) << path;
        ReplaySource fromActions = fromEntries;
        fromActions.itemActions = &actions;
        EXPECT_EQ(walked(fromActions), expected) << path;

        const std::vector<int8_t> stale(actions.size() - 1, -1);
        ReplaySource fromStale = fromEntries;
        fromStale.itemActions = &stale;
        EXPECT_EQ(walked(fromStale), expected) << path;
        close(log);
    }
}

TEST_F(ReplayTest, AWalkHandsOverEveryRecordWithItsFieldsAndVerdicts) {
    load(threeRecords + line("10.0.0.1", "02/Jan/2000", "/x.html", "200", "7", "http://www.example.com/?q=walk"));
    addToFilter(ctx.symbols, "404", 0);
    Selection selection;
    selection.selClient = lookup(ctx.symbols, "10.0.0.1");
    RecordWriter writer(ctx.symbols);
    ReplayCursor cursor;
    EXPECT_FALSE(replay(source(true), selection, cursor, writer));
    EXPECT_EQ(cursor.position, 0);
    EXPECT_EQ(writer.text,
              "01/Jan/2000 10:00:00:00 a.example.de [example.de de] - /one.html (.html) 200  100 - -\n"
              "01/Jan/2000 10:00:00:00 a.example.de [example.de de] - /two.gif (.gif) 404 - - - filtered\n"
              "02/Jan/2000 10:00:00:00 10.0.0.1 [0 0] - /one.html (.html) 200  250 - - selected\n"
              "02/Jan/2000 10:00:00:00 10.0.0.1 [0 0] - /x.html (.html) 200  7 http://www.example.com/ [walk] "
              "selected\n");
}

TEST_F(ReplayTest, HitsAndBytesWithTheFilterOnAndOff) {
    struct Row {
        const char* name;
        int16_t countBytes;
        int16_t filterOn;
        bool filterCode404;
        // Counts after the accumulation of: a.example.de, 01/Jan/2000,
        // /one.html, /two.gif, 404, .html, de.
        std::array<int64_t, 7> counts;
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
        ASSERT_GE(lookup(ctx.symbols, "404"), 0);
        if (row.filterCode404) {
            addToFilter(ctx.symbols, "404", 0);
        } else {
            removeFromFilter(ctx.symbols, "404", 0);
        }
        settings.countBytes = row.countBytes;
        settings.filterOn = row.filterOn;
        session.accumulate();
        for (size_t i = 0; i < row.counts.size(); ++i) EXPECT_EQ(countOf(names[i]), row.counts[i]) << names[i];
        if (!row.filterOn) {
            RecordTally tally;
            ReplayCursor cursor;
            replay(source(false), Selection{}, cursor, tally);
            EXPECT_EQ(tally.records, 3);
            EXPECT_EQ(tally.filtered, 0);
        }
    }
}

TEST_F(ReplayTest, TotalsAndMemberCounters) {
    load(threeRecords + line("b.example.de", "02/Jan/2000", "/three.html", "200", "50") +
         line("x.com", "02/Jan/2000", "/", "200", "50"));
    session.accumulate();
    const ReportTotals& t = totals;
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
    settings.countBytes = 1;
    session.accumulate();
    EXPECT_EQ(totals.countTotal, 450);
    EXPECT_EQ(totals.webFiles, 3);
    EXPECT_EQ(linkOf(".gif"), 0);
    EXPECT_EQ(totals.bytesTransferred, 450);
}

TEST_F(ReplayTest, AFileNamedLikeAnExtensionCountsTheSameEveryTime) {
    // ".f33" is a file whose type is its own name, so its link is itself;
    // "/a.f33" takes that file as its type. Counting the members of the
    // types must not move either link, or each accumulation after the first
    // gives the records another type.
    load(line("a.example.de", "01/Jan/2000", ".f33", "200", "100") +
         line("a.example.de", "01/Jan/2000", "/a.f33", "200", "100") +
         line("a.example.de", "01/Jan/2000", "/b.html", "200", "100"));
    const int32_t dotFile = lookup(ctx.symbols, ".f33");
    ASSERT_GE(dotFile, 0);
    session.accumulate();
    const std::vector<int64_t> counts = [&] {
        std::vector<int64_t> c;
        for (int32_t s = 0; s < ctx.symbols.symbolCount; ++s) c.push_back(entry(ctx.symbols, s).count);
        return c;
    }();
    EXPECT_EQ(linkOf(".f33"), dotFile);
    EXPECT_EQ(linkOf("/a.f33"), dotFile);
    EXPECT_EQ(linkOf(".html"), -1);  // a type's member counter as before
    for (int again = 0; again < 2; ++again) {
        session.accumulate();
        EXPECT_EQ(linkOf(".f33"), dotFile);
        for (int32_t s = 0; s < ctx.symbols.symbolCount; ++s) {
            EXPECT_EQ(entry(ctx.symbols, s).count, counts[static_cast<size_t>(s)]) << nameOf(ctx.symbols, s);
        }
    }
}

TEST_F(ReplayTest, FilteredDomainTypeExcludesItsVisitors) {
    load(line("host.x.com", "01/Jan/2000", "/a", "200", "1") + line("x2.com", "01/Jan/2000", "/b", "200", "1") +
         line("a.example.de", "01/Jan/2000", "/c", "200", "1"));
    addToFilter(ctx.symbols, "com", 0);
    session.accumulate();
    EXPECT_EQ(countOf("01/Jan/2000"), 1);
    EXPECT_EQ(countOf("/a"), 0);
    EXPECT_EQ(countOf("/b"), 0);
    EXPECT_EQ(countOf("/c"), 1);
    EXPECT_EQ(countOf("com"), -2);
    EXPECT_EQ(totals.visitors, 1);
}

TEST_F(ReplayTest, FilteredCountryWithoutRecordsHasNoCount) {
    load(threeRecords);
    addToFilter(ctx.symbols, "fr", 0);  // preloaded, never met in the log
    session.accumulate();
    EXPECT_EQ(countOf("fr"), filteredZero);
    EXPECT_EQ(countMagnitude(countOf("fr")), 0);
    EXPECT_EQ(entry(ctx.symbols, 0).count, 0);  // fields no record carried count for nothing
}

TEST_F(ReplayTest, ByteCountsBeyondThirtyTwoBitsAreExact) {
    // About 2.7 GB in 10,000 records: in bytes mode status 200 and the user
    // dash pass 2^31 and keep their exact bytes, filtered or not.
    const std::string path =
        dir.write("elastic.log", readFile(std::string(ZEMBRAT_EXAMPLES_DIR) + "/elastic_apache_logs.log"));
    runEngine(ctx, path);
    ASSERT_EQ(ctx.error(), "");
    settings.countBytes = 1;
    session.accumulate();
    EXPECT_EQ(totals.bytesTransferred, 2'747'282'740);
    EXPECT_EQ(totals.countTotal, 2'747'282'740);
    EXPECT_EQ(countOf("200"), 2'735'455'845);
    EXPECT_GT(countOf("17/May/2015"), 0);

    addToFilter(ctx.symbols, "200", 0);
    settings.filterOn = 0;  // every record still counts for the filtered code
    session.accumulate();
    EXPECT_EQ(countOf("200"), -2'735'455'845);
    EXPECT_EQ(countMagnitude(countOf("200")), 2'735'455'845);
}

TEST_F(ReplayTest, TrackingClosesEveryDayItPasses) {
    load(line("10.0.0.1", "01/Jan/2000", "/a", "200", "10") + line("10.0.0.1", "02/Jan/2000", "/b", "200", "20") +
         line("10.0.0.1", "02/Jan/2000", "/a", "200", "30") + line("10.0.0.1", "02/Jan/2000", "/b", "200", "40") +
         line("10.0.0.1", "03/Jan/2000", "/a", "200", "50"));
    session.accumulate();
    struct Row {
        int16_t countBytes;
        std::vector<int64_t> values;
    };
    for (const Row& row : {Row{0, {0, 2, 0}}, Row{1, {0, 60, 0}}}) {
        SCOPED_TRACE(row.countBytes);
        settings.countBytes = row.countBytes;
        session.sink.lines.clear();
        ASSERT_EQ(session.tracking(reportWebFilesNumber, "/b"), 1);
        // A day line: " dd/Mon/yyyy  W" (name and weekday), the count, "  |" and the bar.
        std::vector<int64_t> values;
        std::vector<std::string> dates;
        for (const std::string& text : session.sink.texts()) {
            const size_t bar = text.find("  |");
            if (bar == std::string::npos) continue;
            dates.push_back(text.substr(1, 11));
            std::string count = text.substr(0, bar);
            count = count.substr(count.find_last_of(' ') + 1);
            count.erase(std::remove(count.begin(), count.end(), ','), count.end());
            values.push_back(std::stoll(count));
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
    session.accumulate();
    settings.lengthLimit = 50;
    ASSERT_EQ(session.history(reportWebFilesNumber, ""), 1);
    const int32_t resumeAt = session.pages.cursor.position;
    ASSERT_GT(resumeAt, 1) << "the page stopped";
    // The walk stopped at the closing item of the record after the one that
    // did not fit: printed records, that one, and this one closed before it.
    const int16_t time = ctx.kindTables.kinds.time;
    int32_t closed = 0;
    for (int32_t i = 1; i <= resumeAt; ++i) closed += entry(ctx.symbols, ctx.history.items[i]).kind == time;
    EXPECT_EQ(entry(ctx.symbols, ctx.history.items[resumeAt]).kind, time);
    EXPECT_EQ(closed, session.pages.printedRecords + 2);

    // A replay from position 1 starts there; one that runs to the end leaves
    // nothing to resume.
    RecordTally tally;
    ReplayCursor cursor;
    cursor.position = 1;
    EXPECT_FALSE(replay(source(true), Selection{}, cursor, tally));
    EXPECT_EQ(tally.records, 200);
    EXPECT_EQ(cursor.position, 0);
}

TEST_F(ReplayTest, StoppedWalkLeavesTheCursorOnTheStoppingRecord) {
    load(threeRecords);
    const int16_t time = ctx.kindTables.kinds.time;
    RecordTally stopAtSecond(2);
    ReplayCursor cursor;
    EXPECT_TRUE(replay(source(true), Selection{}, cursor, stopAtSecond));
    ASSERT_GT(cursor.position, 1);
    EXPECT_EQ(entry(ctx.symbols, ctx.history.items[cursor.position]).kind, time);
    // The next walk on the same cursor hands that record over again first.
    RecordTally rest;
    EXPECT_FALSE(replay(source(true), Selection{}, cursor, rest));
    EXPECT_EQ(rest.records, 2);
    EXPECT_EQ(cursor.position, 0);
}

TEST_F(ReplayTest, AccumulationStartsAfresh) {
    load(threeRecords);
    session.accumulate();
    const ReportTotals first = totals;
    // A history page that stopped part-way does not disturb the next count.
    settings.lengthLimit = 1;
    ASSERT_EQ(session.history(reportWebFilesNumber, ""), 1);
    ASSERT_NE(session.pages.cursor.position, 0);
    session.accumulate();
    EXPECT_EQ(totals.countTotal, first.countTotal);
    EXPECT_EQ(countOf("/one.html"), 2);
}

}  // namespace
