// The report view: opening a log, the three panes, showing the current
// report with its remembered positions, the names and types panes, the
// filter-mode memory and closing. The settings commands with their enabling
// and check marks are in view_commands.cpp; drill-down, filter editing,
// refresh and resizing in navigation.cpp. The binding calls these from its
// slots and does nothing else.
#include <algorithm>
#include <new>

#include "base/paths.h"
#include "reports/drill_down.h"
#include "reports/load_outcome.h"
#include "reports/record_scope_items.h"
#include "reports/out_of_memory.h"
#include "view/report_table.h"
#include "view/view_model.h"
#include "view/wait_cursor.h"

namespace {

constexpr const char* programArgument = "zembrat";
constexpr std::string_view namesCaption = "Report";
constexpr std::string_view typesCaption = "Types";
constexpr std::string_view filterOnEntry = "Filter (ON)";
constexpr std::string_view filterOffEntry = "Filter (OFF)";
constexpr std::string_view closedTitle = " - Zembrat";
// Passes of the names-pane measurement; the second always agrees, the bound
// only guards against a pane whose line height follows its own height.
constexpr int namesPaneMeasurePasses = 3;
constexpr int32_t progressMaximum = 100;

std::string replaceFirst(std::string_view format, std::string_view slot, std::string_view value) {
    std::string text(format);
    if (const size_t at = text.find(slot); at != std::string::npos) text.replace(at, slot.size(), value);
    return text;
}

}  // namespace

// The engine's output, on the panes: report lines to the report pane, type
// lines to the types pane in sorted order, progress to the progress bar while
// one is shown. Lines for a pane that does not exist are dropped.
class ViewModel::PaneSink final : public ReportSink {
public:
    explicit PaneSink(ViewModel& view) : view_(view) {}

    void clearReport() override {
        if (view_.report_) view_.report_->clear();
    }
    void addLine(std::string_view text) override { addTaggedLine(text, 0); }
    void addTaggedLine(std::string_view text, int32_t tag) override {
        if (view_.report_) view_.report_->addLine(text, tag);
    }
    void replaceLine(int32_t position, std::string_view text) override {
        ListPane* pane = view_.report_;
        if (!pane || position < 0 || position >= pane->lineCount()) return;
        pane->deleteLine(position);
        pane->insertLine(position, text, 0);
    }
    void repaintReport() override {
        if (view_.report_) view_.report_->repaintNow();
    }
    void clearTypes() override {
        if (view_.types_) view_.types_->clear();
    }
    void addTypeLine(std::string_view text) override {
        ListPane* pane = view_.types_;
        if (!pane) return;
        // Insert after every entry that does not sort after the new one.
        int32_t low = 0;
        int32_t high = pane->lineCount();
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (typeEntryBefore(text, pane->lineText(middle))) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        pane->insertLine(low, text, 0);
    }
    void setProgress(int32_t position) override {
        if (view_.progressShown_) view_.host_.setProgress(std::clamp(position, int32_t{0}, progressMaximum));
    }
    void setStreamProgress(int64_t bytesRead) override {
        if (view_.progressShown_) view_.host_.setProgressActivity(bytesRead);
    }

private:
    ViewModel& view_;
};

ViewModel::ViewModel(ViewHost& host)
    : host_(host), session_(std::make_unique<ReportSession>()), sink_(std::make_unique<PaneSink>(*this)) {
    session_->log.diagnostics.sink = sink_.get();
    resetPositions();
}

ViewModel::~ViewModel() {
    // Never lose the filter: closing writes it beside the log. A save that
    // runs out of memory leaves the file as it was; there is no one left to
    // tell.
    try {
        close(session_->log);
    } catch (const std::bad_alloc&) {
        session_->log.filterFile.discardEdits = true;
        close(session_->log);
    }
    session_->log.diagnostics.sink = nullptr;
}

void ViewModel::shutdown() {
    guarded(MemoryStep::save, [this] { close(session_->log); });
}

ReportRequest ViewModel::request() { return session_->request(*sink_); }

// ---- Running out of memory ----

void ViewModel::guarded(MemoryStep step, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::bad_alloc&) {
        outOfMemory(step);
    }
}

// The step that failed may have stopped anywhere, so nothing of the log is
// kept but the filter marks: they change only by the user's edits and by the
// load, and no report step touches them. A load that failed may have read
// only part of the filter file, so its file is left as it was.
void ViewModel::outOfMemory(MemoryStep step) {
    runWithProgress(false);
    FilterFileState& filterFile = session_->log.filterFile;
    // A save that ran short is not tried again: the file stays as it was.
    if (step != MemoryStep::report) filterFile.discardEdits = true;
    bool saved = step == MemoryStep::report;
    try {
        closeLog();
        close(session_->log);  // closed even with no log on view
    } catch (const std::bad_alloc&) {
        saved = false;
        filterFile.discardEdits = true;
        close(session_->log);
        closeLog();
    }
    std::string text(step == MemoryStep::load     ? loadOutOfMemoryMessage
                     : step == MemoryStep::report ? reportOutOfMemoryMessage
                                                  : saveOutOfMemoryMessage);
    if (!saved && step == MemoryStep::report) text += " " + std::string(saveOutOfMemoryMessage);
    host_.showMessage(text);
}

void ViewModel::initialUpdate(std::string_view path, int32_t fontSize) {
    const std::string one[] = {std::string(path)};
    initialUpdate(one, fontSize);
}

void ViewModel::initialUpdate(std::span<const std::string> paths, int32_t fontSize) {
    logPath_ = paths.empty() ? std::string() : absoluteLogPath(paths.front());
    session_->log.moreLogs.clear();
    for (size_t i = 1; i < paths.size(); ++i) session_->log.moreLogs.push_back(absoluteLogPath(paths[i]));
    fontSize_ = std::clamp(fontSize, smallestFontSize, largestFontSize);
    guarded(MemoryStep::load, [this] { openLog(); });
    if (logOpen()) guarded(MemoryStep::report, [this] { redisplay(); });
}

void ViewModel::chooseReport() {
    guarded(MemoryStep::report, [this] { chooseReportNow(); });
}

void ViewModel::chooseType() {
    guarded(MemoryStep::report, [this] { chooseTypeNow(); });
}

void ViewModel::doubleClick() {
    guarded(MemoryStep::report, [this] { doubleClickNow(); });
}

void ViewModel::resize(int32_t width, int32_t height) {
    guarded(MemoryStep::report, [this, width, height] { resizeNow(width, height); });
}

void ViewModel::chartBarClicked(int32_t index) {
    guarded(MemoryStep::report, [this, index] { chartBarClickedNow(index); });
}

// Closing the log is a save: its failure is the save's.
void ViewModel::execute(CommandId id) {
    const CommandEntry* command = findViewCommand(id);
    const MemoryStep step = command && command->group == CommandGroup::close ? MemoryStep::save : MemoryStep::report;
    guarded(step, [this, id] { executeNow(id); });
}

// ---- Opening and the panes ----

void ViewModel::makeNamesPane() {
    PaneRect rect{0, 0, leftColumnRight, namesPaneFirstBottom};
    for (int pass = 0; pass < namesPaneMeasurePasses; ++pass) {
        names_ = &host_.createPane(PaneId::names, rect);
        names_->setFormFont();
        const int32_t bottom = namesPaneLines * names_->firstLineBottom() + namesPaneExtra;
        if (bottom == rect.bottom) break;
        rect.bottom = bottom;
    }
    namesRect_ = rect;
    names_->setCaption(namesCaption);
    names_->setTabStop(namesTabStop);
    names_->repaintNow();
}

void ViewModel::makeTypesPane() {
    typesRect_ = PaneRect{0, namesRect_.bottom + 1, leftColumnRight, host_.clientHeight()};
    types_ = &host_.createPane(PaneId::types, typesRect_);
    types_->setFormFont();
    types_->setCaption(typesCaption);
    types_->setTabStop(typesTabStop);
    types_->repaintNow();
}

void ViewModel::makeReportPane() {
    reportRect_ = PaneRect{reportPaneLeft, 0, host_.clientWidth(), host_.clientHeight()};
    report_ = &host_.createPane(PaneId::report, reportRect_);
    report_->setReportFont(fontSize_);
    report_->repaintNow();
}

void ViewModel::runWithProgress(bool on) {
    if (on) {
        host_.showProgress();
        progressShown_ = true;
    } else if (progressShown_) {
        progressShown_ = false;
        host_.hideProgress();
    }
}

void ViewModel::openLog() {
    if (logPath_.empty()) return;
    session_->log.kindTables.topSource = 0;
    needsAccumulation_ = true;
    WaitCursor wait(host_);
    host_.setWindowTitle(logPath_);
    host_.repaintWindow();
    resetPositions();
    scopeBack_.clear();
    makeNamesPane();
    makeTypesPane();
    makeReportPane();
    runWithProgress(true);
    const char* argv[] = {programArgument, logPath_.c_str()};
    run(session_->log, 2, argv);
    const LoadStatistics& load = session_->log.load;
    if (!session_->log.failed() && load.filePaths.size() > 1) host_.setWindowTitle(load.fileName + moreFilesNote(load));
    // A failed run still accumulates (nothing) and fills the names pane; its
    // message stays in the report pane because redisplay shows nothing over it.
    // No count of an earlier log may stay in the names pane: a load that
    // failed before its tables were made accumulates to empty totals.
    session_->accumulate();
    needsAccumulation_ = false;
    rebuildReportNames();
    runWithProgress(false);
}

std::string ViewModel::namesEntry(int16_t number) const {
    if (number == reportFilterListNumber) {
        return std::string(settings().filterOn == 1 ? filterOnEntry : filterOffEntry);
    }
    const std::string_view format = reportCatalog().at(static_cast<size_t>(number)).namesEntry;
    const ViewReport& row = viewReport(number);
    if (row.count == nullptr && row.fixedCount < 0) return std::string(format);
    const int32_t count = row.count ? session_->totals.*row.count : row.fixedCount;
    return replaceFirst(format, "%d", std::to_string(count));
}

std::string ViewModel::reportCaption(int16_t number) const {
    const std::string_view format = reportCatalog().at(static_cast<size_t>(number)).caption;
    std::string caption;
    switch (viewReport(number).types) {
    case TypesList::fileTypes: caption = replaceFirst(format, "%s", fileTypeFilter_); break;
    case TypesList::domainTypes: caption = replaceFirst(format, "%s", domainTypeFilter_); break;
    case TypesList::none: caption = std::string(format); break;
    }
    return caption + scopeCaption();
}

std::string ViewModel::scopeCaption() const {
    if (!scope().active()) return {};
    return "  [" + scopeText(scope()) + "]";
}

void ViewModel::rebuildReportNames() {
    if (!names_) return;
    session_->countAddressCountries();
    names_->clear();
    for (int16_t number = 0; number < reportCount; ++number) names_->addLine(namesEntry(number), 0);
    names_->setSelection(currentReport_);
    names_->repaintNow();
}

void ViewModel::accumulateAndRebuild() {
    session_->accumulate();
    rebuildReportNames();
}

void ViewModel::accumulateIfDue() {
    if (!needsAccumulation_) return;
    accumulateAndRebuild();
    needsAccumulation_ = false;
}

void ViewModel::resetPositions() {
    const PositionMemory fresh;
    positions_.selection = fresh.selection;
    positions_.topLine = fresh.topLine;
    positions_.types = fresh.types;
    fileTypeFilter_ = allTypes;
    domainTypeFilter_ = allTypes;
}

// ---- Showing a report ----

void ViewModel::refillTypesIfDue(int16_t report, bool typesDue) {
    const bool due = needsAccumulation_ || typesDue || resized_;
    switch (viewReport(report).types) {
    case TypesList::fileTypes:
        if (due || lastReport_ != reportWebFilesNumber) {
            listFileTypes(request());
            types_->setSelection(positions_.types.fileTypeSelection);
            types_->setTopLine(positions_.types.fileTypeTopLine);
        }
        break;
    case TypesList::domainTypes:
        if (due || (lastReport_ != reportVisitorsNumber && lastReport_ != reportDomainsNumber)) {
            listDomainTypes(request());
            types_->setSelection(positions_.types.domainTypeSelection);
            types_->setTopLine(positions_.types.domainTypeTopLine);
        }
        break;
    case TypesList::none: types_->clear(); break;
    }
}

void ViewModel::restoreReportPane(int32_t topLine, int32_t selection) {
    report_->setTopLine(topLine);
    report_->setSelection(selection);
}

void ViewModel::redisplay(bool typesDue) {
    display_ = ViewDisplay::report;
    query_.overTracking = false;
    query_.continuing = false;
    backAvailable_ = false;
    if (session_->log.failed() || logPath_.empty() || !report_ || !types_) {
        updateChart();
        return;
    }
    if (needsAccumulation_) accumulateAndRebuild();

    types_->setCaption(typesCaption);
    report_->clear();
    report_->setCaption(reportCaption(currentReport_));
    report_->repaintNow();

    const TypesList types = viewReport(currentReport_).types;
    const std::string_view typeFilter = types == TypesList::fileTypes     ? fileTypeFilter_
                                        : types == TypesList::domainTypes ? domainTypeFilter_
                                                                          : allTypes;
    {
        WaitCursor wait(host_);
        runReport(request(), currentReport_, settings().sortMode, typeFilter);
    }
    refillTypesIfDue(currentReport_, typesDue);

    lastReport_ = currentReport_;
    const auto index = static_cast<size_t>(currentReport_);
    restoreReportPane(positions_.topLine[index], positions_.selection[index]);
    positions_.historySelection = positions_.historyTopLine = -1;
    positions_.trackingSelection = positions_.trackingTopLine = -1;
    needsAccumulation_ = false;
    resized_ = false;
    updateChart();
}

std::string ViewModel::exportDocument(ExportFormat format, std::vector<std::string>* notices) const {
    std::string document;
    if (!canExport()) return document;
    const auto item = [](const PickedItem& picked) {
        return ExportItem{static_cast<int16_t>(picked.kind), picked.text, picked.symbol};
    };
    switch (display_) {
    case ViewDisplay::report: {
        const TypesList types = viewReport(currentReport_).types;
        const std::string_view typeFilter = types == TypesList::fileTypes     ? fileTypeFilter_
                                            : types == TypesList::domainTypes ? domainTypeFilter_
                                                                              : allTypes;
        exportReport(*session_, format, currentReport_, typeFilter, document, nullptr, notices);
        break;
    }
    case ViewDisplay::history:
        exportHistory(*session_, format, item(query_.first), nullptr, document, nullptr, notices);
        break;
    case ViewDisplay::subsetHistory: {
        const ExportItem second = item(query_.asked);
        exportHistory(*session_, format, item(query_.first), &second, document, nullptr, notices);
        break;
    }
    case ViewDisplay::tracking:
        exportTracking(*session_, format, item(query_.tracked), document, nullptr, notices);
        break;
    }
    return document;
}

void ViewModel::chooseReportNow() {
    if (!logOpen() || !names_) return;
    const int32_t chosen = names_->selection();
    if (chosen >= 0 && chosen < reportCount) currentReport_ = static_cast<int16_t>(chosen);
    redisplay();
}

void ViewModel::chooseTypeNow() {
    if (!logOpen() || !types_) return;
    const int32_t chosen = types_->selection();
    if (chosen >= 0) {
        const TypesList types = viewReport(currentReport_).types;
        if (types == TypesList::fileTypes) {
            positions_.types.fileTypeSelection = chosen;
            positions_.types.fileTypeTopLine = types_->topLine();
            fileTypeFilter_ = typeFilterOf(types_->lineText(chosen));
        } else if (types == TypesList::domainTypes) {
            positions_.types.domainTypeSelection = chosen;
            positions_.types.domainTypeTopLine = types_->topLine();
            domainTypeFilter_ = typeFilterOf(types_->lineText(chosen));
        }
    }
    redisplay();
}

void ViewModel::rememberPosition() {
    if (!logOpen() || !report_) return;
    const int32_t selection = report_->selection();
    const int32_t top = report_->topLine();
    if (historyShown()) {
        positions_.historySelection = selection;
        positions_.historyTopLine = top;
    } else if (display_ == ViewDisplay::tracking) {
        positions_.trackingSelection = selection;
        positions_.trackingTopLine = top;
    } else {
        const auto index = static_cast<size_t>(currentReport_);
        positions_.selection[index] = selection;
        positions_.topLine[index] = top;
    }
}

void ViewModel::swapFilterMode(int16_t newState) {
    FilterModeSlot& old = filterModes_.at(static_cast<size_t>(1 - newState));
    old.selection = positions_.selection;
    old.topLine = positions_.topLine;
    old.types = positions_.types;
    old.fileTypeFilter = fileTypeFilter_;
    old.domainTypeFilter = domainTypeFilter_;
    const FilterModeSlot& next = filterModes_.at(static_cast<size_t>(newState));
    positions_.selection = next.selection;
    positions_.topLine = next.topLine;
    positions_.types = next.types;
    fileTypeFilter_ = next.fileTypeFilter;
    domainTypeFilter_ = next.domainTypeFilter;
}

void ViewModel::closeLog() {
    if (logPath_.empty()) return;
    host_.destroyPane(PaneId::names);
    host_.destroyPane(PaneId::types);
    host_.destroyPane(PaneId::report);
    names_ = types_ = report_ = nullptr;
    close(session_->log);
    logPath_.clear();
    // Nothing is shown any more, so nothing can be gone back to.
    display_ = ViewDisplay::report;
    query_ = ViewQuery{};
    backAvailable_ = false;
    scopeBack_.clear();
    resized_ = false;
    updateChart();
    host_.resetDocument();
    host_.setWindowTitle(closedTitle);
}
