// The rules both front ends follow when they go from a report to an item's
// history or tracking and when they show a types list: written once here so
// that the desktop view and the console program cannot drift apart.
//
// Contract
// - An item of the filter list is filtered, so its history and tracking are
//   shown with the filter off: filterOffForFilterList turns it off in the
//   caller's settings and says whether it did (the caller then accumulates).
// - A history page cut at the length limit ends with a line that starts with
//   historyContinuationMark; only that line asks for the next page.
// - The types list is sorted without regard to ASCII letter case; entries
//   that differ only in case keep a fixed order by their bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base/ascii.h"
#include "reports/reports.h"

// True when the filter was turned off for a drill-down from `report`.
inline bool filterOffForFilterList(int16_t report, ReportSettings& settings) {
    if (report != reportFilterListNumber || settings.filterOn != 1) return false;
    settings.filterOn = 0;
    return true;
}

inline constexpr char historyContinuationMark = '*';

// The line that ends a cut history page and leads to the next one.
inline bool continuesHistory(std::string_view line) {
    return !line.empty() && line.front() == historyContinuationMark;
}

// The order of the sorted types list.
inline bool typeEntryBefore(std::string_view a, std::string_view b) {
    const auto folded = [](char c) { return ascii::toUpper(static_cast<unsigned char>(c)); };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (folded(a[i]) != folded(b[i])) return folded(a[i]) < folded(b[i]);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
    }
    return false;
}
