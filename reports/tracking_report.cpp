// The tracking report: one item's hits or bytes day by day over the whole
// log, with bars and a total. It fills the selection, replays the history in
// tracking mode (which closes one day-list entry per run of records with the
// same date) and writes the list.
#include <algorithm>

#include "reports/report_support.h"

namespace {

constexpr int64_t barLength = 30;
constexpr int16_t firstTrackedReport = reportWebFilesNumber;        // 3
constexpr int16_t lastTrackedReport = reportSearchPhrasesNumber;    // 14
constexpr std::string_view totalWord = "Total";
// Length of a date with its weekday ("17/May/2015  S"), used for the total
// line when no day was listed.
constexpr size_t dateTextLength = 14;

int32_t linkOfDate(const EngineContext& ctx, int32_t date) {
    return validSymbol(ctx, date) ? entry(ctx, date).link : -1;
}

}  // namespace

int16_t trackingReport(EngineContext& ctx, int16_t reportNumber, std::string_view itemText,
                       int32_t fallbackSymbol) {
    if (!ctx.symbols.present() || !ctx.history.present()) return 0;
    const int32_t found = lookup(ctx, itemText);
    if (reportNumber == reportFilterListNumber) {
        if (found < 0) return 0;
        reportNumber = historyReportForKind(ctx, entry(ctx, found).kind);
    }
    if (reportNumber < firstTrackedReport || reportNumber > lastTrackedReport) return 0;
    const ReportKindRow& row = reportKindRow(reportNumber);
    if (row.selection == nullptr) return 0;
    const int32_t s = found >= 0 ? found : fallbackSymbol;
    if (!validSymbol(ctx, s)) return 0;

    clearSelection(ctx);
    ReplayState& state = ctx.replayState;
    state.selection.*row.selection = s;
    state.mode = replayTracking;
    state.trackSum = 0;
    state.trackDate = 0;
    state.filteredFields = 0;
    ctx.historyState.printedRecords = 0;
    ctx.historyState.shownDate = 0;
    state.dayCount = 0;
    state.stopRequested = false;
    state.resumeAt = 0;
    state.linesOnPage = 0;
    replay(ctx, ctx.history.replayStart);
    finishReplay(ctx);

    const ReportSettings& settings = ctx.settings;
    const auto columnWidth = static_cast<size_t>(std::max<int16_t>(settings.columnWidth, 1));
    const bool full = settings.countBytes != 0;
    int64_t largest = 0;
    for (int32_t d = 0; d < state.dayCount; ++d) largest = std::max(largest, state.days[d].value);
    if (largest == 0) largest = INT32_MAX;

    ReportSink& out = ctx.out();
    out.addLine(" ");
    int64_t sum = 0;
    size_t lastLength = dateTextLength;
    LineBuffer text;
    LineBuffer line;
    for (int32_t d = 0; d < state.dayCount; ++d) {
        const DayEntry& day = state.days[d];
        sum += day.value;
        text.clear().append(nameOf(ctx, day.date)).append(weekdayText(linkOfDate(ctx, day.date)));
        const bool cut = text.size() > columnWidth;
        const std::string_view shown = cut ? text.view().substr(0, columnWidth) : text.view();
        lastLength = shown.size();
        line.clear().append(" ").append(shown).append(" ");
        appendCount(line, day.value, full);
        line.append("  |").appendRepeated('#', static_cast<size_t>(day.value * barLength / largest));
        if (cut) {
            out.addTaggedLine(line.view(), day.date);
        } else {
            out.addLine(line.view());
        }
    }
    out.addLine(" ");
    line.clear().append(" ").append(totalWord);
    line.appendRepeated(' ', lastLength > totalWord.size() ? lastLength - totalWord.size() : 0);
    line.append(" ");
    appendCount(line, sum, full);
    line.append(" ").append(countWord(ctx));
    out.addLine(line.view());
    out.addLine(" ");
    finishReport(ctx);
    return 1;
}
