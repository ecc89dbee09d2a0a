// The user agents: the column the load fills, the classifier against
// uap-core's own test files and a table of today's agents, the four reports,
// their items in a history, a tracking and the filter, and robots filtered in
// one step leaving exactly the human records.
#include <gtest/gtest.h>

#include <re2/re2.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "reports/agent_classes.h"
#include "reports/agent_reports.h"
#include "reports/catalog.h"
#include "reports/golden.h"

namespace {

// uap-core's test files (Apache-2.0, from the Debian package the program
// depends on): every user agent case and every OS case they hold.
constexpr const char* uapTests = "/usr/share/uap-core/tests/";

std::string field(const YAML::Node& c, const char* key) {
    return c[key] && !c[key].IsNull() ? c[key].as<std::string>() : std::string();
}

TEST(AgentClassifier, AgreesWithEveryBrowserAndSystemCaseOfThePatternFilesOwnTests) {
    const AgentClassifier& classifier = sharedAgentClassifier();
    ASSERT_TRUE(classifier.ok()) << classifier.problem();
    EXPECT_EQ(classifier.skippedPatterns(), 0);
    int cases = 0;
    for (const YAML::Node& c : YAML::LoadFile(std::string(uapTests) + "test_ua.yaml")["test_cases"]) {
        const std::string agent = field(c, "user_agent_string");
        const AgentClass got = classifier.classify(agent);
        EXPECT_EQ(got.browserFamily, field(c, "family")) << agent;
        EXPECT_EQ(got.browserMajor, field(c, "major")) << agent;
        ++cases;
    }
    for (const YAML::Node& c : YAML::LoadFile(std::string(uapTests) + "test_os.yaml")["test_cases"]) {
        const std::string agent = field(c, "user_agent_string");
        const AgentClass got = classifier.classify(agent);
        EXPECT_EQ(got.systemFamily, field(c, "family")) << agent;
        EXPECT_EQ(got.systemMajor, field(c, "major")) << agent;
        EXPECT_EQ(got.systemMinor, field(c, "minor")) << agent;
        ++cases;
    }
    EXPECT_GT(cases, 1000);
}

// Of the device list only "Spider or not" is kept: the cases of its test file
// that say Spider are all found, and no other case is called one (a browser
// that a late catch-all spider pattern matches, such as the Kindle's Silk,
// is taken by its own earlier parser first).
TEST(AgentClassifier, FindsEverySpiderOfThePatternFilesOwnDeviceTestsAndNoOther) {
    const AgentClassifier& classifier = sharedAgentClassifier();
    ASSERT_TRUE(classifier.ok());
    int spiders = 0, others = 0, othersCalledSpiders = 0;
    for (const YAML::Node& c : YAML::LoadFile(std::string(uapTests) + "test_device.yaml")["test_cases"]) {
        const std::string agent = field(c, "user_agent_string");
        const bool spider = field(c, "family") == "Spider";
        const bool got = classifier.classify(agent).spider;
        if (spider) {
            ++spiders;
            EXPECT_TRUE(got) << agent;
        } else {
            ++others;
            othersCalledSpiders += got ? 1 : 0;
        }
    }
    EXPECT_GT(spiders, 50);
    EXPECT_GT(others, 10000);
    EXPECT_EQ(othersCalledSpiders, 0) << "of " << others;
}

struct AgentCase {
    const char* agent;
    const char* browser;  // family and major version, as the browsers report names it
    const char* system;
    bool robot;
};

// Desktop browsers, phones, command-line and scripting clients and the
// crawlers of 2025. Rows marked (uap) are cases of uap-core's test files with
// their expected values; the others are today's agents.
const AgentCase agentCases[] = {
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/133.0.0.0 "
     "Safari/537.36",
     "Chrome 133", "Windows 10", false},
    {"Mozilla/5.0 (X11; U; Linux x86_64; en-US; rv:1.9.2.12) Gecko/20101027 Ubuntu/10.04 (lucid) Firefox/3.6.12",
     "Firefox 3", "Ubuntu 10.04", false},  // (uap)
    {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:135.0) Gecko/20100101 Firefox/135.0", "Firefox 135", "Ubuntu",
     false},
    {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 "
     "Safari/605.1.15",
     "Safari 18", "Mac OS X 10.15", false},
    {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/75.0.3763.0 "
     "Safari/537.36 Edg/75.0.131.0",
     "Edge 75", "Windows 10", false},  // (uap)
    {"Mozilla/5.0 (iPhone; CPU iPhone OS 18_3 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "Version/18.3 Mobile/15E148 Safari/604.1",
     "Mobile Safari 18", "iOS 18.3", false},
    {"Mozilla/5.0 (Linux; Android 4.4.2; Nexus 5 Build/KOT49H) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/35.0.1916.122 Mobile Safari/537.36",
     "Chrome Mobile 35", "Android 4.4", false},  // (uap)
    {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/132.0.0.0 Mobile "
     "Safari/537.36",
     "Chrome Mobile 132", "Android 14", false},
    {"curl/7.29.0", "curl 7", "Other", false},                                                    // (uap)
    {"Wget/1.14 (linux-gnu)", "Wget 1", "Linux", false},                                          // (uap)
    {"python-requests/0.14 CPython/2.6 Linux/2.6-43-server", "Python Requests 0", "Linux 2.6", false},  // (uap)
    {"Go-http-client/1.1", "Go-http-client 1", "Other", false},                                  // (uap)
    {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "Googlebot 2", "Other",
     true},  // (uap)
    {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", "bingbot 2", "Other", true},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.2; +https://openai.com/gptbot)",
     "GPTBot 1", "Other", true},
    {"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; ClaudeBot/1.0; +claudebot@anthropic.com)",
     "ClaudeBot 1", "Other", true},
    {"Mozilla/5.0 (compatible; AhrefsBot/7.0; +http://ahrefs.com/robot/)", "AhrefsBot 7", "Other", true},
    {"Mozilla/5.0 (Linux; U; en-us; KFTT Build/IML74K) AppleWebKit/535.19 (KHTML, like Gecko) Silk/2.0 "
     "Safari/535.19 Silk-Accelerated=false",
     "Amazon Silk 2", "Android", false},  // (uap) "silk" is also in the catch-all spider pattern
};

// One combined line per case, each from a visitor of its own.
std::string logOfCases() {
    std::string log;
    int n = 1;
    for (const AgentCase& c : agentCases) {
        log += "10.0.0." + std::to_string(n++) + " - - [10/Mar/2025:08:00:00 +0000] \"GET / HTTP/1.1\" 200 100 \"-\" \"" +
               c.agent + "\"\n";
    }
    return log;
}

TEST(AgentReports, EachAgentOfTheTableFallsInItsBrowserSystemAndRobotItems) {
    TestSession session;
    TempDir dir;
    loadLog(session.log, dir, logOfCases());
    ASSERT_EQ(session.log.error(), "");
    session.accumulate();
    classifyAgents(session.log);
    const AgentColumn& column = session.log.agents;
    ASSERT_EQ(column.count(), static_cast<int32_t>(std::size(agentCases)));
    for (const AgentCase& c : agentCases) {
        SCOPED_TRACE(c.agent);
        const int32_t agent = findAgent(column, c.agent);
        ASSERT_GT(agent, 0);
        const AgentGroups& g = column.groups[static_cast<size_t>(agent)];
        EXPECT_EQ(column.groupNames[0][static_cast<size_t>(g.browser)], c.browser);
        EXPECT_EQ(column.groupNames[1][static_cast<size_t>(g.system)], c.system);
        EXPECT_EQ(g.robot != 0, c.robot);
    }
}

TEST(AgentClassifier, AMissingPatternFileIsOneLineThatNamesIt) {
    const AgentClassifier missing("/nonexistent/regexes.yaml");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.problem(),
              "User agent patterns not found: /nonexistent/regexes.yaml (install uap-core, or name the file in "
              "ZEMBRAT_AGENT_PATTERNS).");
    EXPECT_EQ(missing.classify("curl/8.5.0").browserFamily, "Other");
    TempDir dir;
    const AgentClassifier broken(dir.write("regexes.yaml", "just: [a, list\n"));
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(broken.problem().rfind("User agent patterns unreadable: ", 0), 0u) << broken.problem();
    EXPECT_EQ(broken.problem().find('\n'), std::string::npos);
}

// A pattern RE2 does not take (a look-ahead here) is counted and left out;
// the parsers after it still apply, in order.
TEST(AgentClassifier, APatternRe2RejectsIsCountedAndThePatternsAfterItStillApply) {
    TempDir dir;
    const AgentClassifier classifier(dir.write("regexes.yaml", R"(user_agent_parsers:
  - regex: '(Foo)(?=bar)/(\d+)'
  - regex: '(Foo)/(\d+)'
    family_replacement: 'Foo Browser'
  - regex: '(Foo)/(\d+)'
    family_replacement: 'never reached'
os_parsers:
  - regex: '(Plan) (\d+)'
    os_replacement: '$1 9'
device_parsers:
  - regex: 'crawler'
    regex_flag: 'i'
    device_replacement: 'Spider'
)"));
    ASSERT_TRUE(classifier.ok()) << classifier.problem();
    EXPECT_EQ(classifier.skippedPatterns(), 1);
    EXPECT_EQ(classifier.patternCount(), 5);
    const AgentClass c = classifier.classify("Foo/12 (Plan 9) Crawler");
    EXPECT_EQ(c.browserFamily, "Foo Browser");
    EXPECT_EQ(c.browserMajor, "12");
    EXPECT_EQ(c.systemFamily, "Plan 9");
    EXPECT_EQ(c.systemMajor, "9");
    EXPECT_TRUE(c.spider);
    EXPECT_FALSE(classifier.classify("Foo/12").spider);
}

// ASCII agents and agents with other bytes take differently compiled
// patterns: a '.' stands for one character of either, and a pattern that
// only the UTF-8 form of RE2 takes still applies to plain agents.
TEST(AgentClassifier, AgentsOfAsciiAndOfOtherCharactersMatchTheSamePatterns) {
    TempDir dir;
    const AgentClassifier classifier(dir.write("regexes.yaml", R"(user_agent_parsers:
  - regex: '(Br.wser)/(\d+)'
os_parsers:
  - regex: '(Pl.n) (\d+)'
device_parsers:
  - regex: 'cr.wler'
    regex_flag: 'i'
    device_replacement: 'Spider'
)"));
    ASSERT_TRUE(classifier.ok()) << classifier.problem();
    EXPECT_EQ(classifier.skippedPatterns(), 0);
    struct Row {
        const char* agent;
        const char* browser;
        const char* major;
        const char* system;
        bool spider;
    };
    const Row rows[] = {
        {"Brawser/3 (Plan 9) Crawler", "Brawser", "3", "Plan", true},
        {"Br\u00f6wser/3 (Pl\u00e4n 9) Cr\u00e4wler", "Br\u00f6wser", "3", "Pl\u00e4n", true},
        {"BrXYwser/3 (PlXYn 9) CrXYwler", "Other", "", "Other", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.agent);
        const AgentClass c = classifier.classify(r.agent);
        EXPECT_EQ(c.browserFamily, r.browser);
        EXPECT_EQ(c.browserMajor, r.major);
        EXPECT_EQ(c.systemFamily, r.system);
        EXPECT_EQ(c.spider, r.spider);
    }

    // A Latin-1 literal that is no UTF-8 (\xe9 alone) among the literals
    // the other patterns need.
    const AgentClassifier bytes(dir.write("bytes.yaml", R"(user_agent_parsers:
  - regex: '(Able)/(\d+)'
  - regex: '(Alpha)/(\d+)'
  - regex: '(Bravo)/(\d+)'
  - regex: 'Caf\xe9 (Bar)/(\d+)'
os_parsers: []
device_parsers: []
)"));
    ASSERT_TRUE(bytes.ok()) << bytes.problem();
    for (const char* family : {"Able", "Alpha", "Bravo"}) {
        EXPECT_EQ(bytes.classify(std::string(family) + "/1").browserFamily, family);
    }
    EXPECT_EQ(bytes.classify("Caf\u00e9 Bar/1").browserFamily, "Bar");

    const AgentClassifier wide(dir.write("wide.yaml", R"(user_agent_parsers:
  - regex: '(Ca\x{100}|Cafe)/(\d+)'
os_parsers: []
device_parsers: []
)"));
    ASSERT_TRUE(wide.ok()) << wide.problem();
    EXPECT_EQ(wide.skippedPatterns(), 0);
    EXPECT_EQ(wide.classify("Cafe/2").browserFamily, "Cafe");
    EXPECT_EQ(wide.classify("Ca\u0100/4 Cafe/2").browserFamily, "Ca\u0100");
}

// The first parser of a list that matches, found by trying every parser in
// order with a pattern compiled on its own: what the filtered classifier must
// give on every agent.
class StraightClassifier {
public:
    explicit StraightClassifier(const std::string& path) {
        const YAML::Node root = YAML::LoadFile(path);
        read(root["user_agent_parsers"], {"family_replacement", "v1_replacement", "v2_replacement"}, browsers_);
        read(root["os_parsers"], {"os_replacement", "os_v1_replacement", "os_v2_replacement"}, systems_);
        read(root["device_parsers"], {"device_replacement", "", ""}, devices_);
    }

    AgentClass classify(const std::string& agent) const {
        AgentClass c;
        std::array<std::string, 3> f;
        if (first(browsers_, agent, f)) {
            if (!f[0].empty()) c.browserFamily = f[0];
            c.browserMajor = f[1];
        }
        if (first(systems_, agent, f)) {
            if (!f[0].empty()) c.systemFamily = f[0];
            c.systemMajor = f[1];
            c.systemMinor = f[2];
        }
        c.spider = first(devices_, agent, f) && f[0] == "Spider";
        return c;
    }

private:
    struct Parser {
        std::unique_ptr<RE2> re;
        std::array<std::optional<std::string>, 3> replacements;
    };

    static void read(const YAML::Node& list, const std::array<std::string, 3>& keys, std::vector<Parser>& out) {
        for (const YAML::Node& e : list) {
            RE2::Options o;
            o.set_log_errors(false);
            o.set_case_sensitive(!(e["regex_flag"] && e["regex_flag"].as<std::string>() == "i"));
            Parser p{std::make_unique<RE2>(e["regex"].as<std::string>(), o), {}};
            for (size_t i = 0; i < keys.size(); ++i) {
                if (!keys[i].empty() && e[keys[i]]) p.replacements[i] = e[keys[i]].as<std::string>();
            }
            if (p.re->ok()) out.push_back(std::move(p));
        }
    }

    static std::string trimmed(const std::string& t) {
        const size_t a = t.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
    }

    // The three fields of the first parser that matches, false when none does.
    static bool first(const std::vector<Parser>& list, const std::string& agent, std::array<std::string, 3>& f) {
        constexpr int groups = 10;
        for (const Parser& p : list) {
            std::array<re2::StringPiece, groups> g;
            const int n = std::min(1 + p.re->NumberOfCapturingGroups(), groups);
            if (!p.re->Match(agent, 0, agent.size(), RE2::UNANCHORED, g.data(), n)) continue;
            for (size_t i = 0; i < f.size(); ++i) {
                if (!p.replacements[i]) {
                    f[i] = trimmed(std::string(g[i + 1].data() ? g[i + 1] : re2::StringPiece()));
                    continue;
                }
                std::string out;
                const std::string& r = *p.replacements[i];
                for (size_t k = 0; k < r.size(); ++k) {
                    if (r[k] == '$' && k + 1 < r.size() && r[k + 1] >= '1' && r[k + 1] <= '9') {
                        const re2::StringPiece piece = g[static_cast<size_t>(r[++k] - '0')];
                        if (piece.data() != nullptr) out.append(piece.data(), piece.size());
                    } else {
                        out += r[k];
                    }
                }
                f[i] = trimmed(out);
            }
            return true;
        }
        return false;
    }

    std::vector<Parser> browsers_, systems_, devices_;
};

// Every 40th agent of uap-core's three test files, and each of them that is
// not plain ASCII, classified by a classifier of their own (all at once, as
// the reports do: the lists and slices of agents shared among threads), read
// from the pattern file and from its cache, and by trying every parser in
// order.
TEST(AgentClassifier, GivesWhatTheFirstMatchingParserOfEachListGives) {
    const std::string patterns(defaultAgentPatternsPath);
    if (!std::ifstream(patterns) || !std::ifstream(std::string(uapTests) + "test_ua.yaml")) {
        GTEST_SKIP() << "uap-core is not installed";
    }
    constexpr size_t everyNth = 40;
    std::vector<std::string> agents;
    for (const char* file : {"test_ua.yaml", "test_os.yaml", "test_device.yaml"}) {
        size_t n = 0;
        for (const YAML::Node& c : YAML::LoadFile(std::string(uapTests) + file)["test_cases"]) {
            const std::string agent = field(c, "user_agent_string");
            const bool plain = std::all_of(agent.begin(), agent.end(), [](char ch) { return ch >= 0; });
            if (n++ % everyNth == 0 || !plain) agents.push_back(agent);
        }
    }
    // The first classifier reads the file and writes its cache; the second
    // takes the cache and compiles only the patterns its agents need.
    TempDir cache;
    const AgentClassifier cold(patterns, cache.path().string());
    const AgentClassifier warm(patterns, cache.path().string());
    ASSERT_TRUE(cold.ok()) << cold.problem();
    ASSERT_FALSE(cold.fromCache());
    ASSERT_TRUE(warm.fromCache());
    EXPECT_EQ(warm.patternCount(), cold.patternCount());
    EXPECT_EQ(warm.skippedPatterns(), cold.skippedPatterns());
    const std::vector<std::string_view> views(agents.begin(), agents.end());
    const StraightClassifier straight(patterns);
    std::vector<AgentClass> want;
    for (const std::string& agent : agents) want.push_back(straight.classify(agent));
    for (const AgentClassifier* classifier : {&cold, &warm}) {
        SCOPED_TRACE(classifier->fromCache() ? "from the cache" : "from the pattern file");
        std::vector<AgentClass> all;
        classifier->classifyMany(views, all);
        ASSERT_EQ(all.size(), agents.size());
        for (size_t i = 0; i < agents.size(); ++i) {
            SCOPED_TRACE(agents[i]);
            const AgentClass& got = all[i];
            EXPECT_EQ(got.browserFamily, want[i].browserFamily);
            EXPECT_EQ(got.browserMajor, want[i].browserMajor);
            EXPECT_EQ(got.systemFamily, want[i].systemFamily);
            EXPECT_EQ(got.systemMajor, want[i].systemMajor);
            EXPECT_EQ(got.systemMinor, want[i].systemMinor);
            EXPECT_EQ(got.spider, want[i].spider);
        }
    }
}

TEST(AgentColumn, StoresAnAgentOnlyWhereItChangesAndNoneForCommonLogRecords) {
    TestSession session;
    TempDir dir;
    loadLog(session.log, dir,
            "h1 - - [01/Jan/2025:00:00:00 +0000] \"GET /a HTTP/1.0\" 200 1 \"-\" \"A/1\"\n"
            "h1 - - [01/Jan/2025:00:00:01 +0000] \"GET /b HTTP/1.0\" 200 1 \"-\" \"A/1\"\n"
            "h2 - - [01/Jan/2025:00:00:02 +0000] \"GET /a HTTP/1.0\" 200 1 \"-\" \"B/2 (x?y=1)\"\n"
            "h2 - - [01/Jan/2025:00:00:03 +0000] \"GET /a HTTP/1.0\" 200 1 \"-\" \"C/3\" \x01\n"  // rejected
            "h3 - - [01/Jan/2025:00:00:04 +0000] \"GET /c HTTP/1.0\" 200 1\n"              // no agent
            "h1 - - [01/Jan/2025:00:00:05 +0000] \"GET /a HTTP/1.0\" 200 1 \"-\" \"A/1\"\n");
    ASSERT_EQ(session.log.error(), "");
    const AgentColumn& column = session.log.agents;
    EXPECT_EQ(session.log.load.badRecordCount, 1);
    EXPECT_GT(findAgent(column, "A/1"), 0);
    EXPECT_GT(findAgent(column, "B/2 (x?y=1)"), 0);  // the query folded back into the agent
    std::vector<int32_t> stored;  // the rejected line's agent is no record's
    for (const AgentChange& c : column.changes) stored.push_back(c.agent);
    EXPECT_EQ(stored, (std::vector<int32_t>{findAgent(column, "A/1"), findAgent(column, "B/2 (x?y=1)"), 0,
                                            findAgent(column, "A/1")}));
    // The agents of the log, as the names pane counts them, are those some
    // record has: not the text before the '?', nor the rejected line's.
    EXPECT_GT(findAgent(column, "B/2 (x"), 0);
    EXPECT_EQ(column.carriedCount, 2);
    EXPECT_EQ(accumulateFor(session.log, ReportSettings{}).agents, 2);
}

// Each report of one session as text, without the tags (symbol and agent
// numbers differ between the two logs); the general statistics from the
// counts the filter decides on.
std::vector<std::string> everyReport(LoadedLog& log) {
    std::vector<std::string> texts;
    for (int16_t number = 0; number < reportCount; ++number) {
        resetSink(log.sink);
        runReport(log.request(), number, sortByCount, "*");
        std::string text = log.sink.text();
        if (number == reportGeneral) text = text.substr(text.find(" No. of hits"));
        texts.push_back(text);
    }
    return texts;
}

TEST(AgentReports, RobotsFilteredInOneStepLeaveExactlyTheHumanRecordsInEveryReport) {
    auto humans = loadReportFixture("agents-humans.log");
    auto all = loadReportFixture("agents.log");
    ASSERT_GT(editAgentFilter(all->log, reportRobotsNumber, allRobotsItem, 0, true), 0);
    all->accumulate();
    const std::vector<std::string> expected = everyReport(*humans);
    const std::vector<std::string> got = everyReport(*all);
    for (int16_t number = 0; number < reportCount; ++number) {
        SCOPED_TRACE(reportCatalog()[static_cast<size_t>(number)].consoleName);
        // The filter list shows no agent: it lists the names of symbol kinds.
        EXPECT_EQ(got[static_cast<size_t>(number)], expected[static_cast<size_t>(number)]);
    }
    // Taking them out again gives every robot back.
    editAgentFilter(all->log, reportRobotsNumber, allRobotsItem, 0, false);
    all->accumulate();
    resetSink(all->sink);
    reportRobots(all->request(), sortByName);
    expectGolden(*all, "agents/robots-by-name.txt");
}

TEST(AgentReports, TheFourReportsOfTheFixtureLog) {
    struct Row {
        const char* golden;
        void (*report)(const ReportRequest&, int16_t);
        int16_t sort;
        int16_t countBytes;
    };
    const Row rows[] = {
        {"agents/agents.txt", reportAgents, sortByCount, 0},
        {"agents/agents-by-name-bytes.txt", reportAgents, sortByName, 1},
        {"agents/browsers.txt", reportBrowsers, sortByCount, 0},
        {"agents/systems.txt", reportSystems, sortByCount, 0},
        {"agents/robots.txt", reportRobots, sortByCount, 0},
    };
    auto log = loadReportFixture("agents.log");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        log->settings.countBytes = row.countBytes;
        log->accumulate();
        resetSink(log->sink);
        row.report(log->request(), row.sort);
        expectGolden(*log, row.golden);
    }
}

TEST(AgentReports, AGroupItemStandsForAllItsAgentsInHistoryTrackingAndSubset) {
    auto log = loadReportFixture("agents.log");
    // GPTBot's two records, one of them its fetch of /robots.txt.
    ASSERT_EQ(log->history(reportRobotsNumber, "GPTBot"), 1);
    EXPECT_EQ(log->pages.printedRecords, 2);
    // Windows 10: three Chrome records and one Edge record.
    ASSERT_EQ(log->history(reportSystemsNumber, "Windows 10"), 1);
    EXPECT_EQ(log->pages.printedRecords, 4);
    // ... of which those of Edge.
    ASSERT_EQ(log->history(reportBrowsersNumber, "Edge 133", 0, false), 1);
    EXPECT_EQ(log->pages.printedRecords, 1);
    // The robots that fetched /robots.txt: GPTBot and SiteChecker.
    ASSERT_EQ(log->history(reportWebFilesNumber, "/robots.txt"), 1);
    ASSERT_EQ(log->history(reportRobotsNumber, "SiteChecker", 0, false), 1);
    EXPECT_EQ(log->pages.printedRecords, 1);
    ASSERT_EQ(log->tracking(reportBrowsersNumber, "Chrome 133"), 1);
    EXPECT_NE(log->sink.text().find(" Total                  3 hits"), std::string::npos) << log->sink.text();
    EXPECT_EQ(log->history(reportBrowsersNumber, "no such browser"), 0);
}

TEST(AgentReports, TheHistoryShowsEachRecordsAgentAfterItsFileWhenAsked) {
    auto log = loadReportFixture("agents.log");
    log->settings.showAgents = 1;
    ASSERT_EQ(log->history(reportBrowsersNumber, "curl 8"), 1);
    EXPECT_NE(log->sink.text().find("  /api/status  \"curl/8.5.0\"  "), std::string::npos) << log->sink.text();
    log->settings.showAgents = 0;
    resetSink(log->sink);
    ASSERT_EQ(log->history(reportBrowsersNumber, "curl 8"), 1);
    EXPECT_EQ(log->sink.text().find("curl/8.5.0"), std::string::npos);
}

TEST(AgentReports, FilteringAGroupStoresItsAgentsOwnNamesInTheFilterFile) {
    auto log = loadReportFixture("agents.log");
    EXPECT_EQ(editAgentFilter(log->log, reportSystemsNumber, "Windows 10", 0, true), 2);
    EXPECT_EQ(editAgentFilter(log->log, reportSystemsNumber, "no such system", 0, true), -1);
    close(log->log);
    const std::string saved = readFile(log->dir.path() / "Zembrat.dat");
    EXPECT_NE(saved.find("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/133.0.0.0 Safari/537.36\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("Edg/133.0.0.0\r\n"), std::string::npos) << saved;
    // The next load reads the names back: the agents are filtered again.
    runEngine(log->log, log->logPath);
    log->accumulate();
    resetSink(log->sink);
    reportSystems(log->request(), sortByCount);
    EXPECT_EQ(log->sink.text().find("Windows 10"), std::string::npos) << log->sink.text();
}

// Under fixed limits the filter's new names must fit into the symbol table:
// at the edge all of them go in, one byte short none does, and the log keeps
// no error either way.
TEST(AgentReports, AFixedSymbolTableTakesAnAgentItemsNamesAllOrNone) {
    for (const int64_t spare : {int64_t{0}, int64_t{-1}}) {
        SCOPED_TRACE(spare);
        TestSession probe;
        TempDir probeDir;
        const std::string log = readFile(fixturePath("reports/agents.log"));
        loadLog(probe.log, probeDir, log);
        classifyAgents(probe.log);
        // The bytes the names of Windows 10's two agents need with their NULs.
        int64_t bytes = 0;
        for (int32_t agent = 1; agent <= probe.log.agents.count(); ++agent) {
            const AgentGroups& g = probe.log.agents.groups[static_cast<size_t>(agent)];
            if (probe.log.agents.groupNames[1][static_cast<size_t>(g.system)] == "Windows 10") {
                bytes += static_cast<int64_t>(probe.log.agents.text(agent).size()) + 1;
            }
        }
        TestSession session;
        TempDir dir;
        session.log.configuredLimits.fixed = true;
        session.log.configuredLimits.nameSpaceBytes =
            static_cast<int32_t>(probe.log.symbols.nameCursor + bytes + spare);
        loadLog(session.log, dir, log);
        ASSERT_EQ(session.log.error(), "");
        const int32_t edited = editAgentFilter(session.log, reportSystemsNumber, "Windows 10", 0, true);
        EXPECT_EQ(session.log.error(), "");
        EXPECT_EQ(edited, spare == 0 ? 2 : agentFilterFull);
        EXPECT_EQ(session.log.agents.isFiltered(findAgent(session.log.agents, "Mozilla/5.0 (Windows NT 10.0; Win64; "
                                                                                "x64) AppleWebKit/537.36 (KHTML, like "
                                                                                "Gecko) Chrome/133.0.0.0 Safari/537.36")),
                  spare == 0);
    }
}

}  // namespace
