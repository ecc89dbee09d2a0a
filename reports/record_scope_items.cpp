// Building the record scope from report items, and its texts.
#include "reports/record_scope_items.h"

#include <algorithm>

#include "reports/catalog.h"
#include "reports/history_report.h"

namespace {

// Builds a record scope from report items and puts it into words. addScopeItem keeps one group per
// report and extends its symbols and labels together, so a label has the same index as its symbol.
// scopeText puts the range first and then each group, with " or " between the items of a group and
// a comma between the parts.
constexpr std::string_view itemSeparator = " or ";
constexpr std::string_view partSeparator = ", ";

}  // namespace

bool addScopeItem(const EngineContext& log, RecordScope& scope, int16_t report, std::string_view item,
                  int32_t fallback) {
    const ResolvedItem resolved = resolveItem(log, report, item, fallback);
    if (resolved.report < 0) return false;
    const ScopeField field = scopeFieldOf(resolved.selection);
    // Groups are keyed by the report the item resolved to, which need not be the one passed in.
    auto group = std::find_if(scope.groups.begin(), scope.groups.end(),
                              [&](const ScopeGroup& g) { return g.report == resolved.report; });
    if (group == scope.groups.end()) {
        scope.groups.push_back(ScopeGroup{field, {}, {}, resolved.report});
        // push_back can move the groups, so the iterator is taken anew.
        group = scope.groups.end() - 1;
    }
    // A repeated item counts as success, and the label it was first added with stays.
    if (std::find(group->symbols.begin(), group->symbols.end(), resolved.symbol) != group->symbols.end()) return true;
    group->symbols.push_back(resolved.symbol);
    group->labels.emplace_back(item);
    return true;
}

std::string rangeText(const RecordScope& scope) {
    const bool from = scope.fromDay != openRangeStart;
    const bool until = scope.untilDay != openRangeEnd;
    if (from && until) return dateTextOfDay(scope.fromDay) + " to " + dateTextOfDay(scope.untilDay);
    if (from) return "from " + dateTextOfDay(scope.fromDay);
    if (until) return "until " + dateTextOfDay(scope.untilDay);
    return {};
}

std::string groupText(const ScopeGroup& group) {
    const std::string_view report = reportRow(group.report).consoleName;
    std::string text;
    for (const std::string& label : group.labels) {
        if (!text.empty()) text += itemSeparator;
        text.append(report).append(":").append(label);
    }
    return text;
}

std::string scopeText(const RecordScope& scope) {
    std::string text = rangeText(scope);
    for (const ScopeGroup& group : scope.groups) {
        // Without a range the text is still empty here, so it does not start with a comma.
        if (!text.empty()) text += partSeparator;
        text += groupText(group);
    }
    return text;
}
