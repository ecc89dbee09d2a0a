// Shared by the fuzz targets: a report sink that checks what the engine
// promises of every call it makes, a scratch folder for the files a target
// writes, the small tables the log targets load with, and a failure path that names the broken promise and aborts, so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_sink.h"
#include "symbols/engine_context.h"

// Prints "zembrat fuzz: <what>" and aborts.
[[noreturn]] void fuzzFailure(std::string_view what);
inline void fuzzCheck(bool condition, std::string_view what) {
    if (!condition) fuzzFailure(what);
}

// A folder of this process under the system's temporary folder, made on
// first use and removed at exit.
const std::filesystem::path& scratchFolder();
void writeBytes(const std::filesystem::path& path, const uint8_t* data, size_t size);
std::string readBytes(const std::filesystem::path& path);
// Removes a file the engine may have left read-only; a missing file is fine.
void removeFile(const std::filesystem::path& path);
// The bytes compressed as one gzip member (zlib), and whether bytes begin
// with the gzip or zstd magic.
std::string gzipBytes(const uint8_t* data, size_t size);
bool startsCompressed(const uint8_t* data, size_t size);

// Small capacities under which a log of a few kilobytes refills the window,
// meets overlong lines and, when they are fixed, fills the symbol table, the
// history, the report lists and the tracking's day list; when they grow, it
// makes every table grow. Small tables also keep a run cheap: the default
// sizes cost megabytes of cleared memory per load.
EngineLimits smallLimits(bool fixed);

// Checks every sink call against the engine's contract: no line carries a
// line feed, replaceLine names a line of the report being written, tags are
// symbol indexes of the current table (history lines: columns), progress is
// never negative. begin() starts a new report. The lines' storage is kept
// from report to report, so that a run allocates for its longest report
// only, not for every line of every report.
class CheckingSink final : public ReportSink {
public:
    explicit CheckingSink(const EngineContext& ctx) : ctx_(ctx) {}
    void begin() { used_ = 0; }
    // True when the report just written stopped at its length limit.
    bool pageWasCut() const;

    void clearReport() override { used_ = 0; }
    void addLine(std::string_view text) override;
    void addTaggedLine(std::string_view text, int32_t tag) override;
    void replaceLine(int32_t position, std::string_view text) override;
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view text) override;
    void setProgress(int32_t position) override;

private:
    const EngineContext& ctx_;
    std::vector<std::string> lines_;  // the report's lines are the first used_
    size_t used_ = 0;
};

// The names a filter file holds, read the way the engine reads them: the
// text ends at the first Ctrl-Z, one name per line feed, a carriage return
// before the line feed dropped, a last line without line feed taken whole.
std::vector<std::string> filterFileNames(std::string_view text);
