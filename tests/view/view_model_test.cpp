// The report view through fake panes and a real engine: opening a log, the
// names and types panes, the report captions, remembered positions per report
// and per filter state, a failed run (after a good one too), and closing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/view/view_support.h"

namespace {

using viewModel = ViewTest;

// The loop walks the whole command table, so a command that stays enabled with no log open is
// reported by its text and number.
TEST_F(viewModel, StartWithoutLogMakesNoPaneAndEnablesNoViewCommand) {
    view.initialUpdate("", defaultFontSize);
    EXPECT_TRUE(host.panes.empty());
    EXPECT_FALSE(view.logOpen());
    for (const CommandEntry& command : viewCommands()) {
        EXPECT_FALSE(view.commandState(command.id).enabled) << command.text << " " << static_cast<int>(command.id);
    }
}

TEST_F(viewModel, ALogOpenedByARelativePathIsKnownByItsAbsolutePath) {
    const std::filesystem::path path = copyFixture("site.log");
    const std::filesystem::path before = std::filesystem::current_path();
    // The process changes into the log's directory so that "./" plus the file name resolves there.
    // The view must turn that path into an absolute one during open.
    std::filesystem::current_path(path.parent_path());
    open("./" + path.filename().string());
    // The working directory belongs to the whole process, so it goes back before the checks. The
    // checks then also show that the stored path no longer depends on it.
    std::filesystem::current_path(before);
    EXPECT_EQ(view.logPath(), path.string());
    EXPECT_EQ(host.title, path.string());
    EXPECT_NE(report().find(" Log file:     " + path.string() + " "), -1);
}

TEST_F(viewModel, OpenLaysOutThreePanesAndShowsGeneralStatistics) {
    const std::string path = copyFixture("site.log");
    open(path);
    EXPECT_EQ(host.title, path);
    // 18 lines of 15 pixels plus 11 differs from the first guess of 299, so the
    // names pane is made a second time at the measured height.
    EXPECT_EQ(host.created[PaneId::names], 2);
    // 18 * 15 + 11 is 281, the bottom of the names pane. The types pane starts one pixel lower at
    // 282, and the report pane starts at 131, one pixel right of the left column's edge at 130.
    EXPECT_EQ(names().rect, (PaneRect{0, 0, 130, 18 * 15 + 11}));
    EXPECT_EQ(types().rect, (PaneRect{0, 18 * 15 + 12, 130, 600}));
    EXPECT_EQ(report().rect, (PaneRect{131, 0, 800, 600}));
    EXPECT_EQ(names().caption, "Report");
    EXPECT_EQ(names().tabStop, 43);
    EXPECT_EQ(types().caption, "Types");
    EXPECT_EQ(types().tabStop, 35);
    EXPECT_EQ(report().reportFont, 80);
    EXPECT_EQ(report().caption, "General Statistics.");
    EXPECT_NE(report().find(" Domain name:  www.mysite.com"), -1);
    // General Statistics has no types to choose from, so the pane exists with its caption but
    // holds no entry.
    EXPECT_TRUE(types().lines.empty());
    EXPECT_FALSE(host.progressShown);
    // A depth of zero means that each wait cursor put up during the load was also taken down.
    EXPECT_EQ(host.waitDepth, 0);
}

// The same bytes are loaded twice, first through standard input and then by path. Only the load by
// path may report a position; the stream may only show activity.
TEST_F(viewModel, AStreamLoadsWithABarOfActivityAndAFileWithAPosition) {
    std::string log;
    for (int copy = 0; copy < 30; ++copy) log += readFile(copyFixture("site.log"));
    const std::string path = writeLog(log);
    // A duplicate of the original descriptor is kept so that standard input can be put back
    // afterwards. Once dup2 has made descriptor 0 refer to the log, the descriptor from open is no
    // longer needed and is closed.
    const int savedInput = ::dup(STDIN_FILENO);
    const int in = ::open(path.c_str(), O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::close(in);
    // The path "-" makes the view read the log from standard input.
    open("-");
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    // This check stands after standard input is restored because a failing ASSERT leaves the test
    // at once, and the tests after it would otherwise read from the redirected descriptor.
    ASSERT_EQ(view.engine().error(), "");
    EXPECT_FALSE(host.activity.empty());
    EXPECT_TRUE(host.progress.empty());
    // Only the activity list needs clearing, since the progress list was just found empty.
    host.activity.clear();
    open(path);
    EXPECT_TRUE(host.activity.empty());
    EXPECT_FALSE(host.progress.empty());
}

// An entry's place in this list is also its report number: "Filter (ON)" stands at index 16, which
// is the number the filter list is chosen by. The count follows a tab, and entries without a count
// have no tab.
TEST_F(viewModel, NamesPaneShowsEveryReportWithItsCount) {
    openSite();
    const std::vector<std::string> expected{
        "General",        "Days\t3",      "Hours\t24",     "Web Files\t6", "File Types\t3",
        "File Codes\t3",  "Visitors\t5",  "Domains\t4",    "Dom Types\t3", "Countries\t2",
        "Unknowns\t2",    "Usernames\t1", "Referrals\t3",  "Newsgroup\t1", "Searches\t2",
        "Keywords\t3",    "Filter (ON)",  "Agents\t1",     "Browsers",     "Systems",
        "Robots",         "IP Countries\t2",
    };
    EXPECT_EQ(names().texts(), expected);
    EXPECT_EQ(names().selected, 0);
}

struct CaptionRow {
    // Given to choose and then expected back from currentReport.
    int16_t report;
    const char* caption;
    const char* firstItemLine;  // prefix of a line the report must hold
};

// The reports run one after another over the same open log, so each row after the first also
// covers the change from the report before it. The captions ending in "*" belong to reports whose
// types have not been narrowed.
TEST_F(viewModel, EachReportRunsUnderItsCaption) {
    openSite();
    const CaptionRow rows[] = {
        {0, "General Statistics.", " Domain name:"},
        {1, "Daily Access", " 02/Jan/2000  S"},
        {2, "Hourly Access", " 08:00"},
        {3, "Web File Access for file type of ... *", " /index.html"},
        {4, "Web File Type Access", " .html"},
        {5, "Web File Access Code", " 200  Success: OK"},
        {6, "Visitors with Domain type of ... *", " a.b.example.de"},
        {7, "Visitors Domain Names of type ... *", " b.example.de"},
        {8, "Visitor's Domain Type", " com  US Commercial"},
        {9, "Visitor's Country", " de  Germany"},
        {10, "Visitors with IP Address only", " 192.168.1.2"},
        {11, "Visitors who supplied a Username", " \"alice\""},
        {12, "Referring Websites", " http://www.search.com/find"},
        {13, "Referring Newsgroups", " comp.lang.misc"},
        {14, "Search Engine Phrases", " [Foo BAR]"},
        {15, "Individual Search Keywords", " 'foo'"},
        {16, "Filter List", " http://www.mysite.com  (5)"},
    };
    for (const CaptionRow& row : rows) {
        SCOPED_TRACE(row.caption);
        choose(row.report);
        EXPECT_EQ(view.currentReport(), row.report);
        EXPECT_EQ(report().caption, row.caption);
        EXPECT_NE(report().find(row.firstItemLine), -1);
    }
}

TEST_F(viewModel, WebFilesListFileTypesAndChoosingOneNarrowsTheReport) {
    openSite();
    choose(reportWebFilesNumber);
    // The counts of the single types add up to the names pane's figure: 1 + 4 + 1 gives the 6 web
    // files.
    EXPECT_EQ(types().texts(), (std::vector<std::string>{"*\t(all)", ".gif\t1", ".html\t4", "/?\t1"}));
    chooseType(".gif");
    EXPECT_EQ(view.fileTypeFilter(), ".gif");
    EXPECT_EQ(report().caption, "Web File Access for file type of ... .gif");
    EXPECT_NE(report().find(" /img/logo.gif"), -1);
    EXPECT_EQ(report().find(" /index.html"), -1);
    // The types pane keeps its entries and the chosen one stays selected.
    EXPECT_EQ(types().selected, 1);
    // Choosing "*" lifts the restriction, so the .html files hidden by ".gif" are listed again.
    chooseType("*");
    EXPECT_EQ(view.fileTypeFilter(), "*");
    EXPECT_NE(report().find(" /index.html"), -1);
}

TEST_F(viewModel, TypesPaneIsKeptBetweenVisitorsAndDomainsAndRefilledFromWebFiles) {
    openSite();
    choose(reportVisitorsNumber);
    EXPECT_EQ(types().texts(),
              (std::vector<std::string>{"*\t(all)", "com\t1", "de\t1", "edu\t1", "net\t0", "uk\t1"}));
    chooseType("uk");
    EXPECT_EQ(report().caption, "Visitors with Domain type of ... uk");
    EXPECT_NE(report().find(" www.shop.co.uk"), -1);
    EXPECT_EQ(report().find(" a.b.example.de"), -1);
    // Marking the pane shows whether 7 lists the types again: it must not.
    types().lines.push_back({"marker", 0});
    choose(reportDomainsNumber);
    EXPECT_EQ(report().caption, "Visitors Domain Names of type ... uk");
    EXPECT_EQ(types().lines.back().text, "marker");
    // "uk" is entry 5, counting "*" as 0. The choice made under Visitors therefore still applies
    // under Domains, both in the pane and in the caption.
    EXPECT_EQ(types().selected, 5);
    choose(reportWebFilesNumber);
    EXPECT_EQ(types().texts().front(), "*\t(all)");
    EXPECT_EQ(types().find("marker"), -1);
    EXPECT_EQ(types().find(".gif"), 1);
    choose(reportFileTypesNumber);
    // File Types offers no narrowing by type, so the entries left by Web Files are cleared while
    // the pane keeps its caption.
    EXPECT_TRUE(types().lines.empty());
    EXPECT_EQ(types().caption, "Types");
}

TEST_F(viewModel, EachReportKeepsItsOwnSelectionAndTopLine) {
    openSite();
    choose(reportReferringSitesNumber);
    report().userSelects(3, 1);
    // rememberPosition stores the pane's selected line and top line under the current report, here
    // 3 and 1. It has to run before the next choose, which fills the pane with another report.
    view.rememberPosition();
    choose(reportFileTypesNumber);
    // A report without a remembered position starts with no selection, so the 3 from the referring
    // sites must not carry over.
    EXPECT_EQ(report().selected, -1);
    report().userSelects(2, 2);
    view.rememberPosition();
    choose(reportReferringSitesNumber);
    EXPECT_EQ(report().top, 1);
    EXPECT_EQ(report().selected, 3);
    choose(reportFileTypesNumber);
    EXPECT_EQ(report().top, 2);
    EXPECT_EQ(report().selected, 2);
    EXPECT_EQ(view.positions().selection[reportReferringSitesNumber], 3);
    EXPECT_EQ(view.positions().topLine[reportReferringSitesNumber], 1);
}

TEST_F(viewModel, EachFilterStateKeepsItsPositionsAndTypeChoices) {
    openSite();
    choose(reportWebFilesNumber);
    chooseType(".html");
    report().userSelects(2, 1);
    view.rememberPosition();

    // Filter on and filter off each have their own set of type choices and positions. Switching
    // shows the other set, which is still untouched here: type "*" and no selection.
    command(CommandId::filterOff);
    EXPECT_EQ(view.fileTypeFilter(), "*");
    EXPECT_EQ(report().caption, "Web File Access for file type of ... *");
    EXPECT_EQ(report().selected, -1);
    EXPECT_EQ(names().lines.at(reportFilterListNumber).text, "Filter (OFF)");
    chooseType(".gif");
    report().userSelects(1, 0);
    view.rememberPosition();

    command(CommandId::filterOn);
    EXPECT_EQ(view.fileTypeFilter(), ".html");
    EXPECT_EQ(report().caption, "Web File Access for file type of ... .html");
    EXPECT_EQ(report().selected, 2);
    EXPECT_EQ(report().top, 1);
    EXPECT_EQ(names().lines.at(reportFilterListNumber).text, "Filter (ON)");
    EXPECT_EQ(names().selected, reportWebFilesNumber);

    command(CommandId::filterOff);
    EXPECT_EQ(view.fileTypeFilter(), ".gif");
    EXPECT_EQ(report().selected, 1);
}

TEST_F(viewModel, ANewLogShowsTheCurrentReportWithoutRememberedPositions) {
    openSite();
    choose(reportFileCodesNumber);
    report().userSelects(2, 1);
    view.rememberPosition();
    open(copyFixture("site.log"));
    EXPECT_EQ(view.currentReport(), reportFileCodesNumber);
    EXPECT_EQ(report().caption, "Web File Access Code");
    EXPECT_EQ(report().selected, -1);
    EXPECT_EQ(names().selected, reportFileCodesNumber);
}

TEST_F(viewModel, AFailedRunLeavesItsMessageAndNoCommandReplacesIt) {
    open((dir.path() / "missing.log").string());
    ASSERT_TRUE(view.engine().failed());
    const std::vector<std::string> message = report().texts();
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(report().caption, "");
    // chooseReport acts on the entry selected in the names pane, so the selection is made first.
    // With a failed run behind it, the choice must leave the message standing.
    names().userSelects(reportDaysNumber);
    view.chooseReport();
    command(CommandId::width30);
    command(CommandId::countBytes);
    // Nor does a drill-down from a line of the message.
    report().userSelects(0);
    view.doubleClick();
    view.execute(CommandId::history);
    view.execute(CommandId::addToFilter);
    EXPECT_FALSE(view.commandState(CommandId::back).enabled);
    EXPECT_EQ(report().texts(), message);
    // A resize keeps the message.
    view.resize(500, 400);
    EXPECT_EQ(report().texts(), message);
    // The setting is stored although no report could be produced with it, so it is there for a
    // later run.
    EXPECT_EQ(view.settings().countBytes, 1);
}

// The names expected after the failure come from a second view whose first load fails on the same
// empty file. Equality with it shows that no count of the good log remains.
TEST_F(viewModel, AFailedLoadAfterAGoodOneKeepsNoCountOfIt) {
    const std::string empty = dir.write("empty.log", "");
    // The names pane of a program that never loaded a log.
    FakeHost freshHost;
    ViewModel fresh(freshHost);
    fresh.initialUpdate(empty, defaultFontSize);
    const std::vector<std::string> failedNames = freshHost.pane(PaneId::names).texts();
    openSite();
    // Without this difference the last comparison would pass even if the failed load left the
    // names pane alone.
    ASSERT_NE(names().texts(), failedNames);
    open(empty);
    ASSERT_TRUE(view.engine().failed());
    EXPECT_NE(report().find("File is empty."), -1);
    EXPECT_EQ(names().texts(), failedNames);
}

TEST_F(viewModel, CloseEmptiesTheWindowOnce) {
    openSite();
    ASSERT_TRUE(view.commandState(CommandId::fileClose).enabled);
    command(CommandId::fileClose);
    EXPECT_TRUE(host.panes.empty());
    EXPECT_EQ(host.title, " - Zembrat");
    EXPECT_EQ(host.documentResets, 1);
    EXPECT_FALSE(view.logOpen());
    EXPECT_FALSE(view.commandState(CommandId::fileClose).enabled);
    // The command is already disabled here, so it is sent straight to execute. A close with no log
    // open must not reset the document a second time.
    view.execute(CommandId::fileClose);
    EXPECT_EQ(host.documentResets, 1);
}

TEST_F(viewModel, CloseWritesTheFilterBesideTheLog) {
    openSite();
    choose(reportReferringSitesNumber);
    selectLine(" news:abc@comp.lang.misc");
    command(CommandId::addToFilter);
    command(CommandId::fileClose);
    // The filter is saved in the directory of the log when the log is closed. The file may hold
    // other entries too, so only the added one is looked for.
    const std::string filter = readFile(dir.path() / "Zembrat.dat");
    EXPECT_NE(filter.find("news:abc@comp.lang.misc"), std::string::npos) << filter;
}

}  // namespace
