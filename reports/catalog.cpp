// The catalogue of the 17 reports (console name, names-pane entry, report-pane
// caption, one row per ReportNumber) and runReport, which runs the report of a
// number with the view's arguments. The view and the console program both
// read the catalogue, so the texts are written once, here.
#include <iterator>

#include "reports/report_support.h"

namespace {

// Names-pane entries carry one %d for the item count, except General and the
// filter entry; the view shows "Filter (OFF)" instead of "Filter (ON)" while
// the filter is off. Captions of reports 3, 6 and 7 carry the type filter.
constexpr std::array<ReportDescription, reportCount> catalog{{
    {reportGeneral, "general", "General", "General Statistics."},
    {reportDaysNumber, "days", "Days\t%d", "Daily Access"},
    {reportHoursNumber, "hours", "Hours\t%d", "Hourly Access"},
    {reportWebFilesNumber, "files", "Web Files\t%d", "Web File Access for file type of ... %s"},
    {reportFileTypesNumber, "filetypes", "File Types\t%d", "Web File Type Access"},
    {reportFileCodesNumber, "codes", "File Codes\t%d", "Web File Access Code"},
    {reportVisitorsNumber, "visitors", "Visitors\t%d", "Visitors with Domain type of ... %s"},
    {reportDomainsNumber, "domains", "Domains\t%d", "Visitors Domain Names of type ... %s"},
    {reportDomainTypesNumber, "domtypes", "Dom Types\t%d", "Visitor's Domain Type"},
    {reportCountriesNumber, "countries", "Countries\t%d", "Visitor's Country"},
    {reportIpVisitorsNumber, "unknowns", "Unknowns\t%d", "Visitors with IP Address only"},
    {reportUserNamesNumber, "usernames", "Usernames\t%d", "Visitors who supplied a Username"},
    {reportReferringSitesNumber, "referrals", "Referrals\t%d", "Referring Websites"},
    {reportNewsgroupsNumber, "newsgroups", "Newsgroup\t%d", "Referring Newsgroups"},
    {reportSearchPhrasesNumber, "searches", "Searches\t%d", "Search Engine Phrases"},
    {reportKeywordsNumber, "keywords", "Keywords\t%d", "Individual Search Keywords"},
    {reportFilterListNumber, "filter", "Filter (ON)", "Filter List"},
}};

constexpr bool numberedInOrder() {
    for (int i = 0; i < reportCount; ++i) {
        if (catalog[static_cast<size_t>(i)].number != i) return false;
    }
    return true;
}
static_assert(numberedInOrder(), "catalogue rows must be in ReportNumber order");

}  // namespace

const std::array<ReportDescription, reportCount>& reportCatalog() { return catalog; }

void runReport(const ReportRequest& ctx, int16_t number, int16_t sortMode, std::string_view typeFilter) {
    switch (number) {
    case reportGeneral: showGeneralStatistics(ctx); break;
    case reportDaysNumber: reportDays(ctx); break;
    case reportHoursNumber: reportHours(ctx); break;
    case reportWebFilesNumber: reportWebFiles(ctx, sortMode, typeFilter); break;
    case reportFileTypesNumber: reportFileTypes(ctx, sortMode); break;
    case reportFileCodesNumber: reportFileCodes(ctx, sortMode); break;
    case reportVisitorsNumber: reportVisitors(ctx, sortMode, typeFilter); break;
    case reportDomainsNumber: reportDomains(ctx, sortMode, typeFilter); break;
    case reportDomainTypesNumber: reportDomainTypes(ctx, sortMode); break;
    case reportCountriesNumber: reportCountries(ctx, sortMode); break;
    case reportIpVisitorsNumber: reportIpVisitors(ctx, sortMode); break;
    case reportUserNamesNumber: reportUserNames(ctx, sortMode); break;
    case reportReferringSitesNumber: reportReferringSites(ctx, sortMode); break;
    case reportNewsgroupsNumber: reportNewsgroups(ctx, sortMode); break;
    case reportSearchPhrasesNumber: reportSearchPhrases(ctx, sortMode); break;
    case reportKeywordsNumber: reportKeywords(ctx, sortMode); break;
    case reportFilterListNumber: reportFilterList(ctx, sortMode); break;
    default: break;
    }
}
