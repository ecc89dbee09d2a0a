// The report catalogue: console names, names-pane entries and captions,
// runReport reaching the producer of every number, and the other columns
// agreeing with the texts and with what the reports do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/catalog.h"
#include "reports/golden.h"

namespace {

TEST(ReportCatalog, NamesAndCaptionsPerReportNumber) {
    struct Row {
        const char* console;
        const char* entry;
        const char* caption;
    };
    const Row rows[] = {
        {"general", "General", "General Statistics."},
        {"days", "Days\t%d", "Daily Access"},
        {"hours", "Hours\t%d", "Hourly Access"},
        {"files", "Web Files\t%d", "Web File Access for file type of ... %s"},
        {"filetypes", "File Types\t%d", "Web File Type Access"},
        {"codes", "File Codes\t%d", "Web File Access Code"},
        {"visitors", "Visitors\t%d", "Visitors with Domain type of ... %s"},
        {"domains", "Domains\t%d", "Visitors Domain Names of type ... %s"},
        {"domtypes", "Dom Types\t%d", "Visitor's Domain Type"},
        {"countries", "Countries\t%d", "Visitor's Country"},
        {"unknowns", "Unknowns\t%d", "Visitors with IP Address only"},
        {"usernames", "Usernames\t%d", "Visitors who supplied a Username"},
        {"referrals", "Referrals\t%d", "Referring Websites"},
        {"newsgroups", "Newsgroup\t%d", "Referring Newsgroups"},
        {"searches", "Searches\t%d", "Search Engine Phrases"},
        {"keywords", "Keywords\t%d", "Individual Search Keywords"},
        {"filter", "Filter (ON)", "Filter List"},
        {"agents", "Agents\t%d", "User Agents"},
        {"browsers", "Browsers", "Browsers and their Major Versions"},
        {"systems", "Systems", "Operating Systems"},
        {"robots", "Robots", "Robots"},
        {"addresscountries", "IP Countries\t%d", "Visitor's Country by Address"},
    };
    static_assert(std::size(rows) == reportCount);
    const auto& catalog = reportCatalog();
    for (int i = 0; i < reportCount; ++i) {
        SCOPED_TRACE(i);
        const ReportDescription& d = catalog[static_cast<size_t>(i)];
        EXPECT_EQ(d.number, i);
        EXPECT_EQ(d.consoleName, rows[i].console);
        EXPECT_EQ(d.namesEntry, rows[i].entry);
        EXPECT_EQ(d.caption, rows[i].caption);
    }
}

TEST(ReportCatalog, RunReportRunsTheProducerOfEachNumber) {
    const char* const expected[] = {
        "site/general.txt",  "site/days.txt",      "site/hours.txt",      "site/files.txt",
        "site/filetypes.txt", "site/codes.txt",    "site/visitors.txt",   "site/domains.txt",
        "site/domtypes.txt", "site/countries.txt", "site/unknowns.txt",   "site/usernames.txt",
        "site/referrals.txt", "site/newsgroups.txt", "site/searches.txt", "site/keywords.txt",
        "site/filter.txt", "site/agents.txt",  "site/browsers.txt",   "site/systems.txt",
        "site/robots.txt", "site/addresscountries.txt",
    };
    static_assert(std::size(expected) == reportCount);
    auto site = loadReportFixture("site.log");
    site->log.load.loadSeconds = 1;
    site->log.load.loadHundredths = 23;
    for (int16_t number = 0; number < reportCount; ++number) {
        SCOPED_TRACE(number);
        resetSink(site->sink);
        runReport(site->request(), number, sortByCount, "*");
        expectGolden(*site, expected[number]);
    }
    resetSink(site->sink);
    runReport(site->request(), reportCount, sortByCount, "*");
    EXPECT_TRUE(site->sink.lines.empty());
}


// The first symbol of `kind` in the loaded log, or -1.
int32_t firstSymbolOfKind(const EngineContext& log, int16_t kind) {
    for (int32_t s = 0; s < log.symbols.symbolCount; ++s) {
        if (entry(log.symbols, s).kind == kind) return s;
    }
    return -1;
}

TEST(ReportCatalog, TextsCarryTheSlotsTheirColumnsFill) {
    // A caption takes the type filter exactly when a types list goes with the
    // report; a names entry takes a count exactly when the pane has one.
    for (const ReportDescription& row : reportCatalog()) {
        SCOPED_TRACE(row.consoleName);
        EXPECT_EQ(row.caption.find("%s") != std::string_view::npos, row.types != TypesList::none);
        EXPECT_EQ(row.namesEntry.find("%d") != std::string_view::npos,
                  row.count != nullptr || row.fixedCount != noFixedCount);
    }
}

TEST(ReportCatalog, TheTypeFilterReachesTheReportsWithATypesList) {
    auto site = loadReportFixture("site.log");
    for (const ReportDescription& row : reportCatalog()) {
        SCOPED_TRACE(row.consoleName);
        resetSink(site->sink);
        runReport(site->request(), row.number, sortByCount, "*");
        const std::vector<RecordedLine> allTypes = site->sink.lines;
        resetSink(site->sink);
        runReport(site->request(), row.number, sortByCount, "no such type");
        EXPECT_EQ(site->sink.lines != allTypes, row.types != TypesList::none);
    }
}

TEST(ReportCatalog, MenusOfferTheDrillDownsTheReportsProduce) {
    // For an item of every report that lists one kind: History and Tracking
    // are produced exactly where the menus offer them, and the report found
    // for the item's kind is the report itself when it has a register.
    auto site = loadReportFixture("site.log");
    const EngineContext& log = site->log;
    for (const ReportDescription& row : reportCatalog()) {
        if (row.kind == nullptr) continue;
        SCOPED_TRACE(row.consoleName);
        const int16_t kind = kindOfReport(log.kindTables, row.number);
        ASSERT_NE(kind, 0);
        const int32_t item = firstSymbolOfKind(log, kind);
        ASSERT_GE(item, 0);
        const std::string name(nameOf(log.symbols, item));
        EXPECT_EQ(site->history(row.number, name, item), row.history ? 1 : 0);
        EXPECT_EQ(site->tracking(row.number, name, item), row.tracking ? 1 : 0);
        // A kind listed by two reports (the countries of host names and of
        // addresses) has its history in the first one.
        int16_t first = 0;
        for (const ReportDescription& other : reportCatalog()) {
            if (other.kind != nullptr && other.selection != nullptr && log.kindTables.kinds.*other.kind == kind) {
                first = other.number;
                break;
            }
        }
        EXPECT_EQ(historyReportForKind(log.kindTables, kind), row.selection ? first : 0);
        EXPECT_FALSE(row.tracking && !row.history);
    }
}

TEST(ReportCatalog, ASecondKindSharesTheRegisterOfTheReportListingIt) {
    // Visitors known by name and by address: an item of the other kind has
    // the same history from either report.
    auto site = loadReportFixture("site.log");
    const EngineContext& log = site->log;
    int shared = 0;
    for (const ReportDescription& row : reportCatalog()) {
        if (row.alsoKind == nullptr) continue;
        SCOPED_TRACE(row.consoleName);
        ++shared;
        const int16_t other = log.kindTables.kinds.*row.alsoKind;
        const int16_t owner = historyReportForKind(log.kindTables, other);
        ASSERT_NE(owner, 0);
        EXPECT_EQ(reportRow(owner).selection, row.selection);
        const int32_t item = firstSymbolOfKind(log, other);
        ASSERT_GE(item, 0);
        const std::string name(nameOf(log.symbols, item));
        resetSink(site->sink);
        ASSERT_EQ(site->history(owner, name, item), 1);
        const std::vector<RecordedLine> fromOwner = site->sink.lines;
        resetSink(site->sink);
        ASSERT_EQ(site->history(row.number, name, item), 1);
        EXPECT_EQ(site->sink.lines, fromOwner);
    }
    EXPECT_EQ(shared, 2);
}
}  // namespace

namespace {

TEST(ReportCatalog, EveryReportRunsWithoutALoadedLog) {
    // Before any run, and after a run that failed before the symbol table
    // was made: reports write their frame and nothing else, and drill-downs
    // are not handled.
    for (const bool failedRun : {false, true}) {
        SCOPED_TRACE(failedRun ? "after a failed run" : "before any run");
        TempDir dir;
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        if (failedRun) {
            runEngine(ctx, (dir.path() / "missing.log").string());
            ASSERT_NE(ctx.error(), "");
            ctx.diagnostics.clear();
        }
        session.accumulate();
        for (int16_t number = 0; number < reportCount; ++number) {
            SCOPED_TRACE(number);
            resetSink(sink);
            runReport(session.request(), number, sortByName, "*");
            EXPECT_FALSE(sink.lines.empty());
            EXPECT_EQ(ctx.error(), "");
        }
        listFileTypes(session.request());
        EXPECT_EQ(sink.typeLines, std::vector<std::string>{"*\t(all)"});
        EXPECT_EQ(session.history(reportWebFilesNumber, "/a", 0), 0);
        EXPECT_EQ(session.tracking(reportWebFilesNumber, "/a", 0), 0);
        addToFilter(ctx.symbols, "/a", 0);
        removeFromFilter(ctx.symbols, "/a", 0);
        close(ctx);
    }
}

}  // namespace
