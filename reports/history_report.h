// The history report and the tracking report: every unfiltered record that
// carries a chosen item (or several together), grouped into visits and cut
// into pages; and one item's hits or bytes day by day.
//
// Contract
// - Both replay the history (replay/replay.h) with the selection as an
//   argument; neither changes the loaded log.
// - HistoryPages is what a history keeps from one page to the next and what
//   tracking leaves for a day's history; the front end owns it.
// - historyReport returns 1 when the report number has a history and the
//   report was produced, else 0 (nothing written). A continued call
//   (query.continuing) goes on where the last page stopped.
// - A selection adds to the one in `pages` unless the query resets it, so a
//   history of two items is a history of one followed by one more (a
//   "Subset"), and a day of a tracking is a subset of the tracked item.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "replay/replay.h"
#include "reports/reports.h"

// Columns (1-based) the tags of history lines name: where the visitor's name
// starts on a visit's header lines and where the file starts on a record's.
inline constexpr int32_t historyVisitorColumn = 14;
inline constexpr int32_t historyFileColumn = 44;

struct HistoryPages {
    Selection selection;
    ReplayCursor cursor;          // where the last page stopped (position 0: it did not)
    RecordRegisters pending;      // the record printed one record late
    int32_t pendingTime = 0;
    bool pendingValid = false;
    int32_t printedRecords = 0;
    int32_t visits = 0;           // visits begun so far (the rows' visit numbers)
    int64_t progressBase = 0;
    int32_t shownDate = 0;
    int32_t shownClient = 0;
    int32_t shownSource = 0;
    int32_t shownSearch = 0;
};

struct HistoryQuery {
    int16_t report;          // the report the item is from (16: the filter list)
    std::string_view item;   // the item's text
    int32_t fallback;        // its symbol when no symbol has the text
    bool reset;              // a new selection (else a Subset of the previous one)
    bool continuing;         // the next page of the last history
};

// An item named for a report: the report that decides its register (the
// filter list's items by their kind), its symbol (for the user agent
// reports, its item number) and the register; report -1 when it has no
// history.
struct ResolvedItem {
    int16_t report = -1;
    int32_t symbol = -1;
    int32_t Selection::*selection = nullptr;
};
ResolvedItem resolveItem(const EngineContext& log, int16_t report, std::string_view text, int32_t fallback);

// What a history or tracking walk over `log` reads: the countries of the
// addresses only when the selection holds one (they are read then).
ReplaySource replaySourceFor(const EngineContext& log, const Selection& selection, bool filterOn);

// Puts the item of `query` into `selection` (without resetting it). Returns
// the report number that decides its register, or -1 when the item has no
// history.
int16_t selectItem(const EngineContext& log, Selection& selection, const HistoryQuery& query);

int16_t historyReport(const ReportRequest& r, HistoryPages& pages, const HistoryQuery& query);
// Day-by-day tracking of one item (reports 3..14). Returns 1 when handled,
// else 0. Leaves the tracked item as the selection in `pages`.
int16_t trackingReport(const ReportRequest& r, HistoryPages& pages, int16_t reportNumber,
                       std::string_view itemText, int32_t fallbackSymbol);

// One day of a tracking: its {Date} symbol and the item's hits or bytes.
struct TrackedDay {
    int32_t date;
    int64_t value;
};
// The days trackingReport lists, and whether a fixed day list dropped some.
struct TrackedDays {
    std::vector<TrackedDay> days;
    bool dropped = false;
};
// The days trackingReport lists, without writing anything; nullopt when it
// would return 0. Leaves the tracked item as the selection in `pages`.
std::optional<TrackedDays> trackedDays(const ReportRequest& r, HistoryPages& pages, int16_t reportNumber,
                                       std::string_view itemText, int32_t fallbackSymbol);
