// The fast line reader under handlers other than the field actions: one that
// leaves the line as it is (the separator after the identity field stays a
// blank, so the line goes back to the parser at the user field) and one that
// stops the parse at a given call. Either way its calls and counts are the
// parser's. And its read of a line's first token, against the scanner's.
#include <gtest/gtest.h>

#include "logread/fast_lines.h"
#include "logread/field_trace.h"
#include "support/fixtures.h"

namespace {

// Does nothing with a field; fails the call numbered `stopAt` (0: never).
struct StillHandler {
    int calls = 0;
    int stopAt = 0;
    bool field(FieldAction, int) { return ++calls != stopAt; }
    void lineRejected() {}
    bool logEnded(int) { return true; }
};

struct Parsed {
    FieldTrace trace;
    bool finished = false;
    int32_t records = 0, bad = 0;
};

// A log written to a file and opened, the scanner at its first line.
struct OpenedLog {
    TempDir dir;
    Diagnostics diagnostics;
    const EngineLimits limits;
    LogInput input{diagnostics, limits};
    explicit OpenedLog(const std::string& log) {
        openReader(input, dir.write("access.log", log).c_str());
        EXPECT_FALSE(input.failed());
        resetLineScanner(input);
    }
};

Parsed parse(const std::string& log, LinePath path, int stopAt) {
    OpenedLog opened(log);
    LogInput& input = opened.input;
    StillHandler still{0, stopAt};
    Parsed out;
    TracingHandler<StillHandler> handler{still, input, out.trace};
    if (path == LinePath::reference) {
        out.finished = parseLog(input, handler);
    } else {
        FastLines fast(path);
        out.finished = parseLog(input, handler, fast);
        EXPECT_EQ(fast.linesTaken(), 0) << "no line is taken whole when the separator stays a blank";
    }
    out.records = input.reader.recordCount;
    out.bad = input.reader.badRecordCount;
    return out;
}

TEST(FastLinesHandlers, ALineWhoseSeparatorStaysABlankGoesBackToTheParserAtTheUserField) {
    const std::string line = "10.0.0.1 - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5 \"-\" \"a\"\n";
    std::string log;
    for (int i = 0; i < 40; ++i) log += line;
    // 0: run to the end; 1: stop at the first client; 5: at a later line's.
    for (const int stopAt : {0, 1, 5}) {
        const Parsed reference = parse(log, LinePath::reference, stopAt);
        EXPECT_EQ(reference.bad, stopAt == 0 ? 40 : stopAt - 1) << stopAt;
        for (const LinePath path : {LinePath::sse2, LinePath::avx2}) {
            LinePath resolved = path;
            if (!resolveLinePath(path, resolved) || resolved != path) continue;
            const Parsed fast = parse(log, path, stopAt);
            const std::string what = std::string(linePathName(path)) + " stopping at " + std::to_string(stopAt);
            EXPECT_EQ(fast.finished, reference.finished) << what;
            EXPECT_EQ(fast.records, reference.records) << what;
            EXPECT_EQ(fast.bad, reference.bad) << what;
            EXPECT_TRUE(fast.trace.calls == reference.trace.calls) << what;
        }
    }
}

// Where the scanner stands and what it found, as offsets into the window.
struct ScanState {
    int16_t code = 0;
    std::ptrdiff_t tokenStart = 0, scanPosition = 0, currentStart = 0, currentEnd = 0;
    bool operator==(const ScanState&) const = default;
};

// The token after the log's first line end, read by nextToken or by
// lineStartToken on `path`.
ScanState tokenAtLineStart(const std::string& log, bool lineStart, LinePath path) {
    OpenedLog opened(log);
    LogInput& input = opened.input;
    EXPECT_EQ(nextToken(input), tokenEol);
    const int16_t code = lineStart ? lineStartToken(input, path) : nextToken(input);
    const uint8_t* base = input.reader.recordStart;
    return {code, input.lineScanner.tokenStart - base, input.lineScanner.scanPosition - base,
            input.token.start - base, input.token.end - base};
}

TEST(LineStartToken, IsTheTokenTheScannerReads) {
    const std::string rest = " - - [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n";
    const std::string long31(31, 'h'), long32(32, 'h');
    const std::vector<std::string> starts = {
        "10.0.0.1", "host.example.com", "0", "12.", "1..2", ".5", "-", "-abc", "1-2", "1a.2", "a\\b",
        "\x7f\xc3\xa9t\xc3\xa9", "::1", "2001:db8::1%eth0", "12?x", "ab?c", " 10.0.0.1", "\t10.0.0.1",
        "\"quoted\"", "[x]", "x]", "x\"", "x\ty", "x\ry", "x\x1a", "10.0.0.1\n",
        long31,  // the longest token the vector holds with the byte that ends it
        long32,  // no end in the vector
    };
    for (const std::string& start : starts) {
        for (const std::string& after : {rest, std::string()}) {  // and near the content's end
            const std::string log = "\n" + start + after;
            const ScanState scanner = tokenAtLineStart(log, false, LinePath::reference);
            for (const LinePath path : {LinePath::reference, LinePath::sse2, LinePath::avx2}) {
                EXPECT_EQ(tokenAtLineStart(log, true, path), scanner)
                    << linePathName(path) << " on \"" << start << "\" with " << after.size() << " bytes after it";
            }
        }
    }
}

}  // namespace
