// The per-report table of the view. Read a row across: the totals field the
// names pane shows, the types list beside the report, then 1/0 columns for
// the commands the report offers: W width items, T top items, S sort off/on,
// R reverse sort, H history and double click, K tracking, A add to filter,
// X remove from filter. Derived from the command-enabling rules: a report
// without an item per line (General, Hours, Keywords) has no drill-down, the
// filter list is edited by removal only.
#include <array>
#include <iterator>

#include "view/report_table.h"

namespace {

using T = ReportTotals;
using enum TypesList;

constexpr int32_t hoursPerDay = 24;

constexpr std::array<ViewReport, reportCount> table{{
    //  number                       count                fixed        types      W  T  S  R  H  K  A  X
    {reportGeneral,               nullptr,             -1,          none,        0, 0, 0, 0, 0, 0, 0, 0},
    {reportDaysNumber,            &T::days,            -1,          none,        1, 0, 0, 0, 1, 0, 0, 0},
    {reportHoursNumber,           nullptr,             hoursPerDay, none,        1, 0, 0, 0, 0, 0, 0, 0},
    {reportWebFilesNumber,        &T::webFiles,        -1,          fileTypes,   1, 1, 1, 0, 1, 1, 1, 0},
    {reportFileTypesNumber,       &T::fileTypes,       -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportFileCodesNumber,       &T::fileCodes,       -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportVisitorsNumber,        &T::visitors,        -1,          domainTypes, 1, 1, 1, 1, 1, 1, 1, 0},
    {reportDomainsNumber,         &T::domains,         -1,          domainTypes, 1, 1, 1, 1, 1, 1, 1, 0},
    {reportDomainTypesNumber,     &T::domainTypes,     -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportCountriesNumber,       &T::countries,       -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportIpVisitorsNumber,      &T::ipVisitors,      -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportUserNamesNumber,       &T::userNames,       -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportReferringSitesNumber,  &T::referringSites,  -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportNewsgroupsNumber,      &T::newsgroups,      -1,          none,        1, 1, 1, 1, 1, 1, 1, 0},
    {reportSearchPhrasesNumber,   &T::searches,        -1,          none,        1, 1, 1, 0, 1, 1, 1, 0},
    {reportKeywordsNumber,        &T::keywords,        -1,          none,        1, 1, 1, 0, 0, 0, 0, 0},
    {reportFilterListNumber,      nullptr,             -1,          none,        0, 0, 1, 0, 1, 1, 0, 1},
}};

constexpr bool numberedInOrder() {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].number != static_cast<int16_t>(i)) return false;
    }
    return true;
}
static_assert(numberedInOrder(), "rows must be in ReportNumber order");

}  // namespace

const ViewReport& viewReport(int16_t number) {
    return table.at(static_cast<size_t>(number));
}
