// Log layouts told from a log's first lines, and a virtual-host log read as
// the same log without its hosts.
#include <gtest/gtest.h>

#include "logread/log_layout.h"
#include "support/fixtures.h"

namespace {

const std::string combined =
    "10.0.0.1 - - [10/Oct/1999:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 5 \"http://r.example/\" \"A\"\n";
// The blank in the user name puts four words before the time stamp, as many as a host prefix does,
// so counting words alone would take h for a virtual host.
const std::string withUser = "h - jo smith [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n";

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

TEST(Layout, FirstLinesTellAVirtualHostPrefix) {
    struct Case {
        const char* name;
        std::string firstBytes;
        int prefixFields;
    };
    // Where both kinds of line occur, the majority decides: two common lines against one host line
    // give 0, the reverse gives 1. In the 0x1A row two host lines would outvote the single common
    // one if the text after the end mark were read. The escape \x1A stops before the v because v
    // is no hex digit.
    const std::vector<Case> cases = {
        {"combined", repeated(combined, 3), 0},
        {"host and port first", repeated("www.example.com:443 " + combined, 3), 1},
        {"host alone first", repeated("www.example.com " + combined, 3), 1},
        {"a user name with a blank", repeated(withUser, 3), 0},
        {"more common lines than host lines", combined + combined + "v:80 " + combined, 0},
        {"more host lines than common lines", "v:80 " + combined + "v:80 " + combined + combined, 1},
        {"empty and blank lines are not counted", "\n  \n\r\nv:80 " + combined, 1},
        {"a cut last line is not looked at", combined + "v:80 " + combined.substr(0, 40), 0},
        {"nothing after the 0x1A end", combined + "\x1Av:80 " + combined + "v:80 " + combined, 0},
        {"no line end at all", "v:80 " + combined.substr(0, 60), 0},
        {"no time stamp", "a b c d e\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(detectLayout(c.firstBytes).prefixFields, c.prefixFields) << c.name;
}

TEST(Layout, OnlyTheSampledLinesCount) {
    const std::string hosts = repeated("v:80 " + combined, layoutSampleLines);
    // Counted over the whole text, the common lines would win two to one; the result is 1 because
    // the sample is used up by host lines. The next check is the same with the kinds exchanged.
    EXPECT_EQ(detectLayout(hosts + repeated(combined, 2 * layoutSampleLines)).prefixFields, 1);
    EXPECT_EQ(detectLayout(repeated(combined, layoutSampleLines) + hosts + hosts).prefixFields, 0);
}

// Every line's host is stepped over, also after a rejected line, a blank
// line, a window refill and at the last line without its line end; a line
// of a host alone is rejected, not taken for an empty line.
TEST(Layout, VirtualHostLogGivesTheRecordsOfTheLogWithoutIt) {
    std::string plain;
    std::string hosted;
    for (int i = 0; i < 400; ++i) {
        const std::string line = lineOfLength(120 + static_cast<size_t>(i % 50), i);
        plain += line;
        // The host lengths differ and the separator is a blank or a tab in turn, so neither a
        // fixed width nor one separator would do.
        hosted += (i % 2 == 0 ? "www.example.com:443 " : "shop.example:80\t") + line;
    }
    const std::string cases[] = {"@@@ ### !!!\n", "\n", "v.example:443\n"};
    for (const std::string& odd : cases) {
        TempDir dir;
        EngineContext one;
        EngineContext two;
        // The odd line goes between two copies of the log, and the last line loses its line feed.
        // Two copies of about 57,800 bytes are more than one 65,000 byte window, so a refill takes
        // place.
        loadLog(one, dir, plain + odd + plain.substr(0, plain.size() - 1));
        // Taken before the close, which releases the history.
        const std::vector<std::string> expected = historyText(one);
        const int32_t bad = one.load.badRecordCount;
        ASSERT_GE(bad, 1) << odd;
        close(one);
        // Closing the first log wrote a filter file into its folder; a folder of its own keeps the
        // second load from finding it.
        TempDir other;
        loadLog(two, other, hosted + odd + hosted.substr(0, hosted.size() - 1));
        EXPECT_EQ(two.error(), "");
        EXPECT_EQ(two.load.recordCount, one.load.recordCount) << odd;
        EXPECT_EQ(two.load.badRecordCount, bad) << odd;
        EXPECT_EQ(historyText(two), expected) << odd;
        close(two);
    }
}

}  // namespace
