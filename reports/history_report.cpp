// The history report: every unfiltered record that carries the chosen item
// (or two items together), grouped into visits, one page at a time. It fills
// the selection, replays the history in history mode and prints each record
// the replay hands over (printPendingRecord), one record late, so that the
// time until the visitor's next request is known.
#include "reports/report_support.h"

namespace {

constexpr int32_t visitorColumnTag = 14;  // the visitor's name starts in column 14
constexpr int32_t fileColumnTag = 44;     // the file name starts in column 44
constexpr int32_t secondsPerHour = 3600;
constexpr int32_t visitPause = 1800;      // from half an hour on, a visit has ended
constexpr int32_t progressEvery = 50;     // records between progress reports
constexpr int32_t repaintAtLine = 101;
constexpr std::string_view indent = "             ";  // 13 spaces
constexpr std::string_view unknownSpent = "?????";

bool filteredSymbol(const EngineContext& ctx, int32_t symbol) {
    return validSymbol(ctx, symbol) && entry(ctx, symbol).count < 0;
}

int32_t linkOfSymbol(const EngineContext& ctx, int32_t symbol) {
    return validSymbol(ctx, symbol) ? entry(ctx, symbol).link : 0;
}

int32_t dashOf(const EngineContext& ctx, int16_t kind) {
    if (kind < 1 || kind > dashSymbolCount) return -1;
    return ctx.kindTables.dashSymbol[static_cast<size_t>(kind)];
}

bool sourceHidden(const EngineContext& ctx, int32_t source) {
    return source == dashOf(ctx, ctx.kindTables.kinds.source) || source == ctx.kindTables.topSource ||
           (ctx.settings.filterOn && filteredSymbol(ctx, source));
}

bool searchHidden(const EngineContext& ctx, int32_t search) {
    return search == dashOf(ctx, ctx.kindTables.kinds.search) ||
           (ctx.settings.filterOn && filteredSymbol(ctx, search));
}

// Counts a written line; the pane is painted once, at the 101st line.
void countLine(EngineContext& ctx) {
    if (++ctx.replayState.linesOnPage == repaintAtLine) ctx.out().repaintReport();
}

void addTagged(EngineContext& ctx, const LineBuffer& line, int32_t tag) {
    ctx.out().addTaggedLine(line.view(), tag);
    countLine(ctx);
}

// The time from the pending record to the next match of the same visitor on
// the same day, as " m:ss", or "?????".
void appendTimeSpent(const EngineContext& ctx, LineBuffer& line, bool& unknown) {
    const ReplayState& state = ctx.replayState;
    const RecordRegisters& p = state.pending;
    const RecordRegisters& next = state.current;
    unknown = true;
    if (state.nextTime != 0 && next.client == p.client && next.date == p.date) {
        const int32_t d = (linkOfSymbol(ctx, next.hour) - linkOfSymbol(ctx, p.hour)) * secondsPerHour +
                          (linkOfSymbol(ctx, state.nextTime) - linkOfSymbol(ctx, state.pendingTime));
        if (d < 0) {
            line.appendFormat("%2d:%02d", 0, 0);
            unknown = false;
        } else if (d < visitPause) {
            line.appendFormat("%2d:%02d", d / 60, d % 60);
            unknown = false;
        }
    }
    if (unknown) line.append(unknownSpent);
}

}  // namespace

void printPendingRecord(EngineContext& ctx) {
    ReplayState& state = ctx.replayState;
    HistoryReportState& shown = ctx.historyState;
    const RecordRegisters& p = state.pending;
    ReportSink& out = ctx.out();
    LineBuffer line;

    const bool sameVisit =
        p.client == shown.shownClient && p.date == shown.shownDate &&
        (p.source == shown.shownSource || sourceHidden(ctx, p.source) || p.search == shown.shownSearch ||
         searchHidden(ctx, p.search));
    if (!sameVisit) {
        out.addLine(" ");
        countLine(ctx);
        // The limit is tested at the first line of a header only. A record
        // stopped here stays pending and opens the next page.
        const int32_t limit = ctx.settings.lengthLimit > 0 ? ctx.settings.lengthLimit : 1;
        if (state.linesOnPage > limit) {
            state.stopRequested = true;
            return;
        }
        line.clear().append(nameOf(ctx, p.date)).append("  ").append(nameOf(ctx, p.client)).append("  ");
        addTagged(ctx, line, visitorColumnTag);
        if (!sourceHidden(ctx, p.source)) {
            line.clear().append(indent).append(nameOf(ctx, p.source)).append("  ");
            addTagged(ctx, line, visitorColumnTag);
            if (!searchHidden(ctx, p.search)) {
                line.clear().append(indent).append(nameOf(ctx, p.search)).append("  ");
                addTagged(ctx, line, visitorColumnTag);
            }
        }
    }

    ++shown.printedRecords;
    if (shown.printedRecords % progressEvery == 0 && shown.progressBase != 0) {
        out.setProgress(static_cast<int32_t>(int64_t{shown.printedRecords} * 101 / shown.progressBase));
    }

    bool unknown = true;
    line.clear().append(indent).appendFormat("%02d", linkOfSymbol(ctx, p.hour));
    line.append(nameOf(ctx, state.pendingTime)).append(" ");
    appendTimeSpent(ctx, line, unknown);
    line.append("  ").append(nameOf(ctx, p.code));
    const std::string_view size = nameOf(ctx, p.size);
    if (size.size() < 9) line.appendRepeated(' ', 9 - size.size());
    line.append(size).append("  ").append(nameOf(ctx, p.file)).append("  ");
    if (p.user != dashOf(ctx, ctx.kindTables.kinds.userName)) line.append(nameOf(ctx, p.user));
    line.append("  ");
    addTagged(ctx, line, fileColumnTag);

    shown.shownDate = p.date;
    shown.shownClient = unknown ? 0 : p.client;
    shown.shownSource = p.source;
    shown.shownSearch = p.search;
}

int16_t historyReport(EngineContext& ctx, int16_t reportNumber, std::string_view itemText,
                      int32_t fallbackSymbol, int16_t reset) {
    if (!ctx.symbols.present() || !ctx.history.present()) return 0;
    const int32_t found = lookup(ctx, itemText);
    if (reportNumber == reportFilterListNumber) {
        if (found < 0) return 0;
        reportNumber = historyReportForKind(ctx, entry(ctx, found).kind);
    }
    if (reportNumber < 0 || reportNumber >= reportCount) return 0;
    const ReportKindRow& row = reportKindRow(reportNumber);
    if (row.selection == nullptr) return 0;

    ReplayState& state = ctx.replayState;
    HistoryReportState& shown = ctx.historyState;
    const int32_t s = found >= 0 ? found : fallbackSymbol;
    if (!validSymbol(ctx, s)) return 0;
    if (reset) clearSelection(ctx);
    state.selection.*row.selection = s;
    shown.progressBase = countMagnitude(entry(ctx, s).count);

    ReportSink& out = ctx.out();
    if (reportNumber == reportReferringSitesNumber && s != 0 && s == ctx.kindTables.topSource) {
        out.addLine(" ");
        out.addLine(" Cannot show history for your domain name. ");
        out.addLine(" ");
        finishReport(ctx);
        return 1;
    }

    const bool continuing = ctx.settings.continueHistory != 0;
    // A continued page keeps the record the last page stopped on: it is
    // printed first here.
    if (!continuing || state.resumeAt == 0) state.pendingValid = false;
    state.filteredFields = 0;
    shown.shownDate = shown.shownClient = shown.shownSource = shown.shownSearch = 0;
    state.linesOnPage = 0;
    state.stopRequested = false;
    state.mode = replayHistory;
    if (!continuing) {
        state.resumeAt = 0;
        shown.printedRecords = 0;
    }
    out.addLine(" ");
    out.addLine(continuing ? " Continued from previous history report ... " : " ");

    replay(ctx, ctx.history.replayStart);
    finishReplay(ctx);

    if (!state.stopRequested) {
        if (!continuing) {
            const auto total = formatCount(shown.printedRecords);
            LineBuffer line;
            line.appendFormat("Total number of %s = %s ", "hits", total.data());
            out.replaceLine(1, line.view());
        }
        out.addLine(" ");
        out.addLine("/*----------------- End of History Report -----------------*/ ");
        out.addLine(" ");
    }
    finishReport(ctx);
    return 1;
}
