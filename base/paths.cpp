// Absolute log paths, through std::filesystem, and paths shown on one line.
#include "base/paths.h"

#include <filesystem>
#include <system_error>

// Two independent text conversions: one makes a log's path absolute without needing the file to
// exist, the other escapes control bytes for display. Neither changes its argument; both return a
// new string.
std::string absoluteLogPath(std::string_view path) {
    namespace fs = std::filesystem;
    if (path.empty() || path == "-") return std::string(path);
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) return std::string(path);
    bool climbs = false;
    // Whole segments are compared, so "a..b" does not count. Normalising would turn
    // /logs/link/../a.log into /logs/a.log, another file if link is a symbolic link, so such a
    // path skips the step altogether.
    for (const fs::path& part : absolute) climbs = climbs || part == "..";
    if (!climbs) absolute = absolute.lexically_normal();
    return absolute.string();
}

std::string printablePath(std::string_view path) {
    constexpr unsigned char firstPrintable = 0x20;
    constexpr unsigned char deleteByte = 0x7f;
    std::string shown;
    shown.reserve(path.size());
    for (const char c : path) {
        // Where char is signed, UTF-8 bytes from 0x80 on are negative and would pass the test for
        // control characters below; unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        // The continue goes on with the next character of the path, past the hex escape below.
        case '\n': shown += "\\n"; continue;
        case '\t': shown += "\\t"; continue;
        case '\r': shown += "\\r"; continue;
        default: break;
        }
        if (byte < firstPrintable || byte == deleteByte) {
            constexpr std::string_view hexDigits = "0123456789abcdef";
            constexpr unsigned nibbleBits = 4;
            constexpr unsigned nibbleMask = 0xf;
            shown += "\\x";
            // High half first: byte 0x1b gives digits 1 and b, shown as \x1b.
            shown += hexDigits[byte >> nibbleBits];
            shown += hexDigits[byte & nibbleMask];
        } else {
            shown += c;
        }
    }
    return shown;
}
