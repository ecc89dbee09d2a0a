// What reads the report catalogue for the reports: runReport, which calls the
// producer of a number's row, and the lookups between report numbers and the
// kinds their items are. The table itself is in reports/catalog_table.cpp.
#include "reports/catalog.h"

#include "reports/agent_reports.h"

#include <algorithm>
#include <vector>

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

int32_t itemOfReport(const EngineContext& log, int16_t number, std::string_view text) {
    if (number < 0 || number >= reportCount) return -1;
    if (isAgentReport(number)) {
        const int32_t item = agentItemOf(log, number, text, 0);
        return item > 0 ? item : -1;
    }
    std::vector<int32_t> named = symbolsNamed(log.symbols, text);
    std::sort(named.begin(), named.end());
    const ReportDescription& row = reportRow(number);
    const KindNumbers& kinds = log.kindTables.kinds;
    int32_t classified = -1;
    for (const int32_t s : named) {
        const SymbolEntry& e = entry(log.symbols, s);
        if (row.kind != nullptr) {
            if (e.kind == kinds.*row.kind || (row.alsoKind != nullptr && e.kind == kinds.*row.alsoKind)) return s;
            continue;
        }
        if (e.kind == 0) continue;
        if (e.count < 0) return s;
        if (classified < 0) classified = s;
    }
    return classified;
}
