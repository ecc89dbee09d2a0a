// The keywords report under a record scope: a log whose referrers carry
// search phrases (a word twice in one phrase, one phrase on several records,
// a phrase in other letter case, a query with no search word), reported for
// days, visitors, codes and empty scopes, against keyword counts the test
// makes from its own table of the records; the filter's part; and the load's
// counts back once the scope is gone.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reports/catalog.h"
#include "reports/record_scope_items.h"
#include "support/fixtures.h"
#include "symbols/filter_file.h"

namespace {

struct LogRecord {
    const char* host;
    int localDay;  // yyyymmdd
    const char* stamp;
    int code;
    const char* query;  // the query after the referrer's '?', nullptr: a referrer without one
    const char* words;  // the search words the query carries, as written ("" none)
};

const LogRecord records[] = {
    {"a.example.com", 20250401, "01/Apr/2025:10:00:00 +0000", 200, "q=Red+Shoes", "Red Shoes"},
    {"a.example.com", 20250401, "01/Apr/2025:10:00:05 +0000", 200, "q=Red+Shoes", "Red Shoes"},
    {"b.example.org", 20250401, "01/Apr/2025:11:00:00 +0000", 404, "p=red+red+boots", "red red boots"},
    {"b.example.org", 20250401, "01/Apr/2025:11:00:01 +0000", 200, nullptr, ""},
    {"c.example.net", 20250402, "02/Apr/2025:09:00:00 +0000", 200, "q=blue+shoes&form=QBLH", "blue shoes"},
    {"a.example.com", 20250402, "02/Apr/2025:09:30:00 +0000", 404, "q=Red+Shoes", "Red Shoes"},
    {"c.example.net", 20250402, "02/Apr/2025:10:00:00 +0000", 500, "q=SHOES", "SHOES"},
    {"b.example.org", 20250403, "03/Apr/2025:08:00:00 +0000", 200, nullptr, ""},
    {"b.example.org", 20250403, "03/Apr/2025:08:00:10 +0000", 200, "q=green+boots", "green boots"},
    {"c.example.net", 20250403, "03/Apr/2025:12:00:00 +0000", 404, "hl=en", ""},
};

std::string logText() {
    std::string text;
    for (const LogRecord& r : records) {
        const std::string referrer =
            r.query ? std::string("http://www.search.example/find?") + r.query : std::string("http://www.example.net/page.html");
        text += std::string(r.host) + " - - [" + r.stamp + "] \"GET /index.html HTTP/1.1\" " + std::to_string(r.code) +
                " 100 \"" + referrer + "\" \"Test\"\n";
    }
    return text;
}

using KeywordCounts = std::map<std::string, int64_t>;

// Adds `amount` to the keyword of every word of `words`: the word in small
// letters between apostrophes, once per occurrence.
void addKeywords(KeywordCounts& counts, const std::string& words, int64_t amount) {
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        counts["'" + word + "'"] += amount;
    }
}

template <typename Keep>
KeywordCounts keywordsOf(Keep keep) {
    KeywordCounts counts;
    for (const LogRecord& r : records) {
        if (keep(r)) addKeywords(counts, r.words, 1);
    }
    return counts;
}

struct SearchLog : TestSession {
    TempDir dir;
    explicit SearchLog(const std::string& text = logText()) {
        loadLog(log, dir, text);
        EXPECT_EQ(log.error(), "");
    }
    void scope(const RecordScope& s) {
        log.history.scope = s;
        accumulate();
    }
    // The items of a report and their counts, as its lines list them.
    KeywordCounts listed(int16_t report = reportKeywordsNumber) {
        sink.lines.clear();
        runReport(request(), report, sortByName, "*");
        KeywordCounts counts;
        for (const RecordedLine& line : sink.lines) {
            const size_t bar = line.text.find('|');
            if (bar == std::string::npos) continue;
            const size_t countEnd = line.text.find_last_not_of(' ', bar - 1);
            const size_t countStart = line.text.find_last_of(' ', countEnd) + 1;
            const std::string name = line.text.substr(1, line.text.find_last_not_of(' ', countStart - 1));
            std::string digits;
            for (size_t i = countStart; i <= countEnd; ++i) {
                if (line.text[i] != ',') digits += line.text[i];
            }
            counts[name] = std::stoll(digits);
        }
        return counts;
    }
};

bool onDay(const LogRecord& r, int day) { return r.localDay == day; }

TEST(ScopedKeywords, AScopeCountsTheKeywordsOfItsRecordsOnly) {
    struct Item {
        int16_t report;
        const char* text;
    };
    struct Row {
        const char* name;
        const char* from;  // nullptr: open
        const char* until;
        std::vector<Item> items;
        bool (*keep)(const LogRecord&);
    };
    const Row rows[] = {
        {"the whole log", "2025-04-01", "2025-04-03", {}, [](const LogRecord&) { return true; }},
        {"one day", "2025-04-02", "2025-04-02", {}, [](const LogRecord& r) { return onDay(r, 20250402); }},
        {"the first day, open start", nullptr, "2025-04-01", {}, [](const LogRecord& r) { return onDay(r, 20250401); }},
        {"the last day, open end", "2025-04-03", nullptr, {}, [](const LogRecord& r) { return onDay(r, 20250403); }},
        {"one visitor", nullptr, nullptr, {{reportVisitorsNumber, "a.example.com"}},
         [](const LogRecord& r) { return std::string(r.host) == "a.example.com"; }},
        {"one code", nullptr, nullptr, {{reportFileCodesNumber, "404"}}, [](const LogRecord& r) { return r.code == 404; }},
        {"two codes", nullptr, nullptr, {{reportFileCodesNumber, "404"}, {reportFileCodesNumber, "500"}},
         [](const LogRecord& r) { return r.code == 404 || r.code == 500; }},
        {"a day and a visitor", "2025-04-01", "2025-04-01", {{reportVisitorsNumber, "b.example.org"}},
         [](const LogRecord& r) { return onDay(r, 20250401) && std::string(r.host) == "b.example.org"; }},
        {"a day without a record", "2025-04-04", "2025-04-04", {}, [](const LogRecord&) { return false; }},
        {"records without a search word", nullptr, nullptr, {{reportFileCodesNumber, "404"}, {reportVisitorsNumber, "c.example.net"}},
         [](const LogRecord&) { return false; }},
    };
    SearchLog site;
    site.accumulate();
    const KeywordCounts loaded = site.listed();
    ASSERT_EQ(loaded, keywordsOf([](const LogRecord&) { return true; })) << "the load's own counts";
    for (const bool bytes : {false, true}) {
        site.settings.countBytes = bytes;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (bytes ? ", bytes" : ", hits"));
            RecordScope scope;
            if (row.from) scope.fromDay = *parseDayArgument(row.from);
            if (row.until) scope.untilDay = *parseDayArgument(row.until);
            for (const Item& item : row.items) ASSERT_TRUE(addScopeItem(site.log, scope, item.report, item.text));
            site.scope(scope);
            // Keywords count occurrences in either count mode, as the load's do.
            const KeywordCounts expected = keywordsOf(row.keep);
            EXPECT_EQ(site.listed(), expected);
            EXPECT_EQ(site.totals.keywords, static_cast<int32_t>(expected.size())) << "the names-pane count";
        }
        // Without a scope the load's counts are back.
        site.scope(RecordScope{});
        EXPECT_EQ(site.listed(), loaded);
    }
}

TEST(ScopedKeywords, UnderAScopeTheFilterLeavesOutTheKeywordsOfTheRecordsItRemoves) {
    SearchLog site;
    addToFilter(site.log.symbols, "b.example.org", 0);
    RecordScope wholeLog;
    wholeLog.fromDay = *parseDayArgument("2025-04-01");
    const auto notB = [](const LogRecord& r) { return std::string(r.host) != "b.example.org"; };
    const auto every = [](const LogRecord&) { return true; };

    site.settings.filterOn = false;
    site.scope(wholeLog);
    EXPECT_EQ(site.listed(), keywordsOf(every)) << "with the filter off every record of the scope counts";

    site.settings.filterOn = true;
    site.scope(wholeLog);
    EXPECT_EQ(site.listed(), keywordsOf(notB));
    // The search phrases of the same records say the same.
    KeywordCounts fromPhrases;
    for (const auto& [phrase, count] : site.listed(reportSearchPhrasesNumber)) {
        addKeywords(fromPhrases, phrase.substr(1, phrase.size() - 2), count);
    }
    EXPECT_EQ(fromPhrases, keywordsOf(notB));

    // Without a scope the keywords keep the load's counts, filter or not.
    site.scope(RecordScope{});
    EXPECT_EQ(site.listed(), keywordsOf(every));
}

// The log with a first record whose referring site is 'shoes': the text the
// keyword 'shoes' would have.
std::string logWithSiteShoes() {
    return "a.example.com - - [01/Apr/2025:09:00:00 +0000] \"GET / HTTP/1.1\" 200 100 \"'shoes'\" \"Test\"\n" + logText();
}

TEST(ScopedKeywords, AWordWhoseKeywordTextIsAnotherItemFirstCountsUnderAScopeAsAtTheLoad) {
    // The load counts no keyword 'shoes', and neither does a scope.
    SearchLog site(logWithSiteShoes());
    site.accumulate();
    const KeywordCounts loaded = site.listed();
    EXPECT_EQ(loaded.count("'shoes'"), 0U);
    EXPECT_EQ(loaded.at("'red'"), 5);
    RecordScope wholeLog;
    wholeLog.fromDay = *parseDayArgument("2025-04-01");
    site.scope(wholeLog);
    EXPECT_EQ(site.listed(), loaded);
    EXPECT_EQ(site.listed(reportReferringSitesNumber).at("'shoes'"), 1) << "the site counts its own record only";
}

TEST(ScopedKeywords, ANewLoadInTheSameContextSplitsItsOwnPhrases) {
    SearchLog site;
    RecordScope wholeLog;
    wholeLog.fromDay = *parseDayArgument("2025-04-01");
    site.scope(wholeLog);
    ASSERT_EQ(site.listed().at("'shoes'"), 5);
    // The second log's symbols stand further on: its phrases and keywords
    // have other indexes.
    std::string text;
    for (const char* file : {"/a.html", "/b.html", "/c.html"}) {
        text += std::string("d.example.com - - [01/Apr/2025:08:00:00 +0000] \"GET ") + file +
                " HTTP/1.1\" 200 100 \"-\" \"Test\"\n";
    }
    TempDir other;
    loadLog(site.log, other, text + logText());
    ASSERT_EQ(site.log.error(), "");
    site.scope(wholeLog);
    EXPECT_EQ(site.listed(), keywordsOf([](const LogRecord&) { return true; }));
}

}  // namespace
