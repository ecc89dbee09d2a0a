// The console program zembrat-report: the engine's second front end. It loads
// one log, optionally edits the filter, prints one report, every report, a
// types list, a history or a tracking report to standard output, and closes
// the engine (which writes the filter file beside the log).
//
// Contract
// - parseCommandLine turns the arguments (without the program name) into a
//   CliOptions or an error message; it never touches the engine, so every
//   option rule is checked before a log is read. Report names and numbers
//   come from reportCatalog().
// - ConsoleSink prints exactly the lines the report pane would hold: the
//   lines of one report are kept until the report is done (replaceLine and
//   clearReport may change earlier lines) and written by flushReport, one
//   per line. Type lines are kept sorted, as the types pane keeps them.
//   Once a write to the output has failed (a closed pipe, a full disk) the
//   sink writes nothing more and keeps the error.
// - runConsoleProgram returns the exit status: 0 success, 1 a failed engine
//   call or an item the log does not have (message on `err`), 2 a usage
//   error. It always closes the engine before it returns.
// - The filter edits of a command hold only when the command succeeds: an
//   edit naming an item the log does not have, or any later failure, leaves
//   the filter file as it was. A failed write of the output ends the
//   printing with a message and status 1, and the edits are still saved.
//   The filter file's notices (a file not used or not saved) go to `err`.
// - A filter edit's item may be a pattern (reports/item_patterns.h): a text
//   that names an item is that item; otherwise a pattern edits every item
//   it matches, and one that matches nothing fails the command like an
//   unknown item.
// - --from, --until and --where set the history's record scope before the
//   first accumulation: every report, history and tracking counts only the
//   records in it. A --where item the log does not have fails the command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logread/log_format.h"
#include "reports/catalog.h"
#include "reports/export.h"
#include "reports/report_sink.h"
#include "reports/reports.h"

// Exit statuses of the program.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

inline constexpr std::string_view programName = "zembrat-report";

// An item named on the command line as R:ITEM: a report number and the item
// text as that report shows it.
struct ItemQuery {
    int16_t report = 0;
    std::string item;
    bool operator==(const ItemQuery&) const = default;
};

struct FilterEdit {
    bool add = true;  // false: remove from the filter
    ItemQuery query;
    bool operator==(const FilterEdit&) const = default;
};

struct CliOptions {
    std::string logPath;
    std::vector<std::string> moreLogPaths;  // read with logPath as one log
    std::string filterFilePath;             // --filter-file; empty: beside the first log
    bool help = false;
    bool version = false;
    int16_t report = reportGeneral;  // the report printed when nothing else is asked for
    bool all = false;                // every report, each under its caption
    bool types = false;              // the types list of report 3, 6 or 7
    ReportSettings settings;         // starts at the defaults of a fresh view
    std::string typeFilter = "*";
    std::optional<ItemQuery> history;
    std::optional<ItemQuery> subset;  // second item of a two-item history
    std::optional<ItemQuery> tracking;
    bool allPages = false;            // continue a cut history to its end
    // The record scope: the first and last day counted (day numbers,
    // symbols/record_scope.h) and the items every counted record carries.
    std::optional<int32_t> fromDay;
    std::optional<int32_t> untilDay;
    std::vector<ItemQuery> where;     // in command-line order
    std::vector<FilterEdit> filterEdits;   // in command-line order
    std::vector<std::string> engineWords;  // option words for run()
    bool fixedLimits = false;              // --limits fixed
    int32_t threads = 0;                   // --threads; 0: the default (defaultLoadThreads)
    bool noSave = false;                   // --no-save: the filter file is never written
    ExportFormat format = ExportFormat::text;  // --format
    bool records = false;                  // --records: every record, one per line
    std::string geoipDir;                  // --geoip-dir: empty for the default folder
    LayoutRequest layout;                  // --log-format and --client
};

struct ParseResult {
    CliOptions options;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

ParseResult parseCommandLine(std::span<const std::string_view> args);
std::string helpText();
// The program's name, the version of this build and, when the build knew it,
// its commit: one line each, ending in a newline.
std::string versionText();

// Draws a one-line progress bar on a terminal; does nothing when disabled.
class ProgressBar {
public:
    ProgressBar(FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {}
    void show(int32_t position);  // 0..100; larger values are clamped
    // For a stream of unknown length: the bytes read so far, in place of
    // the bar.
    void showBytes(int64_t bytesRead);
    void finish();                // erases the bar if one was drawn

private:
    FILE* stream_;
    bool enabled_;
    int32_t shown_ = -1;
    bool drawn_ = false;
};

class ConsoleSink final : public ReportSink {
public:
    ConsoleSink(FILE* out, ProgressBar* progress) : out_(out), progress_(progress) {}

    void clearReport() override;
    void addLine(std::string_view text) override;
    void addTaggedLine(std::string_view text, int32_t tag) override;
    void replaceLine(int32_t position, std::string_view text) override;
    void repaintReport() override {}
    void clearTypes() override;
    void addTypeLine(std::string_view text) override;
    void setProgress(int32_t position) override;
    void setStreamProgress(int64_t bytesRead) override;

    // Writes the report lines held, one per line, and forgets them.
    void flushReport();
    // Writes the type lines in the types pane's order.
    void flushTypes();
    // Writes `text` as it is (unless the output has failed).
    void write(std::string_view text);
    // The errno of the first failed write of the output; 0 while none failed.
    int outputError() const { return outputError_; }
    // The output itself, for what is written as it is made (--records);
    // such a writer tells its failure with setOutputError.
    FILE* stream() const { return out_; }
    void setOutputError(int error) {
        if (outputError_ == 0) outputError_ = error;
    }
    // Forgets the report lines without writing them.
    void discardReport() { lines_.clear(); }
    const std::vector<std::string>& lines() const { return lines_; }
    // The type lines in the order of the sorted types pane.
    std::vector<std::string> sortedTypeLines() const;

private:
    FILE* out_;
    ProgressBar* progress_;
    std::vector<std::string> lines_;
    std::vector<std::string> typeLines_;
    int outputError_ = 0;

    void writeLine(std::string_view line);
};

// The report-pane caption of report `number`, its %s filled with typeFilter.
std::string captionOf(int16_t number, std::string_view typeFilter);

int runConsoleProgram(const CliOptions& options, FILE* out, FILE* err);
