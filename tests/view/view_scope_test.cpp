// The desktop's record scope and pattern commands through fake panes: Date
// Range bounded by the log's days and named in every caption, Reports for
// this Item, Back through the scopes, a new log without a scope, and Add to
// Filter with a pattern, an address range and one that matches nothing.
#include "tests/view/view_support.h"

#include "symbols/record_scope.h"

namespace {

using viewScope = ViewTest;

int32_t day(const char* text) { return *parseDayArgument(text); }

std::vector<std::string> textsOf(const FakePane& pane) {
    std::vector<std::string> texts;
    for (const FakeLine& line : pane.lines) texts.push_back(line.text);
    return texts;
}

// The names-pane entry of the Daily Access report, with its count of days.
std::string daysEntry(ViewTest& t) { return t.names().lineText(reportDaysNumber); }

TEST_F(viewScope, DateRangeRestrictsEveryReportUntilBack) {
    openSite();
    const std::string everyDay = daysEntry(*this);
    choose(reportDaysNumber);
    const std::vector<std::string> allDays = textsOf(report());
    EXPECT_FALSE(view.commandState(CommandId::back).enabled);

    host.dateRangeAnswer = DayRange{day("2000-01-03"), day("2000-01-03")};
    command(CommandId::dateRange);
    EXPECT_EQ(host.askedRange, (DayRange{day("2000-01-02"), day("2000-01-04")})) << "the whole log at first";
    EXPECT_EQ(host.askedBounds, (DayRange{day("2000-01-02"), day("2000-01-04")}));
    EXPECT_EQ(report().caption, "Daily Access  [03/Jan/2000 to 03/Jan/2000]");
    EXPECT_EQ(report().find(" 02/Jan/2000"), -1);
    EXPECT_GE(report().find(" 03/Jan/2000  M         5"), 0);
    EXPECT_TRUE(view.commandState(CommandId::dateRange).checked);
    EXPECT_NE(daysEntry(*this), everyDay) << "the names pane counts the range's days";

    // A second range starts the dialog at the first; a bound on the log's
    // own first or last day leaves that end open.
    host.dateRangeAnswer = DayRange{day("2000-01-03"), day("2000-01-04")};
    command(CommandId::dateRange);
    EXPECT_EQ(host.askedRange, (DayRange{day("2000-01-03"), day("2000-01-03")}));
    EXPECT_EQ(report().caption, "Daily Access  [from 03/Jan/2000]");
    choose(reportWebFilesNumber);
    EXPECT_EQ(report().caption, "Web File Access for file type of ... *  [from 03/Jan/2000]");
    EXPECT_EQ(report().find(" /missing.html"), -1) << "its one record is on 02/Jan";

    // A cancelled dialog changes nothing.
    host.dateRangeAnswer.reset();
    command(CommandId::dateRange);
    EXPECT_EQ(view.scopesBack(), 2U);

    command(CommandId::back);
    EXPECT_EQ(report().caption, "Web File Access for file type of ... *  [03/Jan/2000 to 03/Jan/2000]");
    command(CommandId::back);
    choose(reportDaysNumber);
    EXPECT_EQ(textsOf(report()), allDays);
    EXPECT_EQ(daysEntry(*this), everyDay);
    EXPECT_FALSE(view.commandState(CommandId::back).enabled);
    EXPECT_FALSE(view.scope().active());
}

TEST_F(viewScope, ReportsForThisItemCountThatItemsRecordsAndBackLeadsOutOfADrillDownFirst) {
    openSite();
    choose(reportFileCodesNumber);
    selectLine(" 404");
    command(CommandId::reportsForItem);
    EXPECT_EQ(report().caption, "Web File Access Code  [codes:404]");
    choose(reportWebFilesNumber);
    EXPECT_EQ(report().caption, "Web File Access for file type of ... *  [codes:404]");
    EXPECT_GE(report().find(" /missing.html"), 0);
    EXPECT_EQ(report().find(" /index.html"), -1);

    // A second item of another report: records with both.
    choose(reportVisitorsNumber);
    selectLine(" solo.net");
    command(CommandId::reportsForItem);
    EXPECT_EQ(report().caption, "Visitors with Domain type of ... *  [codes:404, visitors:solo.net]");

    // Back from a history returns to the report, then to the scope before.
    doubleClickOn(" solo.net");
    ASSERT_TRUE(view.historyShown());
    EXPECT_EQ(report().caption, "History for ... solo.net   [codes:404, visitors:solo.net]");
    command(CommandId::back);
    EXPECT_EQ(report().caption, "Visitors with Domain type of ... *  [codes:404, visitors:solo.net]");
    command(CommandId::back);
    EXPECT_EQ(report().caption, "Visitors with Domain type of ... *  [codes:404]");

    // Over a history the command is not offered.
    doubleClickOn(" solo.net");
    EXPECT_FALSE(view.commandState(CommandId::reportsForItem).enabled);
}

TEST_F(viewScope, TheKeywordsOfAnItemsRecordsAgreeInTheNamesPaneAndTheReport) {
    // site.log's phrase [Foo BAR] is on two records of 02/Jan, one of them
    // for /img/logo.gif, which 03/Jan's records ask for twice more without
    // a phrase; [zembrat] is on one record of 03/Jan.
    openSite();
    const auto keywordLines = [this] {
        std::vector<std::string> lines;
        for (const std::string& text : textsOf(report())) {
            if (text.rfind(" '", 0) == 0) lines.push_back(text.substr(0, text.find('|')));
        }
        return lines;
    };
    EXPECT_EQ(names().lineText(reportKeywordsNumber), "Keywords\t3");
    choose(reportKeywordsNumber);
    const std::vector<std::string> everyKeyword = keywordLines();
    EXPECT_EQ(everyKeyword, (std::vector<std::string>{" 'foo'              2  ", " 'bar'              2  ", " 'zembrat'          1  "}));

    choose(reportWebFilesNumber);
    selectLine(" /img/logo.gif");
    command(CommandId::reportsForItem);
    EXPECT_EQ(names().lineText(reportKeywordsNumber), "Keywords\t2");
    choose(reportKeywordsNumber);
    EXPECT_EQ(report().caption, "Individual Search Keywords  [files:/img/logo.gif]");
    EXPECT_EQ(keywordLines(), (std::vector<std::string>{" 'foo'              1  ", " 'bar'              1  "}));

    // With a day on which that file was asked for without a phrase: none in
    // either pane.
    host.dateRangeAnswer = DayRange{day("2000-01-03"), day("2000-01-03")};
    command(CommandId::dateRange);
    EXPECT_EQ(names().lineText(reportKeywordsNumber), "Keywords\t0");
    EXPECT_EQ(keywordLines(), std::vector<std::string>{});

    command(CommandId::back);
    command(CommandId::back);
    EXPECT_EQ(names().lineText(reportKeywordsNumber), "Keywords\t3");
    EXPECT_EQ(keywordLines(), everyKeyword);
}

TEST_F(viewScope, ANewLogStartsWithoutTheScopeOfTheLastOne) {
    openSite();
    host.dateRangeAnswer = DayRange{day("2000-01-03"), day("2000-01-03")};
    command(CommandId::dateRange);
    ASSERT_TRUE(view.scope().active());
    openSite();
    EXPECT_FALSE(view.scope().active());
    EXPECT_EQ(view.scopesBack(), 0U);
    choose(reportDaysNumber);
    EXPECT_EQ(report().caption, "Daily Access");
}

TEST_F(viewScope, AddToFilterTakesAPatternOrARangeAndSaysWhenNothingMatches) {
    struct Row {
        const char* text;
        std::vector<std::string> filtered;  // names in the filter list afterwards
        const char* message;                // "" when it worked
    };
    const Row rows[] = {
        {"visitors:*.de", {"a.b.example.de"}, ""},
        {"unknowns:192.168.0.0/16", {"192.168.1.2"}, ""},
        {"files:/img/*", {"/img/logo.gif"}, ""},
        {"visitors:*.fr", {}, "No item of report visitors matches '*.fr'."},
        {"unknowns:10.0.0/8", {},
         "'10.0.0/8' is not an address range (ADDRESS/BITS: an IPv4 address and 0..32, or an IPv6 address and 0..128)."},
        {"*.de", {}, "'*.de' is not of the form R:ITEM (a report's name, a colon and the item)."},
        {"hours:1?", {}, "Items of report hours cannot be filtered."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TempDir folder;
        const std::string log = folder.write("access.log", readFile(copyFixture("site.log")));
        open(log);
        host.messages.clear();
        host.patternAnswer = row.text;
        command(CommandId::addPatternToFilter);
        EXPECT_EQ(host.messages, row.message[0] ? std::vector<std::string>{row.message} : std::vector<std::string>{});
        choose(reportFilterListNumber);
        for (const std::string& name : row.filtered) EXPECT_GE(report().find(" " + name + "  ("), 0) << name;
        view.shutdown();
        if (row.filtered.empty()) continue;
        // The filter file keeps the matches, one name a line.
        const std::string file = readFile(folder.path() / "Zembrat.dat");
        for (const std::string& name : row.filtered) EXPECT_NE(file.find(name + "\r\n"), std::string::npos) << file;
    }
}

}  // namespace
