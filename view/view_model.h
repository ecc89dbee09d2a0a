// The report view's logic, with no GUI toolkit: the view state, the dispatch
// of the reports, the remembered positions per report and per filter
// state, drill-down into history and tracking, Back, filter editing, refresh
// and resizing, and the enabled and checked state of every command.
//
// Contract
// - ViewModel owns all view state, one EngineContext and the view's
//   ReportSettings. It talks to its three list panes only through ListPane
//   and to the window around it only through ViewHost, so a test can drive
//   it with fake panes and a real engine.
// - What the report pane shows is one ViewDisplay; the history or tracking
//   on view is described by a ViewQuery, from which Back, Refresh and the
//   filter and count commands produce it again.
// - Every new history (a double click, History, Subset, a day of a tracking)
//   starts from its first record with its total line; only the double click
//   on the line that ends a cut page continues the history on view.
// - The host owns the pane objects. createPane returns a pane that stays valid
//   until destroyPane of the same id or the next createPane of that id.
// - With no log open (logPath empty) every operation does nothing, and every
//   command except those of the application is disabled.
// - The chart: while the chart pane is wanted and the Daily Access or Hourly
//   Access report or a tracking is on view, chartShown() is true and
//   chartSeries() holds the values of the report's lines
//   (reports/chart_series.h); otherwise the series is empty. Every change of
//   either is told to the host by chartChanged().
// - The record scope (symbols/record_scope.h): Date Range and Reports for
//   this Item set the history's scope, so every report, history, tracking
//   and chart counts only its records; every caption names it. Back
//   over a report returns to the scope before the last change; a new log
//   starts without one. The scope is never saved.
// - Add to Filter... takes R:ITEM, the item a pattern as the console
//   program takes it (reports/item_patterns.h); one that names nothing is
//   told through the host and changes nothing.
// - Every engine call is synchronous; nothing here is reentrant.
// - Running out of memory (std::bad_alloc) in any operation never leaves it:
//   the log is closed, which frees its tables and writes its filter file
//   with every edit made so far (none when it was the load that failed,
//   and the file is then left as it was), and the host is shown the message
//   of the step that failed (reports/out_of_memory.h). The view is then an
//   empty document, ready for the next log.
// - Texts are 8-bit byte strings. Lines, item texts, type entries and type
//   filters are held whole (std::string): no length is cut to a fixed field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reports/catalog.h"
#include "reports/chart_series.h"
#include "reports/export.h"
#include "reports/history_report.h"
#include "reports/report_session.h"
#include "reports/reports.h"
#include "symbols/engine_context.h"
#include "symbols/record_scope.h"
#include "view/commands.h"

// ---- Panes ----

enum class PaneId { names, types, report };

struct PaneRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PaneRect&) const = default;
};

// The list-box operations the view needs. Positions are 0-based; -1 means
// none. Out-of-range positions are ignored by setters and give "" / 0 / -1.
class ListPane {
public:
    virtual ~ListPane() = default;
    virtual void setCaption(std::string_view text) = 0;
    virtual void setFormFont() = 0;
    virtual void setReportFont(int32_t tenthsOfPoint) = 0;
    // Tab stop in dialog units; the report pane keeps the default stops.
    virtual void setTabStop(int32_t dialogUnits) = 0;
    virtual void repaintNow() = 0;
    virtual void clear() = 0;
    // Appends; returns the new line's position.
    virtual int32_t addLine(std::string_view text, int32_t tag) = 0;
    virtual void insertLine(int32_t position, std::string_view text, int32_t tag) = 0;
    virtual void deleteLine(int32_t position) = 0;
    virtual std::string lineText(int32_t position) const = 0;
    virtual int32_t lineTag(int32_t position) const = 0;
    virtual int32_t lineCount() const = 0;
    virtual int32_t selection() const = 0;
    virtual void setSelection(int32_t position) = 0;  // -1: no line selected
    virtual int32_t topLine() const = 0;
    virtual void setTopLine(int32_t position) = 0;    // -1: left where it is
    // Bottom edge of line 0 in the pane's coordinates (its height in pixels).
    virtual int32_t firstLineBottom() const = 0;
};

// A range of days, both included (day numbers, symbols/record_scope.h).
struct DayRange {
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const DayRange&) const = default;
};

// What the view needs of the window around it.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Makes a fresh, empty pane (destroying one of the same id first).
    virtual ListPane& createPane(PaneId id, const PaneRect& rect) = 0;
    virtual void destroyPane(PaneId id) = 0;
    virtual int32_t clientWidth() const = 0;
    virtual int32_t clientHeight() const = 0;
    virtual void setWindowTitle(std::string_view title) = 0;
    virtual void repaintWindow() = 0;
    virtual void showProgress() = 0;
    virtual void setProgress(int32_t position) = 0;  // clamped to 0..100
    // A stream of unknown length: the bar shows activity, not a position.
    virtual void setProgressActivity(int64_t bytesRead) = 0;
    virtual void hideProgress() = 0;
    virtual void setWaitCursor(bool on) = 0;
    // Closing a log turns the document into a new, empty one.
    virtual void resetDocument() = 0;
    // The main frame keeps the report font size for the next program run.
    virtual void storeFontSize(int32_t tenthsOfPoint) = 0;
    // The chart's series or its being shown may have changed.
    virtual void chartChanged() = 0;
    // The Date Range dialog: two days within `bounds`, starting at `shown`;
    // nullopt when it was cancelled.
    virtual std::optional<DayRange> askDateRange(const DayRange& /*shown*/, const DayRange& /*bounds*/) {
        return std::nullopt;
    }
    // The Add to Filter dialog: an R:ITEM text; nullopt when it was cancelled.
    virtual std::optional<std::string> askFilterPattern() { return std::nullopt; }
    // A message the user must see (why a command changed nothing, a step
    // that ran out of memory); the host shows it and returns when it was seen.
    virtual void showMessage(std::string_view text) = 0;
};

// ---- Remembered positions ----

using ReportPositions = std::array<int32_t, reportCount>;

struct TypePositions {
    int32_t fileTypeSelection = -1, fileTypeTopLine = -1;
    int32_t domainTypeSelection = -1, domainTypeTopLine = -1;
    bool operator==(const TypePositions&) const = default;
};

inline constexpr std::string_view allTypes = "*";

struct PositionMemory {
    ReportPositions selection{};
    ReportPositions topLine{};
    int32_t historySelection = -1, historyTopLine = -1;
    int32_t trackingSelection = -1, trackingTopLine = -1;
    TypePositions types;
    PositionMemory() { selection.fill(-1); topLine.fill(-1); }
};

// One slot per filter state (0 off, 1 on): the positions and type choices in
// force under that state.
struct FilterModeSlot {
    ReportPositions selection{};
    ReportPositions topLine{};
    TypePositions types;
    std::string fileTypeFilter{allTypes};
    std::string domainTypeFilter{allTypes};
    FilterModeSlot() { selection.fill(-1); topLine.fill(-1); }
};
using FilterModeMemory = std::array<FilterModeSlot, 2>;

// ---- Items picked from lines ----

struct PickedItem {
    std::string text;
    int32_t kind = 0;    // a ReportNumber
    int32_t symbol = 0;  // 0 when the line gives none
    bool operator==(const PickedItem&) const = default;
};

// The last three lines of every report are its closing lines.
inline constexpr int32_t closingLines = 3;

// The item of line `selected` (of `lineCount`) of a summary, filter-list or
// tracking report: its text up to the first double space, and the line's tag
// as symbol. The kind is left 0 for the caller to fill.
std::optional<PickedItem> pickReportItem(int32_t selected, int32_t lineCount,
                                         std::string_view line, int32_t tag);
// The item of a history line, found at the column its tag names
// (historyVisitorColumn or historyFileColumn).
std::optional<PickedItem> pickHistoryItem(int32_t selected, std::string_view line, int32_t tag);

// The text of a types-pane entry up to its first tab, where the search for
// the tab starts at the second character ("*\t(all)" gives "*"). The pane's
// order is typeEntryBefore (reports/drill_down.h).
std::string typeFilterOf(std::string_view entry);

// ---- What the report pane shows ----

enum class ViewDisplay {
    report,         // the current report
    history,        // the history of one item
    subsetHistory,  // a two-item history, or the tracked item on one day
    tracking,       // one item day by day
};

// What the history or tracking on view was asked for.
struct ViewQuery {
    PickedItem first;             // the history's item; the first of a two-item history
    PickedItem asked;             // the item of the last history call: the second
                                  // of a two-item history, the day of a tracking
    bool reset = true;            // `asked` started a new selection (else it narrowed one)
    bool continuing = false;      // the page on view continues the page before it
    PickedItem tracked;           // the tracked item
    bool overTracking = false;    // a tracking was shown since the report: Back from
                                  // a two-item history returns to it
};

// ---- Pane geometry ----

inline constexpr int32_t leftColumnRight = 130;
inline constexpr int32_t reportPaneLeft = 131;
inline constexpr int32_t namesPaneLines = 18;
inline constexpr int32_t namesPaneExtra = 11;
inline constexpr int32_t namesPaneFirstBottom = 299;
inline constexpr int32_t namesTabStop = 43;
inline constexpr int32_t typesTabStop = 35;
// A resize keeps at most this many lines of the report pane.
inline constexpr int32_t keptLinesOnResize = 100;

// ---- Font sizes (tenths of a point) ----

inline constexpr int32_t defaultFontSize = 80;
inline constexpr int32_t smallestFontSize = 70;
inline constexpr int32_t largestFontSize = 120;

// ---- The view model ----

class ViewModel {
public:
    explicit ViewModel(ViewHost& host);
    ~ViewModel();
    ViewModel(const ViewModel&) = delete;
    ViewModel& operator=(const ViewModel&) = delete;

    // The document became current: `path` is its path ("" for an empty
    // document), `fontSize` the size the main frame keeps.
    void initialUpdate(std::string_view path, int32_t fontSize);
    // The same for several logs read as one (see symbols/engine_context.h):
    // the document is the first path; the window title names the first log
    // read and how many more.
    void initialUpdate(std::span<const std::string> paths, int32_t fontSize);
    // Application exit: releases the engine, which writes the filter file.
    void shutdown();

    // User actions on the panes.
    void chooseReport();          // the names pane's selection changed
    void chooseType();            // the types pane's selection changed
    void rememberPosition();      // the report pane's selection changed
    void doubleClick();           // double click on the report pane
    // Right button at (x, y) in the report pane's list coordinates over
    // `line` (-1 for none). True when the pop-up menu is to be shown; the
    // line is then selected.
    bool contextMenuRequest(int32_t x, int32_t y, int32_t line);
    void resize(int32_t width, int32_t height);
    // A click on bar `index` of the chart: on a day's bar, the same as a
    // double click on that day's line; on any other bar, nothing.
    void chartBarClicked(int32_t index);
    // The chart pane is wanted (the View menu's item); when it is not, no
    // series is made.
    void setChartWanted(bool wanted);

    // Commands of the menus; a disabled command does nothing.
    CommandState commandState(CommandId id) const;
    void execute(CommandId id);

    // State, for the binding and for tests.
    bool logOpen() const { return !logPath_.empty(); }
    const std::string& logPath() const { return logPath_; }
    EngineContext& engine() { return session_->log; }
    const EngineContext& engine() const { return session_->log; }
    ReportSettings& settings() { return session_->settings; }
    const ReportSettings& settings() const { return session_->settings; }
    // The counts need an accumulation before they are read again.
    bool accumulationDue() const { return needsAccumulation_; }
    int16_t currentReport() const { return currentReport_; }
    int32_t fontSize() const { return fontSize_; }
    const std::string& fileTypeFilter() const { return fileTypeFilter_; }
    const std::string& domainTypeFilter() const { return domainTypeFilter_; }
    const PositionMemory& positions() const { return positions_; }
    ViewDisplay display() const { return display_; }
    const ViewQuery& query() const { return query_; }
    bool historyShown() const { return display_ == ViewDisplay::history || display_ == ViewDisplay::subsetHistory; }
    // The tracking, or a history reached from it.
    bool trackingShown() const { return display_ == ViewDisplay::tracking || (historyShown() && query_.overTracking); }
    bool subsetHistory() const { return display_ == ViewDisplay::subsetHistory; }
    bool backAvailable() const { return backAvailable_; }
    bool resized() const { return resized_; }
    const PickedItem& historyItem() const { return query_.first; }
    const PickedItem& trackedItem() const { return query_.tracked; }
    bool chartWanted() const { return chartWanted_; }
    bool chartShown() const { return chartShown_; }
    // File > Export: offered while a loaded log is on view.
    bool canExport() const { return logOpen() && !session_->log.failed(); }
    // The display on view (the report with its type filter, the whole
    // history, the two-item history, the tracking) as a document of
    // `format`: the bytes zembrat-report writes for the same request.
    // Empty when canExport() is false or the engine has no such history.
    // What the report told of a fault (a full list ...) goes to `notices`.
    std::string exportDocument(ExportFormat format, std::vector<std::string>* notices = nullptr) const;
    const ChartSeries& chartSeries() const { return chart_; }
    // The chart's title: the caption of the report on view.
    const std::string& chartCaption() const { return chartCaption_; }
    // The hover text of bar `index`: its label and exact count with the
    // count word ("02/Jan/2000: 1,234 bytes"); "" for no such bar.
    std::string chartTip(int32_t index) const;
    // The report-pane caption of report `number` with the type filters now
    // in force.
    std::string reportCaption(int16_t number) const;
    // The names-pane entry of report `number` with the last totals.
    std::string namesEntry(int16_t number) const;
    // What a caption ends with under a record scope ("  [range, items]");
    // empty without one.
    std::string scopeCaption() const;

    // The record scope in force, and the scopes Back returns to.
    const RecordScope& scope() const { return session_->log.history.scope; }
    size_t scopesBack() const { return scopeBack_.size(); }
    // The first and last day of the log's records; nullopt without a record.
    std::optional<DayRange> logDays() const;
    // Counts only the records of `range` from now on (nullopt: every day); a
    // bound on the log's first or last day leaves that end open.
    void setDateRange(std::optional<DayRange> range);
    // Every report counts only the records of the item of the selected line
    // (with those of the scope before); false when the line has none.
    bool reportsForItem();
    // Adds the items R:ITEM names to the filter; the message of what went
    // wrong, or an empty text.
    std::string addPatternToFilter(std::string_view text);

private:
    class PaneSink;
    // The step an operation is in, for the message when memory runs out.
    enum class MemoryStep { load, report, save };
    // Runs `operation`; an allocation failure in it ends in outOfMemory.
    void guarded(MemoryStep step, const std::function<void()>& operation);
    void outOfMemory(MemoryStep step);
    // The bodies of the public operations of the same names.
    void initialUpdateNow(std::string_view path, int32_t fontSize);
    void chooseReportNow();
    void chooseTypeNow();
    void doubleClickNow();
    void resizeNow(int32_t width, int32_t height);
    void chartBarClickedNow(int32_t index);
    void executeNow(CommandId id);
    // What a history or tracking display is asked for: the item of the
    // selected line (for a history: alone, or as a Subset of the one on
    // view), the display on view again (Back also restores its position), or
    // the next page of the history on view.
    enum class Ask { line, subsetOfLine, again, back, nextPage };

    // Report view
    void openLog();
    // Shows the current report; `typesDue` refills its types list.
    void redisplay(bool typesDue = false);
    // Shows again what is on view (a history, a tracking or the report)
    // after a change of the counts or the filter.
    void showOnViewAgain(bool typesDue = false);
    void rebuildReportNames();
    void resetPositions();
    void swapFilterMode(int16_t newState);
    void closeLog();
    void accumulateAndRebuild();
    void accumulateIfDue();
    void makeNamesPane();
    void makeTypesPane();
    void makeReportPane();
    void refillTypesIfDue(int16_t report, bool typesDue);
    // Settings commands
    void applyFont(int32_t tenths);
    void changeCount(int16_t value);
    void changeFilter(int16_t value);
    void changeSort(int16_t value);
    // Drill-down
    void showHistory(Ask ask);
    void showTracking(Ask ask);
    void back();
    void addItemToFilter();
    void removeItemFromFilter();
    void filterAllRobots();
    void refresh();
    // Makes `next` the scope in force, the one before it Back's.
    void changeScope(RecordScope next);
    void askDateRange();
    void scopeBack();
    std::optional<PickedItem> pickFromReportLine() const;
    std::optional<PickedItem> pickFromHistoryLine() const;
    void filterOffForDrillDown();
    bool canDrillDown() const;
    void restoreReportPane(int32_t topLine, int32_t selection);
    void runWithProgress(bool on);
    // Makes the chart's series for the display on view and tells the host.
    void updateChart();

    ViewHost& host_;
    // What a report is given: the loaded log, the last totals, the settings
    // and the panes.
    ReportRequest request();

    // The loaded log with its settings, totals and history pages.
    std::unique_ptr<ReportSession> session_;
    std::unique_ptr<PaneSink> sink_;
    bool needsAccumulation_ = false;  // accumulate before the counts are used
    ListPane* names_ = nullptr;
    ListPane* types_ = nullptr;
    ListPane* report_ = nullptr;
    PaneRect namesRect_, typesRect_, reportRect_;

    std::string logPath_;
    int16_t currentReport_ = reportGeneral;
    int32_t fontSize_ = defaultFontSize;
    bool resized_ = false;  // the panes were made again: Refresh is offered
    int16_t lastReport_ = reportGeneral;
    std::string fileTypeFilter_{allTypes};
    std::string domainTypeFilter_{allTypes};
    PositionMemory positions_;
    FilterModeMemory filterModes_;

    ViewDisplay display_ = ViewDisplay::report;
    ViewQuery query_;
    // A drill-down replaced the report: set even when the engine refused it
    // and left the display as it was, so that Back still leads out.
    bool backAvailable_ = false;
    bool progressShown_ = false;

    std::vector<RecordScope> scopeBack_;  // the scopes Back returns to, the last one last

    bool chartWanted_ = true;
    bool chartShown_ = false;
    ChartSeries chart_;
    std::string chartCaption_;
};
