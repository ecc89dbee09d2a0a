// The load: the engine's two entries. run() closes the previous load, parses
// the option words, reads and parses the log into the tables and records the
// loading time and the space used; close() releases what a load set up,
// writing the filter file first. Every step reports failure through the
// diagnostics alone, and the load stops at the first step that leaves an
// error.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logread/log_files.h"
#include "logread/fast_lines.h"
#include "logread/field_trace.h"
#include "logread/log_input.h"
#include "logread/parser.h"
#include "logread/scanner.h"
#include "symbols/dumps.h"
#include "symbols/engine_context.h"
#include "symbols/field_actions.h"
#include "symbols/load_chunks.h"
#include "symbols/load_pipeline.h"

namespace {

constexpr std::string_view noArgumentsMessage = "No arguments given to program";

int64_t milliseconds() {
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void parseOptions(EngineContext& ctx, int argc, const char* const* argv) {
    if (argc < 2) {
        ctx.diagnostics.set(noArgumentsMessage);
        return;
    }
    RunOptions& o = ctx.options;
    o = RunOptions{};
    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i] != nullptr ? argv[i] : "";
        switch (word[0]) {
        case 'a': o.a = 1; break;
        case 'd': o.d = 1; break;
        case 'e': o.e = 1; break;
        case 'h': o.h = 1; break;
        case 'i': o.i = 1; break;
        case 's': o.s = 1; break;
        case 't': o.t = 1; break;
        case 'v': o.v = 1; break;
        default:
            ctx.diagnostics.set(std::string("Invalid option: ") + word + "\n");
            return;
        }
    }
    if (o.v) o.d = 1;
    if (o.d) o.e = 1;
}

// The capacities of this load: the configured ones, raised where they could
// not hold what every load needs: the preloaded, dash and file symbols, a
// history with its unused position 0, a window wider than twice its refill
// margin, a hash index at least twice the symbol count (so that a free slot
// always exists), one report entry and one day.
EngineLimits fixLimits(EngineLimits limits) {
    constexpr int32_t fixedSymbols = firstLogSymbol + dashSymbolCount + 2;
    constexpr int32_t smallestWindow = 1024;
    limits.maxSymbols = std::max(limits.maxSymbols, fixedSymbols);
    limits.nameSpaceBytes = std::max(limits.nameSpaceBytes, 1);
    limits.hashSlots = std::max(limits.hashSlots, 2 * limits.maxSymbols);
    limits.historyItems = std::max(limits.historyItems, 2);
    limits.windowBytes = std::max(limits.windowBytes, smallestWindow);
    limits.refillMargin = std::clamp(limits.refillMargin, 1, limits.windowBytes / 2);
    limits.reportListEntries = std::max(limits.reportListEntries, 1);
    limits.dayListDays = std::max(limits.dayListDays, 1);
    return limits;
}

// Folders of devices and of processes (/dev/stdin, /dev/fd/N and
// /proc/self/fd/N name the program's own files): never a log's folder.
constexpr std::string_view deviceFolder = "/dev";
constexpr std::string_view processFolder = "/proc";

// /dev itself (not a folder below it: /dev/shm holds ordinary files) and
// anything under /proc.
bool inSystemFolder(const std::string& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    const std::string real = resolved != nullptr ? resolved : folder;
    std::free(resolved);
    if (real == deviceFolder) return true;
    return real.compare(0, processFolder.size(), processFolder) == 0 &&
           (real.size() == processFolder.size() || real[processFolder.size()] == '/');
}

// Where this load keeps its filter file. A filter file belongs beside a
// regular log only: standard input has no folder, and a pipe or a device
// is no log of its own. It is read from any such folder but written only to
// one that can be written.
void setUpFilterFile(EngineContext& ctx, const LogReader& reader) {
    if (!ctx.filterFilePath.empty()) {
        loadFilterFileAt(ctx.symbols, ctx.filterFile, ctx.filterFilePath, reader.filePaths, ctx.diagnostics);
        return;
    }
    if (reader.sourceKind != SourceKind::regularFile || reader.fileName == standardInputName) return;
    const std::string path = filterFilePathFor(reader.fileName);
    const std::string folder = path.substr(0, path.size() - filterFileName.size());
    const std::string folderOrCurrent = folder.empty() ? "." : folder;
    if (inSystemFolder(folderOrCurrent)) return;
    // In a folder that cannot be written an existing filter file is still
    // updated, in place (see symbols/filter_file.h).
    loadFilterFileAt(ctx.symbols, ctx.filterFile, path, reader.filePaths, ctx.diagnostics);
}

// A filter file named for the load must not be one of its logs: it would
// be read as names and written over.
void refuseLogAsFilterFile(EngineContext& ctx, const std::vector<std::string>& logs) {
    struct stat filter {};
    if (ctx.filterFilePath.empty() || ::stat(ctx.filterFilePath.c_str(), &filter) != 0) return;
    for (const std::string& log : logs) {
        struct stat info {};
        const int found = log == standardInputName ? ::fstat(STDIN_FILENO, &info) : ::stat(log.c_str(), &info);
        if (found == 0 && info.st_dev == filter.st_dev &&
            info.st_ino == filter.st_ino) {
            ctx.diagnostics.line(" ");
            ctx.diagnostics.report("Filter file \"" + ctx.filterFilePath + "\" is the log \"" + log +
                                   "\": it is neither read nor written.");
            return;
        }
    }
}

void closeSequence(EngineContext& ctx) {
    if (ctx.symbols.present()) saveFilterFile(ctx.symbols, ctx.filterFile);
    releaseFilterFile(ctx.filterFile);
    destroySymbolTable(ctx.symbols);
    releaseHistory(ctx.history);
    clearKindIndex(ctx.kindIndex);
    ctx.agents = AgentColumn{};
}

// What the reader counted, kept for the statistics whether or not the load
// went through.
void keepReaderStatistics(LoadStatistics& load, const LogReader& reader) {
    load.fileName = reader.fileName;
    load.filePaths = reader.filePaths;
    load.fileFirstLines = reader.fileFirstLines;
    load.fileSize = reader.fileSize;
    load.recordCount = reader.recordCount;
    load.badRecordCount = reader.badRecordCount;
    load.overlongLines = reader.overlongLines;
    load.emptyLines = reader.emptyLines;
    load.firstRejectedLine = reader.firstRejectedLine;
    load.firstRejectedText = reader.firstRejectedText;
    load.lastRejectedLine = reader.lastRejectedLine;
    load.sourceKind = reader.sourceKind;
    load.compression = reader.compression;
    load.layoutTold = reader.layoutTold;
    load.mapped = reader.mapped;
}

void loadSequence(EngineContext& ctx, int argc, const char* const* argv, FILE* dumpStream) {
    parseOptions(ctx, argc, argv);
    if (ctx.failed()) return;
    ctx.limits = fixLimits(ctx.configuredLimits);
    // The filter file of this load is known only once it has been read; until
    // then a close must not write the previous log's file.
    releaseFilterFile(ctx.filterFile);
    ctx.filterFile = FilterFileState{};
    ctx.load = LoadStatistics{};
    if (!resolveLinePath(ctx.linePath, ctx.load.linePath)) {
        ctx.diagnostics.set(std::string(linePathVariable) + " must be reference, sse2 or avx2.");
        return;
    }
    std::vector<std::string> logs{argv[1]};
    logs.insert(logs.end(), ctx.moreLogs.begin(), ctx.moreLogs.end());
    LogFileOrder order = orderLogFiles(logs);
    if (!order.error.empty()) {
        ctx.diagnostics.line(" ");
        ctx.diagnostics.report(order.error);
        return;
    }
    refuseLogAsFilterFile(ctx, order.paths);
    if (ctx.failed()) return;
    LogInput input(ctx.diagnostics, ctx.limits);
    input.layoutRequest = ctx.layoutRequest;
    openReader(input, order.paths);
    keepReaderStatistics(ctx.load, input.reader);
    if (ctx.failed()) return;
    createSymbolTable(ctx.symbols, ctx.limits, ctx.diagnostics);
    if (ctx.failed()) return;
    preloadVocabularies(ctx.symbols);
    if (ctx.failed()) return;
    ctx.kindTables = KindTables{};
    makeDashSymbols(ctx.symbols, ctx.kindTables);
    if (ctx.failed()) return;
    allocateHistory(ctx.history, ctx.limits, ctx.diagnostics);
    if (ctx.failed()) return;
    resetLineScanner(input);
    setUpFilterFile(ctx, input.reader);
    if (ctx.failed()) return;

    ctx.agents = AgentColumn{};
    FieldLoader loader(input, ctx.symbols, ctx.kindTables, ctx.history, ctx.limits, ctx.agents);
    if (ctx.fieldTrace != nullptr) {
        TracingHandler<FieldLoader> tracing{loader, input, *ctx.fieldTrace};
        ctx.load.fastLines = parseOnPath(input, tracing, ctx.load.linePath);
    } else if (ctx.loadThreads >= fewestChunkThreads && !ctx.limits.fixed && chunkableRead(input.reader) &&
               input.reader.fileBytesTotal >= ctx.chunksFromBytes) {
        const ChunkedLoad result =
            loadInChunks(input, loader, ctx.load.linePath, ctx.loadThreads, ctx.chunkPlan, ctx.load.fastLines);
        ctx.load.inChunks = result == ChunkedLoad::loaded;
        if (result == ChunkedLoad::notCarried) ctx.load.fastLines = parseOnPath(input, loader, ctx.load.linePath);
    } else if (ctx.loadThreads > 1 && !ctx.limits.fixed && input.reader.fileBytesTotal >= ctx.pipelineFromBytes) {
        ctx.load.readAhead = true;
        pipelinedParse(input, loader, ctx.load.linePath, pipelineBatchBytes(), ctx.loadThreads - pipelineOwnThreads,
                       ctx.load.fastLines);
    } else {
        ctx.load.fastLines = parseOnPath(input, loader, ctx.load.linePath);
    }
    ctx.load.hintsTaken = ctx.symbols.hintsTaken;
    keepReaderStatistics(ctx.load, input.reader);
    if (ctx.failed()) {
        // A compressed log that cannot be decompressed is no log: it writes
        // no filter file.
        if (input.reader.decodeFailed) ctx.filterFile.protect = true;
        return;
    }
    rememberLoadedFilter(ctx.symbols, ctx.filterFile);
    if (ctx.options.t) dumpGrammarSymbols(ctx.symbols, dumpStream);
    if (ctx.options.s) dumpSymbolTable(ctx.symbols, ctx.kindTables, dumpStream);
    if (ctx.options.a) dumpSyntaxTree(dumpStream);
}

}  // namespace

int32_t defaultLoadThreads() {
    // The cores this process may run on (taskset, a container's share), not
    // all the machine has: on one core a second thread only takes turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int32_t cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                              ? static_cast<int32_t>(CPU_COUNT(&allowed))
                              : static_cast<int32_t>(std::thread::hardware_concurrency());
    return std::clamp(cores, int32_t{1}, maxLoadThreads);
}

void recordLoadTime(LoadStatistics& load, int64_t elapsedMilliseconds) {
    const int64_t hundredths = elapsedMilliseconds * 100 / 1000;
    load.loadSeconds = static_cast<int32_t>(hundredths / 100);
    load.loadHundredths = static_cast<int32_t>(hundredths - 100 * int64_t{load.loadSeconds});
}

int run(EngineContext& ctx, int argc, const char* const* argv, FILE* dumpStream) {
    const int64_t t0 = milliseconds();
    ctx.diagnostics.clear();
    // The countries of the last log's addresses go with its table.
    ctx.addressCountries.forgetLog();
    ctx.searchKeywords.forgetLog();
    if (ctx.loaded) {
        closeSequence(ctx);
        ctx.loaded = false;
        if (ctx.failed()) return 0;
    }
    ctx.loaded = true;
    loadSequence(ctx, argc, argv, dumpStream);
    // Made even for a load that failed part way: what its front end still
    // shows of the tables reads the symbols of the kinds it has.
    buildKindIndex(ctx.symbols, ctx.kindIndex);
    if (ctx.failed()) return 0;
    ctx.load.historySpaceUsed = historyBytes(ctx.history);
    ctx.load.symbolSpaceUsed = spaceUsed(ctx.symbols);
    recordLoadTime(ctx.load, milliseconds() - t0);
    return 0;
}

int close(EngineContext& ctx) {
    ctx.addressCountries.forgetLog();
    ctx.searchKeywords.forgetLog();
    if (ctx.loaded) {
        closeSequence(ctx);
        ctx.loaded = false;
    }
    return 0;
}
