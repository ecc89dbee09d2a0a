// Reports: the engine's one output channel, the number formatter, the report
// settings record and every report producer.
//
// Contract
// - ReportSink is the only way lines, type lines and progress leave the
//   engine. The engine never reads anything back from it. A sink that is not
//   bound (EngineContext::sink == nullptr) drops everything.
// - Every report producer writes its lines through the sink and returns with
//   EngineContext::errorText empty. Reports read the counts that the last
//   accumulate() left; only historyReport and trackingReport replay.
// - ReportSettings is owned by whoever drives the engine (the view, the
//   console program); the engine reads it only inside the calls made to it.
// - Texts are 8-bit byte strings without line terminators.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct EngineContext;

// The output channel. Tags are symbol indexes (summary and tracking lines
// whose name was cut) or 1-based columns (history lines: 14 or 44).
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void clearReport() = 0;
    virtual void addLine(std::string_view text) = 0;
    virtual void addTaggedLine(std::string_view text, int32_t tag) = 0;
    virtual void replaceLine(int32_t position, std::string_view text) = 0;
    virtual void repaintReport() = 0;
    virtual void clearTypes() = 0;
    virtual void addTypeLine(std::string_view text) = 0;
    // Position on the scale 0..100; a last report may say 101, which the
    // display clamps.
    virtual void setProgress(int32_t position) = 0;
};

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
};
inline constexpr int reportCount = 17;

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
    int16_t continueHistory = 0;   // next historyReport continues at resumeAt
    int16_t needsAccumulation = 0; // accumulate before the counts are used
};

// Engine state of the history report kept from page to page.
struct HistoryReportState {
    int32_t printedRecords = 0;
    int32_t progressBase = 0;
    int32_t shownDate = 0;
    int32_t shownClient = 0;
    int32_t shownSource = 0;
    int32_t shownSearch = 0;
};

// Width of a formatted count and of its short form (hits).
inline constexpr int countTextLength = 13;
inline constexpr int shortCountTextLength = 9;

// A count as 13 characters, right-aligned, with thousands commas.
// REQUIRES: 0 <= value. (Negative values are shown as their magnitude.)
std::array<char, countTextLength + 1> formatCount(int64_t value);
// The last 9 characters of formatCount.
std::string_view shortCountText(const std::array<char, countTextLength + 1>& full);

// One entry per report number: the console name, the names-pane entry (a
// printf format with one %d for the item count, except General and Filter),
// and the report-pane caption (one %s for the type filter of reports 3, 6, 7).
struct ReportDescription {
    int16_t number;
    std::string_view consoleName;
    std::string_view namesEntry;
    std::string_view caption;
};
const std::array<ReportDescription, reportCount>& reportCatalog();
// Runs report `number` (0..16) with `sortMode`; reports 3, 6 and 7 take
// `typeFilter` ("*" for all types).
void runReport(EngineContext& ctx, int16_t number, int16_t sortMode, std::string_view typeFilter);

// ---- Report producers (each ends with errorText empty) ----
void showGeneralStatistics(EngineContext& ctx);
void reportDays(EngineContext& ctx);
void reportHours(EngineContext& ctx);
void reportWebFiles(EngineContext& ctx, int16_t sortMode, std::string_view typeFilter);
void reportFileTypes(EngineContext& ctx, int16_t sortMode);
void reportFileCodes(EngineContext& ctx, int16_t sortMode);
void reportVisitors(EngineContext& ctx, int16_t sortMode, std::string_view typeFilter);
void reportDomains(EngineContext& ctx, int16_t sortMode, std::string_view typeFilter);
void reportDomainTypes(EngineContext& ctx, int16_t sortMode);
void reportCountries(EngineContext& ctx, int16_t sortMode);
void reportIpVisitors(EngineContext& ctx, int16_t sortMode);
void reportUserNames(EngineContext& ctx, int16_t sortMode);
void reportReferringSites(EngineContext& ctx, int16_t sortMode);
void reportNewsgroups(EngineContext& ctx, int16_t sortMode);
void reportSearchPhrases(EngineContext& ctx, int16_t sortMode);
void reportKeywords(EngineContext& ctx, int16_t sortMode);
void reportFilterList(EngineContext& ctx, int16_t sortMode);
void listFileTypes(EngineContext& ctx);
void listDomainTypes(EngineContext& ctx);

// History of one item, or (reset == 0) of this item together with the
// selection left by the previous history or tracking call. Returns 1 when the
// report number has a history and the report was produced, else 0.
int16_t historyReport(EngineContext& ctx, int16_t reportNumber, std::string_view itemText,
                      int32_t fallbackSymbol, int16_t reset);
// Day-by-day tracking of one item. Returns 1 when handled, else 0.
int16_t trackingReport(EngineContext& ctx, int16_t reportNumber, std::string_view itemText,
                       int32_t fallbackSymbol);

// Called by the replay in history mode for the pending record (see
// symbols.h, ReplayState): prints it and may set stopRequested.
void printPendingRecord(EngineContext& ctx);
