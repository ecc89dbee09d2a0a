// Drill-down from the lines of the report pane: picking an item out of a
// line, the history, two-item history and tracking displays, Back, the double
// click and the pop-up menu; then the filter edits, "Refresh ..." and the
// resize that keeps the visible lines. Called by the binding through
// ViewModel's public operations.
#include <algorithm>

#include "reports/format.h"
#include "reports/report_support.h"

#include "reports/agent_reports.h"
#include "reports/drill_down.h"
#include "symbols/search_keywords.h"
#include "view/report_table.h"
#include "view/view_model.h"
#include "view/wait_cursor.h"

namespace {

constexpr std::string_view doubleSpace = "  ";

// The text from `start` up to, not including, the first space after its first
// character; to the end when there is none.
std::string_view upToSpaceAfterFirst(std::string_view text) {
    return text.substr(0, text.find(' ', 1));
}

std::string historyCaption(std::string_view first) {
    return "History for ... " + std::string(first) + " ";
}
std::string subsetCaption(std::string_view first, std::string_view second) {
    return "History for ... " + std::string(first) + " ... and ... " + std::string(second);
}
std::string trackingCaption(std::string_view item) {
    return "Tracking for ... " + std::string(item) + " ";
}

}  // namespace

// ---- Picking items out of lines ----

std::optional<PickedItem> pickReportItem(int32_t selected, int32_t lineCount, std::string_view line,
                                         int32_t tag) {
    if (selected < 0 || selected >= lineCount - closingLines) return std::nullopt;
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(first);
    return PickedItem{std::string(rest.substr(0, rest.find(doubleSpace))), 0, tag};
}

std::optional<PickedItem> pickHistoryItem(int32_t selected, std::string_view line, int32_t tag) {
    if (selected < 0 || tag == 0) return std::nullopt;
    // Only the two columns the history report tags are items; a column past
    // the end of the line holds nothing.
    if (tag != historyVisitorColumn && tag != historyFileColumn) return std::nullopt;
    const auto start = static_cast<size_t>(tag - 1);
    if (start >= line.size()) return std::nullopt;
    const std::string_view rest = line.substr(start);
    if (tag == historyFileColumn) return PickedItem{std::string(upToSpaceAfterFirst(rest)), reportWebFilesNumber, 0};
    if (line.front() != ' ') return PickedItem{std::string(upToSpaceAfterFirst(rest)), reportVisitorsNumber, 0};
    if (rest.front() == phraseOpen) {
        const size_t close = rest.find(phraseClose);
        const size_t end = close == std::string_view::npos ? rest.size() : close + 1;
        return PickedItem{std::string(rest.substr(0, end)), reportSearchPhrasesNumber, 0};
    }
    return PickedItem{std::string(upToSpaceAfterFirst(rest)), reportReferringSitesNumber, 0};
}

std::string typeFilterOf(std::string_view entry) {
    if (entry.empty()) return {};
    return std::string(entry.substr(0, entry.find('\t', 1)));
}

std::optional<PickedItem> ViewModel::pickFromReportLine() const {
    if (!report_) return std::nullopt;
    const int32_t selected = report_->selection();
    return pickReportItem(selected, report_->lineCount(), report_->lineText(selected),
                          report_->lineTag(selected));
}

std::optional<PickedItem> ViewModel::pickFromHistoryLine() const {
    if (!report_) return std::nullopt;
    const int32_t selected = report_->selection();
    return pickHistoryItem(selected, report_->lineText(selected), report_->lineTag(selected));
}

// An item of the filter list is shown with the filter off (the rule is the
// console program's too); the counts follow at once.
void ViewModel::filterOffForDrillDown() {
    if (!filterOffForFilterList(currentReport_, session_->settings)) return;
    accumulateAndRebuild();
    needsAccumulation_ = false;
}

// A drill-down needs a loaded log: after a failed run only its message is
// shown, and nothing replaces it.
bool ViewModel::canDrillDown() const { return logOpen() && report_ && !session_->log.failed(); }

// ---- History and tracking displays ----

// The display changes only when the engine produced the history; a refused
// one leaves its caption over an empty pane, with Back offered.
void ViewModel::showHistory(Ask ask) {
    if (!canDrillDown()) return;
    accumulateIfDue();
    ViewDisplay shown = ViewDisplay::history;
    switch (ask) {
    case Ask::again:
    case Ask::nextPage:
        if (display_ == ViewDisplay::subsetHistory) {
            // The selection of the two items is kept; the second one is
            // added to it again.
            shown = ViewDisplay::subsetHistory;
            query_.reset = false;
        } else {
            query_.asked = query_.first;
            query_.reset = true;
        }
        break;
    case Ask::back:
        query_.asked = query_.first;
        query_.reset = true;
        break;
    case Ask::line:
    case Ask::subsetOfLine:
        if (historyShown()) {
            const std::optional<PickedItem> picked = pickFromHistoryLine();
            if (!picked) return;
            query_.asked = *picked;
            query_.reset = ask == Ask::line;
            if (query_.reset) {
                query_.first = query_.asked;
            } else {
                shown = ViewDisplay::subsetHistory;
            }
        } else {
            const std::optional<PickedItem> picked = pickFromReportLine();
            if (!picked) return;
            if (display_ == ViewDisplay::tracking) {
                // A day of the tracking report: the tracked item on that day.
                query_.asked = PickedItem{picked->text, reportDaysNumber, picked->symbol};
                query_.reset = false;
                query_.first = query_.tracked;
                shown = ViewDisplay::subsetHistory;
            } else {
                query_.asked = PickedItem{picked->text, currentReport_, picked->symbol};
                query_.reset = true;
                query_.first = query_.asked;
            }
            filterOffForDrillDown();
        }
        break;
    }
    query_.continuing = ask == Ask::nextPage;
    backAvailable_ = true;

    report_->clear();
    report_->setCaption((shown == ViewDisplay::subsetHistory ? subsetCaption(query_.first.text, query_.asked.text)
                                                         : historyCaption(query_.first.text)) +
                        scopeCaption());
    report_->repaintNow();
    WaitCursor wait(host_);
    runWithProgress(true);
    const HistoryQuery call{static_cast<int16_t>(query_.asked.kind), query_.asked.text, query_.asked.symbol,
                            query_.reset, query_.continuing};
    if (historyReport(request(), session_->pages, call) != 0) display_ = shown;
    if (ask == Ask::back) restoreReportPane(positions_.historyTopLine, positions_.historySelection);
    runWithProgress(false);
    updateChart();
}

void ViewModel::showTracking(Ask ask) {
    if (!canDrillDown()) return;
    accumulateIfDue();
    if (ask == Ask::line || ask == Ask::subsetOfLine) {
        std::optional<PickedItem> picked;
        if (historyShown()) {
            picked = pickFromHistoryLine();
            if (!picked) return;
        } else {
            picked = pickFromReportLine();
            if (!picked) return;
            picked->kind = currentReport_;
        }
        query_.tracked = *picked;
        backAvailable_ = true;
        filterOffForDrillDown();
    }

    report_->clear();
    report_->setCaption(trackingCaption(query_.tracked.text) + scopeCaption());
    report_->repaintNow();
    WaitCursor wait(host_);
    runWithProgress(true);
    const int16_t handled = trackingReport(request(), session_->pages, static_cast<int16_t>(query_.tracked.kind),
                                           query_.tracked.text, query_.tracked.symbol);
    if (handled != 0) {
        display_ = ViewDisplay::tracking;
        query_.overTracking = true;
        query_.continuing = false;
    }
    if (ask == Ask::back) restoreReportPane(positions_.trackingTopLine, positions_.trackingSelection);
    positions_.historySelection = positions_.historyTopLine = -1;
    runWithProgress(false);
    updateChart();
}

// Back from a two-item history returns to the display it narrowed; from
// any other display, to the report; over a report, to the record scope
// before the last change.
void ViewModel::back() {
    if (display_ == ViewDisplay::report && !scopeBack_.empty()) {
        scopeBack();
        return;
    }
    if (display_ != ViewDisplay::subsetHistory) {
        redisplay();
        return;
    }
    if (query_.overTracking) {
        showTracking(Ask::back);
    } else {
        showHistory(Ask::back);
    }
}

void ViewModel::doubleClickNow() {
    if (!canDrillDown()) return;
    rememberPosition();
    if (historyShown()) {
        showHistory(continuesHistory(report_->lineText(report_->selection())) ? Ask::nextPage : Ask::line);
        return;
    }
    if (!viewReport(currentReport_).history) return;
    showHistory(Ask::line);
}

bool ViewModel::contextMenuRequest(int32_t x, int32_t y, int32_t line) {
    if (!logOpen() || !report_) return false;
    if (x <= 0 || y <= 0) return false;
    if (line <= 0 || line >= report_->lineCount() - closingLines) return false;
    report_->setSelection(line);
    rememberPosition();
    return true;
}

// ---- Filter edits, refresh, resize ----

void ViewModel::addItemToFilter() {
    if (!canDrillDown()) return;
    const int32_t line = report_->selection();
    if (historyShown()) {
        const std::optional<PickedItem> picked = pickFromHistoryLine();
        if (!picked) return;
        addToFilter(session_->log.symbols, picked->text, 0);
        if (settings().filterOn == 0) settings().filterOn = 1;
        // The counts change with every filtered item, whether or not the
        // filter was on; the history is produced again from its first page.
        needsAccumulation_ = true;
        showHistory(Ask::again);
        return;
    }
    const std::optional<PickedItem> picked = pickFromReportLine();
    if (!picked) return;
    if (isAgentReport(currentReport_)) {
        // The item's agents are filtered by their own texts.
        editAgentFilter(session_->log, currentReport_, picked->text, picked->symbol, true);
        needsAccumulation_ = true;
        redisplay();
        return;
    }
    addReportItemToFilter(session_->log, currentReport_, picked->text, picked->symbol);
    report_->deleteLine(line);
    report_->setSelection(-1);
    needsAccumulation_ = true;
}

void ViewModel::removeItemFromFilter() {
    if (!canDrillDown()) return;
    const int32_t line = report_->selection();
    const std::optional<PickedItem> picked = pickFromReportLine();
    if (!picked) return;
    if (isAgentReport(currentReport_)) {
        editAgentFilter(session_->log, currentReport_, picked->text, picked->symbol, false);
        needsAccumulation_ = true;
        redisplay();
        return;
    }
    removeFromFilter(session_->log.symbols, picked->text, picked->symbol);
    report_->deleteLine(line);
    report_->setSelection(-1);
    needsAccumulation_ = true;
    reportFilterList(request(), settings().sortMode);
}

void ViewModel::filterAllRobots() {
    if (!logOpen()) return;
    // Without the pattern file no agent is a robot; the robots report says why.
    editAgentFilter(session_->log, reportRobotsNumber, allRobotsItem, 0, true);
    needsAccumulation_ = true;
    showOnViewAgain();
}

void ViewModel::refresh() {
    resized_ = false;
    showOnViewAgain(true);
}

void ViewModel::showOnViewAgain(bool typesDue) {
    if (historyShown()) {
        showHistory(Ask::again);
    } else if (display_ == ViewDisplay::tracking) {
        showTracking(Ask::again);
    } else {
        redisplay(typesDue);
    }
}

void ViewModel::resizeNow(int32_t width, int32_t height) {
    reportRect_.right = width;
    reportRect_.bottom = height;
    typesRect_.bottom = height;
    if (!logOpen() || !report_) return;

    struct KeptLine {
        std::string text;
        int32_t tag;
    };
    std::vector<KeptLine> kept;
    const int32_t top = std::max(report_->topLine(), int32_t{0});
    const int32_t keep = std::clamp(report_->lineCount() - top, int32_t{0}, keptLinesOnResize);
    kept.reserve(static_cast<size_t>(keep));
    for (int32_t i = top; i < top + keep; ++i) kept.push_back({report_->lineText(i), report_->lineTag(i)});

    host_.destroyPane(PaneId::report);
    report_ = &host_.createPane(PaneId::report, reportRect_);
    report_->setReportFont(fontSize_);
    for (const KeptLine& line : kept) report_->addLine(line.text, line.tag);
    report_->repaintNow();

    host_.destroyPane(PaneId::types);
    types_ = &host_.createPane(PaneId::types, typesRect_);
    types_->setFormFont();
    types_->setTabStop(typesTabStop);
    types_->repaintNow();
    resized_ = true;
}

// ---- The chart ----

void ViewModel::updateChart() {
    chart_ = ChartSeries{};
    chartCaption_.clear();
    chartShown_ = false;
    if (chartWanted_ && logOpen() && report_ && !session_->log.failed()) {
        if (display_ == ViewDisplay::report &&
            (currentReport_ == reportDaysNumber || currentReport_ == reportHoursNumber)) {
            chart_ = currentReport_ == reportDaysNumber ? daySeries(request()) : hourSeries(request());
            chartCaption_ = reportCaption(currentReport_);
            chartShown_ = true;
        } else if (display_ == ViewDisplay::tracking) {
            chart_ = trackingSeries(request(), session_->pages, static_cast<int16_t>(query_.tracked.kind), query_.tracked.text,
                                    query_.tracked.symbol);
            chartCaption_ = trackingCaption(query_.tracked.text) + scopeCaption();
            chartShown_ = true;
        }
    }
    host_.chartChanged();
}

void ViewModel::setChartWanted(bool wanted) {
    if (wanted == chartWanted_) return;
    chartWanted_ = wanted;
    guarded(MemoryStep::report, [this] { updateChart(); });
}

std::string ViewModel::chartTip(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= chart_.points.size()) return {};
    const ChartPoint& point = chart_.points[static_cast<size_t>(index)];
    const CountText count = formatCount(point.value);
    const std::string_view digits = count.view().substr(count.view().find_first_not_of(' '));
    return point.label + ": " + std::string(digits) + " " + std::string(countWord(session_->settings));
}

// The day's line is found by the item a double click would pick from it: its
// text, or the symbol a line with a cut name is tagged with.
void ViewModel::chartBarClickedNow(int32_t index) {
    if (!chartShown_ || !chart_.days || !canDrillDown()) return;
    if (index < 0 || static_cast<size_t>(index) >= chart_.points.size()) return;
    const ChartPoint& point = chart_.points[static_cast<size_t>(index)];
    const int32_t count = report_->lineCount();
    for (int32_t line = 0; line < count; ++line) {
        const std::optional<PickedItem> picked =
            pickReportItem(line, count, report_->lineText(line), report_->lineTag(line));
        if (!picked) continue;
        if (picked->text == point.label || (picked->symbol != 0 && picked->symbol == point.symbol)) {
            report_->setSelection(line);
            doubleClickNow();
            return;
        }
    }
}
