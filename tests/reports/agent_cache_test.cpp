// The cache of a pattern file: a warm cache classifies as the file does, a
// stale, damaged or foreign cache is ignored (and rewritten), and a cache
// folder that cannot be written changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/agent_cache.h"
#include "reports/agent_classes.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// A literal pattern, one that names no literal a filter can use (\w+), a
// case-insensitive one, replacements with groups, one RE2 does not take and
// one only the UTF-8 form matches the way the agent is written; one that
// ends in an open \Q quote, one whose group is the leftmost of two places
// it matches, and a device entry whose result names no group and still
// takes the agent before the spider entry.
constexpr const char* patternFile = R"(user_agent_parsers:
  - regex: '(Foo)(?=bar)/(\d+)'
  - regex: '(Bar[a-z]*)/(\d+)'
    family_replacement: 'Bar $1'
  - regex: '(Br.wser)/(\d+)'
  - regex: '^(\w+)/(\d+)$'
  - regex: '(Quo)/(\d+) \Qa+b'
  - regex: 'Lead/(\d+)'
    family_replacement: 'Lead'
    v1_replacement: '$1'
os_parsers:
  - regex: '(Plan) (\d+)\.(\d+)'
    os_replacement: '$1 Nine'
  - regex: 'windows nt (\d+)'
    regex_flag: 'i'
    os_replacement: 'Windows'
    os_v1_replacement: '$1'
device_parsers:
  - regex: 'Gizmo'
    device_replacement: 'Gadget'
  - regex: 'crawler|spider'
    regex_flag: 'i'
    device_replacement: 'Spider'
  - regex: '(Phone)'
)";

const std::vector<std::string> agents = {
    "Barnacle/12 (Plan 9.4) Crawler",
    "Foobar/3 (Windows NT 10.0)",
    "Foo/3",
    "Zed/77",
    "Br\u00f6wser/5 (Pl\u00e4n 9.1) SPIDER",
    "Brawser/5 Phone",
    "Quo/7 a+b",
    "Quo/7 aab",
    "Lead/1 Lead/22",
    "Gizmo Crawler/2",
    "",
};

// The first pattern of a cache that needs a literal.
AgentPattern& guarded(AgentCache& c) {
    // The reference points into the caller's cache, so a change through it edits that cache in
    // place.
    for (std::vector<AgentPattern>& list : c.lists) {
        for (AgentPattern& p : list) {
            if (!p.clauses.empty()) return p;
        }
    }
    throw std::logic_error("no pattern of the cache needs a literal");
}

// One joined string lets a single comparison cover all six fields and shows them together when a
// test fails.
std::string describe(const AgentClass& c) {
    return c.browserFamily + "|" + c.browserMajor + "|" + c.systemFamily + "|" + c.systemMajor + "|" +
           c.systemMinor + "|" + (c.spider ? "spider" : "-");
}

// Results keep the order of agents, so entry i can be compared with entry i of another run.
std::vector<std::string> classifyAll(const AgentClassifier& classifier) {
    std::vector<std::string> out;
    for (const std::string& agent : agents) out.push_back(describe(classifier.classify(agent)));
    return out;
}

// Members are initialised in the order they are declared: the folder must exist before the pattern
// file is written, and both before want is computed. googletest builds a new fixture for each
// test, so no cache carries over from one to the next.
struct CacheFixture : testing::Test {
    TempDir dir;
    const std::string patterns = dir.write("regexes.yaml", patternFile);
    const std::string folder = (dir.path() / "cache").string();
    const std::string cacheFile = agentCacheFile(folder, fs::absolute(patterns).lexically_normal().string());
    // The reference results come from a classifier that is given no cache folder, so they don't
    // depend on the cache under test.
    const std::vector<std::string> want = classifyAll(AgentClassifier(patterns));

    // A classifier from `folder` must have read the pattern file, give the
    // file's results and leave a cache that serves the next one.
    void expectReadAndRewritten() {
        // The order matters: constructing this classifier must replace the bad cache, which the
        // second one below then has to accept. A failed ASSERT_TRUE leaves only this helper, not
        // the test that called it.
        const AgentClassifier classifier(patterns, folder);
        ASSERT_TRUE(classifier.ok()) << classifier.problem();
        EXPECT_FALSE(classifier.fromCache());
        EXPECT_EQ(classifyAll(classifier), want);
        const AgentClassifier next(patterns, folder);
        EXPECT_TRUE(next.fromCache());
        EXPECT_EQ(classifyAll(next), want);
    }
};

TEST_F(CacheFixture, AWarmCacheClassifiesAsThePatternFileDoes) {
    const AgentClassifier cold(patterns, folder);
    EXPECT_FALSE(cold.fromCache());
    ASSERT_TRUE(fs::exists(cacheFile));
    const AgentClassifier warm(patterns, folder);
    ASSERT_TRUE(warm.fromCache());
    EXPECT_EQ(classifyAll(cold), want);
    EXPECT_EQ(classifyAll(warm), want);
    EXPECT_EQ(warm.patternCount(), 11);
    EXPECT_EQ(warm.skippedPatterns(), 1);
    std::vector<std::string_view> views(agents.begin(), agents.end());
    std::vector<AgentClass> many;
    warm.classifyMany(views, many);
    for (size_t i = 0; i < agents.size(); ++i) EXPECT_EQ(describe(many[i]), want[i]) << agents[i];
    // Only the cache file is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// What a warm cache must give on the agents where its way of matching
// differs from the filters': the groups of the leftmost match, a quote left
// open to the pattern's end, an entry that needs no group.
TEST_F(CacheFixture, AWarmCacheGivesTheLeftmostGroupsAndTheFirstEntrysResult) {
    struct Row {
        const char* agent;
        const char* want;
    };
    const Row rows[] = {
        {"Lead/1 Lead/22", "Lead|1|Other|||-"},
        {"Quo/7 a+b", "Quo|7|Other|||-"},
        {"Quo/7 aab", "Other||Other|||-"},
        {"Gizmo Crawler/2", "Other||Other|||-"},
        {"Gizmo/2", "Gizmo|2|Other|||-"},
        {"Zed Crawler/2", "Other||Other|||spider"},
    };
    AgentClassifier(patterns, folder);
    const AgentClassifier warm(patterns, folder);
    ASSERT_TRUE(warm.fromCache());
    std::vector<std::string_view> views;
    for (const Row& r : rows) views.push_back(r.agent);
    std::vector<AgentClass> many;
    warm.classifyMany(views, many);
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(describe(warm.classify(rows[i].agent)), rows[i].want) << rows[i].agent;
        EXPECT_EQ(describe(many[i]), rows[i].want) << rows[i].agent;
    }
}

TEST_F(CacheFixture, AChangedPatternFileIsReadAgainAndItsCacheRewritten) {
    // This temporary exists only to leave a cache of the unchanged pattern file behind.
    AgentClassifier(patterns, folder);
    ASSERT_TRUE(fs::exists(cacheFile));
    // The second change keeps the size of the first and moves the time by
    // one nanosecond only.
    const std::string phoneSpider = [] {
        // With this replacement "Brawser/5 Phone" turns into a spider, so the first change shows
        // in the results.
        std::string text = patternFile;
        text.insert(text.find("'(Phone)'") + std::string_view("'(Phone)'").size(),
                    "\n    device_replacement: 'Spider'");
        return text;
    }();
    // The search is case-sensitive and finds the regex 'crawler|spider', not the replacement
    // 'Spider'. Both words have six letters, so the size stays the same, while the agent ending in
    // "SPIDER" is no longer a spider.
    std::string sameSize = phoneSpider;
    sameSize.replace(sameSize.find("spider"), std::string_view("spider").size(), "spidex");
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"another size", [&] { dir.write("regexes.yaml", phoneSpider); }},
        {"the same size, another time",
         [&] {
             // The time must be read before the write, which sets a new one. It is the time of the
             // file the current cache was made from, so one nanosecond is all that tells the two
             // apart.
             const fs::file_time_type before = fs::last_write_time(patterns);
             dir.write("regexes.yaml", sameSize);
             fs::last_write_time(patterns, before + std::chrono::nanoseconds(1));
         }},
    };
    std::vector<std::string> last = want;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        const std::vector<std::string> now = classifyAll(AgentClassifier(patterns));
        // Without a visible difference, a stale cache would pass the comparisons below.
        EXPECT_NE(now, last);
        last = now;
        const AgentClassifier classifier(patterns, folder);
        EXPECT_FALSE(classifier.fromCache());
        EXPECT_EQ(classifyAll(classifier), now);
        const AgentClassifier next(patterns, folder);
        EXPECT_TRUE(next.fromCache());
        EXPECT_EQ(classifyAll(next), now);
    }
}

TEST_F(CacheFixture, ADamagedOrForeignCacheIsIgnoredAndRewritten) {
    AgentClassifier(patterns, folder);
    const std::string good = readFile(cacheFile);
    const std::optional<AgentCache> decoded = decodeAgentCache(good);
    ASSERT_TRUE(decoded);
    // Each call edits its own copy and encodes it again, so these rows are well-formed bytes with
    // wrong contents and do not affect each other.
    const auto reencoded = [&](const std::function<void(AgentCache&)>& change) {
        AgentCache c = *decoded;
        change(c);
        return encodeAgentCache(c);
    };
    // The first byte after the first newline; the version row raises it by one.
    const size_t magic = good.find('\n') + 1;
    std::string version = good;
    ++version[magic];
    std::string flags = good;  // an unknown flag bit on the first entry
    // The flag byte directly follows the pattern's text, so finding the text locates it.
    const size_t firstEntry = good.find(decoded->lists[0][0].pattern);
    flags[firstEntry + decoded->lists[0][0].pattern.size()] = '\x80';
    struct Damage {
        const char* what;
        std::string bytes;
    };
    // The last row stops 8 bytes before the first pattern's text and appends four 0xff bytes, a
    // 32-bit count of 4294967295 with no entries behind it.
    const Damage damages[] = {
        {"empty", ""},
        {"one byte", good.substr(0, 1)},
        {"the magic word cut", good.substr(0, magic - 1)},
        {"the identity only", good.substr(0, magic + sizeof(uint32_t) + sizeof(uint32_t) + 3)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"the end word cut", good.substr(0, good.size() - 1)},
        {"a byte too many", good + "x"},
        {"another version", version},
        {"an unknown flag", flags},
        {"another path", reencoded([](AgentCache& c) { c.identity.path += "x"; })},
        {"another size", reencoded([](AgentCache& c) { ++c.identity.size; })},
        {"another time", reencoded([](AgentCache& c) { --c.identity.modifiedNanoseconds; })},
        {"a clause naming no atom", reencoded([](AgentCache& c) { guarded(c).clauses[0][0] = 99; })},
        {"an empty clause", reencoded([](AgentCache& c) { guarded(c).clauses[0].clear(); })},
        {"atoms without clauses", reencoded([](AgentCache& c) { guarded(c).clauses.clear(); })},
        {"garbage", std::string(good.size(), '\xff')},
        {"a huge count", good.substr(0, good.find(decoded->lists[0][0].pattern) - 2 * sizeof(uint32_t)) +
                             std::string(sizeof(uint32_t), '\xff')},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Rows with another path, size or time may still decode; then their identity has to
        // differ.
        EXPECT_FALSE(decodeAgentCache(d.bytes) && decodeAgentCache(d.bytes)->identity == decoded->identity &&
                     d.bytes != good);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before a classifier opens it. Truncating also removes the good cache that the previous
        // row left.
        std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << d.bytes;
        expectReadAndRewritten();
    }
}

TEST_F(CacheFixture, ACacheFolderThatCannotBeWrittenChangesNothing) {
    // A folder inside a regular file can never be made.
    const std::string blocked = (fs::path(dir.write("plain-file", "x")) / "cache").string();
    // The second run shows that the first left nothing behind that could pass for a cache.
    for (int run = 0; run < 2; ++run) {
        const AgentClassifier classifier(patterns, blocked);
        ASSERT_TRUE(classifier.ok()) << classifier.problem();
        EXPECT_FALSE(classifier.fromCache());
        EXPECT_EQ(classifyAll(classifier), want);
    }
    const AgentClassifier none(patterns, "");
    EXPECT_FALSE(none.fromCache());
    EXPECT_EQ(classifyAll(none), want);
}

// Patterns of all three lists that need the same literal ("gizmo", in one
// set of literals for all of them), and patterns anchored behind a bounded
// run of any bytes, whose passes a warm classifyMany() with several
// threads starts before the others: each list still gives its first match,
// here the device entry before the spider pattern.
TEST(WarmCache, ALiteralOfSeveralListsAndPatternsTriedFirstKeepEachListsFirstMatch) {
    TempDir dir;
    const std::string patterns = dir.write("regexes.yaml", R"(user_agent_parsers:
  - regex: '(Gizmo)\D*(\d+)'
  - regex: '^.{0,30}(Crawler|Bot)/(\d+)'
os_parsers:
  - regex: '(Gizmo)\D*OS (\d+)\.(\d+)'
    os_replacement: 'GizmoOS'
device_parsers:
  - regex: 'Gizmo'
    device_replacement: 'Gadget'
  - regex: '^.{0,30}(crawler|bot|gizmo)'
    regex_flag: 'i'
    device_replacement: 'Spider'
)");
    struct Row {
        std::string agent;
        const char* want;
    };
    const std::string thirty(30, 'x');
    const Row rows[] = {
        {"Gizmo/3 (Gizmo OS 4.1)", "Gizmo|3|GizmoOS|4|1|-"},
        {"Crawler/2 (Gizmo OS 5.0)", "Gizmo|5|GizmoOS|5|0|-"},
        {"Crawler/2", "Crawler|2|Other|||spider"},
        {"gizmo bot", "Other||Other|||spider"},
        {thirty + "Bot/1", "Bot|1|Other|||spider"},
        {thirty + "xBot/1", "Other||Other|||-"},
    };
    // Enough agents for several threads, and for more than one pass of each
    // pattern that goes first.
    constexpr int fillers = 300;
    std::vector<std::string> texts;
    for (const Row& r : rows) texts.push_back(r.agent);
    for (int i = 0; i < fillers; ++i) texts.push_back((i % 2 == 0 ? "Bot/" : "Gizmo OS 1.") + std::to_string(i));
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::string folder = (dir.path() / "cache").string();
    const AgentClassifier cold(patterns);
    AgentClassifier(patterns, folder);
    const AgentClassifier warm(patterns, folder);
    ASSERT_TRUE(warm.fromCache());
    std::vector<AgentClass> many;
    warm.classifyMany(views, many);
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(describe(many[i]), rows[i].want) << rows[i].agent;
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(describe(many[i]), describe(cold.classify(texts[i]))) << texts[i];
        EXPECT_EQ(describe(warm.classify(texts[i])), describe(cold.classify(texts[i]))) << texts[i];
    }
}

}  // namespace
