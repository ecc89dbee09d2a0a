// The shell's window-free logic: first-start placement, the recent-file list,
// the menu bar table and the About box's lines.
#include <gtest/gtest.h>

#include <set>

#include "app/app_core.h"
#include "view/commands.h"

namespace {

// Calls the functions of app_core.h and compares what they return with fixed values. Tests with
// many inputs run over a table of rows, and a failure prints the row's name or arguments. The menu
// bar test joins three tables: the layout, the view commands and the application commands, which
// are all addressed through one set of action numbers.
TEST(appCore, FirstStartPlacementIsAnEighthInAndThreeQuartersLarge) {
    EXPECT_EQ(defaultPlacement(1024, 768), (WindowPlacement{128, 96, 768, 576}));
    EXPECT_EQ(defaultPlacement(1366, 768), (WindowPlacement{170, 96, 1024, 576}));
    // Fractions are cut off, and three quarters multiplies before it divides: 7 / 8 = 0, 9 / 8 =
    // 1, 7 * 3 / 4 = 5 and 9 * 3 / 4 = 6. Dividing first would give a width of 3.
    EXPECT_EQ(defaultPlacement(7, 9), (WindowPlacement{0, 1, 5, 6}));
}

struct RecentRow {
    const char* name;
    std::vector<std::string> before;
    std::string opened;
    std::vector<std::string> after;
};

TEST(appCore, RecentFilesPutTheNewestFirstOnceAndKeepSix) {
    const RecentRow rows[] = {
        {"empty list", {}, "/a.log", {"/a.log"}},
        {"new path first", {"/a.log", "/b.log"}, "/c.log", {"/c.log", "/a.log", "/b.log"}},
        {"duplicate moves up", {"/a.log", "/b.log", "/c.log"}, "/c.log", {"/c.log", "/a.log", "/b.log"}},
        {"already first", {"/a.log", "/b.log"}, "/a.log", {"/a.log", "/b.log"}},
        {"capped at six",
         {"/1", "/2", "/3", "/4", "/5", "/6"},
         "/7",
         {"/7", "/1", "/2", "/3", "/4", "/5"}},
        {"duplicate in a full list", {"/1", "/2", "/3", "/4", "/5", "/6"}, "/6", {"/6", "/1", "/2", "/3", "/4", "/5"}},
    };
    for (const RecentRow& row : rows) {
        // A seventh path pushes out the oldest, "/6". Opening "/6" when it is already the last of
        // six loses nothing: the same six paths remain, in a new order.
        EXPECT_EQ(withRecentFile(row.before, row.opened), row.after) << row.name;
    }
}

TEST(appCore, AboutBoxHasFourteenLinesThreeOfThemBlank) {
    const auto lines = aboutLines();
    ASSERT_EQ(lines.size(), 14u);
    int blank = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].substr(0, 3), "   ");
        EXPECT_EQ(lines[i].size(), i == 9 || i == 10 ? 67u : 69u);
        if (lines[i].find_first_not_of(' ') == std::string::npos) ++blank;
    }
    EXPECT_EQ(blank, 3);
    EXPECT_EQ(lines[1].substr(0, 61), "   Zembrat is a log analyzer and data mine for your web site.");
    EXPECT_EQ(lines[9].substr(0, 65), "   log file and unzip it.  Then start Zembrat and click \"File\" to");
    EXPECT_EQ(lines[12].substr(0, 27), "   for an item in a report.");
}

TEST(appCore, MenuBarNamesEveryMenuAndKnownCommandsOnly) {
    std::vector<std::string> titles;
    std::set<int32_t> seen;
    for (const MenuSpec& menu : menuBarLayout()) {
        // A menu without a title stands for an item placed directly on the bar.
        titles.emplace_back(menu.title.empty() ? "(bar)" : menu.title);
        for (const ActionId entry : menu.entries) {
            if (entry == separatorEntry) continue;
            // The layout stores bare numbers, so the test looks in both command tables; a match in
            // either is enough.
            const bool known = findViewCommand(CommandId{entry.number}) != nullptr ||
                               findAppCommand(AppCommand{entry.number}) != nullptr;
            EXPECT_TRUE(known) << entry.number;
            // insert() reports false for a number already in the set, which catches a command
            // listed in two menus. Separators are skipped above because they repeat.
            EXPECT_TRUE(seen.insert(entry.number).second) << "twice: " << entry.number;
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&View", "F&ont", "&Width", "&Length", "&Top", "&Count", "&Sort",
                                                "F&ilter", "(bar)", "&Help"}));
    // Every view command with a menu text is on the bar or in the pop-up menu.
    const std::set<CommandId> popup{CommandId::history, CommandId::subset, CommandId::tracking,
                                    CommandId::addToFilter, CommandId::removeFromFilter, CommandId::reportsForItem,
                                    CommandId::refresh};
    for (const CommandEntry& command : viewCommands()) {
        // A command without a menu text cannot appear in a menu, so it is not missed here.
        if (command.text.empty() || popup.count(command.id)) continue;
        EXPECT_TRUE(seen.count(static_cast<int32_t>(command.id))) << command.text;
    }
    // A prompt has two parts, divided by a line break; the main window shows the first part as the
    // action's status tip.
    EXPECT_EQ(findAppCommand(AppCommand::fileOpen)->prompt, "Open an existing Log File.\nOpen");
    EXPECT_EQ(findAppCommand(AppCommand::appExit)->text, "E&xit ");
    EXPECT_EQ(findAppCommand(AppCommand::recentFirst)->prompt, "Open this document");
    EXPECT_EQ(findAppCommand(AppCommand::fileNew)->prompt, "Create a new document\nNew");
    // The window keeps every action under its number: no application
    // command may share one with a view command.
    for (const AppCommandEntry& command : appCommands()) {
        EXPECT_EQ(findViewCommand(CommandId{ActionId(command.id).number}), nullptr) << command.text;
    }
}

}  // namespace

namespace {

TEST(appCore, DesktopCommandLine) {
    struct Row {
        std::vector<std::string> args;
        std::string log;
        bool fixed;
        std::string error;
        std::vector<std::string> more = {};
        std::string filterFile = {};
        std::string geoip = "";
    };
    const Row rows[] = {
        {{}, "", false, ""},
        {{"x.log"}, "x.log", false, ""},
        {{"--limits", "fixed", "x.log"}, "x.log", true, ""},
        {{"x.log", "--limits=fixed"}, "x.log", true, ""},
        {{"--limits=grow", "x.log"}, "x.log", false, ""},
        {{"--limits", "small"}, "", false, "--limits: 'small' is not one of grow, fixed"},
        {{"--limits"}, "", false, "--limits needs a value: grow or fixed"},
        {{"a.log", "b.log", "--limits=fixed", "c.log"}, "a.log", true, "", {"b.log", "c.log"}},
        {{"--filter-file", "/srv/f.dat", "a.log"}, "a.log", false, "", {}, "/srv/f.dat"},
        {{"a.log", "--filter-file=f.dat"}, "a.log", false, "", {}, "f.dat"},
        {{"a.log", "--filter-file"}, "", false, "--filter-file needs a path"},
        {{"--filter-file=", "a.log"}, "", false, "--filter-file: the path must not be empty"},
        {{"--filter-file", "-", "a.log"}, "", false, "--filter-file: the filter file is a file, not standard input"},
        {{"--geoip-dir", "/r", "x.log"}, "x.log", false, "", {}, "", "/r"},
        {{"x.log", "--geoip-dir=/r", "--limits", "fixed"}, "x.log", true, "", {}, "", "/r"},
        {{"x.log", "--geoip-dir"}, "", false, "--geoip-dir needs a folder"},
        {{"--geoip-dir=", "x.log"}, "", false, "--geoip-dir: the folder must not be empty"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.args));
        const DesktopArguments parsed = parseDesktopArguments(row.args);
        EXPECT_EQ(parsed.error, row.error);
        // Rows that expect an error compare the message alone, so their other columns say nothing
        // about the remaining fields.
        if (row.error.empty()) {
            EXPECT_EQ(parsed.logPath, row.log);
            EXPECT_EQ(parsed.fixedLimits, row.fixed);
            EXPECT_EQ(parsed.moreLogPaths, row.more);
            EXPECT_EQ(parsed.filterFilePath, row.filterFile);
            EXPECT_EQ(parsed.geoipDir, row.geoip);
        }
    }
}

// A log's path is one profile key: no '/' or '\\' opens a subgroup, and two
// paths never share a key.
TEST(appCore, LogProfileKeyKeepsPathsApart) {
    EXPECT_EQ(logProfileKey("/var/log/access.log"), "%2Fvar%2Flog%2Faccess.log");
    EXPECT_EQ(logProfileKey("a_b-c.1"), "a_b-c.1");
    // The key is built byte by byte: 0xE9 alone is not valid UTF-8, yet it still becomes %E9.
    EXPECT_EQ(logProfileKey("C:\\logs x\xe9"), "C%3A%5Clogs%20x%E9");
    // The percent sign has to be escaped too. Left as it is, "/a%2Fb" would give "%2Fa%2Fb", which
    // is also the key of "/a/b".
    EXPECT_NE(logProfileKey("/a/b"), logProfileKey("/a%2Fb"));
}

}  // namespace
