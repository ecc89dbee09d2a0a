// The number formatter: digit groups of three from the right, separated by
// commas, right-aligned in a field of at least 13 characters.
#include "reports/format.h"

namespace {

uint64_t magnitudeOf(int64_t value) {
    // Negating in unsigned arithmetic keeps INT64_MIN defined.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

CountText formatCount(int64_t value) {
    uint64_t v = magnitudeOf(value);
    CountText count;
    auto& text = count.text_;
    // Filled from the right, before the closing NUL; every fourth character
    // counted from the right is a comma.
    size_t position = text.size() - 1;
    text[position] = '\0';
    size_t written = 0;
    do {
        if (written % 4 == 3) {
            text[--position] = ',';
            ++written;
        }
        text[--position] = static_cast<char>('0' + v % 10);
        v /= 10;
        ++written;
    } while (v != 0);
    while (written < static_cast<size_t>(countTextLength)) {
        text[--position] = ' ';
        ++written;
    }
    count.length_ = written;
    return count;
}

std::string_view shortCountText(const CountText& full) {
    return full.view().substr(full.size() - static_cast<size_t>(shortCountTextLength));
}
