// Helpers for tests that need log files: temporary folders that clean up
// after themselves, writing a log, loading it into an engine context, and a
// loaded log bundled with its report settings, totals, history pages and a
// recording sink.
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "reports/history_report.h"
#include "reports/report_session.h"
#include "reports/reports.h"
#include "symbols/engine_context.h"
#include "support/recording_sink.h"

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to a file of that name in the folder; returns its path.
    std::string write(std::string_view name, std::string_view content) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
// `text` compressed as one gzip member, and as one zstd frame.
std::string gzipped(const std::string& text);
std::string zstdCompressed(const std::string& text);
// Path of a file under tests/fixtures.
std::string fixturePath(std::string_view name);

// Runs the engine on `logPath` with optional option words; the context's
// message sink (if any) records. The a, s and t dumps go to `dumpStream`.
void runEngine(EngineContext& ctx, const std::string& logPath,
               std::initializer_list<const char*> options = {}, FILE* dumpStream = nullptr);
// Writes `content` as access.log into `dir`, runs the engine on it.
std::string loadLog(EngineContext& ctx, const TempDir& dir, std::string_view content,
                    std::initializer_list<const char*> options = {}, FILE* dumpStream = nullptr);

// A combined-format log line of exactly `length` bytes (its LF included),
// lengthened by a padded request path; `serial` varies the client.
std::string lineOfLength(size_t length, int serial = 0);

// The history as text: one entry per item, "{Kind} name".
std::vector<std::string> historyText(const EngineContext& ctx);
// The symbol of a given name and kind name ("{File}"), or -1.
int32_t symbolOf(const EngineContext& ctx, std::string_view name, std::string_view kindName);
// The logs the project carries, sorted: the examples, the test fixtures
// and the fuzz seeds.
std::vector<std::string> bundledLogs();
// Copies examples/<name> into `dir` (so that the filter file written beside
// it stays out of the source tree); returns the copy's path.
std::string copyExample(const TempDir& dir, std::string_view name);

// A report session whose load messages, progress and report lines all go to
// one recording sink: what most engine tests drive.
struct TestSession : ReportSession {
    RecordingSink sink;

    TestSession() { log.diagnostics.sink = &sink; }
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    using ReportSession::request;
    ReportRequest request() { return ReportSession::request(sink); }
    // The history of an item (a new selection unless `reset` is false), or
    // the next page of the last one.
    int16_t history(int16_t report, std::string_view item, int32_t fallback = 0, bool reset = true,
                    bool continuing = false) {
        return historyReport(request(), pages, HistoryQuery{report, item, fallback, reset, continuing});
    }
    int16_t tracking(int16_t report, std::string_view item, int32_t fallback = 0) {
        return trackingReport(request(), pages, report, item, fallback);
    }
};
