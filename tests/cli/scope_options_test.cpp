// zembrat-report with a record scope and pattern filter edits, run as a user
// runs it: the usage errors of malformed dates and address ranges (status 2),
// items and patterns the log does not have (status 1, the filter file left
// as it was), the filter file after a pattern edit, and reports restricted
// by --from, --until and --where (the keywords report too).
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs zembrat-report on access.log in `folder`.
Outcome run(const fs::path& folder, const std::vector<std::string>& args) {
    TempDir capture;
    std::string command = "cd " + shellQuoted(folder.string()) + " && " + shellQuoted(ZEMBRAT_REPORT_EXE);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += " access.log >" + shellQuoted((capture.path() / "out").string()) + " 2>" +
               shellQuoted((capture.path() / "err").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(capture.path() / "out"),
            readFile(capture.path() / "err")};
}

// visits.log as access.log, and its filter file.
struct Folder {
    TempDir dir;
    Folder() { dir.write("access.log", readFile(fs::path(ZEMBRAT_CLI_FIXTURES) / "visits.log")); }
    std::string filterFile() const { return readFile(dir.path() / "Zembrat.dat"); }
};

const std::string usageHint = "Try 'zembrat-report --help' for more information.\n";
const std::string rangeForm =
    "is not an address range (ADDRESS/BITS: an IPv4 address and 0..32, or an IPv6 address and 0..128)\n";

TEST(ZembratReportScope, UsageErrorsOfDatesItemsAndAddressRanges) {
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string notADate = " is not a date (yyyy-mm-dd or dd/Mon/yyyy, for example 2025-04-20 or 20/Apr/2025)\n";
    const Row rows[] = {
        {{"--from", "2021-02-30"}, "zembrat-report: --from: '2021-02-30'" + notADate},
        {{"--until", "1/Mar/2021"}, "zembrat-report: --until: '1/Mar/2021'" + notADate},
        {{"--from", "2021-03-02", "--until", "2021-03-01"}, "zembrat-report: --from 02/Mar/2021 is after --until 01/Mar/2021\n"},
        {{"--where", "hours:10"}, "zembrat-report: --where: report hours has no history, so its items select no records\n"},
        {{"--where", "codes"}, "zembrat-report: --where: 'codes' is not of the form R:ITEM\n"},
        {{"--add-filter", "unknowns:10.0.0/24"}, "zembrat-report: --add-filter: '10.0.0/24' " + rangeForm},
        {{"--add-filter", "unknowns:10.0.0.0/33"}, "zembrat-report: --add-filter: '10.0.0.0/33' " + rangeForm},
        {{"--remove-filter", "filter:::1/129"}, "zembrat-report: --remove-filter: '::1/129' " + rangeForm},
    };
    Folder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.err);
        const Outcome o = run(folder.dir.path(), row.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, row.err + usageHint);
        EXPECT_EQ(o.out, "");
    }
}

TEST(ZembratReportScope, APatternEditWritesEveryMatchAndOneThatMatchesNothingKeepsTheFile) {
    Folder folder;
    const Outcome added = run(folder.dir.path(), {"--add-filter", "visitors:*.de", "--add-filter", "unknowns:10.0.0.0/8",
                                                  "--report", "filter"});
    EXPECT_EQ(added.status, 0) << added.err;
    // One name a line, in symbol order, as after edits of single items.
    EXPECT_EQ(folder.filterFile(), "www.example.de\r\nhttp://www.mysite.org\r\n10.0.0.1\r\nmail.uni-bonn.de\r\n");

    // All edits or none: the first edit would match, the second matches nothing.
    const Outcome failed = run(folder.dir.path(), {"--remove-filter", "filter:*.de", "--add-filter", "visitors:*.fr"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("zembrat-report: no item of report visitors matches '*.fr'\n"), std::string::npos) << failed.err;
    EXPECT_EQ(folder.filterFile(), "www.example.de\r\nhttp://www.mysite.org\r\n10.0.0.1\r\nmail.uni-bonn.de\r\n");

    const Outcome removed = run(folder.dir.path(), {"--remove-filter", "filter:*.de", "--remove-filter", "filter:0.0.0.0/0"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(folder.filterFile(), "http://www.mysite.org\r\n");
}

// The lines of `text` but those whose value varies from run to run.
std::string withoutTimes(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.rfind(" Loading time:", 0) != 0 && line.find("bytes/sec") == std::string::npos) kept += line + "\n";
        start = end + 1;
    }
    return kept;
}

// With the filter on: with it off, a report without a scope also lists the
// visitor of the rejected line with no hits, an item no record carries.
TEST(ZembratReportScope, ARangeOfTheWholeLogPrintsEveryReportAsWithoutOneButItsRangeLine) {
    Folder folder;
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{"--all"}, std::vector<std::string>{"--all", "--count", "bytes", "--sort", "name"}}) {
        const Outcome whole = run(folder.dir.path(), settings);
        std::vector<std::string> ranged = settings;
        ranged.insert(ranged.end(), {"--from", "2021-03-01", "--until", "2021-03-02"});
        const Outcome range = run(folder.dir.path(), ranged);
        ASSERT_EQ(range.status, 0) << range.err;
        std::string expected = withoutTimes(whole.out);
        const std::string lastStatistics = " * With filter on.\n \n \n";
        const size_t at = expected.find(lastStatistics);
        ASSERT_NE(at, std::string::npos);
        expected.insert(at + lastStatistics.size(), " Date range:             01/Mar/2021 to 02/Mar/2021 \n \n");
        EXPECT_EQ(withoutTimes(range.out), expected);
    }
}

TEST(ZembratReportScope, ReportsCountOnlyTheRecordsOfTheScope) {
    Folder folder;
    const Outcome days = run(folder.dir.path(), {"--from", "2021-03-02", "--report", "days"});
    EXPECT_EQ(days.status, 0) << days.err;
    EXPECT_EQ(days.out, " \n 02/Mar/2021  T         6  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\n \n 1 items,             6 hits, filter is on.\n \n");

    const Outcome files = run(folder.dir.path(), {"--where", "codes:404", "--where", "codes:401", "--report", "files"});
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_NE(files.out.find(" 2 items,             2 hits"), std::string::npos) << files.out;

    const Outcome none = run(folder.dir.path(), {"--until", "2021-02-28", "--where", "visitors:proxy.aol.com"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_NE(none.out.find(" No. of hits:                        0 * \n"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("\n Date range:             until 28/Feb/2021 \n Records with:           visitors:proxy.aol.com \n \n"),
              std::string::npos)
        << none.out;

    // The keywords of the second day's two phrases, [widgets bonn] and
    // [Cheap Widgets]; in --all as well.
    const std::string secondDayKeywords =
        " \n 'widgets'          2  |]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\n 'cheap'            1  |]]]]]]]]]]]]]]]\n"
        " 'bonn'             1  |]]]]]]]]]]]]]]]\n \n 3 items,             4 hits, filter is on.\n \n";
    const Outcome keywords = run(folder.dir.path(), {"--from", "2021-03-02", "--report", "keywords"});
    EXPECT_EQ(keywords.status, 0) << keywords.err;
    EXPECT_EQ(keywords.out, secondDayKeywords);
    const Outcome all = run(folder.dir.path(), {"--from", "2021-03-02", "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("Individual Search Keywords\n==========================\n" + secondDayKeywords),
              std::string::npos)
        << all.out;
    const Outcome visitor = run(folder.dir.path(), {"--where", "visitors:www.example.de", "--report", "keywords"});
    EXPECT_EQ(visitor.status, 0) << visitor.err;
    EXPECT_NE(visitor.out.find(" 2 items,             2 hits"), std::string::npos) << visitor.out;

    const Outcome missing = run(folder.dir.path(), {"--where", "codes:418"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("zembrat-report: no item '418' in this log\n"), std::string::npos) << missing.err;
}

}  // namespace
