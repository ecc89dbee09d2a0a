// Reports: the report numbers, the user's report settings, what a report
// reads, and the producers of the general statistics, the summary reports
// and the types lists. History and tracking are in reports/history_report.h,
// the user agent reports in reports/agent_reports.h, the catalogue of
// reports in reports/catalog.h.
//
// Contract
// - A report reads the loaded log, the counts and totals of the last
//   accumulate() (replay/counts.h) and its settings, and writes its lines
//   through the sink. It changes nothing else and cannot fail.
// - ReportSettings is owned by whoever drives the engine (the view, the
//   console program); a report reads it only inside the call made to it.
#pragma once

#include <cstdint>
#include <string_view>

#include "replay/counts.h"
#include "reports/report_sink.h"
#include "symbols/engine_context.h"

// The report numbers shared by the reports, the view and the console program.
enum ReportNumber : int16_t {
    reportGeneral = 0,
    reportDaysNumber = 1,
    reportHoursNumber = 2,
    reportWebFilesNumber = 3,
    reportFileTypesNumber = 4,
    reportFileCodesNumber = 5,
    reportVisitorsNumber = 6,
    reportDomainsNumber = 7,
    reportDomainTypesNumber = 8,
    reportCountriesNumber = 9,
    reportIpVisitorsNumber = 10,
    reportUserNamesNumber = 11,
    reportReferringSitesNumber = 12,
    reportNewsgroupsNumber = 13,
    reportSearchPhrasesNumber = 14,
    reportKeywordsNumber = 15,
    reportFilterListNumber = 16,
    reportAgentsNumber = 17,
    reportBrowsersNumber = 18,
    reportSystemsNumber = 19,
    reportRobotsNumber = 20,
    reportAddressCountriesNumber = 21,
};
inline constexpr int reportCount = 22;

// Sort modes of the summary reports.
enum SortMode : int16_t { sortByCount = 0, sortByName = 1, sortByReversedName = 2 };

// The user's report settings; defaults are the values a fresh view starts with.
struct ReportSettings {
    int16_t columnWidth = 40;      // 30..80: width of the name column
    int16_t variableWidth = 1;     // 1: column as wide as needed, 10..columnWidth
    int32_t lengthLimit = 10000;   // lines of one history page
    int16_t topItems = 0;          // 0: all items
    int16_t countBytes = 0;        // 0 hits, 1 bytes
    int16_t sortMode = sortByCount;
    int16_t filterOn = 1;
    int16_t showAgents = 0;        // 1: a history adds each record's user agent after its file
};

// Everything a report reads and where it writes.
struct ReportRequest {
    const EngineContext& log;
    const ReportTotals& totals;
    const ReportSettings& settings;
    ReportSink& out;
};

// Counts and totals for the settings' count mode and filter.
ReportTotals accumulateFor(EngineContext& log, const ReportSettings& settings);

// ---- Report producers ----
void showGeneralStatistics(const ReportRequest& r);
void reportDays(const ReportRequest& r);
void reportHours(const ReportRequest& r);
void reportWebFiles(const ReportRequest& r, int16_t sortMode, std::string_view typeFilter);
void reportFileTypes(const ReportRequest& r, int16_t sortMode);
void reportFileCodes(const ReportRequest& r, int16_t sortMode);
void reportVisitors(const ReportRequest& r, int16_t sortMode, std::string_view typeFilter);
void reportDomains(const ReportRequest& r, int16_t sortMode, std::string_view typeFilter);
void reportDomainTypes(const ReportRequest& r, int16_t sortMode);
void reportCountries(const ReportRequest& r, int16_t sortMode);
void reportIpVisitors(const ReportRequest& r, int16_t sortMode);
void reportUserNames(const ReportRequest& r, int16_t sortMode);
void reportReferringSites(const ReportRequest& r, int16_t sortMode);
void reportNewsgroups(const ReportRequest& r, int16_t sortMode);
void reportSearchPhrases(const ReportRequest& r, int16_t sortMode);
void reportKeywords(const ReportRequest& r, int16_t sortMode);
void reportFilterList(const ReportRequest& r, int16_t sortMode);
// The visitors known only by address, counted by the country their address
// is registered in (symbols/address_countries.h); reads the range files the
// first time. Addresses of no country make one line of the country kind's
// dash, "-  Unknown". Without range files: one line that says so.
void reportAddressCountries(const ReportRequest& r, int16_t sortMode);
// The countries that report lists under `settings` (its names-pane count,
// which accumulate leaves at 0: only a front end that shows it asks, so the
// others never read the range files); reads the range files the first time.
int32_t addressCountryCount(const EngineContext& log, const ReportSettings& settings);
void listFileTypes(const ReportRequest& r);
void listDomainTypes(const ReportRequest& r);
