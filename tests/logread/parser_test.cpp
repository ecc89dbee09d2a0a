// The log-line parser: which lines the grammar accepts and rejects, the
// records and bad records it counts, and the history it leaves.
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace {

// Serves as the known good line beside damaged ones. It has no referrer or agent, so its Source
// and Search entries are '-'.
const std::string clf = "host.example.com - - [10/Oct/1999:13:55:36 -0700] \"GET /index.html HTTP/1.0\" 200 2326\n";

struct Parsed {
    int32_t records, bad;
    std::vector<std::string> history;
    std::string error;
};

// Each call has its own directory and engine context, so no counts or history carry over from one
// log to the next.
Parsed parse(const std::string& content) {
    TempDir dir;
    EngineContext ctx;
    loadLog(ctx, dir, content);
    // Everything is copied out before the context is closed, so the result stays valid after it is
    // gone.
    Parsed p{ctx.load.recordCount, ctx.load.badRecordCount, historyText(ctx), std::string(ctx.error())};
    close(ctx);
    return p;
}

TEST(Parser, CommonLogLineGivesEveryFieldInOrder) {
    const Parsed p = parse(clf);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.records, 1);
    EXPECT_EQ(p.bad, 0);
    // The time of day is split over two entries: 13:55:36 gives "{Hour} 13:00" early on and
    // "{Time} :55:36" as the record's last entry.
    EXPECT_EQ(p.history, (std::vector<std::string>{
                             "{Client} host.example.com", "{UserName} -", "{Date} 10/Oct/1999",
                             "{Hour} 13:00", "{File} /index.html", "{FileCode} 200",
                             "{Size}  2326", "{Source} -", "{Search} -", "{Time} :55:36"}));
}

struct LineCase {
    const char* name;
    std::string log;
    // The two counts are independent: a rejected line that has its line feed counts in both, while
    // an unended last line counts as bad but not as a record.
    int32_t records, bad;
};

TEST(Parser, AcceptedAndRejectedLines) {
    const std::string ext = "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://r.example/x\" \"Agent/1.0\"";
    // Blank lines count as records and are not bad, so two of them and a good line give 3 and 0. A
    // short or garbled line must stop at its own line feed: "host\n" before a good line gives 2
    // records and 1 bad, not one merged line. The user field needs a closing bracket, which is why
    // "jo] 12345" passes and "jo 12345" runs on to the line end and fails.
    const std::vector<LineCase> cases = {
        {"combined line", ext + "\n", 1, 0},
        {"third string after the agent", ext + " \"more\"\n", 1, 0},
        {"bare dash after a referrer", "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://r/\" -\n", 1, 0},
        {"empty line and blank line", "\n   \n" + clf, 3, 0},
        {"identity answer", "host jdoe - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n", 1, 1},
        {"numeric identity", "host 12 - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n", 1, 1},
        {"last line without line feed", clf + clf.substr(0, clf.size() - 1), 1, 1},
        {"only blanks", "    ", 0, 1},
        {"number in the date position", "h - jo] 12345 \"GET / HTTP/1.0\" 200 5\n", 1, 0},
        {"user running on to the line end", "h - jo 12345 \"GET / HTTP/1.0\" 200 5\n", 1, 1},
        {"request with a query", "h - - [10/Oct/1999:13:55:36 -0700] \"GET /cgi?x=1 HTTP/1.0\" 200 5\n", 1, 0},
        {"user agent with a question mark", "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"-\" \"bot.php?+)\"\n", 1, 0},
        {"agent query then a string", "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"-\" \"bot?x\" \"y\"\n", 1, 0},
        {"query after the search instead of an agent", "h - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"http://a/?q=1\" ?x\"\n", 1, 1},
        {"control byte after the agent", ext + " \x01\n", 1, 1},
        {"control byte among the extras", ext + " 0.003 \x01 \"x\"\n", 1, 1},
        {"garbage between good lines", clf + "@@@ ### !!!\n" + clf, 3, 1},
        {"line of a host alone, then a good line", "host\n" + clf, 2, 1},
        {"host and dash alone, then a good line", "host -\n" + clf, 2, 1},
        {"two words, then a good line", "bad line\n" + clf, 2, 1},
        {"numeric host alone at the end", clf + "10.0.0.1\n", 2, 1},
    };
    for (const LineCase& c : cases) {
        const Parsed p = parse(c.log);
        EXPECT_EQ(p.records, c.records) << c.name;
        EXPECT_EQ(p.bad, c.bad) << c.name;
        // Bad lines are only counted; they must not turn into an error of the whole load.
        EXPECT_EQ(p.error, "") << c.name;
    }
}

TEST(Parser, GoodLineAfterAShortLineKeepsItsFields) {
    // The line after "bad line" must not lose its first byte to the '[' that
    // opens the user field.
    const Parsed p = parse("bad line\n" + clf);
    // Must be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(p.history.empty());
    EXPECT_EQ(p.history.front(), "{Client} host.example.com");
}

TEST(Parser, UserFieldWithBlanksIsOneToken) {
    const Parsed p = parse("h - jo smith [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n");
    EXPECT_EQ(p.bad, 0);
    // The blank inside the name does not end the field, which runs on to the bracket of the date.
    // The history puts quotes around such a name.
    EXPECT_EQ(p.history.at(1), "{UserName} \"jo smith\"");
}

TEST(Parser, NumberInTheDatePositionRunsNoDateAction) {
    const Parsed p = parse("h - jo] 12345 \"GET / HTTP/1.0\" 200 5\n");
    // Date and Hour are missing altogether, while Time is still written, as '-'. The bracket that
    // closed the user field stays in the name.
    EXPECT_EQ(p.history, (std::vector<std::string>{"{Client} h", "{UserName} \"jo]\"", "{File} /",
                                                   "{FileCode} 200", "{Size}  5", "{Source} -",
                                                   "{Search} -", "{Time} -"}));
}

TEST(Parser, AgentWithQuestionMarkKeepsTheRecord) {
    const Parsed p = parse(
        "1.2.3.4 - - [17/May/2015:10:05:03 +0000] \"GET /a.png HTTP/1.1\" 200 7 \"-\" \"Mozilla/5.0 (compatible; bot.php?+)\"\n");
    EXPECT_EQ(p.bad, 0);
    EXPECT_EQ(p.history.front(), "{DNS} 1.2.3.4");
    // Time is the last entry of a record, so finding it at the back shows that the question mark
    // in the agent did not cut the record short.
    EXPECT_EQ(p.history.back(), "{Time} :05:03");
}

// A server's fields after the user agent (a request time, a port, an
// upstream address, a forwarded-for list, a quoted header, any number of
// them) leave the record as the line without them gives it.
TEST(Parser, FieldsAfterTheAgentAreReadPast) {
    const std::string line = "h.example - bob [10/Oct/1999:13:55:36 -0700] \"GET /a.html?x=1 HTTP/1.0\" 200 5 "
                             "\"http://r.example/?q=word\" \"Agent/1.0 (x; bot.php?+)\"";
    const Parsed plain = parse(line + "\n");
    // The plain line is the yardstick for the trailers below, so the test stops here if it is
    // rejected itself.
    ASSERT_EQ(plain.bad, 0);
    const char* const trailers[] = {
        " \"-\"", " -", " 0.003", " 443", " www.example.com", " 10.0.0.1, 203.0.113.9",
        " [upstream]", " \"http://x/?a=b\"", " 0.003 443 \"-\" 10.0.0.1:8080 word",
        "\t\"tab before\"", " \"a \\\"quoted\\\" header\"",
    };
    for (const char* trailer : trailers) {
        // The line is logged twice so that a trailer running past its line end would spoil the
        // second copy and show in the counts.
        const Parsed p = parse(line + trailer + "\n" + line + trailer + "\n");
        EXPECT_EQ(p.bad, 0) << trailer;
        EXPECT_EQ(p.records, 2) << trailer;
        // Ten entries make one full record. The second copy's entries come after them and are left
        // out, as the plain log holds one line only.
        EXPECT_EQ(std::vector<std::string>(p.history.begin(), p.history.begin() + 10), plain.history) << trailer;
    }
}

// Inside a quoted field `\"` is part of the field and `\\` a backslash.
TEST(Parser, EscapedQuotesStayInsideTheirField) {
    struct Case {
        const char* name;
        std::string line;
        std::string file, source;
    };
    const std::string head = "h - - [10/Oct/1999:13:55:36 -0700] ";
    // Values keep their backslashes as written. In the first row the path is cut at its question
    // mark, not at the escaped quote, leaving /a\"b.html. In the last row the doubled backslash is
    // complete in itself, so the quote after it does close the field.
    const std::vector<Case> cases = {
        {"in the request", head + "\"GET /a\\\"b.html?x=\\\" y HTTP/1.0\" 200 5 \"-\" \"A\"", "/a\\\"b.html", "-"},
        {"in the referrer", head + "\"GET /a.html HTTP/1.0\" 200 5 \"http://r.example/a\\\" b\\\"\" \"A\"", "/a.html",
         "http://r.example"},
        {"in the agent", head + "\"GET /a.html HTTP/1.0\" 200 5 \"-\" \"say \\\"hi\\\" now\"", "/a.html", "-"},
        {"a backslash before the closing quote", head + "\"GET /a\\\\ HTTP/1.0\" 200 5 \"-\" \"A\\\\\"", "/a\\\\",
         "-"},
    };
    for (const Case& c : cases) {
        // The good line behind it would be swallowed or rejected if a quote were matched wrongly,
        // and the counts of 2 and 0 would change.
        const Parsed p = parse(c.line + "\n" + clf);
        EXPECT_EQ(p.bad, 0) << c.name;
        EXPECT_EQ(p.records, 2) << c.name;
        // Guards the fixed indexes below: client, user, date and hour come before File at 4, and
        // Source follows code and size at 7.
        ASSERT_GE(p.history.size(), 8u) << c.name;
        EXPECT_EQ(p.history[4], "{File} " + c.file) << c.name;
        EXPECT_EQ(p.history[7], "{Source} " + c.source) << c.name;
    }
}

TEST(Parser, RealCombinedLogLosesNoRecord) {
    TempDir dir;
    EngineContext ctx;
    runEngine(ctx, copyExample(dir, "elastic_apache_logs.log"));
    EXPECT_EQ(ctx.error(), "");
    // Both counts belong to this one example log and have to change with it if it is replaced.
    EXPECT_EQ(ctx.load.recordCount, 10000);
    EXPECT_EQ(ctx.load.badRecordCount, 0);
    close(ctx);
}

}  // namespace
