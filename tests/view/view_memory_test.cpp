// Memory that runs out in a step of the view (here: a pane that cannot take
// one more line) ends in the step's message through the host; the log is
// closed with the wait cursor and the progress bar taken down, the filter
// edits made before saved (none when the load failed), and the next log
// opens in the same view.
#include <functional>

#include "reports/out_of_memory.h"
#include "tests/view/view_support.h"

namespace {

class viewMemory : public ViewTest {};

struct ShortageCase {
    const char* name;
    // What the user did before memory ran short (nullptr: not even open the log).
    std::function<void(viewMemory&)> before;
    // Lines the panes take before the one that fails, in the failing step.
    int32_t lines;
    std::function<void(viewMemory&)> failing;
    std::string_view message;
    const char* filterFile;  // afterwards; it held "old.example.com" at the start
};

// The referrer put into the filter; the site's own address is filtered too.
constexpr const char* editedFilter = "old.example.com\r\nnews:abc@comp.lang.misc\r\nhttp://www.mysite.com\r\n";

void filterNewsgroup(viewMemory& t) {
    t.choose(reportReferringSitesNumber);
    t.selectLine(" news:abc@comp.lang.misc");
    t.command(CommandId::addToFilter);
}

TEST_F(viewMemory, AStepThatRunsOutEndsInItsMessageAndTheViewTakesTheNextLog) {
    const ShortageCase cases[] = {
        {"the load, filling the names pane", nullptr, 3, [](viewMemory& t) { t.openSite(); },
         loadOutOfMemoryMessage, "old.example.com\r\n"},
        {"a report", filterNewsgroup, 5, [](viewMemory& t) { t.choose(reportWebFilesNumber); },
         reportOutOfMemoryMessage, editedFilter},
        {"a history",
         [](viewMemory& t) {
             filterNewsgroup(t);
             t.choose(reportVisitorsNumber);
         },
         4, [](viewMemory& t) { t.doubleClickOn(" a.b.example.de"); }, reportOutOfMemoryMessage, editedFilter},
        {"a tracking",
         [](viewMemory& t) {
             filterNewsgroup(t);
             t.choose(reportWebFilesNumber);
             t.selectLine(" /index.html");
         },
         2, [](viewMemory& t) { t.command(CommandId::tracking); }, reportOutOfMemoryMessage, editedFilter},
    };
    // One view takes every case in turn, as it takes one log after another.
    viewMemory& t = *this;
    const std::string log = copyFixture("site.log");
    for (const ShortageCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("Zembrat.dat", "old.example.com\r\n");
        host.messages.clear();
        if (c.before) {
            t.open(log);
            c.before(t);
        }
        t.host.linesBeforeShortage = c.lines;
        c.failing(t);
        EXPECT_EQ(t.host.messages, std::vector<std::string>{std::string(c.message)});
        EXPECT_FALSE(t.view.logOpen());
        EXPECT_TRUE(t.host.panes.empty());
        EXPECT_EQ(t.host.title, " - Zembrat");
        EXPECT_EQ(t.host.waitDepth, 0);
        EXPECT_FALSE(t.host.progressShown);
        EXPECT_FALSE(t.view.commandState(CommandId::fileClose).enabled);
        EXPECT_EQ(readFile(t.dir.path() / "Zembrat.dat"), c.filterFile);

        t.host.linesBeforeShortage = -1;
        t.open(log);
        EXPECT_TRUE(t.view.logOpen());
        ASSERT_TRUE(t.host.has(PaneId::report));
        EXPECT_GT(t.report().lineCount(), 0);
        EXPECT_EQ(t.host.messages.size(), 1u);
        t.command(CommandId::fileClose);
    }
}

}  // namespace
