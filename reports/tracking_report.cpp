// The tracking report: one item's hits or bytes day by day over the whole
// log, with bars and a total. It fills the selection, replays the history
// into the day tracker (which closes one day-list entry per run of records
// with the same date) and writes the list. Under fixed limits a list that
// filled up says so in place of its total, which would leave days out.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "reports/history_report.h"
#include "reports/report_support.h"

namespace {

constexpr int64_t barLength = 30;
constexpr std::string_view totalWord = "Total";
// The last line of a day list that could not take every day.
constexpr std::string_view listFullStart = " Day list full (";
constexpr std::string_view listFullEnd = " days): total not shown";
// Length of a date with its weekday ("17/May/2015  S"), used for the total
// line when no day was listed.
constexpr size_t dateTextLength = 14;

int32_t linkOfDate(const SymbolTable& symbols, int32_t date) {
    return validSymbol(symbols, date) ? entry(symbols, date).link : -1;
}

// Days a tracking reserves room for at once (a year and a day).
constexpr size_t reservedDays = 366;

using DayEntry = TrackedDay;

// The replay handler of a tracking: sums the matching records' hits or
// bytes per run of records with the same date. The list keeps its first
// `capacity` days; later days are dropped, and `dropped` tells.
class DayTracker final : public RecordHandler {
public:
    DayTracker(const SymbolTable& symbols, bool countBytes, int32_t capacity)
        : symbols_(symbols), countBytes_(countBytes), capacity_(static_cast<size_t>(capacity)) {
        days.reserve(std::min<size_t>(capacity_, reservedDays));
    }

    bool record(const ReplayRecord& record) override {
        closeDay(record.fields.date);
        if (!record.filtered && record.selected) {
            sum_ = saturatingAdd(sum_, countBytes_ ? sizeBytes(symbols_, record.fields.size) : 1);
        }
        return true;
    }
    // After the walk: the last day is closed.
    void finish() { closeDay(0); }

    std::vector<DayEntry> days;
    bool dropped = false;

private:
    void closeDay(int32_t date) {
        if (date_ != date && date_ != 0) {
            if (days.size() < capacity_) {
                days.push_back({date_, sum_});
            } else {
                dropped = true;
            }
            sum_ = 0;
        }
        date_ = date;
    }

    const SymbolTable& symbols_;
    bool countBytes_;
    size_t capacity_;
    int32_t date_ = 0;
    int64_t sum_ = 0;
};

}  // namespace

std::optional<TrackedDays> trackedDays(const ReportRequest& ctx, HistoryPages& pages, int16_t reportNumber,
                                       std::string_view itemText, int32_t fallbackSymbol) {
    const EngineContext& log = ctx.log;
    const ResolvedItem item = resolveItem(log, reportNumber, itemText, fallbackSymbol);
    if (item.report < 0 || !reportRow(item.report).tracking) return std::nullopt;
    // The tracked item is the selection a day's history adds its date to.
    pages.selection = Selection{};
    pages.selection.*item.selection = item.symbol;
    pages.printedRecords = 0;
    pages.shownDate = 0;
    pages.cursor = ReplayCursor{};
    // Under fixed limits the list keeps its first dayListDays days.
    DayTracker tracker(log.symbols, ctx.settings.countBytes != 0,
                       log.limits.fixed ? log.limits.dayListDays : INT32_MAX);
    ReplayCursor cursor;
    replay({log.symbols, log.kindTables, log.history, ctx.settings.filterOn != 0, &log.agents}, pages.selection, cursor,
           tracker);
    tracker.finish();
    return TrackedDays{std::move(tracker.days), tracker.dropped};
}

int16_t trackingReport(const ReportRequest& ctx, HistoryPages& pages, int16_t reportNumber,
                       std::string_view itemText, int32_t fallbackSymbol) {
    const std::optional<TrackedDays> tracked = trackedDays(ctx, pages, reportNumber, itemText, fallbackSymbol);
    if (!tracked) return 0;
    const EngineContext& log = ctx.log;
    const std::vector<DayEntry>& days = tracked->days;

    const ReportSettings& settings = ctx.settings;
    const auto columnWidth = static_cast<size_t>(std::max<int16_t>(settings.columnWidth, 1));
    const bool full = settings.countBytes != 0;
    int64_t largest = 0;
    for (const DayEntry& day : days) largest = std::max(largest, day.value);
    if (largest == 0) largest = INT32_MAX;
    // Every day fits the column of the total.
    int64_t total = 0;
    for (const DayEntry& day : days) total = saturatingAdd(total, day.value);
    const size_t counts = countWidth(total);

    ReportSink& out = ctx.out;
    out.addLine(" ");
    int64_t sum = 0;
    size_t lastLength = dateTextLength;
    LineBuffer text;
    LineBuffer line;
    for (const DayEntry& day : days) {
        sum = saturatingAdd(sum, day.value);
        text.clear().append(nameOf(log.symbols, day.date)).append(weekdayText(linkOfDate(log.symbols, day.date)));
        const bool cut = text.size() > columnWidth;
        const std::string_view shown = cut ? text.view().substr(0, columnWidth) : text.view();
        lastLength = shown.size();
        line.clear().append(" ").append(shown).append(" ");
        appendCount(line, day.value, full, counts);
        line.append("  |").appendRepeated('#', barOf(day.value, largest, barLength));
        if (cut) {
            out.addTaggedLine(line.view(), day.date);
        } else {
            out.addLine(line.view());
        }
    }
    out.addLine(" ");
    if (tracked->dropped) {
        line.clear().append(listFullStart).append(std::to_string(days.size())).append(listFullEnd);
        out.addLine(line.view());
        out.addLine(" ");
        return 1;
    }
    line.clear().append(" ").append(totalWord);
    line.appendRepeated(' ', lastLength > totalWord.size() ? lastLength - totalWord.size() : 0);
    line.append(" ");
    appendCount(line, sum, full, counts);
    line.append(" ").append(countWord(ctx.settings));
    out.addLine(line.view());
    out.addLine(" ");
    return 1;
}
