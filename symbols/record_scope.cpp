// Reading and writing the day numbers of the record scope: the log's date
// texts, the dates a user types, and the text a range is shown in.
#include "symbols/record_scope.h"

#include <array>
#include <charconv>
#include <chrono>

#include "base/ascii.h"

namespace {

// Converts between calendar dates as text and day numbers counted from 1 January 1970, and
// compares scopes. Both parsers cut the text at fixed positions, turn the pieces into optional
// numbers and pass them to dayOf, the one place where a date is validated. A piece that cannot be
// read travels on as nullopt and makes the whole result nullopt. The way back, dateTextOfDay, uses
// the same month table. Nothing here keeps state between calls.
constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// dd/Mon/yyyy: where its fields start, and their lengths.
constexpr size_t dateTextLength = 11;
constexpr size_t slashedDayAt = 0, slashedMonthAt = 3, slashedYearAt = 7;
constexpr size_t firstSlash = 2, secondSlash = 6;
// yyyy-mm-dd.
constexpr size_t isoDateLength = 10;
constexpr size_t isoYearAt = 0, isoMonthAt = 5, isoDayAt = 8;
constexpr size_t firstDash = 4, secondDash = 7;
constexpr size_t dayDigits = 2, monthDigits = 2, monthLetters = 3, yearDigits = 4;
constexpr int firstYear = 1;
constexpr int lastYear = 9999;

// The whole text must be digits: from_chars would accept a leading minus and stop quietly at the
// first other character, so "-5" and "1x" are refused explicitly. The empty test comes before
// front(), which needs at least one character.
std::optional<int> digitsOf(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    if (text.empty() || code != std::errc() || stop != end || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> dayOf(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    if (!year || !month || !day || *year < firstYear || *year > lastYear) return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // This has to come before the conversion to sys_days, which would carry 30 February over into
    // March instead of refusing it.
    if (!date.ok()) return std::nullopt;
    return static_cast<int32_t>(sys_days{date}.time_since_epoch().count());
}

std::optional<int> monthOf(std::string_view name, bool anyCase) {
    // The equal length also keeps the index into the month name within its three letters.
    if (name.size() != monthLetters) return std::nullopt;
    for (size_t m = 0; m < monthNames.size(); ++m) {
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            const auto given = static_cast<unsigned char>(name[i]);
            const auto wanted = static_cast<unsigned char>(monthNames[m][i]);
            same = anyCase ? ascii::toUpper(given) == ascii::toUpper(wanted) : given == wanted;
        }
        if (same) return static_cast<int>(m + 1);
    }
    return std::nullopt;
}

std::optional<int32_t> dayOfSlashed(std::string_view text, bool anyCase) {
    // The length is tested first, so the indexing and every substr below stay inside the text.
    if (text.size() != dateTextLength || text[firstSlash] != '/' || text[secondSlash] != '/') return std::nullopt;
    return dayOf(digitsOf(text.substr(slashedYearAt, yearDigits)), monthOf(text.substr(slashedMonthAt, monthLetters), anyCase),
                 digitsOf(text.substr(slashedDayAt, dayDigits)));
}

}  // namespace

// Groups and their symbols are compared in order, so the same items listed differently make
// unequal scopes. Labels and report numbers do not take part.
bool RecordScope::operator==(const RecordScope& other) const {
    if (fromDay != other.fromDay || untilDay != other.untilDay || groups.size() != other.groups.size()) return false;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].field != other.groups[i].field || groups[i].symbols != other.groups[i].symbols) return false;
    }
    return true;
}

std::optional<int32_t> dayOfDateText(std::string_view text) { return dayOfSlashed(text, false); }

std::optional<int32_t> parseDayArgument(std::string_view text) {
    // The two forms differ in length, 10 against 11 characters, so a text can match only one.
    // Anything else falls through to the slashed form, which refuses it.
    if (text.size() == isoDateLength && text[firstDash] == '-' && text[secondDash] == '-') {
        return dayOf(digitsOf(text.substr(isoYearAt, yearDigits)), digitsOf(text.substr(isoMonthAt, monthDigits)),
                     digitsOf(text.substr(isoDayAt, dayDigits)));
    }
    return dayOfSlashed(text, true);
}

// Day 0 gives 01/Jan/1970.
std::string dateTextOfDay(int32_t day) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{day}}};
    // Fills with zeros on the left, 7 to "07" and year 33 to "0033", because the parsers expect
    // fields of fixed width. A longer number is left whole.
    const auto padded = [](unsigned value, size_t width) {
        std::string digits = std::to_string(value);
        return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
    };
    return padded(static_cast<unsigned>(date.day()), dayDigits) + "/" +
           std::string(monthNames[static_cast<unsigned>(date.month()) - 1]) + "/" +
           padded(static_cast<unsigned>(static_cast<int>(date.year())), yearDigits);
}
