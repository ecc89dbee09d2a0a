// Drill-down through fake panes and a real engine: picking items out of
// lines, the history, two-item history and tracking displays with Back, the
// double click, the pop-up menu's rules, filter editing, refresh and resize.
#include <gtest/gtest.h>

#include <functional>

#include "tests/view/view_support.h"

namespace {

// ---- Pickers ----

struct ReportPickRow {
    const char* name;
    // Index of the selected line, counted from 0; -1 stands for no selection.
    int32_t selected;
    int32_t lineCount;
    const char* line;
    // Number attached to the line; it comes back unchanged as the symbol of the picked item.
    int32_t tag;
    bool gives;
    const char* item;
};

// The item starts after the line's leading space and ends before the first pair of spaces, so
// single spaces inside it survive. " uk  United Kingdom    3  |]" gives "uk", and " [Foo BAR]
// 2  |]]" gives "[Foo BAR]". Without a pair of spaces the item runs to the end of the line.
TEST(viewPickers, ReportItemRunsToTheFirstDoubleSpace) {
    const ReportPickRow rows[] = {
        {"plain item", 1, 10, " /index.html            4  |]]]", 0, true, "/index.html"},
        {"single spaces stay", 1, 10, " [Foo BAR]          2  |]]", 0, true, "[Foo BAR]"},
        {"description cut off", 2, 10, " uk  United Kingdom    3  |]", 0, true, "uk"},
        {"tag kept", 3, 10, " /docs/reference/appendix-with-a-rather-l         1  |]", 77, true,
         "/docs/reference/appendix-with-a-rather-l"},
        {"no double space", 1, 10, " tail-item", 0, true, "tail-item"},
        {"blank first line", 0, 10, " ", 0, false, ""},
        {"empty line", 4, 10, "", 0, false, ""},
        {"first closing line", 7, 10, " x  1", 0, false, ""},
        {"last line", 9, 10, " x  1", 0, false, ""},
        {"last item line", 6, 10, " x  1", 0, true, "x"},
        {"no selection", -1, 10, " x  1", 0, false, ""},
    };
    for (const ReportPickRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto picked = pickReportItem(row.selected, row.lineCount, row.line, row.tag);
        // The presence of a result is settled before it is read, since the rows that give nothing
        // leave the optional empty.
        ASSERT_EQ(picked.has_value(), row.gives);
        if (!picked) continue;
        EXPECT_EQ(picked->text, row.item);
        // The symbol carries the tag along with the text. In the row with tag 77 the name ends in
        // the middle of a word, so the text alone would not name the whole file.
        EXPECT_EQ(picked->symbol, row.tag);
    }
}

struct HistoryPickRow {
    const char* name;
    const char* line;
    // Column at which the item starts, counted from 1. In "02/Jan/2000  a.b.example.de" the date
    // takes 11 characters and the gap 2, so the visitor starts at column 14.
    int32_t tag;
    bool gives;
    // Number of the report the item belongs to. Tag 14 serves several kinds, told apart by the
    // line: a dated line gives a visitor (6), an indented address a referring site (12) and a
    // bracketed phrase a search phrase (14). Tag 44 gives a web file (3).
    int32_t kind;
    const char* item;
};

// A detail line has 13 spaces, a time of 8 characters and the code and size columns, which puts
// the file at index 43, or column 44. The item ends before the next pair of spaces or at the end
// of the line. Tag 0, an unknown tag such as 7, or a column beyond the text, as with "short" and
// 44, gives nothing.
TEST(viewPickers, HistoryItemStartsAtTheTaggedColumn) {
    const HistoryPickRow rows[] = {
        {"visitor", "02/Jan/2000  a.b.example.de  ", 14, true, 6, "a.b.example.de"},
        {"referring site", "             http://www.search.com/find  ", 14, true, 12, "http://www.search.com/find"},
        {"search phrase with brackets", "             [Foo BAR]  ", 14, true, 14, "[Foo BAR]"},
        {"unclosed phrase to the end", "             [Foo BAR", 14, true, 14, "[Foo BAR"},
        {"web file", "             10:00:00 ?????  200     1000  /index.html    ", 44, true, 3, "/index.html"},
        {"web file at the line end", "             10:00:00 ?????  200     1000  /a", 44, true, 3, "/a"},
        {"untagged line", " ", 0, false, 0, ""},
        {"other tag", "             x y", 7, false, 0, ""},
        {"column past the end", "short", 44, false, 0, ""},
    };
    for (const HistoryPickRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto picked = pickHistoryItem(2, row.line, row.tag);
        ASSERT_EQ(picked.has_value(), row.gives);
        if (!picked) continue;
        EXPECT_EQ(picked->text, row.item);
        EXPECT_EQ(picked->kind, row.kind);
        // In a history line the tag is a column and not a symbol, so it must not be handed on as
        // one.
        EXPECT_EQ(picked->symbol, 0);
    }
    // The line and tag are good ones from the table above, so only the missing selection can be
    // the cause of the empty result.
    EXPECT_FALSE(pickHistoryItem(-1, "02/Jan/2000  a.b.example.de  ", 14));
}

// The file name is 701 characters long. Both pickers must return all of it, so neither may read a
// line through a buffer of limited size.
TEST(viewPickers, LongLinesAreReadWhole) {
    const std::string file = "/" + std::string(700, 'f');
    const std::string line = "             10:00:00 ?????  200     1000  " + file + "  ";
    const auto picked = pickHistoryItem(1, line, 44);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text, file);
    const auto fromReport = pickReportItem(1, 10, " " + file + "  1  |]", 0);
    ASSERT_TRUE(fromReport);
    EXPECT_EQ(fromReport->text, file);
}

TEST(viewPickers, TypeFilterIsTheEntryUpToItsTab) {
    EXPECT_EQ(typeFilterOf("*\t(all)"), "*");
    EXPECT_EQ(typeFilterOf(".gif\t12"), ".gif");
    // A tab at the very start belongs to the type itself; the entry is cut at the tab before the
    // count.
    EXPECT_EQ(typeFilterOf("\tx\t3"), "\tx");
    EXPECT_EQ(typeFilterOf("noTab"), "noTab");
    // This type is 51 characters long and must come back without being shortened.
    const std::string longType = ".nl/acl_users/credentials_cookie_auth/require_login";
    EXPECT_EQ(typeFilterOf(longType + "\t1"), longType);
}

// ---- Displays and Back ----

using viewDrillDown = ViewTest;

// One display to reach: the steps that lead to it, the state and caption it must have, and the
// caption that a single Back must bring up.
struct DisplayRow {
    const char* name;
    std::function<void(ViewTest&)> reach;
    bool historyShown, trackingShown, subsetHistory;
    const char* caption;
    const char* captionAfterBack;
};

// Back depends on the kind of display and not on a full list of earlier ones. A two-item history
// opened while a tracking is shown returns to the tracking, and a one-item history opened from
// there returns to the report.
TEST_F(viewDrillDown, EveryDisplayGoesBackOneStep) {
    auto historyOfIndex = [](ViewTest& t) {
        t.choose(reportWebFilesNumber);
        t.selectLine(" /index.html");
        t.command(CommandId::history);
    };
    auto trackingOfFriend = [](ViewTest& t) {
        t.choose(reportReferringSitesNumber);
        t.selectLine(" https://friend.org");
        t.command(CommandId::tracking);
    };
    // Captions are compared whole, including the space that ends a one-item history or a tracking.
    // A two-item caption ends directly after its second item.
    const DisplayRow rows[] = {
        {"history of one item", historyOfIndex, true, false, false, "History for ... /index.html ",
         "Web File Access for file type of ... *"},
        {"two-item history",
         [&](ViewTest& t) {
             historyOfIndex(t);
             t.selectLine("03/Jan/2000  192.168.1.2");
             t.command(CommandId::subset);
         },
         true, false, true, "History for ... /index.html ... and ... 192.168.1.2", "History for ... /index.html "},
        {"tracking", trackingOfFriend, false, true, false, "Tracking for ... https://friend.org ",
         "Referring Websites"},
        {"tracked item on one day",
         [&](ViewTest& t) {
             // Double-clicking a day in a tracking shows the records of the tracked item on that
             // day. That counts as a two-item history, so subsetHistory is true although Subset
             // was never chosen.
             trackingOfFriend(t);
             t.doubleClickOn(" 02/Jan/2000");
         },
         true, true, true, "History for ... https://friend.org ... and ... 02/Jan/2000",
         "Tracking for ... https://friend.org "},
        {"two-item history within a tracking display",
         [&](ViewTest& t) {
             // Three levels are stacked here: the day of the tracking, then one visitor's own
             // history, then Subset with the file on the 12:00:30 line. Back passes over the two
             // histories between and lands on the tracking.
             trackingOfFriend(t);
             t.doubleClickOn(" 04/Jan/2000");
             t.doubleClickOn("04/Jan/2000  a.b.example.de");
             t.selectLine("             12:00:30");
             t.command(CommandId::subset);
         },
         true, true, true, "History for ... a.b.example.de ... and ... /img/logo.gif",
         "Tracking for ... https://friend.org "},
        {"history of one item from the previous display",
         [&](ViewTest& t) {
             // The second double click leaves the two-item history for that visitor's own history.
             // The tracking flag stays set, yet Back leads to the report.
             trackingOfFriend(t);
             t.doubleClickOn(" 02/Jan/2000");
             t.doubleClickOn("02/Jan/2000  host.x.com");
         },
         true, true, false, "History for ... host.x.com ", "Referring Websites"},
    };
    for (const DisplayRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new load ends the display of the row before. The chosen report survives a load, so
        // each reach function begins by choosing its own.
        openSite();
        row.reach(*this);
        EXPECT_EQ(view.historyShown(), row.historyShown);
        EXPECT_EQ(view.trackingShown(), row.trackingShown);
        EXPECT_EQ(view.subsetHistory(), row.subsetHistory);
        EXPECT_EQ(report().caption, row.caption);
        EXPECT_TRUE(view.commandState(CommandId::back).enabled);
        command(CommandId::back);
        EXPECT_EQ(report().caption, row.captionAfterBack);
    }
}

// The records a history display shows, as "visitor time", in order.
std::vector<std::string> recordsShown(const FakePane& pane) {
    // Visitor lines carry tag 14 and request lines tag 44. A request line does not name its
    // visitor, so the last visitor seen above it is remembered and put in front of its time.
    std::vector<std::string> records;
    std::string visitor;
    for (const FakeLine& line : pane.lines) {
        // Referring sites and search phrases also carry tag 14 but are indented by 13 spaces.
        // Skipping them keeps them from being taken for visitors.
        if (line.tag == 14 && line.text.compare(0, 13, std::string(13, ' ')) != 0) {
            // In "02/Jan/2000  a.b.example.de  " the first pair of spaces is at 11, so the name
            // starts at 13 and runs to the next pair. If no pair follows, substr stops at the end
            // of the line.
            const size_t from = line.text.find("  ") + 2;
            visitor = line.text.substr(from, line.text.find("  ", from) - from);
        } else if (line.tag == 44) {
            // The time is the 8 characters after the 13 spaces of indentation, for example
            // "10:00:00".
            records.push_back(visitor + " " + line.text.substr(13, 8));
        }
    }
    return records;
}

TEST_F(viewDrillDown, SubsetKeepsTheRecordsWithBothItemsAndGoesNoDeeper) {
    // /logo.gif is requested by a three times and by b once. Inside a
    // two-item history Subset is not offered; History on a line there shows
    // that item's own history again.
    auto request = [](const char* client, const char* time, const char* file) {
        // Builds one request line in the combined log format on a fixed day with fixed code, size,
        // referrer and agent, so that records differ only in client, time and file.
        return std::string(client) + " - - [01/Mar/2001:" + time + " +0000] \"GET " + file +
               " HTTP/1.0\" 200 10 \"-\" \"A\"\n";
    };
    const std::string log = request("a.example.com", "10:00:00", "/one.html") +
                            request("a.example.com", "10:00:10", "/logo.gif") +
                            request("b.example.com", "10:00:20", "/logo.gif") +
                            request("a.example.com", "10:00:30", "/logo.gif") +
                            request("b.example.com", "10:00:40", "/two.html") +
                            request("a.example.com", "10:00:50", "/logo.gif");
    struct Row {
        const char* name;
        int16_t report;
        const char* item;
        const char* subsetLine;
        const char* caption;
        std::vector<std::string> records;
        // Picked while the two-item history is shown; the History command on it must lead to that
        // item's complete history.
        const char* historyLine;  // a line of the two-item history
        const char* historyCaption;
        size_t historyRecords;
    };
    // For /logo.gif with b only 10:00:20 remains, while b alone has two records, 10:00:20 and
    // 10:00:40. For a with /logo.gif three remain, while /logo.gif alone has four because b's
    // request counts again.
    const Row rows[] = {
        {"a file, then a visitor", reportWebFilesNumber, " /logo.gif", "01/Mar/2001  b.example.com",
         "History for ... /logo.gif ... and ... b.example.com", {"b.example.com 10:00:20"},
         "01/Mar/2001  b.example.com", "History for ... b.example.com ", 2},
        {"a visitor, then a file", reportVisitorsNumber, " a.example.com", "             10:00:10",
         "History for ... a.example.com ... and ... /logo.gif",
         {"a.example.com 10:00:10", "a.example.com 10:00:30", "a.example.com 10:00:50"},
         "             10:00:30", "History for ... /logo.gif ", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(writeLog(log));
        choose(row.report);
        doubleClickOn(row.item);
        selectLine(row.subsetLine);
        command(CommandId::subset);
        EXPECT_TRUE(view.subsetHistory());
        EXPECT_EQ(report().caption, row.caption);
        EXPECT_EQ(recordsShown(report()), row.records);
        // No Subset inside a two-item history: the command is off and does nothing.
        selectLine(row.historyLine);
        // A disabled command may still reach execute, so both are checked: the state reported to
        // the menu and the refusal in execute itself.
        EXPECT_FALSE(view.commandState(CommandId::subset).enabled);
        view.execute(CommandId::subset);
        EXPECT_EQ(report().caption, row.caption);
        EXPECT_EQ(recordsShown(report()), row.records);
        command(CommandId::history);
        // History replaces the pair by a single item. If the second item stayed in force, the
        // record count below would still be that of the subset.
        EXPECT_FALSE(view.subsetHistory());
        EXPECT_EQ(report().caption, row.historyCaption);
        EXPECT_EQ(recordsShown(report()).size(), row.historyRecords);
    }
}

TEST_F(viewDrillDown, HistoryOfAFileListsItsVisits) {
    openSite();
    choose(reportWebFilesNumber);
    doubleClickOn(" /index.html");
    EXPECT_TRUE(view.historyShown());
    EXPECT_EQ(report().lines.at(1).text, "Total number of hits =             4 ");
    const int32_t header = report().find("02/Jan/2000  a.b.example.de");
    ASSERT_NE(header, -1);
    // Tag 14 is the column of the visitor in this line, which the picker needs when the line is
    // clicked.
    EXPECT_EQ(report().lines.at(static_cast<size_t>(header)).tag, 14);
    // The length limit applies to histories, while counting bytes and the top 20 do not, so only
    // the former is offered here.
    EXPECT_TRUE(view.commandState(CommandId::length1000).enabled);
    EXPECT_FALSE(view.commandState(CommandId::countBytes).enabled);
    EXPECT_FALSE(view.commandState(CommandId::top20).enabled);
    EXPECT_TRUE(view.commandState(CommandId::subset).enabled);
    // Choosing a length stores it and leaves the history as it is.
    const int repaints = report().repaints;
    command(CommandId::length1000);
    EXPECT_EQ(view.settings().lengthLimit, 1000);
    EXPECT_EQ(report().repaints, repaints);
    EXPECT_EQ(view.commandState(CommandId::length1000), (CommandState{true, true}));
}

TEST_F(viewDrillDown, ACountryOfAddressesIsItsAddressesInHistoryAndFilter) {
    // site.log by the test ranges: 10.0.0.1 in the Netherlands, 192.168.1.2
    // of no country.
    openSite();
    choose(reportAddressCountriesNumber);
    EXPECT_EQ(report().caption, "Visitor's Country by Address");
    doubleClickOn(" nl  Netherlands");
    ASSERT_TRUE(view.historyShown());
    EXPECT_EQ(report().lines.at(1).text, "Total number of hits =             1 ");
    EXPECT_NE(report().find("03/Jan/2000  10.0.0.1"), -1);
    EXPECT_EQ(report().find("03/Jan/2000  192.168.1.2"), -1);
    command(CommandId::back);
    selectLine(" -  Unknown");
    command(CommandId::addToFilter);
    EXPECT_EQ(report().find(" -  Unknown"), -1);
    choose(reportFilterListNumber);
    EXPECT_NE(report().find(" 192.168.1.2  (1)"), -1);
    EXPECT_EQ(report().find(" -"), -1);
    // Of the two countries counted before, only the Netherlands is left once the other's only
    // address is filtered.
    EXPECT_EQ(names().lines.at(reportAddressCountriesNumber).text, "IP Countries\t1");
}

TEST_F(viewDrillDown, BackFromATwoItemHistoryReturnsToTheLineWhereSubsetWasChosen) {
    openSite();
    choose(reportWebFilesNumber);
    doubleClickOn(" /index.html");
    selectLine("03/Jan/2000  10.0.0.1");
    // The line number is taken before Subset, which replaces the lines of the pane and with them
    // the selection.
    const int32_t line = report().selected;
    command(CommandId::subset);
    EXPECT_EQ(report().caption, "History for ... /index.html ... and ... 10.0.0.1");
    // Of the four requests for /index.html exactly one came from this address, so the history
    // really was narrowed.
    EXPECT_NE(report().find("Total number of hits =             1 "), -1);
    command(CommandId::back);
    EXPECT_EQ(report().caption, "History for ... /index.html ");
    EXPECT_EQ(report().selected, line);
}

TEST_F(viewDrillDown, BackFromADayReturnsToTheTrackingAtItsPosition) {
    openSite();
    choose(reportReferringSitesNumber);
    report().userSelects(2, 1);
    view.rememberPosition();
    selectLine(" https://friend.org");
    command(CommandId::tracking);
    EXPECT_EQ(report().texts(),
              (std::vector<std::string>{" ", " 02/Jan/2000  S         1  |###############",
                                        " 03/Jan/2000  M         0  |", " 04/Jan/2000  T         2  |##############################",
                                        " ", " Total                  3 hits", " "}));
    doubleClickOn(" 04/Jan/2000");
    EXPECT_EQ(report().caption, "History for ... https://friend.org ... and ... 04/Jan/2000");
    command(CommandId::back);
    EXPECT_EQ(report().caption, "Tracking for ... https://friend.org ");
    EXPECT_EQ(report().selected, 3);
    command(CommandId::back);
    EXPECT_EQ(report().caption, "Referring Websites");
    EXPECT_EQ(report().selected, 2);
    // The report is the lowest level, so there is nothing left for Back to undo.
    EXPECT_FALSE(view.commandState(CommandId::back).enabled);
}

TEST_F(viewDrillDown, ReportsWithoutItemsIgnoreTheDoubleClick) {
    openSite();
    // The lines of these reports name nothing that a history could be asked for, so the double
    // click must leave the caption alone and the History command stays off.
    for (const int16_t number : {reportGeneral, reportHoursNumber, reportKeywordsNumber}) {
        SCOPED_TRACE(number);
        choose(number);
        const std::string caption = report().caption;
        report().userSelects(2);
        view.doubleClick();
        EXPECT_EQ(report().caption, caption);
        EXPECT_FALSE(view.historyShown());
        EXPECT_FALSE(view.commandState(CommandId::history).enabled);
    }
}

TEST_F(viewDrillDown, HistoryFromTheFilterListTurnsTheFilterOff) {
    openSite();
    choose(reportFilterListNumber);
    doubleClickOn(" http://www.mysite.com");
    // Asking for the history of an entry in the filter list switches the filter off, and the names
    // pane must show the new state at once.
    EXPECT_EQ(view.settings().filterOn, 0);
    EXPECT_EQ(names().lines.at(reportFilterListNumber).text, "Filter (OFF)");
    EXPECT_EQ(report().caption, "History for ... http://www.mysite.com ");
    EXPECT_TRUE(view.historyShown());
    // The own site's history is refused by the engine, with its message.
    EXPECT_NE(report().find(" Cannot show history for your domain name. "), -1);
    // The switch of the filter has already been worked into the counts, so no recount is left for
    // the next command.
    EXPECT_FALSE(view.accumulationDue());
}

TEST_F(viewDrillDown, AFilteredItemShowsItsHistoryWithTheFilterOff) {
    openSite();
    choose(reportReferringSitesNumber);
    selectLine(" https://friend.org");
    command(CommandId::addToFilter);
    choose(reportFilterListNumber);
    selectLine(" https://friend.org");
    command(CommandId::history);
    EXPECT_EQ(names().lines.at(reportFilterListNumber).text, "Filter (OFF)");
    EXPECT_EQ(report().caption, "History for ... https://friend.org ");
    // All three requests are found although the item is still in the filter list, because the
    // filter is off by now.
    EXPECT_EQ(report().lines.at(1).text, "Total number of hits =             3 ");
    // Back shows the filter list, which with the filter off still lists the item.
    command(CommandId::back);
    EXPECT_EQ(report().caption, "Filter List");
    EXPECT_NE(report().find(" https://friend.org  (3)"), -1);
}

TEST_F(viewDrillDown, SearchPhraseFromAHistoryLineKeepsItsBrackets) {
    openSite();
    choose(reportWebFilesNumber);
    doubleClickOn(" /index.html");
    selectLine("             [Foo BAR]");
    command(CommandId::tracking);
    EXPECT_EQ(report().caption, "Tracking for ... [Foo BAR] ");
    // The line carries the same tag as a visitor line. The kind shows that the brackets were used
    // to tell a phrase from a visitor or a site.
    EXPECT_EQ(view.trackedItem().kind, reportSearchPhrasesNumber);
    EXPECT_NE(report().find(" 02/Jan/2000  S         2"), -1);
}

TEST_F(viewDrillDown, PopUpMenuOnlyOverItemLines) {
    openSite();
    choose(reportReferringSitesNumber);
    const int32_t count = report().lineCount();
    EXPECT_FALSE(view.contextMenuRequest(10, 10, 0));
    EXPECT_FALSE(view.contextMenuRequest(10, 10, count - 3));
    EXPECT_FALSE(view.contextMenuRequest(10, 10, count - 1));
    EXPECT_FALSE(view.contextMenuRequest(10, 10, -1));
    // A pointer position at the left edge or above the pane is refused even when the line itself
    // holds an item.
    EXPECT_FALSE(view.contextMenuRequest(0, 10, 1));
    EXPECT_FALSE(view.contextMenuRequest(10, -3, 1));
    // Refused requests must not move the selection.
    EXPECT_EQ(report().selected, -1);
    EXPECT_TRUE(view.contextMenuRequest(10, 10, 2));
    // An accepted request selects its line and remembers it, so that a command chosen from the
    // menu acts on the line under the pointer.
    EXPECT_EQ(report().selected, 2);
    EXPECT_EQ(view.positions().selection[reportReferringSitesNumber], 2);
}

// A log in which one file has far more visits than a page of 1,000 lines holds.
std::string longHistoryLog(int visits) {
    std::string log;
    for (int i = 0; i < visits; ++i) {
        // There are 200 visits a day, one each second from 10:00:00, and each comes from its own
        // host. Visit 499 falls on day 1 + 499 / 200 = 3 at second 99, which is 10:01:39. The log
        // is therefore in order of time.
        const int day = 1 + i / 200;
        const int second = i % 200;
        log += "host" + std::to_string(i) + ".example.com - - [" + (day < 10 ? "0" : "") + std::to_string(day) +
               "/Feb/2001:10:" + (second / 60 < 10 ? "0" : "") + std::to_string(second / 60) + ":" +
               (second % 60 < 10 ? "0" : "") + std::to_string(second % 60) +
               " +0000] \"GET /page.html HTTP/1.0\" 200 100 \"-\" \"Agent\"\n";
    }
    return log;
}

TEST_F(viewDrillDown, ACutHistoryContinuesFromItsStarLine) {
    // 500 visits of three lines each: two pages of a 1,000-line history.
    open(writeLog(longHistoryLog(500)));
    choose(reportWebFilesNumber);
    doubleClickOn(" /page.html");
    command(CommandId::length1000);
    // A new limit does not change the history being shown, so the report is chosen again and the
    // history opened a second time to have it cut.
    choose(reportWebFilesNumber);
    doubleClickOn(" /page.html");
    const std::string caption = report().caption;
    const int32_t star = report().find("* Length limit reached at 1000 lines, double click here to see more ...");
    ASSERT_NE(star, -1);
    EXPECT_EQ(report().lines.at(1).text, " ");
    EXPECT_EQ(report().find("/*-----"), -1);
    // Walks up from the star line to the nearest line with tag 14, the last visit on this page.
    // The test against 0 keeps the index valid if there is none.
    int32_t lastHeader = star;
    while (lastHeader > 0 && report().lines.at(static_cast<size_t>(lastHeader)).tag != 14) --lastHeader;
    const std::string lastVisit = report().lines.at(static_cast<size_t>(lastHeader)).text;
    report().userSelects(star);
    view.doubleClick();
    EXPECT_EQ(report().caption, caption);
    EXPECT_EQ(report().lines.at(1).text, " Continued from previous history report ... ");
    // The next page must begin after the last visit of this one, and the check below shows that it
    // reaches the last visit of the log.
    EXPECT_EQ(report().find(lastVisit), -1) << lastVisit;
    EXPECT_NE(report().find("03/Feb/2001  host499.example.com"), -1);
    EXPECT_NE(report().find("/*----------------- End of History Report -----------------*/ "), -1);
}

TEST_F(viewDrillDown, ACutHistoryOfAFilteredItemContinuesToo) {
    open(writeLog(longHistoryLog(500)));
    choose(reportWebFilesNumber);
    doubleClickOn(" /page.html");
    command(CommandId::length1000);
    // The limit has to be set within a history, so Back then returns to the report where the file
    // can be selected for the filter.
    command(CommandId::back);
    selectLine(" /page.html");
    command(CommandId::addToFilter);
    choose(reportFilterListNumber);
    selectLine(" /page.html");
    // The filter goes off for the history of a filtered item.
    command(CommandId::history);
    // The filter must really have gone off by this point, since the test is about continuing a
    // history after such a switch.
    ASSERT_EQ(view.settings().filterOn, 0);
    const int32_t star = report().find("* Length limit reached at 1000 lines");
    ASSERT_NE(star, -1);
    report().userSelects(star);
    view.doubleClick();
    // The next page, not the first one again under a "Continued" heading.
    EXPECT_EQ(report().lines.at(1).text, " Continued from previous history report ... ");
    // host0 made the first visit, so it can only appear here if the history began again from the
    // start.
    EXPECT_EQ(report().find("01/Feb/2001  host0.example.com"), -1);
    EXPECT_NE(report().find("03/Feb/2001  host499.example.com"), -1);
}

TEST_F(viewDrillDown, ANewHistoryFromAContinuedPageStartsAtItsFirstRecord) {
    // Three pages of the history of code 200. host0 visits on the first day
    // and again on the third: its first record is on the first page, its
    // second on the second page, which ends with a record kept for the third.
    // Every new history from that second page starts afresh.
    std::string log = longHistoryLog(900);
    size_t at = 0;
    // Steps over 600 line ends, that is, over the visits of the first three days at 200 a day. The
    // added request at 12:00:00 on the third then follows that day's last visit at 10:03:19 and
    // precedes the fourth day, which keeps the log in order of time.
    for (int line = 0; line < 600; ++line) at = log.find('\n', at) + 1;
    log.insert(at, "host0.example.com - - [03/Feb/2001:12:00:00 +0000] \"GET /late.html HTTP/1.0\" 200 100 \"-\" "
                   "\"Agent\"\n");
    struct Row {
        const char* name;
        // Runs with the line of host0 selected on the second page, and must end in a history that
        // does not depend on that page.
        std::function<void(ViewTest&)> ask;
        const char* caption;
        const char* total;
        std::vector<std::string> records;
    };
    const std::vector<std::string> both{"host0.example.com 10:00:00", "host0.example.com 12:00:00"};
    const Row rows[] = {
        {"double click", [](ViewTest& t) { t.view.doubleClick(); }, "History for ... host0.example.com ",
         "Total number of hits =             2 ", both},
        {"History from the pop-up menu", [](ViewTest& t) { t.command(CommandId::history); },
         "History for ... host0.example.com ", "Total number of hits =             2 ", both},
        {"Subset", [](ViewTest& t) { t.command(CommandId::subset); },
         "History for ... 200 ... and ... host0.example.com", "Total number of hits =             2 ", both},
        {"a day of its tracking",
         [](ViewTest& t) {
             // Only the visit at 10:00:00 falls on the first day, so this row expects one record
             // where the others expect two.
             t.command(CommandId::tracking);
             t.doubleClickOn(" 01/Feb/2001");
         },
         "History for ... host0.example.com ... and ... 01/Feb/2001", "Total number of hits =             1 ",
         {"host0.example.com 10:00:00"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(writeLog(log));
        choose(reportFileCodesNumber);
        doubleClickOn(" 200");
        command(CommandId::length1000);
        // The limit is stored without cutting the history that is open, so the history is left and
        // opened again.
        command(CommandId::back);
        doubleClickOn(" 200");
        const int32_t star = report().find("* Length limit reached at 1000 lines");
        ASSERT_NE(star, -1);
        report().userSelects(star);
        view.doubleClick();
        ASSERT_EQ(report().lines.at(1).text, " Continued from previous history report ... ");
        selectLine("03/Feb/2001  host0.example.com");
        row.ask(*this);
        EXPECT_EQ(report().caption, row.caption);
        EXPECT_EQ(report().lines.at(1).text, row.total);
        EXPECT_EQ(recordsShown(report()), row.records);
        // The end mark shows that the short history is complete and was not cut by the limit of
        // 1,000 lines.
        EXPECT_NE(report().find("/*----------------- End of History Report -----------------*/ "), -1);
    }
}

TEST_F(viewDrillDown, ALongFileNameInAHistoryLineFindsItsOwnHistory) {
    const std::string file = "/" + std::string(600, 'q') + ".html";
    const std::string log = "a.example.com - - [01/Jan/2000:10:00:00 +0000] \"GET " + file +
                            " HTTP/1.0\" 200 10 \"-\" \"A\"\n"
                            "b.example.com - - [01/Jan/2000:10:00:05 +0000] \"GET /other.html HTTP/1.0\" 200 10 "
                            "\"-\" \"A\"\n";
    open(writeLog(log));
    choose(reportVisitorsNumber);
    doubleClickOn(" a.example.com");
    // The line is found by its indented time, since the file name follows much further along.
    const int32_t detail = report().find("             10:00:00");
    ASSERT_NE(detail, -1);
    // Makes sure the line really is longer than 512 characters; with a shorter one the test would
    // prove nothing about long lines.
    ASSERT_GT(report().lines.at(static_cast<size_t>(detail)).text.size(), 512u);
    report().userSelects(detail);
    view.execute(CommandId::history);
    EXPECT_EQ(view.historyItem().text, file);
    EXPECT_EQ(report().lines.at(1).text, "Total number of hits =             1 ");
    // b requested only /other.html, so its appearance here would mean that the wrong file's
    // history was found.
    EXPECT_EQ(report().find("01/Jan/2000  b.example.com"), -1);
}

// ---- Filter edits ----

TEST_F(viewDrillDown, AddItemToFilterRemovesOnlyItsLine) {
    openSite();
    choose(reportReferringSitesNumber);
    const std::vector<std::string> before = report().texts();
    ASSERT_EQ(before.at(3).substr(0, 24), " news:abc@comp.lang.misc");
    report().userSelects(3);
    view.rememberPosition();
    command(CommandId::addToFilter);
    std::vector<std::string> expected = before;
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(report().texts(), expected);
    EXPECT_EQ(report().selected, -1);
    // Adding from a report only takes the line out of the pane. The count beside Referrals, entry
    // 12, still shows 3 until another report is chosen and the log is counted again, which brings
    // it to 2.
    EXPECT_EQ(names().lines.at(12).text, "Referrals\t3");
    choose(reportFileTypesNumber);
    EXPECT_EQ(names().lines.at(12).text, "Referrals\t2");
}

TEST_F(viewDrillDown, AddInAHistoryWithTheFilterOffTurnsItOnAndShowsTheHistoryAgain) {
    openSite();
    command(CommandId::filterOff);
    choose(reportWebFilesNumber);
    doubleClickOn(" /index.html");
    selectLine("03/Jan/2000  10.0.0.1");
    // An entry has no effect while the filter is off, so adding one turns it on. The history is
    // then produced again without the address, which takes it from 4 hits to 3.
    command(CommandId::addToFilter);
    EXPECT_EQ(view.settings().filterOn, 1);
    EXPECT_EQ(names().lines.at(reportFilterListNumber).text, "Filter (ON)");
    EXPECT_EQ(report().caption, "History for ... /index.html ");
    EXPECT_EQ(report().find("03/Jan/2000  10.0.0.1"), -1);
    EXPECT_EQ(report().lines.at(1).text, "Total number of hits =             3 ");
    EXPECT_EQ(names().lines.at(10).text, "Unknowns\t1");
}

TEST_F(viewDrillDown, AddInAHistoryWithTheFilterOnUpdatesTheCounts) {
    openSite();
    choose(reportWebFilesNumber);
    doubleClickOn(" /index.html");
    selectLine("03/Jan/2000  192.168.1.2");
    command(CommandId::addToFilter);
    // Unlike a list report, which only loses one line, a history is produced again, because its
    // total and all of the visitor's records change.
    EXPECT_EQ(report().lines.at(1).text, "Total number of hits =             3 ");
    command(CommandId::back);
    // Back shows the report with the new counts: the file is down from 4 hits to 3, although the
    // entry was made in the history and not here.
    EXPECT_NE(report().find(" /index.html                                      3"), -1);
    EXPECT_EQ(names().lines.at(10).text, "Unknowns\t1");
}

TEST_F(viewDrillDown, RemoveFromFilterListsTheRemainingItems) {
    openSite();
    choose(reportReferringSitesNumber);
    selectLine(" https://friend.org");
    command(CommandId::addToFilter);
    choose(reportFilterListNumber);
    EXPECT_FALSE(view.commandState(CommandId::addToFilter).enabled);
    selectLine(" https://friend.org");
    command(CommandId::removeFromFilter);
    // The whole text is compared, so removal must leave the other entry with its count and the
    // three closing lines.
    EXPECT_EQ(report().texts(), (std::vector<std::string>{" ", " http://www.mysite.com  (5)  ", "  ", "  ", "  "}));
    EXPECT_EQ(report().caption, "Filter List");
    selectLine(" http://www.mysite.com");
    command(CommandId::removeFromFilter);
    // An empty filter still shows a line of text in place of the items.
    EXPECT_EQ(report().texts(), (std::vector<std::string>{" ", " No items in filter  ", "  ", "  "}));
}

TEST_F(viewDrillDown, RemoveFromFilterOnlyInTheFilterList) {
    openSite();
    choose(reportFilterListNumber);
    EXPECT_TRUE(view.commandState(CommandId::removeFromFilter).enabled);
    selectLine(" http://www.mysite.com");
    // The filter list is still the current report here, yet its lines are hidden by the tracking,
    // so an entry could not be picked for removal.
    command(CommandId::tracking);
    EXPECT_TRUE(view.trackingShown());
    EXPECT_FALSE(view.commandState(CommandId::removeFromFilter).enabled);
    choose(reportReferringSitesNumber);
    EXPECT_FALSE(view.commandState(CommandId::removeFromFilter).enabled);
}

// ---- Resize and refresh ----

std::string manyFilesLog(int files) {
    std::string log;
    for (int i = 0; i < files; ++i) {
        // Adding 10000 gives each number five digits, so the names sort as text in the same order
        // as the numbers.
        log += "a.example.com - - [01/Jan/2000:10:00:00 +0000] \"GET /f" + std::to_string(10000 + i) +
               ".html HTTP/1.0\" 200 10 \"-\" \"A\"\n";
    }
    return log;
}

TEST_F(viewDrillDown, ResizeKeepsAtMostAHundredLinesFromTheTopLine) {
    open(writeLog(manyFilesLog(2996)));
    choose(reportWebFilesNumber);
    // 2,996 files, one blank line at the top and three closing lines make 3,000.
    ASSERT_EQ(report().lineCount(), 3000);
    const std::vector<std::string> all = report().texts();
    report().userSelects(2960, 2950);
    view.rememberPosition();
    host.width = 900;
    host.height = 700;
    view.resize(900, 700);
    EXPECT_EQ(report().rect, (PaneRect{131, 0, 900, 700}));
    EXPECT_EQ(types().rect.bottom, 700);
    EXPECT_EQ(report().lineCount(), 50);
    EXPECT_EQ(report().lines.front().text, all.at(2950));
    EXPECT_EQ(report().selected, -1);
    // The blank captions and the empty types pane mark a display that is incomplete until it is
    // refreshed.
    EXPECT_EQ(report().caption, "");
    EXPECT_EQ(types().caption, "");
    EXPECT_TRUE(types().lines.empty());
    EXPECT_EQ(names().rect.bottom, 18 * 15 + 11);
    ASSERT_TRUE(view.commandState(CommandId::refresh).enabled);
    command(CommandId::refresh);
    EXPECT_EQ(report().texts(), all);
    EXPECT_EQ(report().caption, "Web File Access for file type of ... *");
    EXPECT_EQ(report().top, 2950);
    EXPECT_EQ(report().selected, 2960);
    EXPECT_EQ(types().lines.front().text, "*\t(all)");
    // Refresh is only offered while a resize has left the lines incomplete.
    EXPECT_FALSE(view.commandState(CommandId::refresh).enabled);
}

TEST_F(viewDrillDown, ResizeFromTheTopKeepsTheFirstHundredLinesWithTheirTags) {
    const std::string longName = "/a" + std::string(600, 'n') + ".html";
    std::string log = manyFilesLog(496);
    log += "a.example.com - - [01/Jan/2000:10:00:00 +0000] \"GET " + longName + " HTTP/1.0\" 200 10 \"-\" \"A\"\n";
    open(writeLog(log));
    choose(reportWebFilesNumber);
    command(CommandId::sortOn);
    // Copies the lines, because the resize replaces those of the pane.
    const std::vector<FakeLine> all = report().lines;
    // 496 short names and one long name, with one blank line above and three closing lines, make
    // 501.
    ASSERT_EQ(all.size(), 501u);
    view.resize(700, 500);
    ASSERT_EQ(report().lineCount(), 100);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(report().lines[i].text, all[i].text) << i;
        EXPECT_EQ(report().lines[i].tag, all[i].tag) << i;
    }
    // The long name sorts first and was cut to the column; its tag survives.
    EXPECT_NE(report().lines.at(1).tag, 0);
}

TEST_F(viewDrillDown, ResizeKeepsAHundredLongLinesWhole) {
    // 120 requests of one visitor, each for a file of 600 characters: the
    // history's detail lines hold far more than 10,000 bytes together.
    std::string log;
    for (int i = 0; i < 120; ++i) {
        log += "a.example.com - - [01/Jan/2000:10:00:" + std::string(i % 60 < 10 ? "0" : "") +
               std::to_string(i % 60) + " +0000] \"GET /" + std::to_string(1000 + i) + std::string(600, 'z') +
               " HTTP/1.0\" 200 10 \"-\" \"A\"\n";
    }
    open(writeLog(log));
    choose(reportVisitorsNumber);
    doubleClickOn(" a.example.com");
    ASSERT_GT(report().lineCount(), 100);
    const std::vector<FakeLine> all = report().lines;
    view.resize(640, 480);
    ASSERT_EQ(report().lineCount(), 100);
    size_t bytes = 0;
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(report().lines[i].text, all[i].text) << i;
        EXPECT_EQ(report().lines[i].tag, all[i].tag) << i;
        // The extra 1 counts an end mark for each line.
        bytes += report().lines[i].text.size() + 1;
    }
    // With about 600 characters in each detail line the total is far beyond this figure, so text
    // kept in a buffer of 10,000 bytes would have lost lines in the comparison above.
    EXPECT_GT(bytes, 10000u);
    command(CommandId::refresh);
    EXPECT_EQ(report().lineCount(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(report().caption, "History for ... a.example.com ");
}

TEST_F(viewDrillDown, ResizeWithNoLogOnlyRecordsTheSize) {
    view.initialUpdate("", defaultFontSize);
    view.resize(640, 480);
    EXPECT_TRUE(host.panes.empty());
    // With no panes there are no shortened lines either, so no refresh becomes due.
    EXPECT_FALSE(view.resized());
}

TEST_F(viewDrillDown, RefreshAfterResizeProducesTheTrackingAgain) {
    openSite();
    choose(reportReferringSitesNumber);
    selectLine(" https://friend.org");
    command(CommandId::tracking);
    const std::vector<std::string> lines = report().texts();
    view.resize(640, 480);
    EXPECT_EQ(report().caption, "");
    // Refresh must repeat the display that was shown, here the tracking, and not fall back to the
    // report it was started from.
    command(CommandId::refresh);
    EXPECT_EQ(report().caption, "Tracking for ... https://friend.org ");
    EXPECT_EQ(report().texts(), lines);
    EXPECT_TRUE(view.trackingShown());
}

TEST_F(viewDrillDown, BytesWhileTrackingProducesTheTrackingInBytes) {
    openSite();
    choose(reportReferringSitesNumber);
    selectLine(" https://friend.org");
    command(CommandId::tracking);
    // Unlike a history, a tracking can count bytes. The command produces it again at once with the
    // same item, and the total line changes its unit from hits to bytes.
    command(CommandId::countBytes);
    EXPECT_EQ(report().caption, "Tracking for ... https://friend.org ");
    EXPECT_NE(report().find(" 04/Jan/2000  T         1,250  |"), -1);
    EXPECT_NE(report().find(" Total                  6,250 bytes"), -1);
}

TEST_F(viewDrillDown, ALongTypeEntryIsKeptWhole) {
    const std::string log =
        "a.example.com - - [01/Jan/2000:10:00:00 +0000] \"GET /x.nl/acl_users/credentials_cookie_auth/require_login "
        "HTTP/1.0\" 200 10 \"-\" \"A\"\n"
        "a.example.com - - [01/Jan/2000:10:00:01 +0000] \"GET /index.html HTTP/1.0\" 200 10 \"-\" \"A\"\n";
    open(writeLog(log));
    choose(reportWebFilesNumber);
    // The entry is looked up by its beginning and the full type is then read from the pane, so the
    // test does not repeat how the view derives a type from a path.
    const int32_t entry = types().find(".nl/");
    ASSERT_NE(entry, -1) << testing::PrintToString(types().texts());
    const std::string type = typeFilterOf(types().lines.at(static_cast<size_t>(entry)).text);
    // Guards the purpose of the test: the entry has to be longer than 31 characters for the checks
    // below to show that nothing was cut off.
    ASSERT_GT(type.size(), 31u);
    chooseType(".nl/");
    EXPECT_EQ(view.fileTypeFilter(), type);
    EXPECT_EQ(report().caption, "Web File Access for file type of ... " + type);
    EXPECT_NE(report().find(" /x.nl/acl_users"), -1);
    EXPECT_EQ(report().find(" /index.html"), -1);
}

}  // namespace

// ---- The chart ----

namespace {

using ChartNavigation = ViewTest;

// Which displays have a chart, that the host hears of every change, and
// that the View menu's choice drops the series.
TEST_F(ChartNavigation, DaysHoursAndATrackingHaveAChartOtherDisplaysNone) {
    openSite();
    struct Row {
        const char* what;
        std::function<void(ChartNavigation&)> act;
        bool shown;
        const char* caption;
    };
    // The rows are steps of one session and their order matters: the tracking starts from the web
    // files of the row before, and the last two rows hide and show the chart of that same
    // tracking.
    const Row rows[] = {
        {"general", [](ChartNavigation& t) { t.choose(reportGeneral); }, false, ""},
        {"days", [](ChartNavigation& t) { t.choose(reportDaysNumber); }, true, "Daily Access"},
        {"hours", [](ChartNavigation& t) { t.choose(reportHoursNumber); }, true, "Hourly Access"},
        {"web files", [](ChartNavigation& t) { t.choose(reportWebFilesNumber); }, false, ""},
        {"tracking",
         [](ChartNavigation& t) {
             t.selectLine(" /index.html");
             t.command(CommandId::tracking);
         },
         true, "Tracking for ... /index.html "},
        {"a day of the tracking", [](ChartNavigation& t) { t.doubleClickOn(" 03/Jan/2000"); }, false, ""},
        {"back to the tracking", [](ChartNavigation& t) { t.command(CommandId::back); }, true,
         "Tracking for ... /index.html "},
        {"pane not wanted", [](ChartNavigation& t) { t.view.setChartWanted(false); }, false, ""},
        {"pane wanted again", [](ChartNavigation& t) { t.view.setChartWanted(true); }, true,
         "Tracking for ... /index.html "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int changes = host.chartChanges;
        row.act(*this);
        // The host must be told at least once in each step, even when there is no chart before or
        // after it, as in the first row.
        EXPECT_GT(host.chartChanges, changes);
        EXPECT_EQ(view.chartShown(), row.shown);
        // A chart that is not shown must hold no points, so the host has nothing outdated to draw.
        EXPECT_EQ(view.chartSeries().points.empty(), !row.shown);
        EXPECT_EQ(view.chartCaption(), row.caption);
    }
}

TEST_F(ChartNavigation, ABarOpensItsDayOnlyOnADayChart) {
    openSite();
    choose(reportHoursNumber);
    // A bar of the hourly chart stands for an hour, which has no history of its own, so the click
    // must leave the report in place.
    view.chartBarClicked(0);
    EXPECT_EQ(view.display(), ViewDisplay::report);
    choose(reportDaysNumber);
    const std::vector<ChartPoint>& days = view.chartSeries().points;
    ASSERT_EQ(days.size(), 3u);
    // Out of range on both sides: nothing.
    view.chartBarClicked(-1);
    view.chartBarClicked(3);
    EXPECT_EQ(view.display(), ViewDisplay::report);
    // The label is copied before the click. The reference points into the view's own series, which
    // is emptied when the history, a display without a chart, takes over.
    const std::string last = days[2].label;
    view.chartBarClicked(2);
    EXPECT_EQ(view.display(), ViewDisplay::history);
    // The label of a bar is the date itself and serves directly as the item of the history.
    EXPECT_EQ(view.historyItem().text, last);
    EXPECT_EQ(report().caption, "History for ... " + last + " ");
}

}  // namespace
