// The settings commands of the menus: their check marks and enabling in every
// report and display, and what each does to the report shown.
#include <gtest/gtest.h>

#include <set>

#include "tests/view/view_support.h"

namespace {

using viewCommands = ViewTest;

TEST_F(viewCommands, TableHoldsEveryCommandOnceWithItsText) {
    std::set<int32_t> numbers;
    // The leading :: is needed because the alias of the same name in this namespace would
    // otherwise hide the function that returns the command table.
    for (const CommandEntry& command : ::viewCommands()) {
        // insert reports false in second when the number is already in the set, so two entries
        // sharing an id fail at the later one.
        EXPECT_TRUE(numbers.insert(static_cast<int32_t>(command.id)).second) << command.text;
        // The lookup has to return the table's own entry, because addresses are compared.
        // Iterating by copy would make this fail for every command.
        EXPECT_EQ(findViewCommand(command.id), &command);
    }
    // The application's Open has a number of its own.
    EXPECT_EQ(findViewCommand(CommandId{57601}), nullptr);
    EXPECT_EQ(findViewCommand(CommandId::font8)->text, "8 point");
    // The texts are compared exactly, including the two blanks before "lines" and "items" and the
    // trailing blanks further down.
    EXPECT_EQ(findViewCommand(CommandId::length1000)->text, "1,000  lines");
    EXPECT_EQ(findViewCommand(CommandId::top20)->text, "20  items");
    EXPECT_EQ(findViewCommand(CommandId::subset)->text, "Subset ");
    EXPECT_EQ(findViewCommand(CommandId::fileClose)->prompt, "Close the active Log File.\nClose");
    EXPECT_EQ(findViewCommand(CommandId::countHits)->prompt, "Show Count as number of Hits to an item. ");
}

TEST_F(viewCommands, FirstStartChecksTheDefaults) {
    view.initialUpdate("", defaultFontSize);
    const std::set<CommandId> checked{CommandId::countHits,  CommandId::sortOff,      CommandId::filterOn,
                                      CommandId::topAll,     CommandId::widthVariable, CommandId::width40,
                                      CommandId::length10000, CommandId::font8};
    // The test works both ways: a command in the set must be checked, and one outside it must not
    // be. Variable width and width 40 are both in the set, so they do not exclude each other.
    for (const CommandEntry& command : ::viewCommands()) {
        EXPECT_EQ(view.commandState(command.id).checked, checked.count(command.id) == 1)
            << command.text << " " << static_cast<int>(command.id);
    }
}

// Enabled state of the report-dependent commands while a summary report is
// shown. Columns: W width items and Variable, T top items, S sort off/on,
// R reverse, H history, K tracking, A add to filter, X remove from filter.
struct EnablingRow {
    int16_t report;
    // The rows fill these from integer constants in braces, where only 0 and 1 convert to bool;
    // another number would not compile. The order must match the columns W to X.
    bool width, top, sort, reverse, history, tracking, add, remove;
};

TEST_F(viewCommands, EnablingFollowsTheReportShown) {
    openSite();
    const EnablingRow rows[] = {
        // report W  T  S  R  H  K  A  X
        {0, 0, 0, 0, 0, 0, 0, 0, 0},  {1, 1, 0, 0, 0, 1, 0, 0, 0},  {2, 1, 0, 0, 0, 0, 0, 0, 0},
        {3, 1, 1, 1, 0, 1, 1, 1, 0},  {4, 1, 1, 1, 0, 1, 1, 1, 0},  {5, 1, 1, 1, 0, 1, 1, 1, 0},
        {6, 1, 1, 1, 1, 1, 1, 1, 0},  {7, 1, 1, 1, 1, 1, 1, 1, 0},  {8, 1, 1, 1, 0, 1, 1, 1, 0},
        {9, 1, 1, 1, 0, 1, 1, 1, 0},  {10, 1, 1, 1, 0, 1, 1, 1, 0}, {11, 1, 1, 1, 0, 1, 1, 1, 0},
        {12, 1, 1, 1, 0, 1, 1, 1, 0}, {13, 1, 1, 1, 1, 1, 1, 1, 0}, {14, 1, 1, 1, 0, 1, 1, 1, 0},
        {15, 1, 1, 1, 0, 0, 0, 0, 0}, {16, 0, 0, 1, 0, 1, 1, 0, 1},
    };
    for (const EnablingRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "report " << row.report);
        // The same view goes through all the rows, so each state must follow the switch and not
        // linger from the row before. From report 15 to 16, for example, width and top items go
        // off while history, tracking and remove come on.
        choose(row.report);
        auto on = [this](CommandId id) { return view.commandState(id).enabled; };
        EXPECT_EQ(on(CommandId::widthVariable), row.width);
        EXPECT_EQ(on(CommandId::width30), row.width);
        EXPECT_EQ(on(CommandId::width80), row.width);
        EXPECT_EQ(on(CommandId::top20), row.top);
        EXPECT_EQ(on(CommandId::topAll), row.top);
        EXPECT_EQ(on(CommandId::sortOff), row.sort);
        EXPECT_EQ(on(CommandId::sortOn), row.sort);
        EXPECT_EQ(on(CommandId::sortReverse), row.reverse);
        EXPECT_EQ(on(CommandId::history), row.history);
        EXPECT_EQ(on(CommandId::tracking), row.tracking);
        EXPECT_EQ(on(CommandId::addToFilter), row.add);
        EXPECT_EQ(on(CommandId::removeFromFilter), row.remove);
        // Always the same in a summary report with a log open.
        EXPECT_TRUE(on(CommandId::fileClose));
        EXPECT_TRUE(on(CommandId::font12));
        EXPECT_TRUE(on(CommandId::countBytes));
        EXPECT_TRUE(on(CommandId::filterOff));
        EXPECT_FALSE(on(CommandId::length1000));
        EXPECT_FALSE(on(CommandId::subset));
        EXPECT_FALSE(on(CommandId::back));
        EXPECT_FALSE(on(CommandId::refresh));
        EXPECT_FALSE(on(CommandId::print));
        EXPECT_FALSE(on(CommandId::printPreview));
        EXPECT_FALSE(on(CommandId::printSetup));
    }
}

TEST_F(viewCommands, ReverseKeepsItsMarkButIsDisabledOutsideVisitorsDomainsAndNewsgroups) {
    openSite();
    choose(reportVisitorsNumber);
    command(CommandId::sortReverse);
    // Sort modes are numbers, and 2 is reverse. The mode belongs to the settings, not to a report,
    // so it is still in force when another report is chosen below.
    EXPECT_EQ(view.settings().sortMode, 2);
    // Right-aligned names: the longest name starts right after the blank.
    EXPECT_EQ(report().lines.at(1).text.substr(0, 16), "     host.x.com ");
    // The longest name has 14 characters and the one on the line before has 10, so that one gets
    // four extra blanks. Names are ordered from their end, com before de; plain alphabetical order
    // would swap the two lines.
    EXPECT_EQ(report().lines.at(2).text.substr(0, 16), " a.b.example.de ");
    choose(reportFileTypesNumber);
    // The first value is enabled and the second checked, so the mark stays although the command
    // cannot be chosen.
    EXPECT_EQ(view.commandState(CommandId::sortReverse), (CommandState{false, true}));
    EXPECT_TRUE(view.commandState(CommandId::sortOn).enabled);
    // Report 4 ran with sort mode 2, which it reads as alphabetical.
    EXPECT_EQ(report().lines.at(1).text.substr(0, 6), " .gif ");
}

TEST_F(viewCommands, WidthTopAndVariableProduceTheReportAgain) {
    openSite();
    choose(reportReferringSitesNumber);
    // Repaints serve as the count of times the report was produced. The number is taken after
    // choose, which may have repainted too, and the fake pane keeps it across clear.
    const int repaints = report().repaints;
    command(CommandId::widthVariable);
    EXPECT_EQ(view.settings().variableWidth, 0);
    // With fixed width the count's last digit stands at offset 1 + 40 + 1 + 8 = 50, where 40 is
    // the width in force.
    EXPECT_EQ(report().lines.at(1).text.find("3  |"), 1u + 40 + 1 + 8);
    command(CommandId::widthVariable);
    EXPECT_EQ(view.settings().variableWidth, 1);
    EXPECT_EQ(report().repaints, repaints + 2);
    EXPECT_EQ(view.commandState(CommandId::widthVariable), (CommandState{true, true}));
    EXPECT_EQ(view.commandState(CommandId::width40), (CommandState{true, true}));

    command(CommandId::width30);
    // Choosing the width already in force still produces the report again, so the total reaches 4:
    // two for the toggles and two here. Sorting behaves differently, as the next test shows.
    command(CommandId::width30);
    EXPECT_EQ(report().repaints, repaints + 4);
    EXPECT_EQ(view.commandState(CommandId::width40).checked, false);
    EXPECT_EQ(view.commandState(CommandId::width30).checked, true);

    command(CommandId::top20);
    EXPECT_EQ(view.settings().topItems, 20);
    EXPECT_EQ(view.commandState(CommandId::top20), (CommandState{true, true}));
    EXPECT_EQ(view.commandState(CommandId::topAll).checked, false);
}

TEST_F(viewCommands, SortDoesNothingWhenTheModeIsInForce) {
    openSite();
    choose(reportReferringSitesNumber);
    const int repaints = report().repaints;
    command(CommandId::sortOff);
    EXPECT_EQ(report().repaints, repaints);
    // The order compares the whole text with its scheme: "http:" comes before "https:" because a
    // colon sorts before an s, and "news:" comes last. Comparing host names alone would put the
    // second line first.
    command(CommandId::sortOn);
    EXPECT_EQ(report().repaints, repaints + 1);
    EXPECT_EQ(report().lines.at(1).text.substr(0, 27), " http://www.search.com/find");
    EXPECT_EQ(report().lines.at(2).text.substr(0, 19), " https://friend.org");
    EXPECT_EQ(report().lines.at(3).text.substr(0, 24), " news:abc@comp.lang.misc");
}

TEST_F(viewCommands, BytesInASummaryReportCountsBytesAndRefillsTheTypes) {
    openSite();
    choose(reportWebFilesNumber);
    // The marker goes straight into the fake's data, so the view does not know of it. It
    // disappears only if the pane is cleared and filled again.
    types().lines.push_back({"marker", 0});
    command(CommandId::countBytes);
    EXPECT_EQ(view.commandState(CommandId::countBytes), (CommandState{true, true}));
    EXPECT_EQ(types().find("marker"), -1);
    // find matches from the start of a line, so the blanks count as well: the total is
    // right-aligned in 14 columns, 8 blanks before "97,300" and 12 before "13".
    EXPECT_NE(report().find(" 6 items,        97,300 bytes, filter is on."), -1);
    command(CommandId::countHits);
    EXPECT_NE(report().find(" 6 items,            13 hits, filter is on."), -1);
}

TEST_F(viewCommands, FontChangesTheLookWithoutProducingTheReport) {
    openSite();
    choose(reportDaysNumber);
    const auto lines = report().texts();
    // Here the marker has to survive, since producing the report again would clear the pane and
    // remove it.
    report().lines.push_back({"marker", 0});
    command(CommandId::font12);
    // Font sizes are in tenths of a point, so 12 point is 120 in the pane, in the stored value and
    // in the view.
    EXPECT_EQ(report().reportFont, 120);
    EXPECT_EQ(host.storedFont, 120);
    EXPECT_EQ(view.fontSize(), 120);
    EXPECT_EQ(report().lines.back().text, "marker");
    EXPECT_EQ(view.commandState(CommandId::font12), (CommandState{true, true}));
    EXPECT_FALSE(view.commandState(CommandId::font8).checked);
}

TEST_F(viewCommands, FilterOffInTheFilterListShowsItAgainWithTheNewEntry) {
    openSite();
    choose(reportFilterListNumber);
    command(CommandId::filterOff);
    EXPECT_EQ(names().lines.at(reportFilterListNumber).text, "Filter (OFF)");
    // The fake's deleteLine sets the selection to -1 when it falls past the end, and insertLine
    // does not set it again. A view that replaces the entry that way must select it anew.
    EXPECT_EQ(names().selected, 16);
    EXPECT_EQ(report().caption, "Filter List");
    // Switching the filter off does not empty the list; its entries are still shown.
    EXPECT_NE(report().find(" http://www.mysite.com  (5)"), -1);
    EXPECT_EQ(view.commandState(CommandId::filterOff), (CommandState{true, true}));
}

TEST_F(viewCommands, DisabledCommandsDoNothing) {
    openSite();
    choose(reportGeneral);
    // These go straight to execute, so it must refuse a disabled command itself and leave the
    // settings as they were.
    view.execute(CommandId::top20);
    view.execute(CommandId::length1000);
    view.execute(CommandId::back);
    EXPECT_EQ(view.settings().topItems, 0);
    EXPECT_EQ(view.settings().lengthLimit, 10000);
}

// The user agent reports in the view: an item's filter edits by its agents'
// names, Filter All Robots, and the agents in a history.
TEST_F(viewCommands, AgentItemsFilterTheirAgentsAndFilterAllRobotsFiltersEveryRobot) {
    open(copyFixture("agents.log"));
    choose(reportBrowsersNumber);
    selectLine(" Edge 133");
    command(CommandId::addToFilter);
    // The filter is on, so the item leaves the report as soon as its agents are added.
    EXPECT_EQ(report().find(" Edge 133"), -1);
    choose(reportRobotsNumber);
    EXPECT_GE(report().find(" GPTBot"), 0);
    command(CommandId::filterAllRobots);
    // The whole pane is compared: with every robot filtered, only the totals line between two
    // blank lines remains.
    EXPECT_EQ(report().texts(), (std::vector<std::string>{" ", " 0 items,             0 hits, filter is on.", " "}));
    // While the filter is on, the robots report has no line to select. It must be off before one
    // robot can be picked and removed from the filter, and on again to see the effect.
    command(CommandId::filterOff);
    selectLine(" GPTBot");
    command(CommandId::removeFromFilter);
    command(CommandId::filterOn);
    EXPECT_GE(report().find(" GPTBot"), 0);
    // The other robot stays hidden, so the removal took out the selected item's agents and not all
    // that Filter All Robots had added.
    EXPECT_EQ(report().find(" bingbot"), -1);
    view.shutdown();
    const std::string names = readFile(dir.path() / "Zembrat.dat");
    // The file holds the agent's own name with its full version, not the label shown in the
    // report, and the line ends right after it.
    EXPECT_NE(names.find("Edg/133.0.0.0\r\n"), std::string::npos) << names;
    EXPECT_NE(names.find("bingbot/2.0"), std::string::npos) << names;
    EXPECT_EQ(names.find("GPTBot"), std::string::npos) << names;
}

TEST_F(viewCommands, AgentsInHistoryIsACheckedSettingThatShowsEachRecordsAgent) {
    open(copyFixture("agents.log"));
    EXPECT_FALSE(view.commandState(CommandId::historyAgents).checked);
    choose(reportBrowsersNumber);
    doubleClickOn(" curl 8");
    EXPECT_EQ(report().find("curl/8.5.0"), -1);
    // The history is already open, and the setting must change it in place without another double
    // click.
    command(CommandId::historyAgents);
    EXPECT_TRUE(view.commandState(CommandId::historyAgents).checked);
    // The agent follows the record in quotes after two blanks. Since find matches from the start
    // of the line, the leading blanks and every column before the agent must fit too.
    EXPECT_GE(report().find("             08:10:00 ?????  200       50  /api/status  \"curl/8.5.0\""), 0)
        << testing::PrintToString(report().texts());
}

}  // namespace
