// The menu bar and the application's own commands as data: one row per menu
// with its entries in order (command numbers, 0 for a separator), then the
// commands the application handles with their texts and status-bar prompts.
// The view's commands and their texts are in view/command_table.cpp.
#include <algorithm>

#include "app/app_core.h"

namespace {

constexpr int32_t sep = separatorEntry;

constexpr std::array<int32_t, 6> fileMenu{57601, 57602, sep, 57616, sep, 57665};
constexpr std::array<int32_t, 6> fontMenu{32824, 32786, 32787, 32788, 32789, 32790};
constexpr std::array<int32_t, 8> widthMenu{32825, sep, 32818, 32819, 32820, 32821, 32822, 32823};
constexpr std::array<int32_t, 6> lengthMenu{32836, 32840, 32839, 32837, 32838, 32844};
constexpr std::array<int32_t, 8> topMenu{32846, 32797, 32796, 32794, 32842, 32843, sep, 32798};
constexpr std::array<int32_t, 2> countMenu{32847, 32848};
constexpr std::array<int32_t, 3> sortMenu{32806, 32805, 32828};
constexpr std::array<int32_t, 2> filterMenu{32808, 32807};
constexpr std::array<int32_t, 1> backItem{32831};
constexpr std::array<int32_t, 1> helpMenu{57664};

constexpr std::array<MenuSpec, 10> bar{{
    {"&File", fileMenu},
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

constexpr std::array<AppCommandEntry, 7> commands{{
    {57600, "", "Create a new document\nNew"},
    {57601, "&Open ...", "Open an existing Log File.\nOpen"},
    {57603, "", ""},
    {57616, "Recent File", "Open this document"},
    {57665, "E&xit ", "Quit the Zembrat program.\nExit"},
    {57664, "&About Zembrat", "Show the program's description and version.\nAbout"},
    {57345, "", "Ready"},
}};

}  // namespace

std::span<const MenuSpec> menuBarLayout() { return bar; }
std::span<const AppCommandEntry> appCommands() { return commands; }

const AppCommandEntry* findAppCommand(int32_t number) {
    const auto* found = std::find_if(commands.begin(), commands.end(),
                                     [number](const AppCommandEntry& e) { return e.number == number; });
    return found == commands.end() ? nullptr : found;
}
