// The reports' one output channel, which the desktop view, the console
// program and the tests implement.
//
// Contract
// - ReportSink is the only way report lines, type lines and progress leave
//   the engine; the engine never reads anything back from it. Its message
//   part (addLine, setProgress) is what a load writes to.
// - Tags are symbol indexes (summary and tracking lines whose name was cut)
//   or 1-based columns (history lines: see historyVisitorColumn and
//   historyFileColumn in reports/history_report.h).
// - Texts are 8-bit byte strings without line terminators.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/diagnostics.h"

class ReportSink : public MessageSink {
public:
    virtual void clearReport() = 0;
    virtual void addTaggedLine(std::string_view text, int32_t tag) = 0;
    virtual void replaceLine(int32_t position, std::string_view text) = 0;
    virtual void repaintReport() = 0;
    virtual void clearTypes() = 0;
    virtual void addTypeLine(std::string_view text) = 0;
};

// Sink that drops everything.
class NullSink final : public ReportSink {
public:
    void clearReport() override {}
    void addLine(std::string_view) override {}
    void addTaggedLine(std::string_view, int32_t) override {}
    void replaceLine(int32_t, std::string_view) override {}
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view) override {}
    void setProgress(int32_t) override {}
};
