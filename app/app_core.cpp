// Placement defaults, the recent-file list and the About box's lines.
#include "app/app_core.h"

#include <algorithm>

namespace {

constexpr int32_t placementEighths = 8;
constexpr int32_t sizeEighths = 6;

// The About box's list: the text of each line and the width it is padded to
// (two lines hold quotes that the resource wrote escaped, so they end two
// columns earlier).
struct AboutLine {
    // Views into string literals, which live as long as the program, so the table owns no text.
    std::string_view text;
    // Counted in columns with the indent included, because aboutLines adds the indent before it
    // pads.
    size_t width;
};
constexpr size_t aboutWidth = 69;
constexpr size_t aboutQuotedWidth = 67;
constexpr std::string_view aboutIndent = "   ";
// The array type fixes the number of rows: one row too many does not compile, while a missing row
// would become an empty text of width 0.
constexpr std::array<AboutLine, aboutLineCount> aboutTable{{
    {"", aboutWidth},
    {"Zembrat is a log analyzer and data mine for your web site.", aboutWidth},
    {"It shows statistics for each day, hour, visitor, web file, search", aboutWidth},
    {"engine and keywords, etc.  It allows tracking the activity of an", aboutWidth},
    {"item over a period of time.  It allows items to be sorted by", aboutWidth},
    {"name or ranked by number of hits.  It allows filtering of items.", aboutWidth},
    {"", aboutWidth},
    {"This version of Zembrat reads Common Logfile Format and", aboutWidth},
    {"Extended CLF created by UNIX servers.  First, download your", aboutWidth},
    {"log file and unzip it.  Then start Zembrat and click \"File\" to", aboutQuotedWidth},
    {"\"Open\" your log file.  Click on the report name you want to", aboutQuotedWidth},
    {"view.  Use the right mouse button to show history or tracking", aboutWidth},
    {"for an item in a report.", aboutWidth},
    {"", aboutWidth},
}};

}  // namespace

WindowPlacement defaultPlacement(int32_t screenWidth, int32_t screenHeight) {
    // Multiplying before dividing keeps the rounding small: a width of 1366 gives 1366 * 6 / 8 =
    // 1024, where dividing first would give 170 * 6 = 1020. A 1920 x 1080 screen gives left 240,
    // top 135, width 1440 and height 810.
    return {screenWidth / placementEighths, screenHeight / placementEighths,
            screenWidth * sizeEighths / placementEighths, screenHeight * sizeEighths / placementEighths};
}

// The list is a copy, so `path` may refer to an entry of the caller's own list without being
// changed by the erase.
std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& path) {
    // Done before the insert, which would otherwise lose the new entry too. Paths are compared
    // byte for byte.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    // Reopening a path that is already in a full list drops nothing (6 - 1 + 1 = 6); a new path
    // makes seven and the oldest goes.
    if (list.size() > static_cast<size_t>(recentFileCount)) list.resize(recentFileCount);
    return list;
}

// '%' is escaped as well (%25), so two different paths never share a key. "/var/a b.log" becomes
// "%2Fvar%2Fa%20b.log".
std::string logProfileKey(std::string_view path) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string key;
    for (const char c : path) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside `hex`; as
        // unsigned, 0xC3 gives "%C3".
        const auto b = static_cast<unsigned char>(c);
        // The ranges are spelled out so that the key does not change with the locale.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' || c == '.' || c == '_') {
            key += c;
        } else {
            key += '%';
            key += hex[b >> 4];
            key += hex[b & 0x0F];
        }
    }
    return key;
}

std::array<std::string, aboutLineCount> aboutLines() {
    std::array<std::string, aboutLineCount> lines;
    for (size_t i = 0; i < aboutTable.size(); ++i) {
        std::string line = std::string(aboutIndent) + std::string(aboutTable[i].text);
        // Only ever lengthens: resize on a longer line would cut its text.
        if (line.size() < aboutTable[i].width) line.resize(aboutTable[i].width, ' ');
        lines[i] = std::move(line);
    }
    return lines;
}

// Stops at the first error, so the other fields may be half filled when `error` is set; test it
// first. An option given twice takes its last value. A word that matches no option counts as a log
// path.
DesktopArguments parseDesktopArguments(std::span<const std::string> args) {
    constexpr std::string_view limitsOption = "--limits";
    constexpr std::string_view filterFileOption = "--filter-file";
    constexpr std::string_view geoipOption = "--geoip-dir";
    DesktopArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        // An option comes as two words or as one with '='; rfind from position 0 is a test for the
        // prefix.
        if (arg == filterFileOption || arg.rfind(std::string(filterFileOption) + "=", 0) == 0) {
            if (arg == filterFileOption && i + 1 >= args.size()) {
                parsed.error = "--filter-file needs a path";
                return parsed;
            }
            // `++i` consumes the value so that the loop does not take it for a log. In
            // "--filter-file=a.dat" the option has 13 characters, so the path starts at 14.
            parsed.filterFilePath = arg == filterFileOption ? args[++i] : arg.substr(filterFileOption.size() + 1);
            if (parsed.filterFilePath.empty() || parsed.filterFilePath == "-") {
                parsed.error = parsed.filterFilePath.empty() ? "--filter-file: the path must not be empty"
                                                             : "--filter-file: the filter file is a file, not standard input";
                return parsed;
            }
            continue;
        }
        if (arg == geoipOption || arg.rfind(std::string(geoipOption) + "=", 0) == 0) {
            if (arg == geoipOption && i + 1 >= args.size()) {
                parsed.error = "--geoip-dir needs a folder";
                return parsed;
            }
            parsed.geoipDir = arg == geoipOption ? args[++i] : arg.substr(geoipOption.size() + 1);
            if (parsed.geoipDir.empty()) {
                parsed.error = "--geoip-dir: the folder must not be empty";
                return parsed;
            }
            continue;
        }
        if (arg == limitsOption) {
            if (i + 1 >= args.size()) {
                parsed.error = "--limits needs a value: grow or fixed";
                return parsed;
            }
            value = args[++i];
        } else if (arg.rfind(std::string(limitsOption) + "=", 0) == 0) {
            value = arg.substr(limitsOption.size() + 1);
        } else if (parsed.logPath.empty()) {
            parsed.logPath = arg;
            continue;
        } else {
            parsed.moreLogPaths.push_back(arg);
            continue;
        }
        // Reached only with a value of --limits: the other branches have continued or returned.
        if (value != "grow" && value != "fixed") {
            parsed.error = "--limits: '" + value + "' is not one of grow, fixed";
            return parsed;
        }
        // Assigned both ways, so that a later "grow" undoes an earlier "fixed".
        parsed.fixedLimits = value == "fixed";
    }
    return parsed;
}
