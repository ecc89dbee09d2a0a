// The run driver: the engine's two entries. run() closes the previous load,
// parses the option words, loads and parses the log and records the loading
// time and the space used; close() releases what a load set up, writing the
// filter file first. Every step reports failure through errorText alone, and
// the driver stops at the first step that leaves it non-empty.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "engine/engine.h"

namespace {

constexpr std::string_view noArgumentsMessage = "No arguments given to program";

int64_t milliseconds() {
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void parseOptions(EngineContext& ctx, int argc, const char* const* argv) {
    if (argc < 2) {
        setError(ctx, noArgumentsMessage);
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
            setError(ctx, std::string("Invalid option: ") + word + "\n");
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

void closeSequence(EngineContext& ctx) {
    if (ctx.symbols.present()) saveFilterFile(ctx);
    destroySymbolTable(ctx);
    releaseHistory(ctx);
    releaseReader(ctx);  // a parse that failed still holds the window and the file
}

void loadSequence(EngineContext& ctx, int argc, const char* const* argv) {
    parseOptions(ctx, argc, argv);
    if (ctx.failed()) return;
    ctx.limits = fixLimits(ctx.configuredLimits);
    // The filter file of this load is known only once it has been read; until
    // then a close must not write the previous log's file.
    ctx.filterFile = FilterFileState{};
    openReader(ctx, argv[1]);
    if (ctx.failed()) return;
    createSymbolTable(ctx);
    if (ctx.failed()) return;
    makeDashSymbols(ctx);
    if (ctx.failed()) return;
    allocateHistory(ctx);
    if (ctx.failed()) return;
    resetLineScanner(ctx);
    resetQueryScanner(ctx);
    loadFilterFile(ctx, argv[1]);
    if (ctx.failed()) return;
    initParser(ctx);
}

void parseSequence(EngineContext& ctx) {
    parseLog(ctx);
    if (ctx.failed()) return;
    releaseReader(ctx);
    if (ctx.options.t) dumpGrammarSymbols(ctx);
    if (ctx.options.s) dumpSymbolTable(ctx);
    if (ctx.options.a) dumpSyntaxTree(ctx);
}

}  // namespace

void setError(EngineContext& ctx, std::string_view message) {
    const size_t n = std::min(message.size(), ctx.errorText.size() - 1);
    std::memcpy(ctx.errorText.data(), message.data(), n);
    ctx.errorText[n] = '\0';
}

void clearError(EngineContext& ctx) { ctx.errorText[0] = '\0'; }

void reportError(EngineContext& ctx, std::string_view message) {
    setError(ctx, message);
    ctx.out().addLine(ctx.error());
}

void recordLoadTime(EngineContext& ctx, int64_t elapsedMilliseconds) {
    const int64_t hundredths = elapsedMilliseconds * 100 / 1000;
    ctx.loadSeconds = static_cast<int32_t>(hundredths / 100);
    ctx.loadHundredths = static_cast<int32_t>(hundredths - 100 * int64_t{ctx.loadSeconds});
}

int run(EngineContext& ctx, int argc, const char* const* argv) {
    const int64_t t0 = milliseconds();
    clearError(ctx);
    if (ctx.loaded) {
        closeSequence(ctx);
        ctx.loaded = false;
        if (ctx.failed()) return 0;
    }
    ctx.loaded = true;
    loadSequence(ctx, argc, argv);
    if (ctx.failed()) return 0;
    parseSequence(ctx);
    if (ctx.failed()) return 0;
    ctx.historySpaceUsed = historyBytes(ctx);
    ctx.symbolSpaceUsed = spaceUsed(ctx);
    recordLoadTime(ctx, milliseconds() - t0);
    return 0;
}

int close(EngineContext& ctx) {
    if (ctx.loaded) {
        closeSequence(ctx);
        ctx.loaded = false;
    }
    return 0;
}

EngineContext& processContext() {
    static EngineContext context;
    return context;
}

int run(int argc, const char* const* argv) { return run(processContext(), argc, argv); }
int close() { return close(processContext()); }
