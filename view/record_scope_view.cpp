// The desktop's record scope and pattern commands: Date Range, Reports for
// this Item, Back to the scope before, the scope in the report caption, and
// Add to Filter with a pattern or an address range.
#include <algorithm>

#include "reports/item_patterns.h"
#include "reports/record_scope_items.h"
#include "view/report_table.h"
#include "view/view_model.h"

namespace {

constexpr char reportSeparator = ':';

}  // namespace

// Goes through the symbols of the date kind and keeps the lowest and highest day. The result is
// nullopt with no log open, with no symbols, or when no name reads as a date.
std::optional<DayRange> ViewModel::logDays() const {
    const EngineContext& log = session_->log;
    if (!logOpen() || !log.symbols.present()) return std::nullopt;
    std::optional<DayRange> days;
    for (const int32_t s : symbolsOfKind(log.kindIndex, log.symbols, log.kindTables.kinds.date)) {
        const std::optional<int32_t> day = dayOfDateText(nameOf(log.symbols, s));
        if (!day) continue;
        // The first date sets both ends, so no sentinel is needed. Days 110, 100, 130 give
        // 110..110, then 100..110, then 100..130.
        if (!days) {
            days = DayRange{*day, *day};
        } else {
            days->first = std::min(days->first, *day);
            days->last = std::max(days->last, *day);
        }
    }
    return days;
}

void ViewModel::changeScope(RecordScope next) {
    // Choosing the scope in force again must not leave a duplicate for Back, nor cost a recount.
    if (next == scope()) return;
    scopeBack_.push_back(std::move(session_->log.history.scope));
    session_->log.history.scope = std::move(next);
    // The flag has to be set before redisplay, which recounts and rebuilds the names pane only
    // when it finds it set.
    needsAccumulation_ = true;
    redisplay(true);
}

// The scope being left is not kept, so there is no way forward again. After A, B and C, two calls
// give B and then A, and a third does nothing.
void ViewModel::scopeBack() {
    if (scopeBack_.empty()) return;
    session_->log.history.scope = std::move(scopeBack_.back());
    scopeBack_.pop_back();
    needsAccumulation_ = true;
    redisplay(true);
}

void ViewModel::setDateRange(std::optional<DayRange> range) {
    if (!logOpen()) return;
    RecordScope next = scope();
    next.fromDay = openRangeStart;
    next.untilDay = openRangeEnd;
    if (range) {
        const std::optional<DayRange> days = logDays();
        const DayRange chosen{std::min(range->first, range->last), std::max(range->first, range->last)};
        // An end that reaches the log's own first or last day stays open. With a log of days
        // 100..130, a range of 120..140 sets fromDay to 120 and leaves untilDay open. Without
        // known days both ends are taken as given.
        if (!days || chosen.first > days->first) next.fromDay = chosen.first;
        if (!days || chosen.last < days->last) next.untilDay = chosen.last;
    }
    changeScope(std::move(next));
}

bool ViewModel::reportsForItem() {
    if (!canDrillDown() || display_ != ViewDisplay::report || !viewReport(currentReport_).history) return false;
    const std::optional<PickedItem> picked = pickFromReportLine();
    if (!picked) return false;
    // The item is added to a copy, so a refusal by addScopeItem leaves the scope in force and the
    // Back list untouched.
    RecordScope next = scope();
    if (!addScopeItem(session_->log, next, currentReport_, picked->text, picked->symbol)) return false;
    changeScope(std::move(next));
    return true;
}

// Returns the message to show, or an empty string when there is nothing to report: after success,
// and also when drilling down is not possible.
std::string ViewModel::addPatternToFilter(std::string_view text) {
    if (!canDrillDown()) return {};
    // The first colon separates, so the item may hold colons of its own.
    const size_t colon = text.find(reportSeparator);
    const std::optional<int16_t> report = colon == std::string_view::npos ? std::nullopt : reportNumberOf(text.substr(0, colon));
    // A missing colon leaves report empty and ends the test before colon + 1 is computed. In
    // "visitors:" the colon is at 8 and the size is 9, so the item is empty and refused.
    if (!report || colon + 1 >= text.size()) {
        return "'" + std::string(text) + "' is not of the form R:ITEM (a report's name, a colon and the item).";
    }
    const std::string_view consoleName = reportRow(*report).consoleName;
    if (!viewReport(*report).addToFilter) {
        return "Items of report " + std::string(consoleName) + " cannot be filtered.";
    }
    const std::string item(text.substr(colon + 1));
    const PatternParse pattern = parseItemPattern(*report, item);
    if (!pattern.ok()) return pattern.error + ".";
    std::vector<int32_t> matched;
    // An exact name goes before the pattern, so text that is itself an item's name marks that item
    // alone. A plain text without an exact match finds nothing.
    if (const int32_t exact = itemOfReport(session_->log, *report, item); exact >= 0) {
        matched.push_back(exact);
    } else if (pattern.pattern.kind != PatternKind::plain) {
        matched = itemsMatching(session_->log, *report, pattern.pattern);
    }
    if (matched.empty()) return "No item of report " + std::string(consoleName) + " matches '" + item + "'.";
    for (const int32_t symbol : matched) addToFilter(session_->log.symbols, nameOf(session_->log.symbols, symbol), symbol);
    needsAccumulation_ = true;
    // redisplay switches to the report, so a history or tracking on view goes through refresh
    // instead.
    if (display_ == ViewDisplay::report) {
        redisplay(true);
    } else {
        refresh();
    }
    return {};
}
