// The catalogue of the 17 reports: per report number its console name, its
// names-pane entry and its report-pane caption, the kind it lists and the
// selection register its history and tracking fill; and runReport, which
// runs the report of a number. The view and the console program both read
// the catalogue, so the texts are written once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "replay/replay.h"
#include "reports/reports.h"

// Names-pane entries carry one %d for the item count, except General and the
// filter entry; captions of reports 3, 6 and 7 carry the type filter (%s).
struct ReportDescription {
    int16_t number;
    std::string_view consoleName;
    std::string_view namesEntry;
    std::string_view caption;
};
const std::array<ReportDescription, reportCount>& reportCatalog();

// Runs report `number` (0..16) with `sortMode`; reports 3, 6 and 7 take
// `typeFilter` ("*" for all types).
void runReport(const ReportRequest& r, int16_t number, int16_t sortMode, std::string_view typeFilter);

// Per report number, the kind the report lists and the register its history
// fills.
struct ReportKindRow {
    int16_t KindNumbers::*kind;     // the kind the report lists; nullptr for 0 and 16
    int32_t Selection::*selection;  // the register its history fills; nullptr: none
};
const ReportKindRow& reportKindRow(int16_t reportNumber);  // REQUIRES: 0 <= number < reportCount
// The kind number report `reportNumber` lists (0 when it lists no one kind).
int16_t kindOfReport(const KindTables& kinds, int16_t reportNumber);
// The report whose history shows items of `kind` ({DNS} gives 10); 0 for a
// kind without a history (hours, keywords, sizes, times, unclassified).
int16_t historyReportForKind(const KindTables& kinds, int16_t kind);
