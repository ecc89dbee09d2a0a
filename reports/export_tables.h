// The tables of the exports (reports/export.h): the column names of each
// shape, which are also the JSON keys, the words of the settings, and the
// well-formed UTF-8 sequences the JSON encoder keeps. Data only; the
// encoders and the sink read them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Columns of the rows of each shape, then the setting columns every TSV or
// CSV row ends with (and the JSON document's keys for the settings).
extern const std::array<std::string_view, 5> itemColumns;
extern const std::array<std::string_view, 2> statisticColumns;
extern const std::array<std::string_view, 11> historyColumns;
extern const std::array<std::string_view, 7> settingColumns;
extern const std::array<std::string_view, 9> recordColumns;

// Words of the settings, indexed by their values.
extern const std::array<std::string_view, 2> filterWords;     // filterOn 0, 1
extern const std::array<std::string_view, 2> countModeWords;  // countBytes 0, 1
extern const std::array<std::string_view, 3> sortWords;       // SortMode

// One row of the well-formed UTF-8 sequences of two bytes or more (RFC
// 3629; a byte 00..7F stands alone): a lead byte in
// leadFirst..leadLast, then a second byte in secondFirst..secondLast, then
// `continuations` more bytes of 80..BF.
struct Utf8Row {
    uint8_t leadFirst, leadLast;
    uint8_t secondFirst, secondLast;
    uint8_t continuations;
};
extern const std::array<Utf8Row, 8> utf8Sequences;

// Bytes 00..7F are ASCII; a continuation byte is 80..BF.
inline constexpr uint8_t firstNonAscii = 0x80;
inline constexpr uint8_t continuationFirst = 0x80;
inline constexpr uint8_t continuationLast = 0xBF;
