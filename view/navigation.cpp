// Drill-down from the lines of the report pane: picking an item out of a
// line, the history, two-item history and tracking displays, Back, the double
// click and the pop-up menu; then the filter edits, "Refresh ..." and the
// resize that keeps the visible lines. Called by the binding through
// ViewModel's public operations.
#include <algorithm>

#include "view/report_table.h"
#include "view/view_model.h"
#include "view/wait_cursor.h"

namespace {

constexpr std::string_view doubleSpace = "  ";
constexpr char continuationMark = '*';
constexpr char phraseOpen = '[';
constexpr char phraseClose = ']';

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
    if (tag != visitorColumnTag && tag != fileColumnTag) return std::nullopt;
    const auto start = static_cast<size_t>(tag - 1);
    if (start >= line.size()) return std::nullopt;
    const std::string_view rest = line.substr(start);
    if (tag == fileColumnTag) return PickedItem{std::string(upToSpaceAfterFirst(rest)), reportWebFilesNumber, 0};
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

bool typeEntryBefore(std::string_view a, std::string_view b) {
    const auto folded = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
    };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (folded(a[i]) != folded(b[i])) return folded(a[i]) < folded(b[i]);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y;
    }
    return false;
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

// An item of the filter list is filtered, so its history and tracking are
// shown with the filter off.
void ViewModel::filterOffForFilterList() {
    if (currentReport_ != reportFilterListNumber || settings().filterOn != 1) return;
    settings().filterOn = 0;
    needsAccumulation_ = true;
    accumulateAndRebuild();
    // The accumulation is done; leaving the flag set would make the next
    // display accumulate again, which restarts a history being continued.
    needsAccumulation_ = false;
}

// A drill-down needs a loaded log: after a failed run only its message is
// shown, and nothing replaces it.
bool ViewModel::canDrillDown() const { return logOpen() && report_ && !ctx_->failed(); }

// ---- History and tracking displays ----

void ViewModel::showHistory() {
    if (!canDrillDown()) return;
    if (needsAccumulation_) {
        accumulateAndRebuild();
        needsAccumulation_ = false;
    }
    if (refill_) {
        if (subsetHistory_) {
            historyQuery_.singleItem = 0;
        } else {
            historyQuery_ = HistoryQuery{historyItem_.kind, historyItem_.text, historyItem_.symbol, 1};
        }
    } else if (historyShown_) {
        const std::optional<PickedItem> picked = pickFromHistoryLine();
        if (!picked) return;
        historyQuery_ = HistoryQuery{picked->kind, picked->text, 0, static_cast<int16_t>(subsetHistory_ ? 0 : 1)};
        if (!subsetHistory_) historyItem_ = PickedItem{picked->text, picked->kind, 0};
    } else {
        const std::optional<PickedItem> picked = pickFromReportLine();
        if (!picked) return;
        if (trackingShown_) {
            // A day of the tracking report: the tracked item on that day.
            historyQuery_ = HistoryQuery{reportDaysNumber, picked->text, picked->symbol, 0};
            subsetHistory_ = true;
            historyItem_ = trackedItem_;
        } else {
            historyQuery_ = HistoryQuery{currentReport_, picked->text, picked->symbol, 1};
            historyItem_ = PickedItem{picked->text, currentReport_, picked->symbol};
        }
        filterOffForFilterList();
    }
    backAvailable_ = true;
    refill_ = false;

    report_->clear();
    report_->setCaption(subsetHistory_ ? subsetCaption(historyItem_.text, historyQuery_.text)
                                       : historyCaption(historyItem_.text));
    report_->repaintNow();
    WaitCursor wait(host_);
    runWithProgress(true);
    const int16_t handled = historyReport(
        request(), pages_,
        {static_cast<int16_t>(historyQuery_.kind), historyQuery_.text, historyQuery_.symbol,
         historyQuery_.singleItem != 0, continueHistory_});
    if (handled != 0) historyShown_ = true;
    if (restorePosition_) restoreReportPane(positions_.historyTopLine, positions_.historySelection);
    runWithProgress(false);
}

void ViewModel::showTracking() {
    if (!canDrillDown()) return;
    if (needsAccumulation_) {
        accumulateAndRebuild();
        needsAccumulation_ = false;
    }
    if (refill_) {
        trackingQuery_ = trackedItem_;
    } else {
        std::optional<PickedItem> picked;
        if (historyShown_) {
            picked = pickFromHistoryLine();
            if (!picked) return;
        } else {
            picked = pickFromReportLine();
            if (!picked) return;
            picked->kind = currentReport_;
        }
        trackingQuery_ = *picked;
        trackedItem_ = *picked;
        backAvailable_ = true;
        filterOffForFilterList();
    }
    continueHistory_ = false;
    refill_ = false;

    report_->clear();
    report_->setCaption(trackingCaption(trackingQuery_.text));
    report_->repaintNow();
    WaitCursor wait(host_);
    runWithProgress(true);
    const int16_t handled = trackingReport(request(), pages_, static_cast<int16_t>(trackingQuery_.kind),
                                           trackingQuery_.text, trackingQuery_.symbol);
    if (handled != 0) {
        historyShown_ = false;
        trackingShown_ = true;
        subsetHistory_ = false;
    } else if (!historyShown_) {
        subsetHistory_ = false;
    }
    if (restorePosition_) restoreReportPane(positions_.trackingTopLine, positions_.trackingSelection);
    positions_.historySelection = positions_.historyTopLine = -1;
    runWithProgress(false);
}

void ViewModel::back() {
    if (!subsetHistory_) {
        redisplay();
        return;
    }
    continueHistory_ = false;
    refill_ = true;
    subsetHistory_ = false;
    restorePosition_ = true;
    if (trackingShown_) {
        showTracking();
    } else {
        showHistory();
    }
}

void ViewModel::doubleClick() {
    if (!canDrillDown()) return;
    restorePosition_ = false;
    rememberPosition();
    if (historyShown_) {
        const std::string line = report_->lineText(report_->selection());
        if (!line.empty() && line.front() == continuationMark) {
            continueHistory_ = true;
            refill_ = true;
        } else {
            subsetHistory_ = false;
        }
        showHistory();
        return;
    }
    if (!viewReport(currentReport_).history) return;
    subsetHistory_ = false;
    showHistory();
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
    if (historyShown_) {
        const std::optional<PickedItem> picked = pickFromHistoryLine();
        if (!picked) return;
        addToFilter(ctx_->symbols, picked->text, 0);
        refill_ = true;
        if (settings().filterOn == 0) settings().filterOn = 1;
        // The counts change with every filtered item, whether or not the
        // filter was on; the history is produced again from its first page.
        needsAccumulation_ = true;
        continueHistory_ = false;
        showHistory();
        return;
    }
    const std::optional<PickedItem> picked = pickFromReportLine();
    if (!picked) return;
    addToFilter(ctx_->symbols, picked->text, picked->symbol);
    report_->deleteLine(line);
    report_->setSelection(-1);
    needsAccumulation_ = true;
}

void ViewModel::removeItemFromFilter() {
    if (!canDrillDown()) return;
    const int32_t line = report_->selection();
    const std::optional<PickedItem> picked = pickFromReportLine();
    if (!picked) return;
    removeFromFilter(ctx_->symbols, picked->text, picked->symbol);
    report_->deleteLine(line);
    report_->setSelection(-1);
    needsAccumulation_ = true;
    reportFilterList(request(), settings().sortMode);
}

void ViewModel::refresh() {
    continueHistory_ = false;
    resized_ = false;
    refill_ = true;
    if (historyShown_) {
        showHistory();
    } else if (trackingShown_) {
        showTracking();
    } else {
        redisplay();
    }
}

void ViewModel::resize(int32_t width, int32_t height) {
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
