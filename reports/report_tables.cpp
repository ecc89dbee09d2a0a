// The weekday texts a report shows after a date. The per-report table is
// the catalogue, in reports/catalog_table.cpp.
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

}  // namespace

std::string_view weekdayText(int32_t weekday) {
    if (weekday < 0 || weekday >= static_cast<int32_t>(std::size(weekdayTexts))) return {};
    return weekdayTexts[weekday];
}
