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
// - Beside its lines a producer gives the same figures once more as rows
//   (items, statistics, history records), for the exporters of
//   reports/export.h: a row is given where its line is written, from the
//   same selection and counts, so the two never disagree. A sink that prints
//   lines ignores the rows (the defaults do nothing), and an exporter
//   ignores the lines. Views in a row live only for the call.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/diagnostics.h"

// One listed item of a summary report, the filter list or a tracking (a
// day). `description` is what the line shows after the name (a weekday, a
// country's or a code's description), or for the filter list the report
// the item belongs to.
struct ItemRow {
    std::string_view name;
    std::string_view description;
    int64_t count;
};

// The close of a list of items: what its footer says. `allTotal` is the sum
// over every item the report selected, before a top-N cut; `complete` is
// false when a full day list dropped days.
struct ItemsFooter {
    int64_t listed;
    int64_t total;
    int64_t allTotal;
    bool cutToTop;
    bool complete;
};

// One record of a history. `time` is hh:mm:ss; `spentSeconds` is -1 when the
// time spent is not known; `visit` counts the visits from 1 for the whole
// history.
struct HistoryRow {
    std::string_view date;
    std::string_view time;
    std::string_view client;
    std::string_view code;
    int64_t size;
    std::string_view file;
    std::string_view referringSite;
    std::string_view user;
    int32_t spentSeconds;
    int32_t visit;
    std::string_view agent;  // the record's user agent; empty for none
};

class ReportSink : public MessageSink {
public:
    // Rows: see the contract above.
    virtual void beginItems(int64_t /*allTotal*/) {}
    virtual void addItem(const ItemRow& /*item*/) {}
    virtual void endItems(const ItemsFooter& /*footer*/) {}
    virtual void addStatistic(std::string_view /*key*/, int64_t /*value*/) {}
    virtual void addStatisticText(std::string_view /*key*/, std::string_view /*value*/) {}
    virtual void addHistoryRecord(const HistoryRow& /*record*/) {}
    // A line that tells of a fault in the report (a full list, a history
    // that cannot be shown), given beside that line so that no export loses it.
    virtual void addNotice(std::string_view /*text*/) {}

    virtual void clearReport() = 0;
    virtual void addTaggedLine(std::string_view text, int32_t tag) = 0;
    virtual void replaceLine(int32_t position, std::string_view text) = 0;
    virtual void repaintReport() = 0;
    virtual void clearTypes() = 0;
    virtual void addTypeLine(std::string_view text) = 0;
};

// Sink that keeps none of the report's lines (a data export takes the rows).
class LinelessSink : public ReportSink {
public:
    void clearReport() override {}
    void addLine(std::string_view) override {}
    void addTaggedLine(std::string_view, int32_t) override {}
    void replaceLine(int32_t, std::string_view) override {}
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view) override {}
};

// Sink that drops everything.
class NullSink final : public LinelessSink {
public:
    void setProgress(int32_t) override {}
};
