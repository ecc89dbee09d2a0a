// Output other programs read: every report, history and tracking as TSV,
// CSV or JSON, and the records of a log one per line. The console program
// and the desktop's File > Export write through these, so both write the
// same bytes for the same report.
//
// Contract
// - ExportSink takes the rows a producer gives beside its lines
//   (reports/report_sink.h) and appends a document to a string; it ignores
//   the lines. The front end brackets the producer's call(s) with
//   beginReport and endReport, and several reports with beginDocument and
//   endDocument (JSON: one object holding every report; TSV and CSV hold
//   one table, so they take one report).
// - The columns (and the JSON keys) are the tables of
//   reports/export_tables.cpp; the README lists them. Counts are plain
//   integers; a share is the count over the sum of every item the report
//   selected, with 6 decimals.
// - CSV follows RFC 4180: a field with a comma, a quote, CR or LF is quoted
//   (quotes doubled), lines end in CR LF. TSV lines end in LF, and a tab,
//   LF, CR or backslash in a field is written \t, \n, \r, \\. CSV and TSV
//   carry the log's bytes unchanged. JSON follows RFC 8259 and is UTF-8:
//   valid UTF-8 is kept, and every byte that is not part of a valid UTF-8
//   sequence is written \u00XX, its Latin-1 reading.
// - exportRecords walks the history once (the ordinary replay, so it keeps
//   to whatever the replay selects) and writes every record the filter
//   leaves, one per line (JSON Lines for JSON), through a fixed buffer: no
//   allocation per record, nothing of the log held besides the buffer.
// - A JSON report object ends with "notices": the lines that told of a
//   fault in the report (a full list, a history that cannot be shown), [] for
//   none.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_session.h"
#include "reports/reports.h"

enum class ExportFormat : uint8_t { text, tsv, csv, json };

// The format named `word` ("text", "tsv", "csv", "json"); nullopt otherwise.
std::optional<ExportFormat> exportFormatOf(std::string_view word);

// What a document's rows are: items (summary reports, the filter list, a
// tracking), statistics (the general statistics) or history records.
enum class ExportShape : uint8_t { items, statistics, history };
ExportShape shapeOfReport(int16_t number);

// What a report was asked for: written with every row (TSV, CSV) or once
// (JSON).
struct ExportHeader {
    std::string_view report;   // the console name, "history" or "tracking"
    std::string_view caption;  // the report's caption, or what the history or tracking shows
    const ReportSettings& settings;
    std::string_view typeFilter;
    ExportShape shape;
};

// Field encoders, appending to `out`.
void appendCsvField(std::string& out, std::string_view field);
void appendTsvField(std::string& out, std::string_view field);
void appendJsonString(std::string& out, std::string_view text);

class ExportSink final : public LinelessSink {
public:
    // Progress of a long report goes to `progress` when it is given.
    ExportSink(ExportFormat format, std::string& out, MessageSink* progress = nullptr)
        : format_(format), out_(out), progress_(progress) {}

    void beginDocument();
    void endDocument();
    void beginReport(const ExportHeader& header);
    void endReport();

    void beginItems(int64_t allTotal) override;
    void addItem(const ItemRow& item) override;
    void endItems(const ItemsFooter& footer) override;
    void addStatistic(std::string_view key, int64_t value) override;
    void addStatisticText(std::string_view key, std::string_view value) override;
    void addHistoryRecord(const HistoryRow& record) override;
    void addNotice(std::string_view text) override;
    // The notices of every report so far, without their framing blanks.
    const std::vector<std::string>& notices() const { return notices_; }

    // The lines are the text report's; an export ignores them (LinelessSink).
    void setProgress(int32_t position) override {
        if (progress_ != nullptr) progress_->setProgress(position);
    }

private:
    void beginRow();
    void field(std::string_view text);
    void field(int64_t value);
    void key(std::string_view name);
    void endRow();
    void statistic(std::string_view key, std::string_view text, bool quoted);

    ExportFormat format_;
    std::string& out_;
    MessageSink* progress_;
    std::vector<std::string> notices_;
    size_t reportNotices_ = 0;   // notices_ before the report being written
    std::string settingFields_;  // the setting columns of every TSV or CSV row
    size_t column_ = 0;
    int64_t allTotal_ = 0;
    ItemsFooter footer_{0, 0, 0, false, true};
    int64_t rank_ = 0;
    int64_t historyRecords_ = 0;
    bool firstRow_ = true;
    bool severalReports_ = false;
    bool firstReport_ = true;
    ExportShape shape_ = ExportShape::items;
};

// ---- The documents both front ends write ----
// Each appends one whole document to `out` (progress of a long one goes to
// `progress` when given, the report's notices to `notices`: a JSON document
// holds them too, a TSV or CSV table cannot) and leaves the session's
// history pages alone. A history or tracking is written whole: the page
// length is the screen's.

// An item of a history or a tracking: its report, its text as the report
// shows it and its symbol (used when no symbol has the text).
struct ExportItem {
    int16_t report;
    std::string_view text;
    int32_t symbol;
};

// The report-pane caption of report `number`, its %s filled with typeFilter.
std::string reportCaption(int16_t number, std::string_view typeFilter);
// "History of R:ITEM", "History of R:ITEM and R:ITEM", "Tracking of R:ITEM".
std::string historyCaption(const ExportItem& first, const ExportItem* second);
std::string trackingCaption(const ExportItem& item);

void exportReport(const ReportSession& s, ExportFormat format, int16_t number, std::string_view typeFilter,
                  std::string& out, MessageSink* progress = nullptr, std::vector<std::string>* notices = nullptr);
// Every report in order, in one document. REQUIRES: format is json.
void exportAllReports(const ReportSession& s, ExportFormat format, std::string_view typeFilter, std::string& out,
                      MessageSink* progress = nullptr, std::vector<std::string>* notices = nullptr);
// The history of `first`, or of `first` and `second` together; false (and
// nothing written) when there is none.
bool exportHistory(const ReportSession& s, ExportFormat format, const ExportItem& first, const ExportItem* second,
                   std::string& out, MessageSink* progress = nullptr, std::vector<std::string>* notices = nullptr);
// The tracking of `item`; false (and nothing written) when there is none.
bool exportTracking(const ReportSession& s, ExportFormat format, const ExportItem& item, std::string& out,
                    MessageSink* progress = nullptr, std::vector<std::string>* notices = nullptr);

// Writes every record of `log` that the filter of `settings` leaves to
// `out` as TSV, CSV or JSON Lines (a header line first for TSV and CSV),
// a filtered user agent's records left out as well (the agents' filter
// marks must be renewed first: markFilteredAgents).
// Returns 0, or the errno of the first failed write (nothing more is
// written after it). REQUIRES: format is not text.
int exportRecords(const EngineContext& log, const ReportSettings& settings, ExportFormat format, FILE* out);
