// What zembrat-report does once its command line is read: loads the log
// through run(), accumulates, applies the filter edits, produces the asked-for
// output through the console sink and closes the engine, which writes the
// filter file. Engine failures become a message on standard error and a
// non-zero exit status.
#include <array>
#include <memory>
#include <string>

#include <unistd.h>

#include "cli/console.h"
#include "cli/option_table.h"
#include "engine/engine.h"

namespace {

// The kinds whose symbols an item of each report may be. Visitors and
// visitors known only by address share the history register of a client, and
// a history line names either kind as a visitor. Report 16 takes any kind.
using KindField = int16_t KindNumbers::*;
struct ReportKinds {
    KindField kind;
    KindField alsoKind;
};
constexpr std::array<ReportKinds, reportCount> reportKinds{{
    /*  0 general    */ {nullptr, nullptr},
    /*  1 days       */ {&KindNumbers::date, nullptr},
    /*  2 hours      */ {&KindNumbers::hour, nullptr},
    /*  3 files      */ {&KindNumbers::file, nullptr},
    /*  4 filetypes  */ {&KindNumbers::fileType, nullptr},
    /*  5 codes      */ {&KindNumbers::fileCode, nullptr},
    /*  6 visitors   */ {&KindNumbers::client, &KindNumbers::dns},
    /*  7 domains    */ {&KindNumbers::domain, nullptr},
    /*  8 domtypes   */ {&KindNumbers::domType, nullptr},
    /*  9 countries  */ {&KindNumbers::country, nullptr},
    /* 10 unknowns   */ {&KindNumbers::dns, &KindNumbers::client},
    /* 11 usernames  */ {&KindNumbers::userName, nullptr},
    /* 12 referrals  */ {&KindNumbers::source, nullptr},
    /* 13 newsgroups */ {&KindNumbers::newsGroup, nullptr},
    /* 14 searches   */ {&KindNumbers::search, nullptr},
    /* 15 keywords   */ {&KindNumbers::keyword, nullptr},
    /* 16 filter     */ {nullptr, nullptr},
}};

// Characters of the line that ends a history page cut at the length limit.
constexpr char continuationMark = '*';

void message(FILE* err, std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::fprintf(err, "%.*s: %.*s\n", static_cast<int>(programName.size()), programName.data(),
                 static_cast<int>(text.size()), text.data());
}

std::string reportName(int16_t number) {
    return std::string(reportCatalog().at(static_cast<size_t>(number)).consoleName);
}

// The symbol of an item named on the command line, or -1 with a message.
int32_t findItem(EngineContext& ctx, const ItemQuery& query, FILE* err) {
    const int32_t index = lookup(ctx, query.item);
    if (index < 0) {
        message(err, "no item '" + query.item + "' in this log");
        return -1;
    }
    const int16_t kind = entry(ctx, index).kind;
    const ReportKinds& allowed = reportKinds.at(static_cast<size_t>(query.report));
    const KindNumbers& kinds = ctx.kindTables.kinds;
    const bool fits = allowed.kind == nullptr ? kind != 0
                                              : kind == kinds.*allowed.kind ||
                                                    (allowed.alsoKind && kind == kinds.*allowed.alsoKind);
    if (!fits) {
        message(err, "'" + query.item + "' is not an item of report " + reportName(query.report));
        return -1;
    }
    return index;
}

void accumulateNow(EngineContext& ctx) {
    accumulate(ctx);
    ctx.settings.needsAccumulation = 0;
}

// An item of the filter list is filtered, so its history and tracking are
// shown with the filter off, as the desktop program does.
void filterOffForFilterList(EngineContext& ctx, int16_t report) {
    if (report == reportFilterListNumber && ctx.settings.filterOn == 1) {
        ctx.settings.filterOn = 0;
        ctx.settings.needsAccumulation = 1;
        accumulateNow(ctx);
    }
}

bool pageWasCut(const ConsoleSink& sink) {
    for (const std::string& line : sink.lines()) {
        if (!line.empty() && line[0] == continuationMark) return true;
    }
    return false;
}

int failedCall(EngineContext& ctx, ConsoleSink& sink, FILE* err) {
    sink.discardReport();
    message(err, ctx.error());
    return exitFailure;
}

int printHistory(EngineContext& ctx, ConsoleSink& sink, ProgressBar& progress,
                 const CliOptions& o, FILE* err) {
    const ItemQuery& first = *o.history;
    const int32_t firstSymbol = findItem(ctx, first, err);
    if (firstSymbol < 0) return exitFailure;
    int32_t secondSymbol = 0;
    if (o.subset) {
        secondSymbol = findItem(ctx, *o.subset, err);
        if (secondSymbol < 0) return exitFailure;
    }
    filterOffForFilterList(ctx, first.report);

    // The query of every page: the item itself, or for a two-item history the
    // second item added to the selection that the first one left.
    const ItemQuery& query = o.subset ? *o.subset : first;
    const int32_t querySymbol = o.subset ? secondSymbol : firstSymbol;
    const int16_t reset = o.subset ? 0 : 1;
    ctx.settings.continueHistory = 0;
    if (o.subset) {
        // Select the first item by a history of it that nobody sees; a page of
        // one line is enough to fill the selection registers.
        NullSink hidden;
        ctx.sink = &hidden;
        const int32_t limit = ctx.settings.lengthLimit;
        ctx.settings.lengthLimit = 1;
        const int16_t handled = historyReport(ctx, first.report, first.item, firstSymbol, 1);
        ctx.settings.lengthLimit = limit;
        ctx.sink = &sink;
        if (handled == 0) {
            message(err, "no history for '" + first.item + "'");
            return exitFailure;
        }
    }

    for (;;) {
        const int32_t printedBefore = ctx.historyState.printedRecords;
        const int16_t handled = historyReport(ctx, query.report, query.item, querySymbol, reset);
        progress.finish();
        if (ctx.failed()) return failedCall(ctx, sink, err);
        if (handled == 0) {
            sink.discardReport();
            message(err, "no history for '" + query.item + "'");
            return exitFailure;
        }
        const bool cut = pageWasCut(sink);
        sink.flushReport();
        if (!o.allPages || !cut) break;
        if (ctx.settings.continueHistory == 1 && ctx.historyState.printedRecords == printedBefore) {
            message(err, "the history stopped advancing; output ends here");
            return exitFailure;
        }
        ctx.settings.continueHistory = 1;
    }
    ctx.settings.continueHistory = 0;
    return exitSuccess;
}

int printTracking(EngineContext& ctx, ConsoleSink& sink, ProgressBar& progress,
                  const CliOptions& o, FILE* err) {
    const ItemQuery& query = *o.tracking;
    const int32_t symbol = findItem(ctx, query, err);
    if (symbol < 0) return exitFailure;
    filterOffForFilterList(ctx, query.report);
    const int16_t handled = trackingReport(ctx, query.report, query.item, symbol);
    progress.finish();
    if (ctx.failed()) return failedCall(ctx, sink, err);
    if (handled == 0) {
        sink.discardReport();
        message(err, "no tracking for '" + query.item + "'");
        return exitFailure;
    }
    sink.flushReport();
    return exitSuccess;
}

int printReport(EngineContext& ctx, ConsoleSink& sink, const CliOptions& o, int16_t number,
                FILE* err) {
    runReport(ctx, number, ctx.settings.sortMode, o.typeFilter);
    if (ctx.failed()) return failedCall(ctx, sink, err);
    sink.flushReport();
    return exitSuccess;
}

int printAll(EngineContext& ctx, ConsoleSink& sink, const CliOptions& o, FILE* out, FILE* err) {
    for (int16_t number = 0; number < reportCount; ++number) {
        if (number > 0) std::fputc('\n', out);
        const std::string caption = captionOf(number, o.typeFilter);
        std::fprintf(out, "%s\n%s\n", caption.c_str(), std::string(caption.size(), '=').c_str());
        const int status = printReport(ctx, sink, o, number, err);
        if (status != exitSuccess) return status;
    }
    return exitSuccess;
}

int printTypes(EngineContext& ctx, ConsoleSink& sink, const CliOptions& o, FILE* err) {
    if (o.report == reportWebFilesNumber) {
        listFileTypes(ctx);
    } else {
        listDomainTypes(ctx);
    }
    if (ctx.failed()) return failedCall(ctx, sink, err);
    sink.flushTypes();
    return exitSuccess;
}

int applyFilterEdits(EngineContext& ctx, const CliOptions& o, FILE* err) {
    for (const FilterEdit& edit : o.filterEdits) {
        const int32_t symbol = findItem(ctx, edit.query, err);
        if (symbol < 0) return exitFailure;
        if (edit.add) {
            addToFilter(ctx, edit.query.item, symbol);
        } else {
            removeFromFilter(ctx, edit.query.item, symbol);
        }
        ctx.settings.needsAccumulation = 1;
    }
    if (ctx.settings.needsAccumulation) accumulateNow(ctx);
    return exitSuccess;
}

int produceOutput(EngineContext& ctx, ConsoleSink& sink, ProgressBar& progress,
                  const CliOptions& o, FILE* out, FILE* err) {
    accumulateNow(ctx);
    if (ctx.failed()) return failedCall(ctx, sink, err);
    if (const int status = applyFilterEdits(ctx, o, err); status != exitSuccess) return status;
    if (ctx.failed()) return failedCall(ctx, sink, err);
    if (o.types) return printTypes(ctx, sink, o, err);
    if (o.history) return printHistory(ctx, sink, progress, o, err);
    if (o.tracking) return printTracking(ctx, sink, progress, o, err);
    if (o.all) return printAll(ctx, sink, o, out, err);
    return printReport(ctx, sink, o, o.report, err);
}

}  // namespace

std::string captionOf(int16_t number, std::string_view typeFilter) {
    std::string caption(reportCatalog().at(static_cast<size_t>(number)).caption);
    if (const size_t slot = caption.find("%s"); slot != std::string::npos) {
        caption.replace(slot, 2, typeFilter);
    }
    return caption;
}

int runConsoleProgram(const CliOptions& o, FILE* out, FILE* err) {
    // The context holds the engine's fixed tables; keep it off the stack.
    auto ctx = std::make_unique<EngineContext>();
    ProgressBar progress(err, isatty(fileno(err)) == 1);
    ConsoleSink sink(out, &progress);
    ctx->sink = &sink;
    ctx->settings = o.settings;
    ctx->dumpStream = out;

    const std::string program(programName);
    std::vector<const char*> argv{program.c_str(), o.logPath.c_str()};
    for (const std::string& word : o.engineWords) argv.push_back(word.c_str());
    run(*ctx, static_cast<int>(argv.size()), argv.data());
    progress.finish();

    int status = exitSuccess;
    if (ctx->failed()) {
        status = failedCall(*ctx, sink, err);
    } else {
        status = produceOutput(*ctx, sink, progress, o, out, err);
    }
    close(*ctx);
    if (std::fflush(out) != 0 || std::ferror(out)) {
        message(err, "error writing the output");
        status = exitFailure;
    }
    return status;
}
