// The loads on several threads against the load on one thread: the
// pipelined load and the load in chunks, on every bundled log and fixture,
// and on logs made to put batch edges, chunk cuts and window refills
// everywhere (rejected, empty and overlong lines, a last line without its
// line end, CR LF, several files, a compressed file, a virtual-host prefix,
// a log read through a format, a read that fails, a filter), the engine ends
// in the same state: every symbol with its number, name, kind, link and
// count, the history, the agents, the load's figures and its messages (and,
// pipelined, its progress).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "symbols/load_chunks.h"
#include "symbols/load_pipeline.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// What a load leaves, as text, one item per line, so that a failure shows
// the first difference.
std::vector<std::string> engineState(const EngineContext& ctx, const RecordingSink& sink) {
    std::vector<std::string> out;
    out.push_back("error " + std::string(ctx.error()));
    const LoadStatistics& l = ctx.load;
    out.push_back("records " + std::to_string(l.recordCount) + " bad " + std::to_string(l.badRecordCount) +
                  " overlong " + std::to_string(l.overlongLines) + " empty " + std::to_string(l.emptyLines) +
                  " size " + std::to_string(l.fileSize) + " fast " + std::to_string(l.fastLines));
    out.push_back("rejected " + std::to_string(l.firstRejectedLine) + " '" + l.firstRejectedText + "' last " +
                  std::to_string(l.lastRejectedLine));
    std::string firstLines = "file first lines";
    for (const int32_t line : l.fileFirstLines) firstLines += " " + std::to_string(line);
    out.push_back(firstLines);
    out.push_back("space " + std::to_string(l.symbolSpaceUsed) + " history " + std::to_string(l.historySpaceUsed));
    for (const RecordedLine& line : sink.lines) out.push_back("message " + line.text);
    std::string progress = "progress";
    for (const int32_t p : sink.progress) progress += " " + std::to_string(p);
    for (const int64_t p : sink.streamProgress) progress += " s" + std::to_string(p);
    out.push_back(progress);
    if (ctx.symbols.present()) {
        for (int32_t i = 0; i < ctx.symbols.symbolCount; ++i) {
            const SymbolEntry& e = entry(ctx.symbols, i);
            out.push_back("symbol " + std::to_string(i) + " '" + std::string(nameOf(ctx.symbols, i)) + "' kind " +
                          std::to_string(e.kind) + " link " + std::to_string(e.link) + " count " +
                          std::to_string(e.count));
        }
    }
    if (ctx.history.present()) {
        for (int32_t i = firstHistoryPosition; i < ctx.history.historyCount; ++i) {
            out.push_back("item " + std::to_string(ctx.history.items[static_cast<size_t>(i)]));
        }
    }
    for (int32_t a = 1; a <= ctx.agents.count(); ++a) out.push_back("agent " + std::string(ctx.agents.text(a)));
    for (const AgentChange& c : ctx.agents.changes) {
        out.push_back("agent change " + std::to_string(c.position) + " " + std::to_string(c.agent));
    }
    return out;
}

struct LoadRequest {
    std::vector<std::string> paths = {};  // the first is the log, the rest are read with it
    EngineLimits limits = {};
    std::string logFormat = {};           // empty: the layout is chosen from the first lines
    std::string filter = {};              // the filter file's content
};

// Loads on `threads` threads with batches of about `batchBytes` (0: the
// default), or with chunkBytes above 0 in chunks of about that size, and
// returns the engine's state; `inChunks`, when given, tells whether the
// load went through in chunks.
std::vector<std::string> loadWith(const LoadRequest& request, int32_t threads, size_t batchBytes,
                                  const ChunkPlan* chunks = nullptr, bool* inChunks = nullptr) {
    const std::string variable(pipelineBatchVariable);
    if (batchBytes > 0) {
        ::setenv(variable.c_str(), std::to_string(batchBytes).c_str(), 1);
    } else {
        ::unsetenv(variable.c_str());
    }
    TestSession session;
    EngineContext& ctx = session.log;
    ctx.loadThreads = threads;
    // The tests' logs are small.
    ctx.pipelineFromBytes = chunks != nullptr ? INT64_MAX : 0;
    ctx.chunksFromBytes = chunks != nullptr ? 0 : INT64_MAX;
    if (chunks != nullptr) ctx.chunkPlan = *chunks;
    ctx.configuredLimits = request.limits;
    ctx.moreLogs.assign(request.paths.begin() + 1, request.paths.end());
    ctx.layoutRequest.format = request.logFormat;
    // Filter files stay out of the source tree: the tests read the logs in place.
    TempDir dir;
    ctx.filterFilePath = (dir.path() / "filter.dat").string();
    if (!request.filter.empty()) dir.write("filter.dat", request.filter);
    runEngine(ctx, request.paths.front());
    std::vector<std::string> state = engineState(ctx, session.sink);
    if (inChunks != nullptr) *inChunks = ctx.load.inChunks;
    close(ctx);
    ::unsetenv(variable.c_str());
    return state;
}

// Batch sizes that cut after every line, after a few and after many.
constexpr size_t batchSizes[] = {1, 97, 0};
constexpr int32_t severalThreads = 4;

void expectSameOnEveryBatchSize(const std::string& name, const LoadRequest& request) {
    const std::vector<std::string> one = loadWith(request, 1, 0);
    for (const size_t batch : batchSizes) {
        const std::vector<std::string> several = loadWith(request, severalThreads, batch);
        const size_t common = std::min(one.size(), several.size());
        size_t first = 0;
        while (first < common && one[first] == several[first]) ++first;
        EXPECT_EQ(one.size(), several.size()) << name << ", batches of " << batch << " bytes";
        if (first < common) {
            ADD_FAILURE() << name << ", batches of " << batch << " bytes: first difference at item " << first
                          << ":\n  one thread: " << one[first] << "\n  several:    " << several[first];
        }
    }
}

// The state without what a load in chunks tells otherwise: its progress
// (chunk by chunk) and the lines the fast line reader took (a line near a
// window's end is left to the parser, and the chunks' windows end elsewhere).
std::vector<std::string> comparable(std::vector<std::string> state) {
    std::erase_if(state, [](const std::string& line) { return line.starts_with("progress"); });
    for (std::string& line : state) {
        if (line.starts_with("records ")) line.erase(line.find(" fast "));
    }
    return state;
}

void expectSameState(const std::string& name, const std::vector<std::string>& one,
                     const std::vector<std::string>& several) {
    const size_t common = std::min(one.size(), several.size());
    size_t first = 0;
    while (first < common && one[first] == several[first]) ++first;
    EXPECT_EQ(one.size(), several.size()) << name;
    if (first < common) {
        ADD_FAILURE() << name << ": first difference at item " << first << ":\n  one thread: " << one[first]
                      << "\n  in chunks:  " << several[first];
    }
}

// Chunks of a few lines, of some and of many; thread tables that start
// again after every few symbols; on too few threads for the chunks and on
// as many as there are. Every chunk goes to a thread: the merge's own load
// of a chunk no thread has begun is one thread's load.
constexpr ChunkPlan chunkPlans[] = {
    {.chunkBytes = 97, .mergeLoadsWaiting = false},
    {.chunkBytes = 1500, .mergeLoadsWaiting = false},
    {.chunkBytes = 40000, .mergeLoadsWaiting = false},
    {.chunkBytes = 1500, .threadSymbols = 600, .mergeLoadsWaiting = false},
    {.chunkBytes = 1500},
};
constexpr int32_t chunkThreads[] = {fewestChunkThreads, 8};

// Loads in chunks by every plan on every thread count; returns whether
// every load went through in chunks. A log that one load takes in chunks
// every load takes so: a load the merge could not carry over is loaded on
// one thread, with the same state, and must not pass unseen.
bool expectSameInChunks(const std::string& name, const LoadRequest& request) {
    const std::vector<std::string> one = comparable(loadWith(request, 1, 0));
    bool allInChunks = true;
    bool anyInChunks = false;
    for (const ChunkPlan& plan : chunkPlans) {
        for (const int32_t threads : chunkThreads) {
            bool inChunks = false;
            const std::vector<std::string> several = comparable(loadWith(request, threads, 0, &plan, &inChunks));
            allInChunks = allInChunks && inChunks;
            anyInChunks = anyInChunks || inChunks;
            expectSameState(name + ", chunks of " + std::to_string(plan.chunkBytes) + " bytes, thread tables of " +
                                std::to_string(plan.threadSymbols) + " symbols, on " + std::to_string(threads) +
                                " threads",
                            one, several);
        }
    }
    EXPECT_EQ(anyInChunks, allInChunks) << name << ": some loads in chunks were not carried over";
    return allInChunks;
}

TEST(PipelinedLoad, EveryBundledLogLoadsAsOnOneThread) {
    const std::vector<std::string> logs = bundledLogs();
    ASSERT_GT(logs.size(), 30u) << "the bundled logs were not found";
    for (const std::string& log : logs) expectSameOnEveryBatchSize(log, {.paths = {log}});
}

// A few lines of the larger example, to build logs of every odd shape from.
std::vector<std::string> exampleLines(size_t count) {
    const std::string text = readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / "basjes_hackers-access.log");
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() < count && at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::string_view lineEnd, bool lastLineEnd = true) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (lastLineEnd || i + 1 < lines.size()) out += lineEnd;
    }
    return out;
}

struct OddLog {
    const char* name;
    LoadRequest request;
};

// Logs of every odd shape, written into `dir`.
std::vector<OddLog> oddLogs(const TempDir& dir) {
    const std::vector<std::string> lines = exampleLines(300);
    // Rejected, empty and overlong lines among good ones, first and last too.
    const size_t overlong = static_cast<size_t>(EngineLimits{}.windowBytes) + 5000;
    std::vector<std::string> odd{"not a log line"};
    for (size_t i = 0; i < lines.size(); ++i) {
        odd.push_back(lines[i]);
        if (i % 37 == 5) odd.push_back("rejected " + std::to_string(i));
        if (i % 41 == 9) odd.emplace_back();
        if (i % 97 == 13) odd.push_back(std::string(overlong, 'x'));
    }
    odd.push_back(std::string(overlong, 'y'));
    const std::vector<std::string> head(lines.begin(), lines.begin() + 100);
    const std::vector<std::string> tail(lines.begin() + 100, lines.end());
    std::vector<std::string> hosted;
    for (const std::string& line : head) hosted.push_back("www.example.org:80 " + line);
    std::string withEndOfText = joined(head, "\n");
    withEndOfText.insert(withEndOfText.size() / 2, 1, '\x1A');
    const std::string truncatedGzip = gzipped(joined(lines, "\n")).substr(0, 3000);
    // Lines of a layout the grammar does not read: mapped through a format.
    std::vector<std::string> reordered;
    for (int i = 0; i < 200; ++i) {
        reordered.push_back("[10/Oct/2020:13:" + std::to_string(10 + i % 50) + ":36 +0000] 10.0.0." +
                            std::to_string(i % 7) + " \"GET /page/" + std::to_string(i % 13) + " HTTP/1.1\" 200 " +
                            std::to_string(100 + i));
    }

    const std::string oddLog = dir.write("odd.log", joined(odd, "\n", false));
    const std::string crlf = dir.write("crlf.log", joined(head, "\r\n"));
    const std::string noLastLineEnd = dir.write("open.log", joined(head, "\n", false));
    const std::string compressed = dir.write("tail.log.gz", gzipped(joined(tail, "\n", false)));
    const std::string vhost = dir.write("vhost.log", joined(hosted, "\n"));
    const std::string endOfText = dir.write("eot.log", withEndOfText);
    const std::string broken = dir.write("broken.log.gz", truncatedGzip);
    const std::string mapped = dir.write("mapped.log", joined(reordered, "\n"));
    EngineLimits smallWindow;
    smallWindow.windowBytes = 1024;
    smallWindow.refillMargin = 100;
    EngineLimits smallTables;
    smallTables.maxSymbols = 300;
    smallTables.hashSlots = 600;
    return {
        {"rejected, empty and overlong lines", {.paths = {oddLog}}},
        {"the same through a small window", {.paths = {oddLog}, .limits = smallWindow}},
        {"CR LF line ends", {.paths = {crlf}}},
        {"a last line without its line end", {.paths = {noLastLineEnd}, .limits = smallWindow}},
        {"several files, one compressed", {.paths = {noLastLineEnd, compressed, oddLog}}},
        {"several files through a small window", {.paths = {compressed, noLastLineEnd, crlf}, .limits = smallWindow}},
        {"a virtual-host prefix", {.paths = {vhost}, .limits = smallWindow}},
        {"content ended by 0x1A", {.paths = {endOfText}}},
        {"a compressed file that breaks off after a refill", {.paths = {broken}, .limits = smallWindow}},
        {"lines read through a format", {.paths = {mapped}, .logFormat = "%t %h \"%r\" %>s %b"}},
        {"the same through a small window", {.paths = {mapped}, .limits = smallWindow, .logFormat = "%t %h \"%r\" %>s %b"}},
        {"tables that grow from small while hint threads look up", {.paths = {oddLog}, .limits = smallTables}},
    };
}

TEST(PipelinedLoad, OddLogsLoadAsOnOneThread) {
    TempDir dir;
    for (const OddLog& c : oddLogs(dir)) expectSameOnEveryBatchSize(c.name, c.request);
}

TEST(PipelinedLoad, FixedLimitsAndATableThatFillsUp) {
    // A full table stops the load: the reader's figures at that line are
    // those of one thread, which a load with fixed limits keeps.
    const std::vector<std::string> lines = exampleLines(3000);
    TempDir dir;
    const std::string log = dir.write("access.log", joined(lines, "\n"));
    EngineLimits fixedSmall;
    fixedSmall.fixed = true;
    fixedSmall.maxSymbols = 600;
    fixedSmall.hashSlots = 1200;
    expectSameOnEveryBatchSize("a symbol table that fills up", {.paths = {log}, .limits = fixedSmall});
}

TEST(PipelinedLoad, HintThreadsAnswerTheLookupsOfNamesMetBefore) {
    // At most a few batches are in flight, so a name met many lines before
    // is in the table when a hint thread looks it up. The reading and the
    // loading thread come first: two threads have no hint thread.
    TempDir dir;
    const std::string log = dir.write("access.log", joined(exampleLines(3000), "\n"));
    ::setenv(std::string(pipelineBatchVariable).c_str(), "97", 1);
    for (const int32_t threads : {1, 2, 3, severalThreads}) {
        TestSession session;
        EngineContext& ctx = session.log;
        ctx.loadThreads = threads;
        ctx.pipelineFromBytes = 0;
        ctx.filterFilePath = (dir.path() / "filter.dat").string();
        runEngine(ctx, log);
        if (threads <= pipelineOwnThreads) {
            EXPECT_EQ(ctx.load.hintsTaken, 0) << threads << " threads";
        } else {
            EXPECT_GT(ctx.load.hintsTaken, 1000) << threads << " threads";
        }
        close(ctx);
    }
    ::unsetenv(std::string(pipelineBatchVariable).c_str());
}

TEST(PipelinedLoad, OnlyALogOfTheThresholdsSizeOrMoreIsReadAhead) {
    // Below the threshold the second thread costs more than it saves; the
    // size is the log's bytes as stored, all files together.
    TempDir dir;
    const std::string log = dir.write("access.log", joined(exampleLines(50), "\n"));
    const int64_t size = static_cast<int64_t>(fs::file_size(log));
    struct Case {
        int64_t threshold;
        int32_t threads;
        bool readAhead;
    } cases[] = {{size - 1, severalThreads, true}, {size, severalThreads, true}, {size + 1, severalThreads, false},
                 {0, 1, false}};
    for (const Case& c : cases) {
        TestSession session;
        EngineContext& ctx = session.log;
        ctx.loadThreads = c.threads;
        ctx.pipelineFromBytes = c.threshold;
        ctx.filterFilePath = (dir.path() / "filter.dat").string();
        runEngine(ctx, log);
        EXPECT_EQ(ctx.load.readAhead, c.readAhead) << "threshold " << c.threshold << " of " << size << " bytes, "
                                                   << c.threads << " threads";
        close(ctx);
    }
}

}  // namespace

namespace {

TEST(ChunkedLoad, EveryBundledLogLoadsAsOnOneThread) {
    const std::vector<std::string> logs = bundledLogs();
    ASSERT_GT(logs.size(), 30u) << "the bundled logs were not found";
    size_t inChunks = 0;
    for (const std::string& log : logs) inChunks += expectSameInChunks(log, {.paths = {log}}) ? 1 : 0;
    // The compressed logs and those read through a format are loaded on one
    // thread; every other is carried over in chunks.
    EXPECT_GT(inChunks, logs.size() * 4 / 5);
}

TEST(ChunkedLoad, OddLogsLoadAsOnOneThread) {
    // Of the odd logs those of one plain file go in chunks; several files,
    // a compressed one and one read through a format are loaded on one thread.
    TempDir dir;
    for (const OddLog& c : oddLogs(dir)) {
        const bool plain = c.request.paths.size() == 1 && c.request.logFormat.empty() &&
                           !c.request.paths.front().ends_with(".gz");
        EXPECT_EQ(expectSameInChunks(c.name, c.request), plain) << c.name;
    }
}

// A line of the combined format with these fields.
std::string combinedLine(std::string_view client, int second, std::string_view path, std::string_view referrer,
                         std::string_view agent) {
    const std::string at = (second < 10 ? "0" : "") + std::to_string(second);
    return std::string(client) + " - - [10/Oct/2020:13:55:" + at + " +0000] \"GET " + std::string(path) +
           " HTTP/1.1\" 200 " + std::to_string(100 + second) + " \"" + std::string(referrer) + "\" \"" +
           std::string(agent) + "\"";
}

TEST(ChunkedLoad, FiltersSearchPhrasesAndAgentsLoadAsOnOneThread) {
    // Search phrases behind the filter's gate, keywords counted in every
    // line, agents with a '?', a filter that names a visitor, a site, a file
    // and a status code: what chunks of a few lines meet again and again.
    std::vector<std::string> lines;
    const std::string_view clients[] = {"10.0.0.1", "blocked.example.org", "a.example.com", "10.0.0.2", "b.example.com"};
    const std::string_view referrers[] = {"http://www.google.com/search?q=red+shoes", "-",
                                          "http://filtered.example/page", "http://www.google.com/search?q=shoes+blue",
                                          "http://search.example/?p=red"};
    const std::string_view agents[] = {"Mozilla/5.0 (X11)", "curl/8.0", "Bot?query=1", "Mozilla/5.0 (X11)"};
    for (int i = 0; i < 240; ++i) {
        lines.push_back(combinedLine(clients[i % 5], i % 60, "/page/" + std::to_string(i % 7),
                                     referrers[(i / 3) % 5], agents[(i / 2) % 4]));
    }
    TempDir dir;
    const std::string log = dir.write("access.log", joined(lines, "\n"));
    const std::string filter = "blocked.example.org\r\nfiltered.example\r\n/page/3\r\n404\r\n";
    EXPECT_TRUE(expectSameInChunks("filters, phrases and agents", {.paths = {log}, .filter = filter}));
    EXPECT_TRUE(expectSameInChunks("phrases and agents", {.paths = {log}}));
}

TEST(ChunkedLoad, ANameTheTableHoldsUnderAnotherKindIsLoadedOnOneThread) {
    // "example.com" is a visitor in the first chunk; in the second it is
    // first the domain of a visitor (a symbol of its own there, while the
    // table links the visitor to the one it has) and then a visitor: the
    // chunk's symbol pairs with one of another kind, so the chunk cannot be
    // carried over and the log is loaded again on one thread.
    const std::string first = combinedLine("example.com", 1, "/" + std::string(300, 'p'), "-", "A");
    const std::string rest = combinedLine("a.example.com", 2, "/b", "-", "A") + "\n" +
                             combinedLine("example.com", 3, "/c", "-", "A") + "\n";
    TempDir dir;
    const std::string log = dir.write("access.log", first + "\n" + rest);
    const LoadRequest request{.paths = {log}};
    const std::vector<std::string> one = comparable(loadWith(request, 1, 0));
    const ChunkPlan plan{.chunkBytes = static_cast<int64_t>(first.size()) - 10, .mergeLoadsWaiting = false};
    ASSERT_GT(plan.chunkBytes, static_cast<int64_t>(rest.size()));
    bool inChunks = true;
    expectSameState("a name under two kinds", one,
                    comparable(loadWith(request, fewestChunkThreads, 0, &plan, &inChunks)));
    EXPECT_FALSE(inChunks);
}

TEST(ChunkedLoad, WhatGoesOnAcrossAChunkEdgeIsAsOnOneThread) {
    // Chunks of a line each (b a b b a). The last chunk's thread met its line
    // before (in the second chunk), so the merge may take it over: the line
    // must not repeat the hour the line before it left (it is the same in
    // the first case, and the line is loaded again), and its agent must
    // follow the one before it even where the line has none (in the second
    // case every value differs, and the line is taken over).
    const auto line = [](std::string_view client, std::string_view user, std::string_view day,
                         std::string_view time, std::string_view path, std::string_view code, std::string_view size,
                         std::string_view referrer, bool agent) {
        return std::string(client) + " - " + std::string(user) + " [" + std::string(day) + "/Mar/2021:" +
               std::string(time) + " +0000] \"GET " + std::string(path) + " HTTP/1.0\" " + std::string(code) +
               " " + std::string(size) + (agent ? " \"" + std::string(referrer) + "\" \"A\"" : std::string()) +
               "\n";
    };
    const std::string b =
        line("10.0.0.2", "bob", "01", "10:00:02", "/y", "404", "6", "http://www.google.com/search?q=red+shoes", true);
    TempDir dir;
    const ChunkPlan plan{.chunkBytes = 1, .mergeLoadsWaiting = false};
    const struct {
        const char* name;
        std::string a;
    } cases[] = {
        {"the same hour across a chunk edge",
         line("10.0.0.1", "alice", "02", "10:00:01", "/x", "200", "5", "http://r1/", true)},
        {"no agent after one", line("10.0.0.1", "alice", "02", "11:00:01", "/x", "200", "5", "", false)},
    };
    for (const auto& c : cases) {
        const LoadRequest request{.paths = {dir.write("access.log", b + c.a + b + b + c.a)}};
        const std::vector<std::string> one = comparable(loadWith(request, 1, 0));
        bool inChunks = false;
        expectSameState(c.name, one, comparable(loadWith(request, fewestChunkThreads, 0, &plan, &inChunks)));
        EXPECT_TRUE(inChunks) << c.name;
    }
}

TEST(ChunkedLoad, TheLogsEndWhereAChunkBeginsEndsTheLog) {
    // A 0x1A byte ends the content: a chunk it begins adds no line, not even
    // a rejected one, and none after it is read; so does one where only
    // blanks come before it, or before the file's end. At the log's start
    // the byte leaves the one rejected line of an empty log; a byte other
    // than a blank before it makes a line of its own, rejected.
    const std::vector<std::string> lines = exampleLines(20);
    const std::string head = joined(std::vector<std::string>(lines.begin(), lines.begin() + 10), "\n");
    const std::string tail = joined(std::vector<std::string>(lines.begin() + 10, lines.end()), "\n");
    const auto second = static_cast<int64_t>(head.size()) - 1;  // the second chunk begins after the head
    TempDir dir;
    const struct {
        const char* name;
        std::string content;
        std::vector<int64_t> chunkBytes;
    } cases[] = {
        {"0x1A after the head", head + "\x1A" + tail, {1, second}},
        {"0x1A at the log's start", "\x1A" + tail, {1}},
        {"a tab, then 0x1A", head + "\t\x1A" + tail, {1, second}},
        {"blanks, then 0x1A and a line end", head + " \t \x1A\n" + tail, {second}},
        {"blanks, then the file's end", head + " \t", {1, second}},
        {"a letter, then 0x1A", head + "x\x1A" + tail, {1, second}},
    };
    for (const auto& c : cases) {
        const LoadRequest request{.paths = {dir.write("access.log", c.content)}};
        const std::vector<std::string> one = comparable(loadWith(request, 1, 0));
        for (const int64_t bytes : c.chunkBytes) {
            const ChunkPlan plan{.chunkBytes = bytes, .mergeLoadsWaiting = false};
            bool inChunks = false;
            expectSameState(std::string(c.name) + ", chunks of " + std::to_string(bytes) + " bytes", one,
                            comparable(loadWith(request, fewestChunkThreads, 0, &plan, &inChunks)));
            EXPECT_TRUE(inChunks) << c.name;
        }
    }
}

TEST(ChunkedLoad, OnlyAPlainLogOfTheThresholdsSizeOnFourThreadsOrMoreGoesInChunks) {
    // With fewer threads the one chunk thread would load most of the log
    // alone; below the size the threads' start costs more than they save.
    TempDir dir;
    const std::string log = dir.write("access.log", joined(exampleLines(200), "\n"));
    const std::string compressed = dir.write("access.log.gz", gzipped(joined(exampleLines(200), "\n")));
    const int64_t size = static_cast<int64_t>(fs::file_size(log));
    struct Case {
        std::string log;
        int64_t threshold;
        int32_t threads;
        bool inChunks;
    } cases[] = {
        {log, size - 1, fewestChunkThreads, true},     {log, size, fewestChunkThreads, true},
        {log, size + 1, fewestChunkThreads, false},    {log, 0, fewestChunkThreads - 1, false},
        {log, 0, maxLoadThreads, true},                {compressed, 0, maxLoadThreads, false},
    };
    for (const Case& c : cases) {
        TestSession session;
        EngineContext& ctx = session.log;
        ctx.loadThreads = c.threads;
        ctx.chunksFromBytes = c.threshold;
        ctx.chunkPlan.chunkBytes = 1000;
        ctx.filterFilePath = (dir.path() / "filter.dat").string();
        runEngine(ctx, c.log);
        EXPECT_EQ(ctx.load.inChunks, c.inChunks) << c.log << ", threshold " << c.threshold << " of " << size
                                                 << " bytes, " << c.threads << " threads";
        close(ctx);
    }
}


}  // namespace
