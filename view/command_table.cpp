// The table of the view's commands: one row per command with its group, the
// setting value it chooses, its menu text and its status-bar prompt. Menu
// texts and prompts are the program's own and must stay byte for byte; two
// blanks in "1,000  lines" and "20  items", the trailing blanks of "Subset "
// and of some prompts, are part of them.
#include <algorithm>
#include <array>

#include "view/commands.h"

namespace {

using enum CommandId;
using G = CommandGroup;

// The meaning of a row's value depends on its group: fonts are in tenths of a point, so "8 point"
// holds 80, while widths are characters and lengths are lines. In the top group 0 stands for all
// items, not for none, and in groups that choose no setting the 0 is only a filler. The array size
// is written out, so a new row needs a higher count: one row too many does not compile, and a
// count too high leaves zeroed entries at the end, with id 0 and empty texts, which viewCommands
// would hand out as commands.
constexpr std::array<CommandEntry, 49> table{{
    {fileClose, G::close, 0, "&Close ...", "Close the active Log File.\nClose"},
    {print, G::print, 0, "", ""},
    {printPreview, G::print, 0, "", ""},
    {printSetup, G::print, 0, "", ""},

    {font7, G::font, 70, "7 point", "Set the Font Size of the report to 7 points."},
    {font8, G::font, 80, "8 point", "Set the Font Size of the report to 8 points."},
    {font9, G::font, 90, "9 point", "Set the Font Size of the report to 9 points."},
    {font10, G::font, 100, "10 point", "Set the Font Size of the report to 10 points."},
    {font11, G::font, 110, "11 point", "Set the Font Size of the report to 11 points."},
    {font12, G::font, 120, "12 point", "Set the Font Size of the report to 12 points."},

    {widthVariable, G::variableWidth, 0, "Variable",
     "Adjust the width of the first column to fit the item, using the fixed value as a maximum."},
    {width30, G::width, 30, "30 char", "Set first column maximum width to 30 characters."},
    {width40, G::width, 40, "40 char", "Set first column maximum width to 40 characters."},
    {width50, G::width, 50, "50 char", "Set first column maximum width to 50 characters."},
    {width60, G::width, 60, "60 char", "Set first column maximum width to 60 characters."},
    {width70, G::width, 70, "70 char", "Set first column maximum width to 70 characters."},
    {width80, G::width, 80, "80 char", "Set first column maximum width to 80 characters."},

    {length1000, G::length, 1000, "1,000  lines", "Set Length of Report to 1,000 lines at most."},
    {length2000, G::length, 2000, "2,000  lines", "Set Length of Report to 2,000 lines at most."},
    {length5000, G::length, 5000, "5,000  lines", "Set Length of Report to 5,000 lines at most."},
    {length10000, G::length, 10000, "10,000  lines", "Set Length of Report to 10,000 lines at most."},
    {length20000, G::length, 20000, "20,000  lines", "Set Length of Report to 20,000 lines at most."},
    {length30000, G::length, 30000, "30,000  lines", "Set Length of Report to 30,000 lines at most."},

    {top20, G::top, 20, "20  items", "Show only the Top 20 items for a summary report."},
    {top30, G::top, 30, "30  items", "Show only the Top 30 items for a summary report."},
    {top40, G::top, 40, "40  items", "Show only the Top 40 items for a summary report."},
    {top50, G::top, 50, "50  items", "Show only the Top 50 items for a summary report."},
    {top100, G::top, 100, "100  items", "Show only the Top 100 items for this summary report."},
    {top200, G::top, 200, "200  items", "Show only the Top 200 items for this summary report."},
    {topAll, G::top, 0, "All items", "Show All the items for a summary report."},

    {countHits, G::count, 0, "&Hits", "Show Count as number of Hits to an item. "},
    {countBytes, G::count, 1, "&Bytes", "Show Count as number of Bytes transferred."},

    {sortOff, G::sort, 0, "Off", "Turn Off the alphabetical Sort.  Rank the data by number of hits."},
    {sortOn, G::sort, 1, "On", "Sort the first column of the summary report in alphabetical order."},
    {sortReverse, G::sort, 2, "Reverse", "Sort on Reversed name."},

    {filterOff, G::filter, 0, "&Off", "Turn Off the data Filter."},
    {filterOn, G::filter, 1, "O&n", "Turn On the data Filter."},

    {back, G::back, 0, "<- &Back", "Go Back to previous report. "},

    {history, G::history, 0, "History (Left Dbl Clk)", "Show complete History for this item."},
    {subset, G::subset, 0, "Subset ", "Show a Subset History of this item within the current history."},
    {tracking, G::tracking, 0, "Tracking", "Track this Item over the whole time period."},
    {addToFilter, G::addToFilter, 0, "Add Item to Filter", "Add this Item to the Filter."},
    {removeFromFilter, G::removeFromFilter, 0, "Remove from Filter", "Remove this Item from the Filter."},
    {refresh, G::refresh, 0, "Refresh ...", "Refresh the Report after resizing the window. "},

    {dateRange, G::dateRange, 0, "&Date Range...", "Count only the records of a range of days in every report.\nDate Range"},
    {reportsForItem, G::reportsForItem, 0, "Reports for this Item",
     "Make every report count only the records of this item, until Back."},
    {addPatternToFilter, G::addPattern, 0, "&Add to Filter...",
     "Add every item that matches a pattern (* and ?) or an address range to the Filter.\nAdd to Filter"},
    {filterAllRobots, G::filterAllRobots, 0, "Filter All &Robots",
     "Add the user agents of every robot to the Filter.\nFilter All Robots"},
    {historyAgents, G::historyAgents, 1, "&Agents in History",
     "Show each record's user agent after its file in a history.\nAgents in History"},
}};

}  // namespace

// The span covers the rows in the order written above and copies nothing. It stays valid for the
// whole run, since the table and the literals its texts point to have static lifetime. The table
// is a compile-time constant, so other static initializers can already read it.
std::span<const CommandEntry> viewCommands() { return table; }

// The result points into the table itself, so the caller must not free it and may keep it. Any
// 32-bit number can be cast to CommandId, because the enum has a fixed underlying type; one
// without a row is an ordinary input here and has to be checked for before the entry is used.
const CommandEntry* findViewCommand(CommandId id) {
    // The search goes row by row because the ids are not in numeric order: font7 is 32824 and
    // comes before font8 with 32786, so a binary search would miss rows. Looking up 32786 passes
    // five rows and stops at the sixth, whose value is 80. If two rows shared an id, only the
    // first would be found.
    const auto* found =
        std::find_if(table.begin(), table.end(), [id](const CommandEntry& e) { return e.id == id; });
    // The end position lies one past the last row and must not be dereferenced, so a failed search
    // is turned into a null pointer that callers can test.
    return found == table.end() ? nullptr : found;
}
