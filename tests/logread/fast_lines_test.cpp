// The fast line reader under handlers other than the field actions: one that
// leaves the line as it is (the separator after the identity field stays a
// blank, so the line goes back to the parser at the user field) and one that
// stops the parse at a given call. Either way its calls and counts are the
// parser's.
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

Parsed parse(const std::string& log, LinePath path, int stopAt) {
    TempDir dir;
    const std::string file = dir.write("access.log", log);
    Diagnostics diagnostics;
    const EngineLimits limits;
    LogInput input(diagnostics, limits);
    openReader(input, file.c_str());
    EXPECT_FALSE(input.failed());
    resetLineScanner(input);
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

}  // namespace
