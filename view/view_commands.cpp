// The settings commands of the report view (font, width, length, top, count,
// sort and filter) and every command's enabling and check mark, read from
// the command table by group and value.
#include <algorithm>

#include "view/report_table.h"
#include "view/view_model.h"

// The size is kept and stored even with no report pane; makeReportPane applies it to the next one.
void ViewModel::applyFont(int32_t tenths) {
    fontSize_ = tenths;
    if (report_) {
        report_->setReportFont(fontSize_);
        report_->repaintNow();
    }
    host_.storeFontSize(fontSize_);
}

void ViewModel::changeCount(int16_t value) {
    if (settings().countBytes == value) return;
    settings().countBytes = value;
    // The recount is done here and not left to needsAccumulation_, since both branches below need
    // the new totals. As the flag is not raised, redisplay is told explicitly to refill the types
    // list.
    session_->accumulate();
    // Count commands are offered only over a report or a tracking.
    if (display_ == ViewDisplay::tracking) {
        showTracking(Ask::again);
    } else {
        redisplay(true);
    }
}

// Each filter state remembers its own positions and type choices, so a change swaps those as well
// as the setting. The value must be 0 or 1, because swapFilterMode uses it as an index and 1 -
// value as the other.
void ViewModel::changeFilter(int16_t value) {
    if (settings().filterOn == value) return;
    settings().filterOn = value;
    needsAccumulation_ = true;
    // Turning the filter on (1) saves the present positions in slot 0 and loads slot 1. This comes
    // before the view is shown again, so that the old state's positions are put away first.
    swapFilterMode(value);
    showOnViewAgain();
    // The entry's text tells ON from OFF, and namesEntry reads the setting changed above. The line
    // is replaced by deleting and inserting, so the selection is set again afterwards. The line
    // count guards against a pane not yet filled.
    if (names_ && names_->lineCount() > reportFilterListNumber) {
        names_->deleteLine(reportFilterListNumber);
        names_->insertLine(reportFilterListNumber, namesEntry(reportFilterListNumber), 0);
        names_->setSelection(currentReport_);
    }
}

void ViewModel::changeSort(int16_t value) {
    if (settings().sortMode == value) return;
    // Sorting changes no totals, so nothing is recounted; redisplay hands the new mode to
    // runReport.
    settings().sortMode = value;
    redisplay();
}

// Gives the enabling first and the check mark second. The two are worked out separately: with no
// log open, the font in use is still ticked though its command is disabled. An unknown id gives
// the default state.
CommandState ViewModel::commandState(CommandId id) const {
    const CommandEntry* command = findViewCommand(id);
    if (!command) return {};
    const bool open = logOpen();
    const ViewReport& report = viewReport(currentReport_);
    const ReportSettings& s = settings();
    const int32_t value = command->value;
    // True over a tracking as well as over a report, since only the histories are ruled out.
    const bool summaryShown = open && !historyShown();
    switch (command->group) {
    case CommandGroup::close: return {open, false};
    case CommandGroup::print: return {false, false};
    case CommandGroup::font: return {open, fontSize_ == value};
    case CommandGroup::variableWidth: return {summaryShown && report.widthCommands, s.variableWidth == 1};
    case CommandGroup::width: return {summaryShown && report.widthCommands, s.columnWidth == value};
    case CommandGroup::length: return {open && historyShown(), s.lengthLimit == value};
    case CommandGroup::top: return {summaryShown && report.topCommands, s.topItems == value};
    case CommandGroup::count: return {summaryShown, s.countBytes == value};
    case CommandGroup::sort:
        // Sorting by reversed name has its own flag in the catalogue, apart from the other sort
        // orders.
        if (value == sortByReversedName) return {summaryShown && report.reverseSort, s.sortMode == value};
        return {summaryShown && report.sortCommands, s.sortMode == value};
    case CommandGroup::filter: return {open, s.filterOn == value};
    case CommandGroup::back:
        // Back has two sources: a view to return to, or, over a report only, an earlier scope in
        // scopeBack_.
        return {open && (backAvailable_ || (display_ == ViewDisplay::report && !scopeBack_.empty())), false};
    case CommandGroup::history: return {open && report.history, false};
    case CommandGroup::subset: return {open && display_ == ViewDisplay::history, false};
    case CommandGroup::tracking:
        return {open && (historyShown() || (display_ == ViewDisplay::report && report.tracking)), false};
    case CommandGroup::addToFilter:
        // The report's own flag counts only while the report is on view; over a history or
        // tracking the command is open whatever report lies beneath.
        return {open && (display_ != ViewDisplay::report || report.addToFilter), false};
    case CommandGroup::removeFromFilter:
        return {open && display_ == ViewDisplay::report && report.removeFromFilter, false};
    case CommandGroup::refresh: return {open && resized_, false};
    case CommandGroup::dateRange: return {open, scope().hasRange()};
    case CommandGroup::reportsForItem: return {open && display_ == ViewDisplay::report && report.history, false};
    case CommandGroup::addPattern: return {open, false};
    case CommandGroup::filterAllRobots: return {open, false};
    case CommandGroup::historyAgents: return {open, s.showAgents == value};
    }
    return {};
}

void ViewModel::executeNow(CommandId id) {
    const CommandEntry* command = findViewCommand(id);
    // The enabling is checked again here, so a command that arrives while disabled does nothing,
    // and the cases below can rely on its conditions.
    if (!command || !commandState(id).enabled) return;
    const auto value = static_cast<int16_t>(command->value);
    ReportSettings& s = settings();
    switch (command->group) {
    case CommandGroup::close: closeLog(); break;
    case CommandGroup::print: break;
    case CommandGroup::font: applyFont(command->value); break;
    case CommandGroup::variableWidth:
        // Switches between 0 and 1: 1 - 0 is 1 and 1 - 1 is 0. The command's value is not used.
        s.variableWidth = static_cast<int16_t>(1 - s.variableWidth);
        redisplay();
        break;
    case CommandGroup::width:
        s.columnWidth = value;
        redisplay();
        break;
    case CommandGroup::length: s.lengthLimit = command->value; break;
    case CommandGroup::top:
        s.topItems = value;
        redisplay();
        break;
    case CommandGroup::count: changeCount(value); break;
    case CommandGroup::sort: changeSort(value); break;
    case CommandGroup::filter: changeFilter(value); break;
    case CommandGroup::back: back(); break;
    case CommandGroup::history: showHistory(Ask::line); break;
    case CommandGroup::subset: showHistory(Ask::subsetOfLine); break;
    case CommandGroup::tracking: showTracking(Ask::line); break;
    case CommandGroup::addToFilter: addItemToFilter(); break;
    case CommandGroup::removeFromFilter: removeItemFromFilter(); break;
    case CommandGroup::refresh: refresh(); break;
    case CommandGroup::dateRange: askDateRange(); break;
    case CommandGroup::reportsForItem: reportsForItem(); break;
    case CommandGroup::addPattern:
        // A cancelled dialog gives no text and ends the command silently; an empty answer still
        // goes on and gets the message about the form.
        if (const std::optional<std::string> text = host_.askFilterPattern()) {
            const std::string problem = addPatternToFilter(*text);
            if (!problem.empty()) host_.showMessage(problem);
        }
        break;
    case CommandGroup::filterAllRobots: filterAllRobots(); break;
    case CommandGroup::historyAgents:
        s.showAgents = static_cast<int16_t>(1 - s.showAgents);
        // The setting changes in either case, but only a history on view is built again for it.
        if (historyShown()) showHistory(Ask::again);
        break;
    }
}

// The dialog starts at the range in force, or at the whole log.
void ViewModel::askDateRange() {
    // The log's days serve as the dialog's bounds, so without a date there is nothing to offer.
    const std::optional<DayRange> days = logDays();
    if (!days) {
        host_.showMessage("The log has no record with a date.");
        return;
    }
    const RecordScope& now = scope();
    // An open end shows the log's own day, and a set end is brought inside the log. With days
    // 100..130, a fromDay of 90 shows as 100.
    const DayRange shown{now.fromDay == openRangeStart ? days->first : std::clamp(now.fromDay, days->first, days->last),
                         now.untilDay == openRangeEnd ? days->last : std::clamp(now.untilDay, days->first, days->last)};
    // Accepting the whole log unchanged leaves an open scope open: setDateRange turns 100..130
    // back into open ends, and changeScope then finds nothing new.
    if (const std::optional<DayRange> chosen = host_.askDateRange(shown, *days)) setDateRange(*chosen);
}
