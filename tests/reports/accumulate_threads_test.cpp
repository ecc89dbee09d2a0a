// The counting walk cut into stretches that threads walk side by side: every
// symbol's count and every total equal one walk's, for every bundled log,
// in hits and bytes, with the filter on and off, with filtered visitors,
// sites, files, codes and agents, with more stretches than records, and
// with counts that saturate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/counts.h"
#include "support/fixtures.h"

namespace {

// What an accumulation leaves: every symbol's count, then the totals.
std::vector<int64_t> countsAndTotals(const EngineContext& log, const ReportTotals& t) {
    std::vector<int64_t> out;
    for (int32_t s = 0; s < log.symbols.symbolCount; ++s) out.push_back(entry(log.symbols, s).count);
    for (const int64_t v : {int64_t{t.days}, t.bytesTransferred, t.countTotal, int64_t{t.webFiles},
                            int64_t{t.fileTypes}, int64_t{t.fileCodes}, int64_t{t.visitors}, int64_t{t.domains},
                            int64_t{t.domainTypes}, int64_t{t.countries}, int64_t{t.ipVisitors},
                            int64_t{t.userNames}, int64_t{t.referringSites}, int64_t{t.newsgroups},
                            int64_t{t.searches}, int64_t{t.keywords}}) {
        out.push_back(v);
    }
    return out;
}

// Stretches of 1, 13 and 1,000 items at least, on 2, 3 and 8 threads.
constexpr AccumulateThreads threadPlans[] = {
    {2, 1}, {3, 1}, {8, 1}, {2, 13}, {3, 13}, {8, 13}, {8, 1000},
};

// Loads `logPath` (with `filter` as its filter file) and holds every
// threaded accumulation to the one walk, in both count modes, with the
// filter on and off.
void expectSameCounts(const std::string& name, const std::string& logPath, const std::string& filter = "") {
    TestSession session;
    EngineContext& log = session.log;
    TempDir dir;
    log.filterFilePath = (dir.path() / "filter.dat").string();
    if (!filter.empty()) dir.write("filter.dat", filter);
    runEngine(log, logPath);
    if (log.failed()) return;  // a log the engine refuses has nothing to count
    for (const bool countBytes : {false, true}) {
        for (const bool filterOn : {true, false}) {
            session.settings.countBytes = countBytes ? 1 : 0;
            session.settings.filterOn = filterOn ? 1 : 0;
            log.loadThreads = 1;
            session.accumulate();  // also marks the filtered agents
            const std::vector<int64_t> one = countsAndTotals(log, session.totals);
            for (const AccumulateThreads& plan : threadPlans) {
                const ReportTotals totals = accumulate(log.symbols, log.kindTables, log.history, countBytes, filterOn,
                                                       &log.agents, &log.searchKeywords, plan);
                EXPECT_EQ(countsAndTotals(log, totals), one)
                    << name << (countBytes ? ", bytes" : ", hits") << (filterOn ? ", filter on" : ", filter off")
                    << ", " << plan.threads << " threads, stretches of " << plan.fewestItems << " items";
            }
        }
    }
    close(log);
}

TEST(AccumulateInStretches, EveryBundledLogCountsAsOneWalk) {
    const std::vector<std::string> logs = bundledLogs();
    ASSERT_GT(logs.size(), 30u) << "the bundled logs were not found";
    for (const std::string& log : logs) expectSameCounts(log, log);
}

// A line of the combined format.
std::string line(std::string_view client, int second, std::string_view path, std::string_view code,
                 std::string_view size, std::string_view agent) {
    const std::string at = (second < 10 ? "0" : "") + std::to_string(second);
    return std::string(client) + " - - [1" + std::to_string(second % 3) + "/Oct/2020:13:55:" + at +
           " +0000] \"GET " + std::string(path) + " HTTP/1.1\" " + std::string(code) + " " + std::string(size) +
           " \"http://www.google.com/search?q=red+shoes\" \"" + std::string(agent) + "\"\n";
}

TEST(AccumulateInStretches, FilteredFieldsAndAgentsCountAsInOneWalk) {
    // Visitors, a site, a file, a code and an agent under the filter, each
    // changing at other records, so that stretches begin with any of them
    // carried over from the records before.
    const std::string_view clients[] = {"10.0.0.1", "blocked.example.org", "a.example.com", "10.0.0.2"};
    const std::string_view codes[] = {"200", "404", "200", "304", "200"};
    const std::string_view agents[] = {"Mozilla/5.0 (X11)", "curl/8.0", "FilteredBot/1.0"};
    std::string log;
    for (int i = 0; i < 200; ++i) {
        log += line(clients[(i / 3) % 4], i % 60, "/page/" + std::to_string(i % 7), codes[(i / 2) % 5],
                    std::to_string(100 + i), agents[(i / 5) % 3]);
    }
    TempDir dir;
    const std::string path = dir.write("access.log", log);
    expectSameCounts("filtered fields", path, "blocked.example.org\r\nexample.com\r\n/page/3\r\n404\r\nFilteredBot/1.0\r\n");
}

TEST(AccumulateInStretches, MoreStretchesThanRecordsAndSaturatedCounts) {
    // Two records of sizes whose sum passes INT64_MAX: the bytes saturate,
    // for the filtered visitor at its filter mark's bound too.
    const std::string huge = "5000000000000000000";
    const std::string log = line("10.0.0.1", 1, "/a", "200", huge, "A") + line("10.0.0.1", 2, "/a", "200", huge, "A") +
                            line("10.0.0.9", 3, "/b", "200", huge, "A") + line("10.0.0.9", 4, "/b", "200", huge, "A");
    TempDir dir;
    const std::string path = dir.write("access.log", log);
    expectSameCounts("saturated", path);
    expectSameCounts("saturated, filtered", path, "10.0.0.9\r\n");
}

}  // namespace
