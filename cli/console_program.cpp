// What zembrat-report does once its command line is read: loads the log
// through run(), accumulates, applies the filter edits, produces the asked-for
// output through the console sink and closes the engine, which writes the
// filter file. Engine failures become a message on standard error and a
// non-zero exit status; a failed command keeps none of its filter edits.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

#include "cli/console.h"
#include "base/paths.h"
#include "cli/option_table.h"
#include "replay/counts.h"
#include "reports/agent_classes.h"
#include "reports/agent_reports.h"
#include "reports/catalog.h"
#include "reports/drill_down.h"
#include "reports/history_report.h"
#include "reports/report_session.h"
#include "reports/load_outcome.h"
#include "reports/reports.h"
#include "symbols/engine_context.h"

namespace {

constexpr std::string_view loadOutOfMemoryMessage = "Not enough memory to load the log.";
constexpr std::string_view outOfMemoryMessage = "Not enough memory to produce the report.";
constexpr std::string_view outputFailedMessage = "error writing the output: ";

void message(FILE* err, std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // One message, one line: control characters of paths and items escaped.
    const std::string shown = printablePath(text);
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(programName.size()), programName.data(), shown.c_str());
}

std::string reportName(int16_t number) {
    return std::string(reportCatalog().at(static_cast<size_t>(number)).consoleName);
}

// One run of the program: the loaded log, what the reports are given and
// where they go.
struct Session : ReportSession {
    Session(const ReportSettings& given, ConsoleSink& out) : sink(out) { settings = given; }
    ConsoleSink& sink;
    bool needsAccumulation = false;

    ReportRequest request() { return ReportSession::request(sink); }
};

// The symbol of an item named on the command line, or -1 with a message:
// the item of the report's kind (one text may be a file and a site at once).
int32_t findItem(const EngineContext& ctx, const ItemQuery& query, FILE* err) {
    const int32_t index = itemOfReport(ctx, query.report, query.item);
    if (index >= 0) return index;
    if (isAgentReport(query.report)) {
        const AgentClassifier& classifier = sharedAgentClassifier();
        if (query.report != reportAgentsNumber && !classifier.ok()) {
            message(err, classifier.problem());
        } else {
            message(err, "no item '" + query.item + "' in report " + reportName(query.report));
        }
        return -1;
    }
    if (lookup(ctx.symbols, query.item) < 0) {
        message(err, "no item '" + query.item + "' in this log");
    } else {
        message(err, "'" + query.item + "' is not an item of report " + reportName(query.report));
    }
    return -1;
}

void accumulateNow(Session& s) {
    s.accumulate();
    s.needsAccumulation = false;
}

// An item of the filter list is shown with the filter off, as in the desktop
// program (reports/drill_down.h).
void filterOffForDrillDown(Session& s, int16_t report) {
    if (filterOffForFilterList(report, s.settings)) accumulateNow(s);
}

bool pageWasCut(const ConsoleSink& sink) {
    for (const std::string& line : sink.lines()) {
        if (continuesHistory(line)) return true;
    }
    return false;
}

int failedCall(const EngineContext& ctx, ConsoleSink& sink, FILE* err) {
    sink.discardReport();
    message(err, ctx.error());
    return exitFailure;
}

int printHistory(Session& s, ProgressBar& progress, const CliOptions& o, FILE* err) {
    const EngineContext& ctx = s.log;
    ConsoleSink& sink = s.sink;
    const ItemQuery& first = *o.history;
    const int32_t firstSymbol = findItem(ctx, first, err);
    if (firstSymbol < 0) return exitFailure;
    int32_t secondSymbol = 0;
    if (o.subset) {
        secondSymbol = findItem(ctx, *o.subset, err);
        if (secondSymbol < 0) return exitFailure;
    }
    filterOffForDrillDown(s, first.report);

    // The query of every page: the item itself, or for a two-item history the
    // second item added to the selection of the first one.
    const ItemQuery& query = o.subset ? *o.subset : first;
    HistoryQuery page{query.report, query.item, o.subset ? secondSymbol : firstSymbol, !o.subset, false};
    if (o.subset) {
        const HistoryQuery firstItem{first.report, first.item, firstSymbol, true, false};
        if (selectItem(ctx, s.pages.selection, firstItem) < 0) {
            message(err, "no history for '" + first.item + "'");
            return exitFailure;
        }
    }

    for (;;) {
        const int32_t printedBefore = s.pages.printedRecords;
        const int16_t handled = historyReport(s.request(), s.pages, page);
        progress.finish();
        if (ctx.failed()) return failedCall(ctx, sink, err);
        if (handled == 0) {
            sink.discardReport();
            message(err, "no history for '" + query.item + "'");
            return exitFailure;
        }
        const bool cut = pageWasCut(sink);
        sink.flushReport();
        if (!o.allPages || !cut || sink.outputError() != 0) break;
        if (page.continuing && s.pages.printedRecords == printedBefore) {
            message(err, "the history stopped advancing; output ends here");
            return exitFailure;
        }
        page.continuing = true;
    }
    return exitSuccess;
}

int printTracking(Session& s, ProgressBar& progress, const CliOptions& o, FILE* err) {
    const ItemQuery& query = *o.tracking;
    const int32_t symbol = findItem(s.log, query, err);
    if (symbol < 0) return exitFailure;
    filterOffForDrillDown(s, query.report);
    const int16_t handled = trackingReport(s.request(), s.pages, query.report, query.item, symbol);
    progress.finish();
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    if (handled == 0) {
        s.sink.discardReport();
        message(err, "no tracking for '" + query.item + "'");
        return exitFailure;
    }
    s.sink.flushReport();
    return exitSuccess;
}

int printReport(Session& s, const CliOptions& o, int16_t number, FILE* err) {
    runReport(s.request(), number, s.settings.sortMode, o.typeFilter);
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    s.sink.flushReport();
    return exitSuccess;
}

int printAll(Session& s, const CliOptions& o, FILE* err) {
    for (int16_t number = 0; number < reportCount; ++number) {
        if (s.sink.outputError() != 0) break;  // the output is gone: stop printing
        if (number > 0) s.sink.write("\n");
        const std::string caption = captionOf(number, o.typeFilter);
        s.sink.write(caption + "\n" + std::string(caption.size(), '=') + "\n");
        const int status = printReport(s, o, number, err);
        if (status != exitSuccess) return status;
    }
    return exitSuccess;
}

int printTypes(Session& s, const CliOptions& o, FILE* err) {
    if (o.report == reportWebFilesNumber) {
        listFileTypes(s.request());
    } else {
        listDomainTypes(s.request());
    }
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    s.sink.flushTypes();
    return exitSuccess;
}

// Every item is found before the first edit is made: all edits or none.
int applyFilterEdits(Session& s, const CliOptions& o, FILE* err) {
    std::vector<int32_t> symbols;
    for (const FilterEdit& edit : o.filterEdits) {
        if (edit.query.report == reportRobotsNumber && edit.query.item == allRobotsItem) {
            // Every robot: none is also a valid answer.
            if (const AgentClassifier& c = sharedAgentClassifier(); !c.ok()) {
                message(err, c.problem());
                return exitFailure;
            }
            symbols.push_back(0);
            continue;
        }
        const int32_t symbol = findItem(s.log, edit.query, err);
        if (symbol < 0) return exitFailure;
        symbols.push_back(symbol);
    }
    for (size_t i = 0; i < o.filterEdits.size(); ++i) {
        const FilterEdit& edit = o.filterEdits[i];
        const int32_t symbol = symbols[i];
        if (isAgentReport(edit.query.report)) {
            if (editAgentFilter(s.log, edit.query.report, edit.query.item, symbol, edit.add) == agentFilterFull) {
                message(err, "the symbol table has no room for the agents of '" + edit.query.item +
                                 "' (--limits fixed): no filter edit is kept");
                return exitFailure;
            }
        } else if (edit.add) {
            addToFilter(s.log.symbols, edit.query.item, symbol);
        } else {
            removeFromFilter(s.log.symbols, edit.query.item, symbol);
        }
        s.needsAccumulation = true;
    }
    if (s.needsAccumulation) accumulateNow(s);
    return exitSuccess;
}

int produceOutput(Session& s, ProgressBar& progress, const CliOptions& o, FILE* err) {
    accumulateNow(s);
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    if (const int status = applyFilterEdits(s, o, err); status != exitSuccess) return status;
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    if (o.types) return printTypes(s, o, err);
    if (o.history) return printHistory(s, progress, o, err);
    if (o.tracking) return printTracking(s, progress, o, err);
    if (o.all) return printAll(s, o, err);
    return printReport(s, o, o.report, err);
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
    ProgressBar progress(err, isatty(fileno(err)) == 1);
    ConsoleSink sink(out, &progress);
    // The session holds the engine's tables; keep it off the stack.
    auto session = std::make_unique<Session>(o.settings, sink);
    EngineContext* ctx = &session->log;
    ctx->diagnostics.sink = &sink;
    ctx->configuredLimits.fixed = o.fixedLimits;

    const std::string program(programName);
    // The log is known by its absolute path (the statistics' "Log file:").
    const std::string logPath = absoluteLogPath(o.logPath);
    std::vector<const char*> argv{program.c_str(), logPath.c_str()};
    for (const std::string& word : o.engineWords) argv.push_back(word.c_str());
    bool loadOutOfMemory = false;
    try {
        run(*ctx, static_cast<int>(argv.size()), argv.data(), out);
    } catch (const std::bad_alloc&) {
        loadOutOfMemory = true;
    }
    progress.finish();
    ctx->filterFile.noSave = o.noSave;

    int status = exitSuccess;
    if (loadOutOfMemory) {
        sink.discardReport();
        message(err, loadOutOfMemoryMessage);
        status = exitFailure;
    } else if (ctx->failed()) {
        status = failedCall(*ctx, sink, err);
    } else if (const std::string rejected = rejectedLinesMessage(ctx->load); ctx->load.readNothing()) {
        sink.discardReport();
        message(err, rejected);
        status = exitFailure;
    } else {
        if (!rejected.empty()) message(err, rejected);
        try {
            status = produceOutput(*session, progress, o, err);
        } catch (const std::bad_alloc&) {
            progress.finish();
            sink.discardReport();
            message(err, outOfMemoryMessage);
            status = exitFailure;
        }
    }
    // A command that failed keeps none of its edits (all or none).
    if (status != exitSuccess) ctx->filterFile.discardEdits = true;
    close(*ctx);
    for (const std::string& notice : ctx->filterFile.notices) message(err, notice);
    int outputError = sink.outputError();
    if (std::fflush(out) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
    if (outputError != 0) {
        message(err, std::string(outputFailedMessage) + std::strerror(outputError));
        status = exitFailure;
    }
    return status;
}
