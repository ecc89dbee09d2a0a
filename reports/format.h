// The number formatter every report uses: a count as a 13-character,
// right-aligned field with thousands commas, and its 9-character short form
// for hit counts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Width of a formatted count and of its short form (hits).
inline constexpr int countTextLength = 13;
inline constexpr int shortCountTextLength = 9;

// A count as 13 characters, right-aligned, with thousands commas.
// REQUIRES: 0 <= value. (Negative values are shown as their magnitude.)
std::array<char, countTextLength + 1> formatCount(int64_t value);
// The last 9 characters of formatCount.
std::string_view shortCountText(const std::array<char, countTextLength + 1>& full);
