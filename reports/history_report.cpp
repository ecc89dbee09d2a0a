// The history report: every unfiltered record that carries the chosen item
// (or two items together), grouped into visits, one page at a time. It fills
// the selection, replays the history into the history printer and prints
// each matching record one record late, so that the time until the
// visitor's next request is known.
#include "reports/history_report.h"

#include "reports/agent_reports.h"

#include "reports/report_support.h"

namespace {

constexpr int32_t secondsPerHour = 3600;
constexpr int32_t visitPause = 1800;      // from half an hour on, a visit has ended
constexpr int32_t progressEvery = 50;     // records between progress reports
constexpr int32_t repaintAtLine = 101;
constexpr std::string_view indent = "             ";  // 13 spaces
constexpr std::string_view unknownSpent = "?????";
static_assert(indent.size() + 1 == historyVisitorColumn);

bool filteredSymbol(const ReportRequest& ctx, int32_t symbol) {
    return validSymbol(ctx.log.symbols, symbol) && entry(ctx.log.symbols, symbol).count < 0;
}

int32_t linkOfSymbol(const ReportRequest& ctx, int32_t symbol) {
    return validSymbol(ctx.log.symbols, symbol) ? entry(ctx.log.symbols, symbol).link : 0;
}

int32_t dashOf(const ReportRequest& ctx, int16_t kind) {
    if (kind < 1 || kind > dashSymbolCount) return -1;
    return ctx.log.kindTables.dashSymbol[static_cast<size_t>(kind)];
}

bool sourceHidden(const ReportRequest& ctx, int32_t source) {
    return source == dashOf(ctx, ctx.log.kindTables.kinds.source) || source == ctx.log.kindTables.topSource ||
           (ctx.settings.filterOn && filteredSymbol(ctx, source));
}

bool searchHidden(const ReportRequest& ctx, int32_t search) {
    return search == dashOf(ctx, ctx.log.kindTables.kinds.search) ||
           (ctx.settings.filterOn && filteredSymbol(ctx, search));
}

// The replay handler of a history page. At each matching record the one
// before it is printed, now that the time to the next match is known. When
// printing reaches the length limit, that record stays pending: the next
// page starts at the matching record's closing item and prints it first.
class HistoryPrinter final : public RecordHandler {
public:
    HistoryPrinter(const ReportRequest& ctx, HistoryPages& pages) : ctx_(ctx), pages_(pages) {}

    bool record(const ReplayRecord& record) override {
        if (record.filtered || !record.selected) return true;
        nextTime_ = record.timeSymbol;
        next_ = &record.fields;
        if (pages_.pendingValid) {
            printPending();
            if (stopRequested_) return false;
        }
        pages_.pending = record.fields;
        pages_.pendingTime = record.timeSymbol;
        pages_.pendingValid = true;
        return true;
    }

    // After the walk: the last pending record has no next match.
    void printLast(const RecordRegisters& current) {
        nextTime_ = 0;
        next_ = &current;
        printPending();
    }

    bool stopRequested() const { return stopRequested_; }

private:
    void printPending();
    int32_t appendTimeSpent(LineBuffer& line) const;
    // Counts a written line; the pane is painted once, at the 101st line.
    void countLine() {
        if (++linesOnPage_ == repaintAtLine) ctx_.out.repaintReport();
    }
    void addTagged(const LineBuffer& line, int32_t tag) {
        ctx_.out.addTaggedLine(line.view(), tag);
        countLine();
    }

    const ReportRequest& ctx_;
    HistoryPages& pages_;
    const RecordRegisters* next_ = nullptr;  // the match after the pending record
    int32_t nextTime_ = 0;
    int32_t linesOnPage_ = 0;
    bool stopRequested_ = false;
};

// The time from the pending record to the next match of the same visitor on
// the same day, as " m:ss", or "?????". Returns it in seconds, -1 when it is
// not known.
int32_t HistoryPrinter::appendTimeSpent(LineBuffer& line) const {
    const RecordRegisters& p = pages_.pending;
    const RecordRegisters& next = *next_;
    if (nextTime_ != 0 && next.client == p.client && next.date == p.date) {
        const int32_t d = (linkOfSymbol(ctx_, next.hour) - linkOfSymbol(ctx_, p.hour)) * secondsPerHour +
                          (linkOfSymbol(ctx_, nextTime_) - linkOfSymbol(ctx_, pages_.pendingTime));
        if (d < 0) {
            line.appendFormat("%2d:%02d", 0, 0);
            return 0;
        }
        if (d < visitPause) {
            line.appendFormat("%2d:%02d", d / 60, d % 60);
            return d;
        }
    }
    line.append(unknownSpent);
    return -1;
}

void HistoryPrinter::printPending() {
    const ReportRequest& ctx = ctx_;
    HistoryPages& shown = pages_;
    const RecordRegisters& p = pages_.pending;
    ReportSink& out = ctx.out;
    LineBuffer line;

    const bool sameVisit =
        p.client == shown.shownClient && p.date == shown.shownDate &&
        (p.source == shown.shownSource || sourceHidden(ctx, p.source) || p.search == shown.shownSearch ||
         searchHidden(ctx, p.search));
    if (!sameVisit) {
        ++shown.visits;
        out.addLine(" ");
        countLine();
        // The limit is tested at the first line of a header only. A record
        // stopped here stays pending and opens the next page.
        const int32_t limit = ctx.settings.lengthLimit > 0 ? ctx.settings.lengthLimit : 1;
        if (linesOnPage_ > limit) {
            // The next page opens this visit again.
            --shown.visits;
            stopRequested_ = true;
            return;
        }
        line.clear().append(nameOf(ctx.log.symbols, p.date)).append("  ").append(nameOf(ctx.log.symbols, p.client)).append("  ");
        addTagged(line, historyVisitorColumn);
        if (!sourceHidden(ctx, p.source)) {
            line.clear().append(indent).append(nameOf(ctx.log.symbols, p.source)).append("  ");
            addTagged(line, historyVisitorColumn);
            if (!searchHidden(ctx, p.search)) {
                line.clear().append(indent).append(nameOf(ctx.log.symbols, p.search)).append("  ");
                addTagged(line, historyVisitorColumn);
            }
        }
    }

    ++shown.printedRecords;
    if (shown.printedRecords % progressEvery == 0 && shown.progressBase != 0) {
        out.setProgress(static_cast<int32_t>(int64_t{shown.printedRecords} * 101 / shown.progressBase));
    }

    line.clear().append(indent).appendFormat("%02d", linkOfSymbol(ctx, p.hour));
    line.append(nameOf(ctx.log.symbols, pages_.pendingTime));
    const std::string_view time = line.view().substr(indent.size());
    LineBuffer timeText;
    timeText.append(time);
    line.append(" ");
    const int32_t spent = appendTimeSpent(line);
    const bool unknown = spent < 0;
    line.append("  ").append(nameOf(ctx.log.symbols, p.code));
    const std::string_view size = nameOf(ctx.log.symbols, p.size);
    if (size.size() < 9) line.appendRepeated(' ', 9 - size.size());
    line.append(size).append("  ").append(nameOf(ctx.log.symbols, p.file)).append("  ");
    if (ctx.settings.showAgents != 0 && p.agent != 0) {
        line.append("\"").append(ctx.log.agents.text(p.agent)).append("\"  ");
    }
    const bool hasUser = p.user != dashOf(ctx, ctx.log.kindTables.kinds.userName);
    if (hasUser) line.append(nameOf(ctx.log.symbols, p.user));
    line.append("  ");
    addTagged(line, historyFileColumn);
    const bool hasSource = p.source != dashOf(ctx, ctx.log.kindTables.kinds.source);
    out.addHistoryRecord({nameOf(ctx.log.symbols, p.date), timeText.view(), nameOf(ctx.log.symbols, p.client),
                          nameOf(ctx.log.symbols, p.code), sizeBytes(ctx.log.symbols, p.size),
                          nameOf(ctx.log.symbols, p.file),
                          hasSource ? nameOf(ctx.log.symbols, p.source) : std::string_view(),
                          hasUser ? nameOf(ctx.log.symbols, p.user) : std::string_view(), spent, shown.visits,
                          ctx.log.agents.text(p.agent)});

    shown.shownDate = p.date;
    shown.shownClient = unknown ? 0 : p.client;
    shown.shownSource = p.source;
    shown.shownSearch = p.search;
}


void addLengthLimitLine(const ReportRequest& r) {
    LineBuffer line;
    line.appendFormat("* Length limit reached at %d lines, double click here to see more ...",
                      static_cast<int>(r.settings.lengthLimit));
    r.out.addLine(line.view());
}

}  // namespace

ResolvedItem resolveItem(const EngineContext& log, int16_t report, std::string_view text, int32_t fallback) {
    if (!log.symbols.present() || !log.history.present()) return {};
    const int32_t found = itemOfReport(log, report, text);
    if (report == reportFilterListNumber) {
        if (found < 0) return {};
        report = historyReportForKind(log.kindTables, entry(log.symbols, found).kind);
    }
    if (report < 0 || report >= reportCount) return {};
    const ReportDescription& row = reportRow(report);
    if (row.selection == nullptr) return {};
    if (isAgentReport(report)) {
        // An agent report's items are numbers of the agent column.
        const int32_t agentItem = agentItemOf(log, report, text, fallback);
        if (agentItem <= 0) return {};
        return {report, agentItem, row.selection};
    }
    const int32_t s = found >= 0 ? found : fallback;
    if (!validSymbol(log.symbols, s)) return {};
    return {report, s, row.selection};
}

// The records a history is to print, for its progress: the item's count,
// and for a country of addresses the counts of its addresses.
int64_t progressBaseOf(const EngineContext& log, const ResolvedItem& item) {
    if (item.report != reportAddressCountriesNumber) return countMagnitude(entry(log.symbols, item.symbol).count);
    const std::vector<int32_t>& countryOf = log.addressCountries.countryOfSymbol(log.symbols, log.kindTables);
    int64_t sum = 0;
    for (size_t s = 0; s < countryOf.size(); ++s) {
        if (countryOf[s] == item.symbol) sum = saturatingAdd(sum, countMagnitude(entry(log.symbols, static_cast<int32_t>(s)).count));
    }
    return sum;
}

ReplaySource replaySourceFor(const EngineContext& log, const Selection& selection, bool filterOn) {
    const std::vector<int32_t>* countries =
        selection.selAddressCountry != 0 ? &log.addressCountries.countryOfSymbol(log.symbols, log.kindTables) : nullptr;
    return {log.symbols, log.kindTables, log.history, filterOn, &log.agents, countries};
}

int16_t selectItem(const EngineContext& log, Selection& selection, const HistoryQuery& query) {
    const ResolvedItem item = resolveItem(log, query.report, query.item, query.fallback);
    if (item.report < 0) return -1;
    if (query.reset) selection = Selection{};
    selection.*item.selection = item.symbol;
    return item.report;
}

int16_t historyReport(const ReportRequest& r, HistoryPages& pages, const HistoryQuery& query) {
    const ResolvedItem item = resolveItem(r.log, query.report, query.item, query.fallback);
    if (item.report < 0) return 0;
    if (query.reset) pages.selection = Selection{};
    pages.selection.*item.selection = item.symbol;
    pages.progressBase = isAgentReport(item.report) ? 0 : progressBaseOf(r.log, item);

    ReportSink& out = r.out;
    if (item.report == reportReferringSitesNumber && item.symbol != 0 &&
        item.symbol == r.log.kindTables.topSource) {
        out.addLine(" ");
        out.addLine(" Cannot show history for your domain name. ");
        out.addNotice(" Cannot show history for your domain name. ");
        out.addLine(" ");
        return 1;
    }

    const bool continuing = query.continuing;
    // A continued page keeps the record the last page stopped on: it is
    // printed first here.
    if (!continuing || pages.cursor.position == 0) pages.pendingValid = false;
    pages.cursor.filteredFields = 0;
    pages.shownDate = pages.shownClient = pages.shownSource = pages.shownSearch = 0;
    if (!continuing) {
        pages.cursor.position = 0;
        pages.printedRecords = 0;
        pages.visits = 0;
    }
    out.addLine(" ");
    out.addLine(continuing ? " Continued from previous history report ... " : " ");

    HistoryPrinter printer(r, pages);
    const ReplaySource source = replaySourceFor(r.log, pages.selection, r.settings.filterOn != 0);
    if (replay(source, pages.selection, pages.cursor, printer)) {
        addLengthLimitLine(r);
    } else if (pages.pendingValid) {
        printer.printLast(pages.cursor.current);
        if (printer.stopRequested()) {
            // The last record itself reached the limit: the next page
            // starts past the last item and prints it alone.
            pages.cursor.position = r.log.history.historyCount;
            addLengthLimitLine(r);
        } else {
            pages.pendingValid = false;
        }
    }
    if (printer.stopRequested()) {
        // A stopped page ends with one blank line after the "*" line; its
        // pending record waits for the next page.
        out.addLine(" ");
        return 1;
    }
    if (!continuing) {
        const auto total = formatCount(pages.printedRecords);
        LineBuffer line;
        line.appendFormat("Total number of %s = %s ", "hits", total.data());
        out.replaceLine(1, line.view());
    }
    out.addLine(" ");
    out.addLine("/*----------------- End of History Report -----------------*/ ");
    out.addLine(" ");
    return 1;
}
