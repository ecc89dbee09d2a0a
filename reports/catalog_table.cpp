// The report catalogue as a table: one row per report number, in three lines.
// Read a row down its lines:
//   1. the number, the console name, the names-pane entry and the caption;
//   2. the producer, the kind the report lists, a second kind its items may
//      be, and the selection register its history and tracking fill;
//   3. the names-pane count (a totals member, or a fixed count), the types
//      list beside it, then 1/0 columns for what the menus allow: W width
//      items, T top items, S sort off/on, R reverse sort, H history and double
//      click, K tracking, A add to filter, X remove from filter.
// The columns follow the command-enabling rules: a report without an item per
// line (General, Hours, Keywords) has no drill-down, Days has a history but no
// tracking, and the filter list is edited by removal only. The user agent
// reports list no kind of symbol: their items are the agent column's
// (reports/agent_reports.h), and both filter edits apply to them, as a
// filtered agent stays listed with the filter off. Visitors and
// visitors known only by address share the client's register, and an item of
// either may be of both kinds. The producers that sort nothing or have no
// types list are adapted to the one signature.
#include <array>

#include "reports/agent_reports.h"
#include "reports/catalog.h"
#include "symbols/vocabulary_tables.h"

namespace {

template <void (*produce)(const ReportRequest&)>
void plain(const ReportRequest& r, int16_t, std::string_view) {
    produce(r);
}
template <void (*produce)(const ReportRequest&, int16_t)>
void sorted(const ReportRequest& r, int16_t sortMode, std::string_view) {
    produce(r, sortMode);
}

using K = KindNumbers;
using S = Selection;
using T = ReportTotals;
using enum TypesList;
constexpr int32_t noFixed = noFixedCount;

constexpr std::array<ReportDescription, reportCount> catalog{{
    // 1. number                   console       names entry        caption
    // 2.    producer                      listed kind     also kind     selection
    // 3.    names count           fixed       types         W  T  S  R  H  K  A  X
    {reportGeneral,                "general",    "General",         "General Statistics.",
         plain<showGeneralStatistics>, nullptr,        nullptr,      nullptr,
         nullptr,              noFixed,    none,         0, 0, 0, 0, 0, 0, 0, 0},
    {reportDaysNumber,             "days",       "Days\t%d",        "Daily Access",
         plain<reportDays>,            &K::date,       nullptr,      &S::selDate,
         &T::days,             noFixed,    none,         1, 0, 0, 0, 1, 0, 0, 0},
    {reportHoursNumber,            "hours",      "Hours\t%d",       "Hourly Access",
         plain<reportHours>,           &K::hour,       nullptr,      nullptr,
         nullptr,              hourCount,  none,         1, 0, 0, 0, 0, 0, 0, 0},
    {reportWebFilesNumber,         "files",      "Web Files\t%d",   "Web File Access for file type of ... %s",
         reportWebFiles,               &K::file,       nullptr,      &S::selFile,
         &T::webFiles,         noFixed,    fileTypes,    1, 1, 1, 0, 1, 1, 1, 0},
    {reportFileTypesNumber,        "filetypes",  "File Types\t%d",  "Web File Type Access",
         sorted<reportFileTypes>,      &K::fileType,   nullptr,      &S::selFileType,
         &T::fileTypes,        noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportFileCodesNumber,        "codes",      "File Codes\t%d",  "Web File Access Code",
         sorted<reportFileCodes>,      &K::fileCode,   nullptr,      &S::selCode,
         &T::fileCodes,        noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportVisitorsNumber,         "visitors",   "Visitors\t%d",    "Visitors with Domain type of ... %s",
         reportVisitors,               &K::client,     &K::dns,      &S::selClient,
         &T::visitors,         noFixed,    domainTypes,  1, 1, 1, 1, 1, 1, 1, 0},
    {reportDomainsNumber,          "domains",    "Domains\t%d",     "Visitors Domain Names of type ... %s",
         reportDomains,                &K::domain,     nullptr,      &S::selDomain,
         &T::domains,          noFixed,    domainTypes,  1, 1, 1, 1, 1, 1, 1, 0},
    {reportDomainTypesNumber,      "domtypes",   "Dom Types\t%d",   "Visitor's Domain Type",
         sorted<reportDomainTypes>,    &K::domType,    nullptr,      &S::selDomainType,
         &T::domainTypes,      noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportCountriesNumber,        "countries",  "Countries\t%d",   "Visitor's Country",
         sorted<reportCountries>,      &K::country,    nullptr,      &S::selCountry,
         &T::countries,        noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportIpVisitorsNumber,       "unknowns",   "Unknowns\t%d",    "Visitors with IP Address only",
         sorted<reportIpVisitors>,     &K::dns,        &K::client,   &S::selClient,
         &T::ipVisitors,       noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportUserNamesNumber,        "usernames",  "Usernames\t%d",   "Visitors who supplied a Username",
         sorted<reportUserNames>,      &K::userName,   nullptr,      &S::selUser,
         &T::userNames,        noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportReferringSitesNumber,   "referrals",  "Referrals\t%d",   "Referring Websites",
         sorted<reportReferringSites>, &K::source,     nullptr,      &S::selSource,
         &T::referringSites,   noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportNewsgroupsNumber,       "newsgroups", "Newsgroup\t%d",   "Referring Newsgroups",
         sorted<reportNewsgroups>,     &K::newsGroup,  nullptr,      &S::selNewsgroup,
         &T::newsgroups,       noFixed,    none,         1, 1, 1, 1, 1, 1, 1, 0},
    {reportSearchPhrasesNumber,    "searches",   "Searches\t%d",    "Search Engine Phrases",
         sorted<reportSearchPhrases>,  &K::search,     nullptr,      &S::selSearch,
         &T::searches,         noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
    {reportKeywordsNumber,         "keywords",   "Keywords\t%d",    "Individual Search Keywords",
         sorted<reportKeywords>,       &K::keyword,    nullptr,      nullptr,
         &T::keywords,         noFixed,    none,         1, 1, 1, 0, 0, 0, 0, 0},
    {reportFilterListNumber,       "filter",     "Filter (ON)",     "Filter List",
         sorted<reportFilterList>,     nullptr,        nullptr,      nullptr,
         nullptr,              noFixed,    none,         0, 0, 1, 0, 1, 1, 0, 1},
    {reportAgentsNumber,           "agents",     "Agents\t%d",      "User Agents",
         sorted<reportAgents>,         nullptr,        nullptr,      &S::selAgent,
         &T::agents,           noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 1},
    {reportBrowsersNumber,         "browsers",   "Browsers",        "Browsers and their Major Versions",
         sorted<reportBrowsers>,       nullptr,        nullptr,      &S::selBrowser,
         nullptr,              noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 1},
    {reportSystemsNumber,          "systems",    "Systems",         "Operating Systems",
         sorted<reportSystems>,        nullptr,        nullptr,      &S::selSystem,
         nullptr,              noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 1},
    {reportRobotsNumber,           "robots",     "Robots",          "Robots",
         sorted<reportRobots>,         nullptr,        nullptr,      &S::selRobot,
         nullptr,              noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 1},
    {reportAddressCountriesNumber, "addresscountries", "IP Countries\t%d", "Visitor's Country by Address",
         sorted<reportAddressCountries>, &K::country,  nullptr,      &S::selAddressCountry,
         &T::addressCountries, noFixed,    none,         1, 1, 1, 0, 1, 1, 1, 0},
}};

constexpr bool numberedInOrder() {
    for (size_t i = 0; i < catalog.size(); ++i) {
        if (catalog[i].number != static_cast<int16_t>(i)) return false;
    }
    return true;
}
static_assert(numberedInOrder(), "catalogue rows must be in ReportNumber order");

}  // namespace

const std::array<ReportDescription, reportCount>& reportCatalog() { return catalog; }
