// Item patterns: wildcards and address ranges read from their text, and the
// items of a log each one matches (IPv4 and IPv6, prefixes 0, 24, 32, 64,
// 128, bits past the prefix, zone indexes), with the message of a malformed
// range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reports/catalog.h"
#include "reports/item_patterns.h"
#include "support/fixtures.h"

namespace {

const char* const hosts[] = {
    "crawl-1.googlebot.com", "crawl-22.googlebot.com", "googlebot.com.evil.example", "www.example.org",
    "20.171.207.1",          "20.171.207.254",         "20.171.208.1",               "9.9.9.9",
    "2001:db8::1",           "2001:db8::ffff",         "2001:db9::1",                "fe80::1%eth0",
};

// Each host gets one record for the same request, so the host is all that tells the records apart.
// The request carries a query, and the "/?" row expects the file item to be "/a" without it.
std::string logText() {
    std::string text;
    for (const char* host : hosts) {
        text += std::string(host) + " - - [01/Mar/2021:10:00:00 +0000] \"GET /a?b.html HTTP/1.1\" 200 1 \"-\" \"T\"\n";
    }
    return text;
}

// Sorting makes the comparison independent of the order in which the log met the items. Duplicates
// stay in the list, so an item matched twice fails its row.
std::vector<std::string> namesOf(const EngineContext& ctx, const std::vector<int32_t>& symbols) {
    std::vector<std::string> names;
    for (const int32_t s : symbols) names.emplace_back(nameOf(ctx.symbols, s));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ItemPatterns, EachPatternMatchesTheItemsOfItsReport) {
    struct Row {
        int16_t report;
        const char* pattern;
        PatternKind kind;
        std::vector<std::string> matched;  // sorted
    };
    const Row rows[] = {
        {reportVisitorsNumber, "*.googlebot.com", PatternKind::wildcard, {"crawl-1.googlebot.com", "crawl-22.googlebot.com"}},
        {reportVisitorsNumber, "crawl-?.googlebot.com", PatternKind::wildcard, {"crawl-1.googlebot.com"}},
        {reportVisitorsNumber, "*.GOOGLEBOT.com", PatternKind::wildcard, {}},
        {reportIpVisitorsNumber, "20.171.207.0/24", PatternKind::addressRange, {"20.171.207.1", "20.171.207.254"}},
        {reportIpVisitorsNumber, "20.171.207.99/24", PatternKind::addressRange, {"20.171.207.1", "20.171.207.254"}},
        {reportIpVisitorsNumber, "20.171.207.1/32", PatternKind::addressRange, {"20.171.207.1"}},
        {reportIpVisitorsNumber, "20.171.207.0/23", PatternKind::addressRange, {"20.171.207.1", "20.171.207.254"}},
        {reportIpVisitorsNumber, "20.171.206.0/23", PatternKind::addressRange, {"20.171.207.1", "20.171.207.254"}},
        {reportIpVisitorsNumber, "20.171.208.0/23", PatternKind::addressRange, {"20.171.208.1"}},
        {reportIpVisitorsNumber, "0.0.0.0/0", PatternKind::addressRange,
         {"20.171.207.1", "20.171.207.254", "20.171.208.1", "9.9.9.9"}},
        {reportIpVisitorsNumber, "2001:db8::/32", PatternKind::addressRange, {"2001:db8::1", "2001:db8::ffff"}},
        {reportIpVisitorsNumber, "2001:db8::1/128", PatternKind::addressRange, {"2001:db8::1"}},
        {reportIpVisitorsNumber, "2001:db8::/127", PatternKind::addressRange, {"2001:db8::1"}},
        {reportIpVisitorsNumber, "::/0", PatternKind::addressRange, {"2001:db8::1", "2001:db8::ffff", "2001:db9::1", "fe80::1%eth0"}},
        {reportIpVisitorsNumber, "fe80::/64", PatternKind::addressRange, {"fe80::1%eth0"}},
        {reportIpVisitorsNumber, "20.*", PatternKind::wildcard, {"20.171.207.1", "20.171.207.254", "20.171.208.1"}},
        {reportWebFilesNumber, "/?", PatternKind::wildcard, {"/a"}},
        {reportWebFilesNumber, "/a/24", PatternKind::plain, {}},
        {reportVisitorsNumber, "www.example.org", PatternKind::plain, {"www.example.org"}},
    };
    TestSession session;
    TempDir dir;
    loadLog(session.log, dir, logText());
    ASSERT_EQ(session.log.error(), "");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        const PatternParse parsed = parseItemPattern(row.report, row.pattern);
        // ASSERT leaves the whole test, so the rows after a pattern that fails to parse are not
        // run; the two EXPECT checks below let the loop go on.
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.pattern.kind, row.kind);
        EXPECT_EQ(namesOf(session.log, itemsMatching(session.log, row.report, parsed.pattern)), row.matched);
    }
}

TEST(ItemPatterns, AMalformedAddressRangeIsAnErrorThatSaysTheForm) {
    // Each text breaks one part of the form: too few numbers in the address, bits over 32 or 128,
    // no bits, a letter, a third colon, a minus sign, or a letter after valid digits.
    const char* const malformed[] = {"20.171.207/24", "20.171.207.0/33", "20.171.207.0/", "20.171.207.0/x",
                                     "2001:db8::/129", "2001:db8:::/64", "20.171.207.0/-1", "20.171.207.0/024x"};
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        const PatternParse parsed = parseItemPattern(reportIpVisitorsNumber, text);
        // The message is the same whichever part is wrong, and it quotes the complete text, not
        // only the failing half.
        EXPECT_EQ(parsed.error, "'" + std::string(text) +
                                    "' is not an address range (ADDRESS/BITS: an IPv4 address and 0..32, or an IPv6 address and 0..128)");
    }
    // Outside the address reports a '/' is part of the item's name.
    EXPECT_TRUE(parseItemPattern(reportWebFilesNumber, "20.171.207/24").ok());
    EXPECT_TRUE(parseItemPattern(reportVisitorsNumber, "host/24").ok());
}

}  // namespace
