// A ReportSink that records every call, for tests: the report lines with
// their tags, the type lines, progress positions and repaint calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_sink.h"

struct RecordedLine {
    std::string text;
    int32_t tag = 0;
    bool operator==(const RecordedLine&) const = default;
};

class RecordingSink final : public ReportSink {
public:
    std::vector<RecordedLine> lines;
    std::vector<std::string> typeLines;
    std::vector<int32_t> progress;
    std::vector<int64_t> streamProgress;  // bytes read, for a stream
    int repaints = 0;
    int clears = 0;

    void clearReport() override;
    void addLine(std::string_view text) override;
    void addTaggedLine(std::string_view text, int32_t tag) override;
    void replaceLine(int32_t position, std::string_view text) override;
    void repaintReport() override;
    void clearTypes() override;
    void addTypeLine(std::string_view text) override;
    void setProgress(int32_t position) override;
    void setStreamProgress(int64_t bytesRead) override { streamProgress.push_back(bytesRead); }

    // The report lines joined with '\n' (each line followed by one).
    std::string text() const;
    // The same, each line prefixed by "[tag] " when its tag is not 0.
    std::string taggedText() const;
    std::vector<std::string> texts() const;
};
