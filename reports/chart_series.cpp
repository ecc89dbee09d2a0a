// The chart series of days, hours and a tracking, taken from the same
// selection and counts the report producers print.
#include "reports/chart_series.h"

#include "reports/report_support.h"

namespace {

// Weekdays as a {Date}'s link holds them, Sunday first.
constexpr int32_t sunday = 0;
constexpr int32_t saturday = 6;

// The index is checked before the entry is read, so a date that is no valid symbol counts as a
// weekday.
bool isWeekend(const SymbolTable& symbols, int32_t date) {
    if (!validSymbol(symbols, date)) return false;
    const int32_t weekday = entry(symbols, date).link;
    return weekday == sunday || weekday == saturday;
}

// Walks the symbols of the report's kind in index order and keeps those that listedPlain accepts;
// days and hours differ only in the weekend mark and the symbol.
ChartSeries plainSeries(const ReportRequest& r, int16_t reportNumber, bool days) {
    ChartSeries series;
    series.bytes = r.settings.countBytes != 0;
    series.days = days;
    const int16_t kind = kindOfReport(r.log.kindTables, reportNumber);
    // Kind 0 means no grammar has been read yet; the empty series still carries its bytes and days
    // flags.
    if (!r.log.symbols.present() || kind == 0) return series;
    for (const int32_t j : symbolsOfKind(r.log.kindIndex, r.log.symbols, kind)) {
        if (!listedPlain(r, j, kind)) continue;
        // The report's list overflows here and it lists nothing.
        if (r.log.limits.fixed && series.points.size() >= static_cast<size_t>(r.log.limits.reportListEntries)) {
            // The test runs before each push, so with a limit of 50 a list of exactly 50 points
            // stays whole and the 51st listed item empties it.
            series.points.clear();
            return series;
        }
        // A filtered symbol has a negative count, so the magnitude is what gets charted.
        series.points.push_back({std::string(nameOf(r.log.symbols, j)), countMagnitude(entry(r.log.symbols, j).count),
                                 days && isWeekend(r.log.symbols, j), days ? j : 0});
    }
    return series;
}

}  // namespace

ChartSeries daySeries(const ReportRequest& r) { return plainSeries(r, reportDaysNumber, true); }
ChartSeries hourSeries(const ReportRequest& r) { return plainSeries(r, reportHoursNumber, false); }

ChartSeries trackingSeries(const ReportRequest& r, HistoryPages& pages, int16_t reportNumber,
                           std::string_view itemText, int32_t fallbackSymbol) {
    ChartSeries series;
    series.bytes = r.settings.countBytes != 0;
    series.days = true;
    const std::optional<TrackedDays> tracked = trackedDays(r, pages, reportNumber, itemText, fallbackSymbol);
    // Both flags are set before this return, so a series without points still tells its unit.
    if (!tracked) return series;
    series.points.reserve(tracked->days.size());
    for (const TrackedDay& day : tracked->days) {
        series.points.push_back({std::string(nameOf(r.log.symbols, day.date)), day.value,
                                 isWeekend(r.log.symbols, day.date), day.date});
    }
    return series;
}
