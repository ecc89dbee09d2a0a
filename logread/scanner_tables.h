// Constant tables of the two scanners: character classes and transitions.
// Used only by logread/scanner.cpp and the scanner tests.
#pragma once

#include <array>
#include <cstdint>

// ---- Log-line scanner ----
inline constexpr int lineClassCount = 14;
inline constexpr int lineStateCount = 20;
inline constexpr int8_t noTransition = -1;
// Accept code of a state that accepts nothing (its stretch is an error token)
// and of the blank run, which is dropped.
inline constexpr int16_t acceptsNothing = -1;
inline constexpr int16_t acceptsSkip = -2;

extern const std::array<uint8_t, 256> lineClassOfByte;
extern const std::array<std::array<int8_t, lineClassCount>, lineStateCount> lineTransition;
extern const std::array<int16_t, lineStateCount> lineAcceptOfState;

// ---- Query scanner: character sets ----
enum QueryClass : uint8_t {
    queryLetter, queryDigit, queryUnderscore, queryDot, queryEndChar, queryPlus, queryMinus,
    queryPercent, queryAmpersand, queryEquals, querySlash, queryOtherChar,
};
extern const std::array<uint8_t, 256> queryClassOfByte;
