// Helpers shared by the report producers (not part of the engine's contract):
// a bounded line buffer that every producer formats into and the weekday texts
// shown after a date. What each report number lists is in the catalogue
// (reports/catalog.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reports/catalog.h"
#include "reports/format.h"
#include "reports/reports.h"

// Longest report line; longer lines are cut, never overrun.
inline constexpr size_t reportLineBytes = 1024;

// A fixed buffer a report line is assembled in. Every append is bounded: what
// does not fit is dropped, so a line with a very long name is cut.
class LineBuffer {
public:
    LineBuffer& clear() {
        length_ = 0;
        return *this;
    }
    LineBuffer& append(std::string_view text);
    LineBuffer& appendRepeated(char c, size_t count);
    LineBuffer& appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string_view view() const { return {data_.data(), length_}; }
    size_t size() const { return length_; }

private:
    std::array<char, reportLineBytes> data_{};
    size_t length_ = 0;
};

// "  S", "  M" ... for the weekday 0 (Sunday) to 6 held in a {Date}'s link;
// an empty text for anything else.
std::string_view weekdayText(int32_t weekday);

// The count text of a report line: for bytes the full text right-aligned in
// `width` (the report's count column, countWidth), for hits the short 9.
void appendCount(LineBuffer& line, int64_t value, bool full, size_t width = countTextLength);
// The count column of a report whose largest value is `largest`: 13
// characters, or as many as the largest value needs.
size_t countWidth(int64_t largest);
// Length of the bar of `value` when `largest` has the full barLength.
// REQUIRES: 0 <= value <= largest, 0 < largest.
size_t barOf(int64_t value, int64_t largest, int64_t barLength);
std::string_view countWord(const ReportSettings& settings);  // "hits" or "bytes"

// The dash ("-") of `kind`, which no report lists.
bool isDashOf(const ReportRequest& r, int32_t symbol, int16_t kind);
// An item the Daily and Hourly Access reports and the types lists list: of
// `kind`, not its dash, and not filtered while the filter is on; under a
// record scope also not without a record in it (an hour is always listed).
bool listedPlain(const ReportRequest& r, int32_t symbol, int16_t kind);
// Under a record scope an item none of whose records is in the scope is not
// listed: true for such an item (by the marks of the last accumulation; a
// keyword is in the scope when a record of the scope has a phrase with it).
bool outsideScope(const ReportRequest& r, int32_t symbol);
