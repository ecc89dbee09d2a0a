// The weekday of a date text and the reversed labels of a host name.
#include "symbols/names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Reads two characters as a decimal number without validating them.
int twoDigits(char high, char low) { return 10 * (high - '0') + (low - '0'); }

}  // namespace

// Characters past the end of a short text read as '0', and digits are not checked, so malformed
// text still gives some weekday instead of an error.
int weekdayOf(std::string_view dateText) {
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto at = [&](size_t i) { return i < dateText.size() ? dateText[i] : '0'; };
    const int64_t day = twoDigits(at(0), at(1));
    int64_t month = 13;
    const std::string_view name = dateText.size() >= 6 ? dateText.substr(3, 3) : std::string_view{};
    for (int m = 0; m < 12; ++m) {
        if (name == months[m]) month = m + 1;
    }
    int64_t year = 0;
    for (size_t i = 7; i < 11; ++i) year = year * 10 + (at(i) - '0');
    // An unknown month name counts as month 13, which is January of the next year: 05/xxx/2023 is
    // taken as 5 January 2024.
    if (month == 13) {
        month = 1;
        year += 1;
    }
    // Days from 1 January 1970 in the proleptic Gregorian calendar.
    const int64_t y = month <= 2 ? year - 1 : year;
    // Division truncates toward zero, so negative years are shifted first to round down: -1 gives
    // era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Counting from March puts the leap day at the end of the year, so the month lengths before it
    // follow one formula: April is 1, and (153 + 2) / 5 = 31 days precede it.
    const int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    // Day 0 was a Thursday, hence the 4. The second modulo lifts negative remainders: day -5 gives
    // -1, then 6, a Saturday.
    return static_cast<int>(((4 + days) % 7 + 7) % 7);
}

size_t reverseLabels(std::string_view name, char* out, size_t outSize) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    // A dot at the very end stays with the last label.
    const bool trailingDot = name.size() > 1 && name.back() == '.';
    std::string_view core = trailingDot ? name.substr(0, name.size() - 1) : name;
    size_t written = 0;
    const auto put = [&](std::string_view piece) {
        // Text that does not fit is cut without notice; written never passes outSize, so the
        // subtraction cannot wrap.
        const size_t n = std::min(piece.size(), outSize - written);
        std::memcpy(out + written, piece.data(), n);
        written += n;
    };
    size_t labelEnd = core.size();
    bool first = true;
    for (;;) {
        // At labelEnd 0 the subtraction would wrap and rfind would search the whole name again, so
        // an empty first label ends the loop here.
        const size_t dot = labelEnd == 0 ? std::string_view::npos : core.rfind('.', labelEnd - 1);
        const size_t labelStart = dot == std::string_view::npos ? 0 : dot + 1;
        if (!first) put(".");
        put(core.substr(labelStart, labelEnd - labelStart));
        if (first && trailingDot) put(".");
        first = false;
        if (dot == std::string_view::npos) break;
        labelEnd = dot;
    }
    return written;
}
