// What the view knows of each of the 17 reports beyond the engine's
// catalogue: where the names pane reads its count, which types list goes with
// it, and which commands and drill-downs it offers. One row per ReportNumber,
// in report_table.cpp.
#pragma once

#include <cstdint>

#include "reports/reports.h"
#include "replay/counts.h"

enum class TypesList : uint8_t { none, fileTypes, domainTypes };

struct ViewReport {
    int16_t number;
    int32_t ReportTotals::*count;  // nullptr: no count (or a fixed one)
    int32_t fixedCount;            // shown when count is nullptr and this is not -1
    TypesList types;
    bool widthCommands;            // "Variable" and the width items
    bool topCommands;              // the Top items
    bool sortCommands;             // Sort "Off" and "On"
    bool reverseSort;              // Sort "Reverse"
    bool history;                  // History, and the double click
    bool tracking;                 // Tracking from a report line
    bool addToFilter;              // "Add Item to Filter" from a report line
    bool removeFromFilter;         // "Remove from Filter"
};

const ViewReport& viewReport(int16_t number);
