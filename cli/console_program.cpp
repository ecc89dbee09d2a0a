// What zembrat-report does once its command line is read: loads the log
// through run(), accumulates, applies the filter edits, produces the asked-for
// output through the console sink and closes the engine, which writes the
// filter file. Engine failures become a message on standard error and a
// non-zero exit status; a failed command keeps none of its filter edits.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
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
#include "reports/export.h"
#include "reports/history_report.h"
#include "reports/item_patterns.h"
#include "reports/record_scope_items.h"
#include "reports/report_session.h"
#include "reports/load_outcome.h"
#include "reports/out_of_memory.h"
#include "reports/reports.h"
#include "symbols/engine_context.h"

namespace {

constexpr std::string_view outputFailedMessage = "error writing the output: ";

void message(FILE* err, std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // One message, one line: control characters of paths and items escaped.
    const std::string shown = printablePath(text);
    std::fprintf(err, "%.*s: %s\n", static_cast<int>(programName.size()), programName.data(), shown.c_str());
}

// What an export's report told of a fault: a JSON document holds it, a TSV
// or CSV table cannot, so it goes to standard error as well.
void tellNotices(const std::vector<std::string>& notices, FILE* err) {
    for (const std::string& notice : notices) message(err, notice);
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

    if (o.format != ExportFormat::text) {
        // A history as data is written whole, page length aside.
        const ExportItem firstItem{first.report, first.item, firstSymbol};
        std::optional<ExportItem> secondItem;
        if (o.subset) secondItem = ExportItem{o.subset->report, o.subset->item, secondSymbol};
        std::string document;
        std::vector<std::string> notices;
        const bool handled =
            exportHistory(s, o.format, firstItem, secondItem ? &*secondItem : nullptr, document, &sink, &notices);
        progress.finish();
        if (ctx.failed()) return failedCall(ctx, sink, err);
        if (!handled) {
            message(err, "no history for '" + (o.subset ? o.subset->item : first.item) + "'");
            return exitFailure;
        }
        sink.write(document);
        tellNotices(notices, err);
        return exitSuccess;
    }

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
    if (o.format != ExportFormat::text) {
        std::string document;
        std::vector<std::string> notices;
        const bool exported =
            exportTracking(s, o.format, {query.report, query.item, symbol}, document, &s.sink, &notices);
        progress.finish();
        if (s.log.failed()) return failedCall(s.log, s.sink, err);
        if (!exported) {
            message(err, "no tracking for '" + query.item + "'");
            return exitFailure;
        }
        s.sink.write(document);
        tellNotices(notices, err);
        return exitSuccess;
    }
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
    if (o.format != ExportFormat::text) {
        std::string document;
        std::vector<std::string> notices;
        exportReport(s, o.format, number, o.typeFilter, document, &s.sink, &notices);
        if (s.log.failed()) return failedCall(s.log, s.sink, err);
        s.sink.write(document);
        tellNotices(notices, err);
        return exitSuccess;
    }
    runReport(s.request(), number, s.settings.sortMode, o.typeFilter);
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    s.sink.flushReport();
    return exitSuccess;
}

int printAll(Session& s, const CliOptions& o, FILE* err) {
    if (o.format != ExportFormat::text) {
        std::string document;
        std::vector<std::string> notices;
        exportAllReports(s, o.format, o.typeFilter, document, &s.sink, &notices);
        if (s.log.failed()) return failedCall(s.log, s.sink, err);
        s.sink.write(document);
        tellNotices(notices, err);
        return exitSuccess;
    }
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

// The items one filter edit names: the item of its text, else every item
// its pattern matches; empty with a message when there is none.
std::vector<int32_t> editedItems(const EngineContext& ctx, const ItemQuery& query, FILE* err) {
    const PatternParse pattern = parseItemPattern(query.report, query.item);
    if (pattern.pattern.kind == PatternKind::plain || itemOfReport(ctx, query.report, query.item) >= 0) {
        const int32_t symbol = findItem(ctx, query, err);
        if (symbol < 0) return {};
        return {symbol};
    }
    std::vector<int32_t> matched = itemsMatching(ctx, query.report, pattern.pattern);
    if (matched.empty()) message(err, "no item of report " + reportName(query.report) + " matches '" + query.item + "'");
    return matched;
}

// Every item is found before the first edit is made: all edits or none.
int applyFilterEdits(Session& s, const CliOptions& o, FILE* err) {
    std::vector<std::vector<int32_t>> symbols;
    for (const FilterEdit& edit : o.filterEdits) {
        if (edit.query.report == reportRobotsNumber && edit.query.item == allRobotsItem) {
            // Every robot: none is also a valid answer.
            if (const AgentClassifier& c = sharedAgentClassifier(); !c.ok()) {
                message(err, c.problem());
                return exitFailure;
            }
            symbols.push_back({0});
            continue;
        }
        if (isAgentReport(edit.query.report)) {
            // An agent report's items are its own numbers, matched by their text only.
            const int32_t item = findItem(s.log, edit.query, err);
            if (item < 0) return exitFailure;
            symbols.push_back({item});
            continue;
        }
        symbols.push_back(editedItems(s.log, edit.query, err));
        if (symbols.back().empty()) return exitFailure;
    }
    for (size_t i = 0; i < o.filterEdits.size(); ++i) {
        const FilterEdit& edit = o.filterEdits[i];
        if (isAgentReport(edit.query.report)) {
            if (editAgentFilter(s.log, edit.query.report, edit.query.item, symbols[i].front(), edit.add) ==
                agentFilterFull) {
                message(err, "the symbol table has no room for the agents of '" + edit.query.item +
                                 "' (--limits fixed): no filter edit is kept");
                return exitFailure;
            }
            s.needsAccumulation = true;
            continue;
        }
        const bool single = symbols[i].size() == 1;
        for (const int32_t symbol : symbols[i]) {
            // A plain item keeps its text as typed; a pattern's matches go by their own names.
            const std::string name(single ? std::string_view(edit.query.item) : nameOf(s.log.symbols, symbol));
            if (edit.add) {
                addReportItemToFilter(s.log, edit.query.report, name, symbol);
            } else {
                removeReportItemFromFilter(s.log, edit.query.report, name, symbol);
            }
        }
        s.needsAccumulation = true;
    }
    if (s.needsAccumulation) accumulateNow(s);
    return exitSuccess;
}

// The record scope of the command line, set before the first accumulation.
int applyScope(Session& s, const CliOptions& o, FILE* err) {
    RecordScope scope;
    if (o.fromDay) scope.fromDay = *o.fromDay;
    if (o.untilDay) scope.untilDay = *o.untilDay;
    for (const ItemQuery& item : o.where) {
        const int32_t symbol = findItem(s.log, item, err);
        if (symbol < 0) return exitFailure;
        if (!addScopeItem(s.log, scope, item.report, item.item, symbol)) {
            message(err, "'" + item.item + "' selects no records");
            return exitFailure;
        }
    }
    s.log.history.scope = std::move(scope);
    return exitSuccess;
}

int produceOutput(Session& s, ProgressBar& progress, const CliOptions& o, FILE* err) {
    if (const int status = applyScope(s, o, err); status != exitSuccess) return status;
    // The records need no counts: the filter marks of the load (and of the
    // edits) decide what a walk leaves out.
    if (!o.records) accumulateNow(s);
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    if (const int status = applyFilterEdits(s, o, err); status != exitSuccess) return status;
    if (s.log.failed()) return failedCall(s.log, s.sink, err);
    if (o.records) {
        // Written as the walk goes, after the filter edits.
        markFilteredAgents(s.log.agents, s.log.symbols);
        const int error = exportRecords(s.log, s.settings, o.format, s.sink.stream());
        if (error != 0) s.sink.setOutputError(error);
        if (s.log.failed()) return failedCall(s.log, s.sink, err);
        return exitSuccess;
    }
    if (o.types) return printTypes(s, o, err);
    if (o.history) return printHistory(s, progress, o, err);
    if (o.tracking) return printTracking(s, progress, o, err);
    if (o.all) return printAll(s, o, err);
    return printReport(s, o, o.report, err);
}

}  // namespace

std::string captionOf(int16_t number, std::string_view typeFilter) { return reportCaption(number, typeFilter); }

int runConsoleProgram(const CliOptions& o, FILE* out, FILE* err) {
    ProgressBar progress(err, isatty(fileno(err)) == 1);
    ConsoleSink sink(out, &progress);
    // The session holds the engine's tables; keep it off the stack.
    auto session = std::make_unique<Session>(o.settings, sink);
    EngineContext* ctx = &session->log;
    ctx->diagnostics.sink = &sink;
    ctx->configuredLimits.fixed = o.fixedLimits;
    ctx->loadThreads = o.threads > 0 ? o.threads : defaultLoadThreads();
    if (!o.geoipDir.empty()) ctx->addressCountries.setFolder(o.geoipDir);
    ctx->layoutRequest = o.layout;

    const std::string program(programName);
    // The log is known by its absolute path (the statistics' "Log file:").
    const std::string logPath = absoluteLogPath(o.logPath);
    std::vector<const char*> argv{program.c_str(), logPath.c_str()};
    for (const std::string& more : o.moreLogPaths) ctx->moreLogs.push_back(absoluteLogPath(more));
    if (!o.filterFilePath.empty()) ctx->filterFilePath = absoluteLogPath(o.filterFilePath);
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
        if (!ctx->load.layoutTold.empty()) message(err, "the lines were read as " + ctx->load.layoutTold);
        if (!rejected.empty()) message(err, rejected);
        try {
            status = produceOutput(*session, progress, o, err);
        } catch (const std::bad_alloc&) {
            progress.finish();
            sink.discardReport();
            message(err, reportOutOfMemoryMessage);
            status = exitFailure;
        }
    }
    // A command that failed keeps none of its edits (all or none).
    if (status != exitSuccess) ctx->filterFile.discardEdits = true;
    try {
        close(*ctx);
    } catch (const std::bad_alloc&) {
        // The save ran short: the file stays as it was.
        ctx->filterFile.discardEdits = true;
        close(*ctx);
        message(err, saveOutOfMemoryMessage);
        status = exitFailure;
    }
    for (const std::string& notice : ctx->filterFile.notices) message(err, notice);
    int outputError = sink.outputError();
    if (std::fflush(out) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
    if (outputError != 0) {
        message(err, std::string(outputFailedMessage) + std::strerror(outputError));
        status = exitFailure;
    }
    return status;
}
