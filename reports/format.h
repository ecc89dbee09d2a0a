// The number formatter every report uses: a count right-aligned in at least
// 13 characters with thousands commas, and its 9-character short form for
// hit counts.
//
// Contract
// - Every value is shown exactly: one that needs more than 13 characters
//   (from 10,000,000,000 on) takes as many as it needs. A negative value (a
//   filtered count) is shown as its magnitude.
// - The short form is the last 9 characters of the full one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Width of a formatted count (at least) and of its short form (hits).
inline constexpr int countTextLength = 13;
inline constexpr int shortCountTextLength = 9;
// The widest count: 2^64 - 1 has 20 digits and 6 commas.
inline constexpr int widestCountTextLength = 26;

class CountText {
public:
    // NUL-terminated, for a printf %s.
    const char* data() const { return text_.data() + (text_.size() - 1 - length_); }
    std::string_view view() const { return {data(), length_}; }
    size_t size() const { return length_; }

private:
    friend CountText formatCount(int64_t value);
    std::array<char, widestCountTextLength + 1> text_{};
    size_t length_ = 0;
};

// A count in max(13, its own width) characters, right-aligned, with commas.
CountText formatCount(int64_t value);
// The last 9 characters of formatCount.
std::string_view shortCountText(const CountText& full);
