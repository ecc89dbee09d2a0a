// The number formatter every report uses: a count as a 13-character,
// right-aligned field with thousands commas, and its 9-character short form
// for hit counts. Values beyond the 13 characters are clamped; a negative
// value (a filtered count) is shown as its magnitude.
#include <cstdint>

#include "reports/format.h"

namespace {

// The largest value the 13 characters hold: ten digits with three commas.
constexpr uint64_t largestShownCount = 9'999'999'999ULL;

uint64_t magnitudeOf(int64_t value) {
    // Negating in unsigned arithmetic keeps INT64_MIN defined.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

std::array<char, countTextLength + 1> formatCount(int64_t value) {
    uint64_t v = magnitudeOf(value);
    if (v > largestShownCount) v = largestShownCount;

    // d9 "," d8 d7 d6 "," d5 d4 d3 "," d2 d1 d0, filled from the right.
    std::array<char, countTextLength + 1> text{};
    // Counted from the right, every fourth character (offsets 3, 7, 11) is a comma.
    for (int position = countTextLength - 1; position >= 0; --position) {
        if ((countTextLength - 1 - position) % 4 == 3) {
            text[static_cast<size_t>(position)] = ',';
            continue;
        }
        text[static_cast<size_t>(position)] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    // Leading zeros and the commas among them become spaces; 0 keeps its digit.
    for (int position = 0; position < countTextLength - 1; ++position) {
        char& c = text[static_cast<size_t>(position)];
        if (c != '0' && c != ',') break;
        c = ' ';
    }
    text[countTextLength] = '\0';
    return text;
}

std::string_view shortCountText(const std::array<char, countTextLength + 1>& full) {
    return {full.data() + (countTextLength - shortCountTextLength),
            static_cast<size_t>(shortCountTextLength)};
}
