// ASCII case folding, the one definition every layer uses: the symbol
// table's folded names, the referrer's repeat test, the name sorts of the
// reports and the console's and view's upper-case texts. Only the 26 ASCII
// letters fold; every other byte stands for itself.
#pragma once

#include <cstdint>

namespace ascii {

// Bytes from this one on are no ASCII character (in UTF-8, the bytes of a
// longer character).
inline constexpr unsigned char firstNonAsciiByte = 0x80;
constexpr bool isAscii(char c) { return static_cast<unsigned char>(c) < firstNonAsciiByte; }
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr unsigned char toUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace ascii
