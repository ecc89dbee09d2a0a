// A loaded log with everything its reports are given: the user's settings,
// the totals of the last accumulation and the state a history keeps from page
// to page. What a front end (or a test) owns to drive the engine; the
// report functions themselves take only the parts in a ReportRequest.
#pragma once

#include "reports/history_report.h"
#include "reports/reports.h"
#include "symbols/engine_context.h"

struct ReportSession {
    EngineContext log;
    ReportSettings settings;
    ReportTotals totals;
    HistoryPages pages;

    // Counts and totals for the settings' count mode and filter.
    void accumulate() { totals = accumulateFor(log, settings); }
    // The names-pane count accumulate leaves out (it reads the range files).
    void countAddressCountries() { totals.addressCountries = addressCountryCount(log, settings); }
    ReportRequest request(ReportSink& out) const { return {log, totals, settings, out}; }
};
