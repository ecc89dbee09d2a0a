// The commands the report view handles: their numbers (the menu items'
// identifiers), the group each belongs to with the setting value it chooses,
// the menu text and the status-bar prompt. The table is in command_table.cpp;
// the application builds its menus from it and ViewModel enables, checks and
// runs the commands by group and value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class CommandId : int32_t {
    fileClose = 57602,
    print = 57607,
    printPreview = 57609,
    printSetup = 57606,
    font7 = 32824,
    font8 = 32786,
    font9 = 32787,
    font10 = 32788,
    font11 = 32789,
    font12 = 32790,
    widthVariable = 32825,
    width30 = 32818,
    width40 = 32819,
    width50 = 32820,
    width60 = 32821,
    width70 = 32822,
    width80 = 32823,
    length1000 = 32836,
    length2000 = 32840,
    length5000 = 32839,
    length10000 = 32837,
    length20000 = 32838,
    length30000 = 32844,
    top20 = 32846,
    top30 = 32797,
    top40 = 32796,
    top50 = 32794,
    top100 = 32842,
    top200 = 32843,
    topAll = 32798,
    countHits = 32847,
    countBytes = 32848,
    sortOff = 32806,
    sortOn = 32805,
    sortReverse = 32828,
    filterOff = 32808,
    filterOn = 32807,
    back = 32831,
    history = 32815,
    subset = 32830,
    tracking = 32833,
    addToFilter = 32813,
    removeFromFilter = 32814,
    refresh = 32817,
    dateRange = 32900,
    reportsForItem = 32901,
    addPatternToFilter = 32902,
    filterAllRobots = 32849,
    historyAgents = 32850,
};

// What a command changes; `value` in the table is the value it sets.
enum class CommandGroup {
    close, print, font, variableWidth, width, length, top, count, sort, filter,
    back, history, subset, tracking, addToFilter, removeFromFilter, refresh,
    dateRange, reportsForItem, addPattern,
    filterAllRobots, historyAgents,
};

struct CommandEntry {
    CommandId id;
    CommandGroup group;
    int32_t value;
    std::string_view text;    // menu text ("" for commands without a menu item)
    std::string_view prompt;  // status-bar prompt; "\n" separates the short name
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const CommandState&) const = default;
};

std::span<const CommandEntry> viewCommands();
// nullptr for a number no view command has.
const CommandEntry* findViewCommand(CommandId id);
