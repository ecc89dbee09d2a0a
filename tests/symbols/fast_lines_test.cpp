// The fast line reader against the parser: for lines it takes and lines it
// leaves, every field-handler call of a load (action, production, current
// token, lookahead, line counts) and the history are the same on every line
// path; which lines it takes; and an unknown path in the environment.
#include <cstdlib>

#include <gtest/gtest.h>

#include "logread/fast_lines.h"
#include "logread/field_trace.h"
#include "support/fixtures.h"

namespace {

struct Loaded {
    FieldTrace trace;
    std::vector<std::string> history;
    int32_t records = 0, bad = 0;
    int64_t fastLines = 0;
    std::string firstRejected;
    std::string error;
};

Loaded load(const std::string& content, LinePath path, const EngineLimits& limits = {}) {
    Loaded out;
    TempDir dir;
    EngineContext ctx;
    ctx.configuredLimits = limits;
    ctx.linePath = path;
    ctx.fieldTrace = &out.trace;
    loadLog(ctx, dir, content);
    out.history = historyText(ctx);
    out.records = ctx.load.recordCount;
    out.bad = ctx.load.badRecordCount;
    out.fastLines = ctx.load.fastLines;
    out.firstRejected = ctx.load.firstRejectedText;
    out.error = std::string(ctx.error());
    close(ctx);
    return out;
}

std::string describe(const FieldCall& c) {
    return std::to_string(c.kind) + " production " + std::to_string(c.production) + " token '" + c.token +
           "' lookahead '" + c.lookahead + "' line " + std::to_string(c.recordCount);
}

// The fast paths the processor has (none but on x86).
std::vector<LinePath> fastPaths() {
    std::vector<LinePath> paths;
    for (const LinePath path : {LinePath::sse2, LinePath::avx2}) {
        LinePath resolved = LinePath::reference;
        if (resolveLinePath(path, resolved) && resolved == path) paths.push_back(path);
    }
    return paths;
}

#define SKIP_WITHOUT_FAST_PATH() \
    if (fastPaths().empty()) GTEST_SKIP() << "this processor has no fast line path"

// Loads `content` on every path; each must make the reference's calls and
// leave its history. Returns the lines the fast path took (the same on every
// fast path).
int64_t expectSameAsReference(const std::string& content, const std::string& name, const EngineLimits& limits = {}) {
    const Loaded reference = load(content, LinePath::reference, limits);
    EXPECT_EQ(reference.fastLines, 0) << name;
    int64_t taken = -1;
    for (const LinePath path : fastPaths()) {
        const Loaded fast = load(content, path, limits);
        const std::string what = name + " on " + std::string(linePathName(path));
        EXPECT_EQ(fast.error, reference.error) << what;
        EXPECT_EQ(fast.records, reference.records) << what;
        EXPECT_EQ(fast.bad, reference.bad) << what;
        EXPECT_EQ(fast.firstRejected, reference.firstRejected) << what;
        EXPECT_EQ(fast.history, reference.history) << what;
        EXPECT_EQ(fast.trace.calls.size(), reference.trace.calls.size()) << what;
        for (size_t i = 0; i < std::min(fast.trace.calls.size(), reference.trace.calls.size()); ++i) {
            if (!(fast.trace.calls[i] == reference.trace.calls[i])) {
                ADD_FAILURE() << what << ": call " << i << " is " << describe(fast.trace.calls[i]) << ", the parser's "
                              << describe(reference.trace.calls[i]);
                break;
            }
        }
        if (taken >= 0) {
            EXPECT_EQ(fast.fastLines, taken) << what;
        }
        taken = fast.fastLines;
    }
    return taken;
}

const std::string date = "[10/Oct/1999:13:55:36 -0700]";
const std::string clfLine = "10.0.0.1 - - " + date + " \"GET /index.html HTTP/1.0\" 200 2326\n";
const std::string combinedLine = "host.example.com - frank " + date +
                                 " \"GET /a/b.gif HTTP/1.1\" 304 - \"http://www.search.example/find?q=red+shoes\" "
                                 "\"Mozilla/5.0 (X11)\"\n";
// Good lines after each case, more than the fast path reads ahead: a line
// whose bytes come within fastLineReadAhead of the content's end goes to the
// parser, so the last few of them are not taken.
std::string linesAfter() {
    std::string log;
    while (log.size() < 2 * static_cast<size_t>(fastLineReadAhead)) log += clfLine + combinedLine;
    return log;
}
const std::string after = linesAfter();

struct LineCase {
    const char* name;
    std::string line;
    bool taken;
};

TEST(FastLines, EveryLineMakesTheParsersCallsAndTheWellFormedOnesAreTaken) {
    SKIP_WITHOUT_FAST_PATH();
    const std::string request = " \"GET / HTTP/1.0\" 200 5";
    const std::string head = "h.example - - " + date + request;
    const std::vector<LineCase> cases = {
        {"common log line", clfLine, true},
        {"combined line with a search referrer", combinedLine, true},
        {"numeric client, size dash", "10.1.2.3 - - " + date + " \"GET / HTTP/1.0\" 404 -\n", true},
        {"query in the request", "h - - " + date + " \"GET /cgi?x=1&y=[2] HTTP/1.0\" 200 5\n", true},
        {"referrer dash", head + " - \"Agent\"\n", true},
        {"quoted dash referrer and agent", head + " \"-\" \"-\"\n", true},
        {"question mark in the agent", head + " \"-\" \"bot.php?+)\"\n", true},
        {"empty request and agent", "h - - " + date + " \"\" 400 0 \"-\" \"\"\n", true},
        {"user name with a blank", "h - John Smith " + date + request + "\n", true},
        {"user name with quote and question mark", "h - a\"b?c " + date + request + "\n", true},
        {"IPv6 client", "2001:db8::1 - - " + date + request + "\n", true},
        {"bytes above 0x7F", "h - - " + date + " \"GET /caf\xc3\xa9 HTTP/1.0\" 200 5 \"-\" \"\xff\"\n", true},
        {"a third string after the agent", head + " \"-\" \"a\" \"x\"\n", false},
        {"a bare word after the agent", head + " \"-\" \"a\" x\n", false},
        {"blank before the line end", head + " \n", false},
        {"virtual host before the client", "www.example:80 " + head + "\n", false},
        {"identity answer", "h jdoe - " + date + request + "\n", false},
        {"two blanks after the client", "h  - - " + date + request + "\n", false},
        {"tab between fields", "h - -\t" + date + request + "\n", false},
        {"backslash in the agent", head + " \"-\" \"a\\\"b\"\n", false},
        {"backslash in the request", "h - - " + date + " \"GET /a\\b HTTP/1.0\" 200 5\n", false},
        {"control byte in the path", "h - - " + date + " \"GET /a\x01 HTTP/1.0\" 200 5\n", false},
        {"no user field", "h - " + date + request + "\n", false},
        {"empty brackets", "h - - []" + request + "\n", false},
        {"quote and question mark at the request's start", "h - - " + date + " \"?x\" 200 5\n", false},
        {"request without its closing quote", "h - - " + date + " \"GET / HTTP/1.0 200 5\n", false},
        {"status code with a letter", "h - - " + date + " \"GET / HTTP/1.0\" 20x 5\n", false},
        {"size with a letter", "h - - " + date + " \"GET / HTTP/1.0\" 200 5k\n", false},
        {"size with a dash after it", "h - - " + date + " \"GET / HTTP/1.0\" 200 -5\n", false},
        {"query with no quote after it in the referrer", head + " \"http://a/?q=1 \"x\"\n", false},
        {"referrer query then a word", head + " \"http://a/?q=1\"x \"a\"\n", false},
        {"line cut after the size", head + "\n", true},
        {"empty line", "\n", false},
        {"host alone", "h\n", false},
        {"carriage return line end", head + "\r\n", true},
    };
    const int64_t baseline = expectSameAsReference(after, "the lines after each case");
    EXPECT_GT(baseline, 0);
    for (const LineCase& c : cases) {
        const int64_t taken = expectSameAsReference(c.line + after, c.name);
        EXPECT_EQ(taken - baseline, c.taken ? 1 : 0) << c.name;
    }
}

TEST(FastLines, LinesAroundTheVectorAndLengthLimitsMatchTheParser) {
    SKIP_WITHOUT_FAST_PATH();
    // The fields are searched 16 or 32 bytes at a time, and a line is taken
    // when its line end comes at most maxFastLineBytes after its client:
    // lines on both sides of vector edges and of the limit.
    const std::string client = "10.0.0.1";
    const int64_t baseline = expectSameAsReference(after, "the lines after each length");
    std::string log;
    int64_t expected = 0;
    for (const size_t edge : {size_t{64}, size_t{96}, static_cast<size_t>(maxFastLineBytes)}) {
        for (const size_t offset : {edge - 1, edge, edge + 1}) {
            // The line end sits `offset` bytes after the client.
            const size_t length = client.size() + offset + 1;
            const std::string line = lineOfLength(length, 1);
            ASSERT_EQ(line.rfind(client, 0), 0u);
            const bool fits = offset <= static_cast<size_t>(maxFastLineBytes);
            expected += fits ? 1 : 0;
            const int64_t taken = expectSameAsReference(line + after, "line end " + std::to_string(offset) + " bytes after the client");
            EXPECT_EQ(taken - baseline, fits ? 1 : 0) << offset;
            log += line;
        }
    }
    EXPECT_EQ(expectSameAsReference(log + after, "all lengths together") - baseline, expected);
}

TEST(FastLines, RefillsOfASmallWindowMoveNoCall) {
    SKIP_WITHOUT_FAST_PATH();
    // A window of 8 KB is refilled every few dozen lines: the line ends that
    // refill it come in the middle of a fast line's calls.
    EngineLimits limits;
    limits.windowBytes = 8192;
    limits.refillMargin = 3000;
    std::string log;
    for (int i = 0; i < 300; ++i) log += (i % 3 == 0 ? clfLine : combinedLine);
    log += "a rejected line\n" + log;
    const int64_t taken = expectSameAsReference(log, "small window", limits);
    EXPECT_GT(taken, 500);
}

TEST(FastLines, AnUnknownPathInTheEnvironmentStopsTheLoad) {
    ::setenv(std::string(linePathVariable).c_str(), "sse3", 1);
    const Loaded loaded = load(clfLine, LinePath::automatic);
    ::unsetenv(std::string(linePathVariable).c_str());
    EXPECT_EQ(loaded.error, "ZEMBRAT_LINE_PATH must be reference, sse2 or avx2.");
    EXPECT_TRUE(loaded.trace.calls.empty());
}

}  // namespace
