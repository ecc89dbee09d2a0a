// The values behind the charts of the Daily Access, Hourly Access and
// Tracking reports: one point per line the report lists, in the report's
// order, with the count that line prints.
//
// Contract
// - A series holds what the report's lines hold: the same items, the same
//   order, the same hits or bytes (following the settings' count mode and
//   filter). Producing it writes nothing through the request's sink.
// - daySeries and hourSeries read the counts of the last accumulation, as
//   the reports do; an overflowing list under fixed limits gives no points,
//   as the report lists no lines.
// - trackingSeries replays the history as trackingReport does, leaves the
//   same selection in `pages`, and has no points when trackingReport would
//   return 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/history_report.h"

struct ChartPoint {
    std::string label;     // the date or hour as the report names it
    int64_t value = 0;     // hits or bytes
    bool weekend = false;  // a Saturday or a Sunday (days only)
    int32_t symbol = 0;    // the {Date} symbol of a day; 0 for an hour
    bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
    std::vector<ChartPoint> points;
    bool bytes = false;  // the values are bytes, else hits
    bool days = false;   // one point per day (a bar opens that day's history)
};

ChartSeries daySeries(const ReportRequest& r);
ChartSeries hourSeries(const ReportRequest& r);
ChartSeries trackingSeries(const ReportRequest& r, HistoryPages& pages, int16_t reportNumber,
                           std::string_view itemText, int32_t fallbackSymbol);
