// What reads the report catalogue for the reports: runReport, which calls the
// producer of a number's row, and the lookups between report numbers and the
// kinds their items are. The table itself is in reports/catalog_table.cpp.
#include "reports/catalog.h"

const ReportDescription& reportRow(int16_t number) {
    return reportCatalog().at(static_cast<size_t>(number));
}

void runReport(const ReportRequest& ctx, int16_t number, int16_t sortMode, std::string_view typeFilter) {
    if (number < 0 || number >= reportCount) return;
    reportRow(number).produce(ctx, sortMode, typeFilter);
}

int16_t kindOfReport(const KindTables& kinds, int16_t reportNumber) {
    if (reportNumber < 0 || reportNumber >= reportCount) return 0;
    const auto member = reportRow(reportNumber).kind;
    return member ? kinds.kinds.*member : int16_t{0};
}

int16_t historyReportForKind(const KindTables& kinds, int16_t kind) {
    if (kind == 0) return 0;
    for (const ReportDescription& row : reportCatalog()) {
        if (row.kind && row.selection && kinds.kinds.*row.kind == kind) return row.number;
    }
    return 0;
}
