// What the view knows of each of the reports: the row of the report
// catalogue (reports/catalog.h), which says where the names pane reads its
// count, which types list goes with the report, and which commands and
// drill-downs it offers.
#pragma once

#include <cstdint>

#include "reports/catalog.h"

using ViewReport = ReportDescription;

// REQUIRES: 0 <= number < reportCount.
const ViewReport& viewReport(int16_t number);
