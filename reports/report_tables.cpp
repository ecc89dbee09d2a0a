// Tables of the reports: the weekday texts after a date, and per report
// number the kind it lists and the selection register that its history and
// tracking fill. The kinds are named through KindNumbers because their
// numbers are read from the grammar at the end of every parse.
#include <iterator>

#include "reports/report_support.h"

namespace {

// Indexed by the weekday in a {Date}'s link, Sunday first.
constexpr std::string_view weekdayTexts[] = {
    "  S",  // 0 Sunday
    "  M",  // 1 Monday
    "  T",  // 2 Tuesday
    "  W",  // 3 Wednesday
    "  T",  // 4 Thursday
    "  F",  // 5 Friday
    "  S",  // 6 Saturday
};
static_assert(std::size(weekdayTexts) == 7);

// Indexed by ReportNumber. Report 10 (visitors known only by address) fills
// the visitor's register: both kinds stand in the replay's `client`.
constexpr ReportKindRow reportKindRows[] = {
    /*  0 general    */ {nullptr, nullptr},
    /*  1 days       */ {&KindNumbers::date, &Selection::selDate},
    /*  2 hours      */ {&KindNumbers::hour, nullptr},
    /*  3 web files  */ {&KindNumbers::file, &Selection::selFile},
    /*  4 file types */ {&KindNumbers::fileType, &Selection::selFileType},
    /*  5 codes      */ {&KindNumbers::fileCode, &Selection::selCode},
    /*  6 visitors   */ {&KindNumbers::client, &Selection::selClient},
    /*  7 domains    */ {&KindNumbers::domain, &Selection::selDomain},
    /*  8 dom types  */ {&KindNumbers::domType, &Selection::selDomainType},
    /*  9 countries  */ {&KindNumbers::country, &Selection::selCountry},
    /* 10 addresses  */ {&KindNumbers::dns, &Selection::selClient},
    /* 11 usernames  */ {&KindNumbers::userName, &Selection::selUser},
    /* 12 referrals  */ {&KindNumbers::source, &Selection::selSource},
    /* 13 newsgroups */ {&KindNumbers::newsGroup, &Selection::selNewsgroup},
    /* 14 searches   */ {&KindNumbers::search, &Selection::selSearch},
    /* 15 keywords   */ {&KindNumbers::keyword, nullptr},
    /* 16 filter     */ {nullptr, nullptr},
};
static_assert(std::size(reportKindRows) == reportCount);

}  // namespace

std::string_view weekdayText(int32_t weekday) {
    if (weekday < 0 || weekday >= static_cast<int32_t>(std::size(weekdayTexts))) return {};
    return weekdayTexts[weekday];
}

const ReportKindRow& reportKindRow(int16_t reportNumber) {
    return reportKindRows[reportNumber];
}

int16_t kindOfReport(const KindTables& kinds, int16_t reportNumber) {
    if (reportNumber < 0 || reportNumber >= reportCount) return 0;
    const auto member = reportKindRows[reportNumber].kind;
    return member ? kinds.kinds.*member : int16_t{0};
}

int16_t historyReportForKind(const KindTables& kinds, int16_t kind) {
    if (kind == 0) return 0;
    for (int16_t number = 0; number < reportCount; ++number) {
        const ReportKindRow& row = reportKindRows[number];
        if (row.kind && row.selection && kinds.kinds.*row.kind == kind) return number;
    }
    return 0;
}
