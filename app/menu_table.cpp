// The menu bar and the application's own commands as data: one row per menu
// with its entries in order (commands by name, `sep` for a separator), then
// the commands the application handles with their texts and status-bar
// prompts.
// The view's commands and their texts are in view/command_table.cpp.
#include <algorithm>

#include "app/app_core.h"

namespace {

// Constant tables tie menus to their entries and application commands to their texts, and three
// functions give them out. menuBarLayout() and appCommands() return spans over the tables
// themselves, so nothing is copied and the views stay valid for the whole run. A menu holds ids
// only; the texts of an application command are found by passing its id to findAppCommand().
constexpr ActionId sep = separatorEntry;
using enum CommandId;
using enum AppCommand;

// The length of each array is written by hand: an entry too many does not compile, but one too few
// leaves a value-initialised entry at the menu's end.
constexpr std::array<ActionId, 10> fileMenu{fileOpen, fileClose, logFormat, sep, fileExport, chartSave, sep, recentFirst, sep, appExit};
constexpr std::array<ActionId, 2> viewMenu{viewChart, historyAgents};
constexpr std::array<ActionId, 6> fontMenu{font7, font8, font9, font10, font11, font12};
constexpr std::array<ActionId, 8> widthMenu{widthVariable, sep, width30, width40, width50, width60, width70, width80};
constexpr std::array<ActionId, 6> lengthMenu{length1000, length2000, length5000, length10000, length20000, length30000};
constexpr std::array<ActionId, 8> topMenu{top20, top30, top40, top50, top100, top200, sep, topAll};
constexpr std::array<ActionId, 2> countMenu{countHits, countBytes};
constexpr std::array<ActionId, 3> sortMenu{sortOff, sortOn, sortReverse};
constexpr std::array<ActionId, 6> filterMenu{filterOff, filterOn, sep, dateRange, addPatternToFilter, filterAllRobots};
constexpr std::array<ActionId, 1> backItem{back};
constexpr std::array<ActionId, 1> helpMenu{appAbout};

// The letter after & is the menu's keyboard mnemonic and must differ along the bar: File has F, so
// Font takes o and Filter takes i.
constexpr std::array<MenuSpec, 11> bar{{
    {"&File", fileMenu},
    {"&View", viewMenu},
    {"F&ont", fontMenu},
    {"&Width", widthMenu},
    {"&Length", lengthMenu},
    {"&Top", topMenu},
    {"&Count", countMenu},
    {"&Sort", sortMenu},
    {"F&ilter", filterMenu},
    {"", backItem},
    {"&Help", helpMenu},
}};

// The lookup goes by id and does not depend on row order. fileNew, fileSave and idle are in no
// menu, while fileClose is in the File menu without a row here.
constexpr std::array<AppCommandEntry, 11> commands{{
    {fileNew, "", "Create a new document\nNew"},
    {fileOpen, "&Open ...", "Open an existing Log File.\nOpen"},
    {fileSave, "", ""},
    {recentFirst, "Recent File", "Open this document"},
    {appExit, "E&xit ", "Quit the Zembrat program.\nExit"},
    {appAbout, "&About Zembrat", "Show the program's description and version.\nAbout"},
    {idle, "", "Ready"},
    {chartSave, "Save C&hart As ...", "Save the chart as a PNG or SVG image.\nSave Chart"},
    {viewChart, "&Chart", "Show or hide the chart under the report.\nChart"},
    {fileExport, "&Export ...", "Write the report on view as CSV or JSON.\nExport"},
    {logFormat, "Log &Format ...", "Choose how the log's lines are read and where its visitors come from.\nLog Format"},
}};

}  // namespace

std::span<const MenuSpec> menuBarLayout() { return bar; }
std::span<const AppCommandEntry> appCommands() { return commands; }

const AppCommandEntry* findAppCommand(AppCommand id) {
    const auto* found =
        std::find_if(commands.begin(), commands.end(), [id](const AppCommandEntry& e) { return e.id == id; });
    // The pointer leads into the static table, so the caller does not free it; it is null for an
    // id without a row.
    return found == commands.end() ? nullptr : found;
}
