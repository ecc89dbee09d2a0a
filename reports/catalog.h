// The catalogue of the 22 reports: one row per report number that carries
// everything a report is (its console name, names-pane entry and caption, the
// kinds its items are, the selection register its history and tracking fill,
// the names-pane count, its types list, the commands and drill-downs the
// menus allow, and its producer). The reports, the view and the console
// program all read it, so a new report is one row and its producer.
//
// Contract
// - The table is constant (reports/catalog_table.cpp) and indexed by
//   ReportNumber; reportCatalog()[n].number == n.
// - Kinds are member pointers into KindNumbers because kind numbers are read
//   from the grammar at the end of every parse; before a load they are 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "replay/counts.h"
#include "replay/replay.h"
#include "reports/reports.h"

// The types list shown beside a report, whose choice is the report's type
// filter.
enum class TypesList : uint8_t { none, fileTypes, domainTypes };

// Every producer takes the sort mode and the type filter; those that sort
// nothing or list all types ignore them.
using ReportProducer = void (*)(const ReportRequest& r, int16_t sortMode, std::string_view typeFilter);

// The fixed names-pane count of a report without one.
inline constexpr int32_t noFixedCount = -1;

struct ReportDescription {
    int16_t number;
    std::string_view consoleName;     // the name zembrat-report takes for the number
    std::string_view namesEntry;      // names pane: one %d for the count, except General and the filter
    std::string_view caption;         // report pane: reports with a types list carry the type filter (%s)
    ReportProducer produce;
    int16_t KindNumbers::*kind;       // the kind the report lists; nullptr for 0 and 16 (16 takes any kind)
    int16_t KindNumbers::*alsoKind;   // a second kind an item may be (a visitor known by name or address)
    int32_t Selection::*selection;    // the register its history and tracking fill; nullptr: none
    int32_t ReportTotals::*count;     // the names-pane count; nullptr: none or a fixed one
    int32_t fixedCount;               // shown when count is nullptr and this is not noFixedCount
    TypesList types;
    bool widthCommands;               // "Variable" and the width items
    bool topCommands;                 // the Top items
    bool sortCommands;                // Sort "Off" and "On"
    bool reverseSort;                 // Sort "Reverse"
    bool history;                     // History, and the double click
    bool tracking;                    // Tracking from a report line
    bool addToFilter;                 // "Add Item to Filter" from a report line
    bool removeFromFilter;            // "Remove from Filter"
};
const std::array<ReportDescription, reportCount>& reportCatalog();
// The row of report `number`. REQUIRES: 0 <= number < reportCount.
const ReportDescription& reportRow(int16_t number);
// The report number of a number 0..reportCount-1 or a console name (the R
// of R:ITEM); nullopt otherwise.
std::optional<int16_t> reportNumberOf(std::string_view text);

// Runs report `number` with `sortMode` and `typeFilter` ("*" for all types);
// writes nothing for a number outside 0..reportCount-1.
void runReport(const ReportRequest& r, int16_t number, int16_t sortMode, std::string_view typeFilter);

// The kind number report `reportNumber` lists (0 when it lists no one kind).
int16_t kindOfReport(const KindTables& kinds, int16_t reportNumber);
// The symbol of the item named `text` in report `number`: the one of the
// report's kind (or its second kind) stored under that text, as one text can
// be a file and a referring site at once. The filter list, which lists no one
// kind, takes a classified symbol, a filtered one first. -1 when there is
// none; the lowest index when there are several. The user agent reports'
// items are no symbols: for them it is the item's number
// (reports/agent_reports.h).
int32_t itemOfReport(const EngineContext& log, int16_t number, std::string_view text);
// Adds the item named `text` (or `fallback`) of report `number` to the
// filter, or removes it: the item itself, except for a country of the
// visitors known only by address, which stands for all its addresses: they
// are added or removed (so the filter file holds addresses only).
void addReportItemToFilter(EngineContext& log, int16_t number, std::string_view text, int32_t fallback);
void removeReportItemFromFilter(EngineContext& log, int16_t number, std::string_view text, int32_t fallback);
// The report whose history shows items of `kind` ({DNS} gives 10); 0 for a
// kind without a history (hours, keywords, sizes, times, unclassified).
int16_t historyReportForKind(const KindTables& kinds, int16_t kind);
