// The view's per-report facts: the rows of the report catalogue, which holds
// the table (reports/catalog_table.cpp).
#include "view/report_table.h"

const ViewReport& viewReport(int16_t number) { return reportRow(number); }
