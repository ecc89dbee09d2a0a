// Fuzz target: the two line paths side by side. An arbitrary file is loaded
// by the parser alone and by the fast line reader (SSE2, and AVX2 where the
// processor has it), each with every field-handler call written down; the
// calls (action, production, current token, lookahead, line counts), the
// load's outcome, its counts and its history must be the same on every path.
// The default path also loads pipelined (symbols/load_pipeline.h), with a
// batch edge after every line, and in chunks of a few lines whose threads'
// tables start again after a few symbols (symbols/load_chunks.h): the
// outcome, counts and history of each, and the symbols of the load in
// chunks, must be the reference's too.
// Good lines follow the input, more than the fast path reads ahead, so that
// every line of the input is one it may take.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "logread/fast_lines.h"
#include "logread/field_trace.h"
#include "logread/line_path.h"
#include "symbols/load_chunks.h"
#include "symbols/load_pipeline.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    FieldTrace trace;
    std::string error;
    LoadStatistics load;
    std::vector<int32_t> history;
    std::vector<std::string> symbols;  // name, kind, link and count of each
    std::vector<std::string> agents;   // the texts, then the changes
};

// Loads `log` on `path`, traced; or, when `threads` is above 1, pipelined
// (a traced load is not), or in chunks by `chunks` when given.
std::unique_ptr<Outcome> loadOn(const fs::path& log, LinePath path, int32_t threads = 1,
                                const ChunkPlan* chunks = nullptr) {
    auto out = std::make_unique<Outcome>();
    auto ctx = std::make_unique<EngineContext>();
    ctx->linePath = path;
    ctx->loadThreads = threads;
    ctx->pipelineFromBytes = chunks != nullptr ? INT64_MAX : 0;
    ctx->chunksFromBytes = chunks != nullptr ? 0 : INT64_MAX;
    if (chunks != nullptr) ctx->chunkPlan = *chunks;
    if (threads == 1) ctx->fieldTrace = &out->trace;
    const std::string name = log.string();
    const char* argv[] = {"zembrat", name.c_str()};
    run(*ctx, 2, argv);
    out->error = std::string(ctx->error());
    out->load = ctx->load;
    if (ctx->history.items != nullptr) {
        out->history.assign(ctx->history.items.get(), ctx->history.items.get() + ctx->history.historyCount);
    }
    for (int32_t i = 0; ctx->symbols.present() && i < ctx->symbols.symbolCount; ++i) {
        const SymbolEntry& e = entry(ctx->symbols, i);
        out->symbols.push_back(std::string(nameOf(ctx->symbols, i)) + " " + std::to_string(e.kind) + " " +
                               std::to_string(e.link) + " " + std::to_string(e.count));
    }
    for (int32_t a = 1; a <= ctx->agents.count(); ++a) out->agents.emplace_back(ctx->agents.text(a));
    for (const AgentChange& c : ctx->agents.changes) {
        out->agents.push_back(std::to_string(c.position) + " " + std::to_string(c.agent));
    }
    close(*ctx);
    // The next load must not read a filter file this one wrote.
    removeFile(scratchFolder() / std::string(filterFileName));
    return out;
}

const std::string& goodLines() {
    static const std::string lines = [] {
        const std::string line =
            "10.0.0.1 - - [10/Oct/1999:13:55:36 -0700] \"GET /a?b=1 HTTP/1.0\" 200 5 \"http://r/?q=x\" \"Agent/1.0\"\n";
        std::string text;
        while (text.size() < 2 * static_cast<size_t>(fastLineReadAhead)) text += line;
        return text;
    }();
    return lines;
}

void compare(const Outcome& reference, const Outcome& fast) {
    fuzzCheck(fast.error == reference.error, "the fast path ends the load with another message");
    fuzzCheck(fast.load.recordCount == reference.load.recordCount, "the fast path counts other records");
    fuzzCheck(fast.load.badRecordCount == reference.load.badRecordCount, "the fast path counts other bad lines");
    fuzzCheck(fast.load.emptyLines == reference.load.emptyLines, "the fast path counts other empty lines");
    fuzzCheck(fast.load.firstRejectedLine == reference.load.firstRejectedLine &&
                  fast.load.firstRejectedText == reference.load.firstRejectedText,
              "the fast path tells another first rejected line");
    fuzzCheck(fast.trace.calls.size() == reference.trace.calls.size(), "the fast path makes another number of calls");
    for (size_t i = 0; i < fast.trace.calls.size(); ++i) {
        fuzzCheck(fast.trace.calls[i] == reference.trace.calls[i], "a field-handler call differs from the parser's");
    }
    fuzzCheck(fast.history == reference.history, "the fast path leaves another history");
}

// A load on several threads (`how`: "the pipelined load", "the load in
// chunks") against the load on one thread: the same outcome, counts, space,
// symbols, history and agents.
void compareLoads(const Outcome& one, const Outcome& other, std::string_view how) {
    const auto check = [&](bool same, std::string_view what) {
        fuzzCheck(same, std::string(how) + " " + std::string(what));
    };
    check(other.error == one.error, "ends with another message");
    check(other.load.recordCount == one.load.recordCount && other.load.badRecordCount == one.load.badRecordCount &&
              other.load.emptyLines == one.load.emptyLines && other.load.overlongLines == one.load.overlongLines,
          "counts other lines");
    check(other.load.firstRejectedLine == one.load.firstRejectedLine &&
              other.load.firstRejectedText == one.load.firstRejectedText &&
              other.load.lastRejectedLine == one.load.lastRejectedLine,
          "tells another rejected line");
    check(other.load.symbolSpaceUsed == one.load.symbolSpaceUsed &&
              other.load.historySpaceUsed == one.load.historySpaceUsed,
          "uses other space");
    check(other.symbols == one.symbols, "leaves other symbols");
    check(other.history == one.history, "leaves another history");
    check(other.agents == one.agents, "leaves other agents");
}

// The reading and the loading thread, and one hint thread.
constexpr int32_t pipelinedThreads = 3;
// Chunks of a few lines each, whose threads' tables start again after a few
// symbols; every chunk goes to a thread.
constexpr ChunkPlan smallChunks{.chunkBytes = 150, .threadSymbols = 500, .mergeLoadsWaiting = false};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path log = scratchFolder() / "lines.log";
    std::string content(reinterpret_cast<const char*>(data), size);
    content += goodLines();
    writeBytes(log, reinterpret_cast<const uint8_t*>(content.data()), content.size());
    const std::unique_ptr<Outcome> reference = loadOn(log, LinePath::reference);
    fuzzCheck(reference->load.fastLines == 0, "the reference path took a line itself");
    static const bool everyLineABatch = ::setenv(std::string(pipelineBatchVariable).c_str(), "1", 1) == 0;
    fuzzCheck(everyLineABatch, "the batch size could not be set");
    const std::unique_ptr<Outcome> automatic = loadOn(log, LinePath::automatic);
    const std::unique_ptr<Outcome> pipelined = loadOn(log, LinePath::automatic, pipelinedThreads);
    compareLoads(*automatic, *pipelined, "the pipelined load");
    fuzzCheck(pipelined->load.fastLines == automatic->load.fastLines, "the pipelined load reads other lines fast");
    compareLoads(*automatic, *loadOn(log, LinePath::automatic, fewestChunkThreads, &smallChunks), "the load in chunks");
    for (const LinePath path : {LinePath::sse2, LinePath::avx2}) {
        LinePath resolved = LinePath::reference;
        if (!resolveLinePath(path, resolved) || resolved != path) continue;
        compare(*reference, *loadOn(log, path));
    }
    removeFile(log);
    return 0;
}
