// The application shell's logic that needs no window: the profile keys and
// their defaults, the window placement rules, the recent-file list, the menu
// bar layout and the About box's lines. The Qt main window reads these; the
// tests check them without a display.
//
// Contract
// - Profile: organisation "Qorv", application "Zembrat", group "Settings",
//   keys "X", "Y", "CX", "CY" (pixels: the window's outer rectangle, frame
//   included), "FONT" (tenths of a point), "CHART" (the chart pane is
//   wanted: true or false) and "CHARTCY" (the chart pane's height in pixels
//   as the splitter over it was last left; 0 or missing: the default share).
//   Missing values take the defaults below; stored values are used as they
//   are, whatever the screen size.
// - Per log, the layout request of File > Log Format ... (see
//   logFormatsGroup).
// - The recent-file list holds at most recentFileCount paths, newest first,
//   each once.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/commands.h"

// ---- Profile ----

inline constexpr std::string_view organisationName = "Qorv";
inline constexpr std::string_view applicationName = "Zembrat";
inline constexpr std::string_view settingsGroup = "Settings";
inline constexpr std::string_view keyLeft = "X";
inline constexpr std::string_view keyTop = "Y";
inline constexpr std::string_view keyWidth = "CX";
inline constexpr std::string_view keyHeight = "CY";
inline constexpr std::string_view keyFont = "FONT";
inline constexpr std::string_view keyChart = "CHART";
inline constexpr std::string_view keyChartHeight = "CHARTCY";
inline constexpr std::string_view recentFilesGroup = "Recent File List";
// The layout chosen for a log (File > Log Format ...): group "Log Formats",
// a subgroup per log named by logProfileKey, keys "FORMAT" (the format
// string or preset; missing or empty: found by the first lines) and
// "CLIENT" (clientChoiceNames' word).
inline constexpr std::string_view logFormatsGroup = "Log Formats";
inline constexpr std::string_view keyLogFormat = "FORMAT";
inline constexpr std::string_view keyClient = "CLIENT";
inline constexpr std::array<std::string_view, 2> clientChoiceNames = {"address", "x-forwarded-for"};
// A log's path as one profile key: every byte but letters, digits, '-',
// '.' and '_' as %XX (a '/' would open a subgroup).
std::string logProfileKey(std::string_view path);
// Keys of the recent files: "File1" .. "File6".
inline constexpr std::string_view recentFileKeyPrefix = "File";
inline constexpr int recentFileCount = 6;

struct WindowPlacement {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// The placement of a first start: an eighth of the screen from the top left
// corner, three quarters of its size (integer divisions).
WindowPlacement defaultPlacement(int32_t screenWidth, int32_t screenHeight);

// The list after `path` was opened: it comes first, an older entry of the
// same path goes, and the list is cut to recentFileCount.
std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& path);

// ---- Commands of the application ----

// The numbers are the actions' identifiers, like those of CommandId; nothing
// stored depends on them.
enum class AppCommand : int32_t {
    fileNew = 57600,
    fileOpen = 57601,
    fileSave = 57603,
    recentFirst = 57616,  // stands for the recent-file list in the File menu
    appExit = 57665,
    appAbout = 57664,
    idle = 57345,         // no action: its prompt is the status bar's idle text
    chartSave = 57700,    // File > Save Chart As ...
    viewChart = 57701,    // View > Chart: shows or hides the chart pane
    fileExport = 57702,   // File > Export ...: the report on view as CSV or JSON
    logFormat = 57703,    // File > Log Format ...: the layout and client of this log
};

// The desktop program's command line:
// `zembrat [--limits grow|fixed] [--filter-file PATH] [--geoip-dir DIR]
// [LOG...]` (Qt's own options are taken out before); several logs are read
// as one. An error names what is wrong.
inline constexpr std::string_view desktopUsage =
    "Usage: zembrat [--limits grow|fixed] [--filter-file PATH] [--geoip-dir DIR] [LOG...]";
struct DesktopArguments {
    std::string logPath;
    std::vector<std::string> moreLogPaths;  // read with logPath as one log
    std::string filterFilePath;             // empty: Zembrat.dat beside the first log
    bool fixedLimits = false;
    std::string geoipDir;  // empty: the default folder of the address ranges
    std::string error;
};
DesktopArguments parseDesktopArguments(std::span<const std::string> args);

struct AppCommandEntry {
    AppCommand id;
    std::string_view text;
    std::string_view prompt;  // "\n" separates the short name
};
std::span<const AppCommandEntry> appCommands();
const AppCommandEntry* findAppCommand(AppCommand id);

// ---- Menu bar ----

// One action of the window: a view command or an application command, or no
// action (a separator in a menu).
struct ActionId {
    int32_t number = 0;
    constexpr ActionId() = default;
    // Implicit: a menu table lists the commands by their names.
    constexpr ActionId(CommandId id) : number(static_cast<int32_t>(id)) {}
    constexpr ActionId(AppCommand id) : number(static_cast<int32_t>(id)) {}
    bool operator==(const ActionId&) const = default;
};
inline constexpr ActionId separatorEntry{};

// In the File menu the entry recentFirst stands for the whole recent-file list.
struct MenuSpec {
    std::string_view title;            // "" for an item placed on the bar itself
    std::span<const ActionId> entries; // for an item on the bar: its one command
};
std::span<const MenuSpec> menuBarLayout();

// ---- About box ----

inline constexpr std::string_view aboutCaption = "About Zembrat";
inline constexpr int aboutLineCount = 14;
// The lines of the About box's list, each with three leading blanks and
// padded with blanks to its width.
std::array<std::string, aboutLineCount> aboutLines();
