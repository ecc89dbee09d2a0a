// The built zembrat-report as a user runs it: golden output of the fixture
// logs (each fixture log beside the exact text it must print), exit statuses
// and messages, --help, --version, the filter file it writes when it closes,
// and the same reports from every line path.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logread/line_path.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one run as a user would see it. The status stays at -1 unless the program ended
// by itself with an exit status, so a run killed by a signal, or one that could not be started
// with fork, can never match an expected 0, 1 or 2.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs zembrat-report in `folder` with `args`; stdout and stderr are caught
// in files of a folder of their own.
// `input`, when given, is its standard input.
ProgramResult runProgram(const fs::path& folder, const std::vector<std::string>& args, const std::string& input = {}) {
    // A folder apart from `folder`, because several tests look at what the program leaves beside
    // the log. The captured texts are read into the result before this function returns, so
    // nothing in the result depends on these files.
    TempDir capture;
    const std::string outPath = (capture.path() / "stdout").string();
    const std::string errPath = (capture.path() / "stderr").string();
    std::vector<char*> argv;
    // execv takes pointers to non-const characters, so the path from the macro is copied into a
    // string whose data() can be handed over.
    std::string exe = ZEMBRAT_REPORT_EXE;
    argv.push_back(exe.data());
    // argv points into these strings. They must stay alive and the vector must not grow until
    // execv has run; `args` itself is left untouched.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer, so nothing may be added after it.
    argv.push_back(nullptr);

    // The argument vector is complete before the fork. The child then has nothing left to build:
    // it redirects its streams, changes folder and replaces itself.
    const pid_t child = fork();
    if (child == 0) {
        // Both capture files are opened before the chdir below, so their paths are resolved in the
        // folder of the test process.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves with _exit and not exit: it is a copy of the test process, and exit
        // would flush the copied stdio buffers and run the test program's own exit handlers. No
        // test here expects status 127, so a failed setup shows up as a wrong status.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        // Without an input the program keeps the standard input of the test process. This step
        // follows the chdir, so a relative input name would be looked up in `folder`.
        if (!input.empty()) {
            const int in = ::open(input.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(127);
        }
        // execv makes no PATH search and returns only when it fails; the _exit after it keeps the
        // child from running on as a second test process.
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramResult result;
    int waitStatus = 0;
    // The check for child > 0 comes first because waitpid(-1) would wait for any child. Waiting
    // for exactly this pid also matters in runOnPipe, where a second child, the pipe's writer,
    // runs at the same time and is collected by its own caller.
    if (child > 0 && waitpid(child, &waitStatus, 0) == child && WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    }
    // Read only after the wait, when the program has written all it is going to write.
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Runs zembrat-report in `folder` with its standard error on a pseudo
// terminal; returns what it wrote there.
std::string runWithTerminal(const fs::path& folder, const std::vector<std::string>& args, const std::string& input = {}) {
    // `terminal` is the end the test reads from; `side` is the end that becomes the program's
    // standard error and makes it see a terminal there.
    int terminal = -1;
    int side = -1;
    // The text returned on failure holds neither a percent sign nor a byte count, so the tests
    // that look for a bar fail and show this text as the reason.
    if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    std::vector<std::string> copies = args;
    std::string exe = ZEMBRAT_REPORT_EXE;
    std::vector<char*> argv{exe.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Standard output goes nowhere, since the callers look only at what is drawn on the
        // terminal. It also keeps the report text from being mixed with the bar.
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull < 0 || dup2(devNull, 1) < 0 || dup2(side, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
        if (!input.empty()) {
            const int in = ::open(input.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(side);
    // The parent has closed its own copy of `side` by now. As long as that copy was open, the
    // terminal would still have a writer and the read loop would wait forever after the program
    // had ended.
    std::string seen;
    char buffer[4096];
    // Reading ends with an error once the program has closed the terminal.
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
    ::close(terminal);
    // The wait comes after the reading because a terminal buffers only a limited amount: a program
    // that wrote more than that would block, and a parent already waiting for it would never empty
    // the buffer. The status is not used; the call collects the ended child.
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    return seen;
}

std::string cliFixture(std::string_view name) {
    return readFile(fs::path(ZEMBRAT_CLI_FIXTURES) / std::string(name));
}

// The load time and the rate derived from it differ from run to run; the
// golden files hold these two lines in a fixed form.
std::string maskLoadTime(const std::string& text) {
    // The text is rebuilt line by line, and each line gets a line end, even a last one that had
    // none. A golden file compared with the result must therefore end with a line end too.
    std::string masked;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line end runs to the end of the text; `start` then becomes size()
        // + 1 and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the whole line.
        if (line.rfind(" Loading time:", 0) == 0) {
            masked += " Loading time:        (varies)";
        } else if (line.rfind(" Rate:", 0) == 0 && line.size() >= 10 &&
                   line.compare(line.size() - 9, 9, "bytes/sec") == 0) {
            // Only a rate that ends in "bytes/sec" is masked; another line that starts with "
            // Rate:" is kept as it is. The length test before it keeps size() - 9 from wrapping
            // round on a short line.
            masked += " Rate:                   (varies) bytes/sec";
        } else {
            masked += line;
        }
        masked += '\n';
        start = end + 1;
    }
    return masked;
}

// `text` with every mention of `folder` and the separator after it taken
// out: the program names the log by its absolute path, and the golden files
// hold the log's name alone.
std::string withoutFolder(std::string text, const fs::path& folder) {
    const std::string prefix = folder.string() + "/";
    // The search goes on from the place of the erasure and not behind it, because the text after
    // the mention has moved there. Two mentions in a row are both taken out.
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
        text.erase(at, prefix.size());
    }
    return text;
}

// A folder holding the fixture log as access.log, as a user's log folder.
class LogFolder {
public:
    // The log is always stored as access.log, whatever the fixture is called, so the name on a
    // command line and in the expected messages is the same for all fixtures.
    explicit LogFolder(std::string_view fixture) { dir_.write("access.log", cliFixture(fixture)); }
    const fs::path& path() const { return dir_.path(); }
    std::string filterFile() const { return readFile(dir_.path() / "Zembrat.dat"); }
    bool hasFilterFile() const { return fs::exists(dir_.path() / "Zembrat.dat"); }

private:
    // The folder belongs to this object, so each LogFolder starts with no filter file and one case
    // cannot influence the next.
    TempDir dir_;
};

// What every load of visits.log says on standard error: its one line that is
// not a log record.
const std::string visitsRejected =
    "zembrat-report: 1 of 14 lines were not in Common or Combined Log Format; the first is line 14: "
    "this line is not a log record\n";

// One command line and the file with the exact output it must give. The arguments do not include
// the program's own name, which runProgram puts in front.
struct GoldenCase {
    const char* golden;  // file under tests/cli/fixtures
    std::vector<std::string> args;
};

// The same log goes through each kind of report, and the exit status, standard error, standard
// output and filter file are all compared in full. A change in layout, in counting or in a message
// therefore fails here first.
TEST(ZembratReport, PrintsTheGoldenOutputOfTheFixtureLog) {
    const std::vector<GoldenCase> cases{
        // The tests' own address ranges, never the installed ones.
        {"visits.all.txt", {"--all", "--geoip-dir", fixturePath("geoip"), "access.log"}},
        {"visits.general.txt", {"access.log"}},
        {"visits.visitors-reverse.txt", {"--report", "visitors", "--sort", "reverse", "access.log"}},
        {"visits.files-top2-bytes.txt", {"--report", "files", "--top", "2", "--count", "bytes", "access.log"}},
        {"visits.types-visitors.txt", {"--types", "--report", "visitors", "access.log"}},
        {"visits.history-logo.txt", {"--history", "files:/img/logo.gif", "access.log"}},
        {"visits.history-logo-pages.txt", {"--history", "files:/img/logo.gif", "--length", "6", "--all-pages", "access.log"}},
        {"visits.history-logo-page1.txt", {"--history", "files:/img/logo.gif", "--length", "6", "access.log"}},
        {"visits.subset-logo-day2.txt", {"--history", "files:/img/logo.gif", "--subset", "days:02/Mar/2021", "access.log"}},
        {"visits.tracking-index.txt", {"--tracking", "files:/index.html", "access.log"}},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // A new folder for each case: the run leaves Zembrat.dat beside the log, and a second run
        // in the same folder would read it.
        LogFolder folder("visits.log");
        const ProgramResult result = runProgram(folder.path(), c.args);
        EXPECT_EQ(result.status, 0);
        // The rejected line is told on each load, whichever report is asked for, and it does not
        // turn the exit status into a failure because other lines could be read.
        EXPECT_EQ(result.err, visitsRejected);
        // Two things vary between runs and are neutralised before the comparison: the folder's
        // path, which is a new one each time, and the load time with its rate. The rest must match
        // byte for byte.
        EXPECT_EQ(maskLoadTime(withoutFolder(result.out, folder.path())), cliFixture(c.golden));
        // Closing the engine writes the filter file: here the site's own address.
        EXPECT_EQ(folder.filterFile(), "http://www.mysite.org\r\n");
    }
}

// One failing command line with what it must answer. Status 2 goes with a wrong command line,
// status 1 with a command line that was understood but could not be carried out.
struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // exact standard error
};

TEST(ZembratReport, ExitStatusAndMessageOfEveryFailure) {
    // Only the cases with status 2 end with this hint; a log that is missing or an item that is
    // not found is no reason to read the help.
    const std::string usageHint = "Try 'zembrat-report --help' for more information.\n";
    // Where the expected text starts with visitsRejected, the log was loaded before the failure
    // was found, as for an item that is not in it. Cases without it fail before the load has
    // rejected lines to tell of, such as a missing or empty log.
    const std::vector<StatusCase> cases{
        {"no arguments", {}, 2, "zembrat-report: no log file given\n" + usageHint},
        {"unknown option", {"--colour", "access.log"}, 2, "zembrat-report: unknown option '--colour'\n" + usageHint},
        {"missing log", {"missing.log"}, 1, "zembrat-report: File \"missing.log\" does not exist.\n"},
        {"empty log", {"empty.log"}, 1, "zembrat-report: File is empty.\n"},
        {"engine refuses an option word", {"--engine", "xyz", "access.log"}, 1, "zembrat-report: Invalid option: xyz\n"},
        {"item not in the log", {"--history", "files:/nope.html", "access.log"}, 1, visitsRejected + "zembrat-report: no item '/nope.html' in this log\n"},
        {"item of another report", {"--tracking", "files:www.example.de", "access.log"}, 1,
         visitsRejected + "zembrat-report: 'www.example.de' is not an item of report files\n"},
        {"filter edit of an unknown item", {"--add-filter", "visitors:nobody.example", "access.log"}, 1,
         visitsRejected + "zembrat-report: no item 'nobody.example' in this log\n"},
        {"a keyword of the filter list has no history", {"--history", "filter:'cheap'", "access.log"}, 1,
         visitsRejected + "zembrat-report: no history for ''cheap''\n"},
        {"agents without a history", {"--agents", "access.log"}, 2,
         "zembrat-report: --agents needs --history\n" + usageHint},
        {"no such browser", {"--tracking", "browsers:Mosaic 1", "access.log"}, 1,
         visitsRejected + "zembrat-report: no item 'Mosaic 1' in report browsers\n"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder holds a readable access.log and an empty empty.log in each case, so the
        // arguments alone decide which failure is met.
        LogFolder folder("visits.log");
        { std::ofstream touch(folder.path() / "empty.log"); }
        const ProgramResult result = runProgram(folder.path(), c.args);
        EXPECT_EQ(result.status, c.status);
        // Messages name the log by its absolute path, so the folder is taken out to leave
        // `missing.log` as the table has it.
        EXPECT_EQ(withoutFolder(result.err, folder.path()), c.err);
        EXPECT_EQ(result.out, "") << "a failure prints no report";
    }
}

TEST(ZembratReport, AllPutsTheTypeFilterIntoTheCaptionsOfReportsThreeSixAndSeven) {
    LogFolder folder("visits.log");
    // One type filter is given together with --all, so it has to reach each report that knows
    // types and show in its caption.
    const ProgramResult result = runProgram(folder.path(), {"--all", "--type", "de", "access.log"});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const std::string caption : {"Web File Access for file type of ... de", "Visitors with Domain type of ... de",
                                      "Visitors Domain Names of type ... de"}) {
        // The caption on a line of its own, underlined to its length.
        const std::string header = "\n" + caption + "\n" + std::string(caption.size(), '=') + "\n";
        EXPECT_NE(result.out.find(header), std::string::npos) << caption;
    }
    // Visitors of the type de only: the .com proxy is left out.
    const size_t visitors = result.out.find("Visitors with Domain type of ... de");
    const size_t domains = result.out.find("Visitors Domain Names of type ... de");
    // A caption that is not found gives npos, which is the largest value, so a missing visitors
    // caption fails here and the test ends before substr is called with such a position.
    ASSERT_LT(visitors, domains);
    // Only the text between the two captions is looked at. With --all the names also occur in
    // other reports, and a hit there would prove nothing about the visitors report.
    const std::string visitorReport = result.out.substr(visitors, domains - visitors);
    EXPECT_NE(visitorReport.find("www.example.de"), std::string::npos) << visitorReport;
    EXPECT_EQ(visitorReport.find("proxy.aol.com"), std::string::npos) << visitorReport;
}

TEST(ZembratReport, MissingLogLeavesNoFilterFile) {
    LogFolder folder("visits.log");
    // The folder has a good log too, but the command names one that does not exist. No log was
    // opened, so there is nothing a filter file could belong to.
    const ProgramResult result = runProgram(folder.path(), {"missing.log"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(folder.hasFilterFile());
}

TEST(ZembratReport, HelpGoesToStandardOutputAndSucceeds) {
    LogFolder folder("visits.log");
    const ProgramResult result = runProgram(folder.path(), {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Position 0 makes this a test of how the output starts: the usage line must be the first
    // thing printed, while the rest of the help is free to change.
    EXPECT_EQ(result.out.rfind("Usage: zembrat-report [OPTION]... LOGFILE...\n", 0), 0u) << result.out;
    EXPECT_FALSE(folder.hasFilterFile()) << "--help reads no log";
}

TEST(ZembratReport, VersionGoesToStandardOutputAndSucceeds) {
    LogFolder folder("visits.log");
    // The fixture is stored as access.log, so visits.log does not exist in this folder. The run
    // still succeeds, which shows that --version answers before the log's name is looked at.
    const ProgramResult result = runProgram(folder.path(), {"--version", "visits.log"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("zembrat-report (Zembrat) ", 0), 0u) << result.out;
    EXPECT_FALSE(folder.hasFilterFile()) << "--version reads no log";
}

// Four runs share one folder on purpose: each starts with the filter file the one before has left.
// Their order is part of the test.
TEST(ZembratReport, FilterEditsReachTheFilterFileAndTheNextRun) {
    LogFolder folder("visits.log");
    const std::vector<std::string> visitors{"--report", "visitors", "access.log"};
    // Puts the options of a run in front of the common report and log, so the four runs differ in
    // nothing else.
    auto withOptions = [&](std::vector<std::string> options) {
        options.insert(options.end(), visitors.begin(), visitors.end());
        return options;
    };

    // The edit is made before the report is produced: the visitor is already gone from the output
    // of the run that filters it.
    ProgramResult added = runProgram(folder.path(), withOptions({"--add-filter", "visitors:www.example.de"}));
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out.find("www.example.de"), std::string::npos) << added.out;
    // Names are written in symbol order: the visitor was met before the site.
    EXPECT_EQ(folder.filterFile(), "www.example.de\r\nhttp://www.mysite.org\r\n");

    // No edit option here. The visitor can be absent only because the program read the name back
    // from Zembrat.dat.
    const ProgramResult kept = runProgram(folder.path(), visitors);
    EXPECT_EQ(kept.out, added.out) << "the filter file applies to the next run";

    // Switching the filter off shows the visitor again for this run but leaves the list alone; the
    // next run still finds the name there to remove.
    const ProgramResult filterOff = runProgram(folder.path(), withOptions({"--filter", "off"}));
    EXPECT_NE(filterOff.out.find("www.example.de"), std::string::npos) << filterOff.out;

    // The name is addressed through the filter list this time and not through the visitors report,
    // the way a user would pick it from the list.
    const ProgramResult removed = runProgram(folder.path(), withOptions({"--remove-filter", "filter:www.example.de"}));
    EXPECT_EQ(removed.status, 0) << removed.err;
    // After the removal the report must equal the golden text of an unfiltered run, and the filter
    // file must be back to the single address it starts with.
    EXPECT_EQ(removed.out, cliFixture("visits.visitors.txt"));
    EXPECT_EQ(folder.filterFile(), "http://www.mysite.org\r\n");
}

TEST(ZembratReport, EveryRobotIsFilteredInOneStepByTheAgentsOwnNames) {
    LogFolder folder("agents.log");
    // The star stands for each item of the robots report, so one option filters several agents.
    // The report of the same run is then empty: 0 items and 0 hits.
    const ProgramResult added = runProgram(folder.path(), {"--add-filter", "robots:*", "--report", "robots", "access.log"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, " \n 0 items,             0 hits, filter is on.\n \n");
    // The file holds the agents' names and not the star, so the next run needs no knowledge of how
    // they were chosen.
    const std::string names = folder.filterFile();
    // The last needle includes the line end, so it matches only where a line of the file ends with
    // that name.
    for (const char* robot : {"GPTBot/1.2", "ClaudeBot/1.0", "AhrefsBot/7.0", "bingbot/2.0", "Googlebot/2.1",
                              "SiteChecker/3.1\r\n"}) {
        EXPECT_NE(names.find(robot), std::string::npos) << robot << " in " << names;
    }
    EXPECT_EQ(names.find("Firefox"), std::string::npos) << names;
    // A second run reads the names back. The other checks of this log give 18 hits in all and 8 by
    // robots, which leaves the 10 expected here.
    const ProgramResult humans = runProgram(folder.path(), {"--report", "general", "access.log"});
    EXPECT_NE(humans.out.find(" No. of hits:                       10 * "), std::string::npos) << humans.out;

    // The browser is named by its short form, while --agents makes the history show the full agent
    // text of the hit, here curl/8.5.0 for curl 8.
    const ProgramResult history = runProgram(folder.path(), {"--history", "browsers:curl 8", "--agents", "access.log"});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find("  /api/status  \"curl/8.5.0\"  "), std::string::npos) << history.out;

    // The star also works for removal, where the robots are on the filter list at the start of the
    // run. Afterwards the report counts them again: 6 items with 8 hits.
    const ProgramResult removed =
        runProgram(folder.path(), {"--remove-filter", "robots:*", "--report", "robots", "access.log"});
    EXPECT_NE(removed.out.find(" 6 items,             8 hits, filter is on."), std::string::npos) << removed.out;
    EXPECT_EQ(folder.filterFile().find("Bot"), std::string::npos) << folder.filterFile();
}

// The environment variable names the pattern file; without one, each report
// that needs it says so in one line and the rest of the program works.
TEST(ZembratReport, WithoutThePatternFileTheReportsThatNeedItSaySoInOneLine) {
    LogFolder folder("agents.log");
    ::setenv("ZEMBRAT_AGENT_PATTERNS", "/nonexistent/regexes.yaml", 1);
    // The text starts with a blank because it stands as a line of a report. Where it is expected
    // as a message on standard error, substr(1) drops the blank and the program's name comes in
    // front. The variable set above reaches each run because execv passes on the environment of
    // the test process.
    const std::string line =
        " User agent patterns not found: /nonexistent/regexes.yaml (install uap-core, or name the file in "
        "ZEMBRAT_AGENT_PATTERNS).\n";
    for (const char* report : {"browsers", "systems", "robots"}) {
        SCOPED_TRACE(report);
        const ProgramResult result = runProgram(folder.path(), {"--report", report, "access.log"});
        EXPECT_EQ(result.status, 0) << result.err;
        // The run succeeds, and the line takes the place of the table, after the blank line that
        // opens a report.
        EXPECT_EQ(result.out, " \n" + line);
    }
    // As data: no rows, and the line as a notice on standard error.
    const ProgramResult csv = runProgram(folder.path(), {"--report", "browsers", "--format", "csv", "access.log"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "rank,name,description,count,share,report,caption,filter,type_filter,count_mode,sort,top\r\n");
    EXPECT_EQ(csv.err, "zembrat-report: " + line.substr(1));
    // The raw agents are listed without any pattern, so this report is complete: 14 items with 18
    // hits.
    const ProgramResult agents = runProgram(folder.path(), {"--report", "agents", "access.log"});
    EXPECT_NE(agents.out.find(" 14 items,            18 hits, filter is on."), std::string::npos) << agents.out;
    // A report can do without its table, but an edit that needs the list of robots cannot be
    // carried out at all. That makes it a failure with status 1.
    const ProgramResult robots = runProgram(folder.path(), {"--add-filter", "robots:*", "access.log"});
    EXPECT_EQ(robots.status, 1);
    EXPECT_EQ(robots.err, "zembrat-report: " + line.substr(1));
    const ProgramResult days = runProgram(folder.path(), {"--report", "days", "access.log"});
    EXPECT_EQ(days.status, 0) << days.err;
    EXPECT_NE(days.out.find("10/Mar/2025"), std::string::npos);
    ::unsetenv("ZEMBRAT_AGENT_PATTERNS");
}

TEST(ZembratReport, HistoryOfAFilteredItemIsShownWithTheFilterOff) {
    // An item of the filter list is filtered; like the desktop program, its
    // history is produced with the filter off, so it is not empty.
    LogFolder folder("visits.log");
    // The edit comes first within the run: the item is looked up in the filter list, where it
    // stands only because --add-filter has just put it there.
    const ProgramResult result = runProgram(
        folder.path(),
        {"--add-filter", "visitors:www.example.de", "--history", "filter:www.example.de", "access.log"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Total number of hits =             4 "), std::string::npos) << result.out;
}

TEST(ZembratReport, DrawsAProgressBarOnlyWhenStandardErrorIsATerminal) {
    // A log long enough for the load to report its progress.
    TempDir folder;
    std::string log;
    for (int copy = 0; copy < 50; ++copy) log += cliFixture("visits.log");
    folder.write("access.log", log);

    // The exact comparison of standard error proves that no bar was drawn: a single character of
    // it would make the texts differ.
    const ProgramResult piped = runProgram(folder.path(), {"access.log"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "zembrat-report: 50 of 700 lines were not in Common or Combined Log Format; the first is "
                         "line 14: this line is not a log record\n") << "no bar when not on a terminal";

    std::string terminal = runWithTerminal(folder.path(), {"access.log"});
    EXPECT_NE(terminal.find("%"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find('['), std::string::npos) << terminal;
    // The bar is erased again before the load's message: what precedes it
    // ends with a return.
    const size_t rejected = terminal.find("zembrat-report: ");
    // An ASSERT, because resize(npos) below would throw if the message were not there.
    ASSERT_NE(rejected, std::string::npos) << terminal;
    // Cuts the text off where the message begins, so back() is the last character the bar wrote.
    terminal.resize(rejected);
    EXPECT_EQ(terminal.back(), '\r') << terminal;
}

TEST(ZembratReport, AnItemIsNamedByItsReportWhenAFileAndASiteShareItsText) {
    TempDir dir;
    dir.write("access.log",
              "a.example.com - - [01/Mar/2021:10:00:00 +0000] \"GET http://twin.example HTTP/1.0\" 200 10 \"-\" \"-\"\n"
              "b.example.com - - [01/Mar/2021:10:00:01 +0000] \"GET /x HTTP/1.0\" 200 20 \"http://twin.example/a\" \"-\"\n"
              "c.example.com - - [01/Mar/2021:10:00:02 +0000] \"GET /y HTTP/1.0\" 200 30 \"http://my.example/\" \"-\"\n"
              "c.example.com - - [01/Mar/2021:10:00:03 +0000] \"GET /z HTTP/1.0\" 200 30 \"http://my.example/\" \"-\"\n");
    // Each command names the report in front of the text, and that alone decides which of the two
    // items is meant. History, tracking and filter edits all have to make this choice.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--history", "referrals:http://twin.example", "access.log"},
          std::vector<std::string>{"--tracking", "referrals:http://twin.example", "access.log"},
          std::vector<std::string>{"--history", "files:http://twin.example", "access.log"},
          std::vector<std::string>{"--add-filter", "referrals:http://twin.example", "access.log"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ProgramResult result = runProgram(dir.path(), args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
    }
    // The text is known to the load but was never a visitor. The prefix is taken seriously: there
    // is no falling back to the file or the site of that name.
    const ProgramResult visitor = runProgram(dir.path(), {"--history", "visitors:http://twin.example", "access.log"});
    EXPECT_EQ(visitor.err, "zembrat-report: 'http://twin.example' is not an item of report visitors\n");
}

// The identity and time of a file: what changes when it is written again.
struct FileStamp {
    // The inode tells a file that was replaced by a new one, the time tells one that was written
    // in place, and the bytes tell what it holds. A rewrite with equal contents still changes the
    // inode or the time.
    ino_t inode = 0;
    int64_t modified = 0;
    std::string bytes;
    // All three fields take part, so two stamps are equal only if the file was left alone.
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const fs::path& path) {
    struct stat info {};
    // A file that does not exist gives an empty stamp, and two of these compare equal. A test must
    // first make sure that the file is there.
    if (::stat(path.c_str(), &info) != 0) return {};
    // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns become 2000000005. The
    // widening to 64 bits comes before the multiplication, which would not fit into 32.
    return {info.st_ino, int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec, readFile(path)};
}

TEST(ZembratReport, TheFilterFileIsWrittenOnlyWhenItsContentsChange) {
    LogFolder folder("visits.log");
    const fs::path filter = folder.path() / "Zembrat.dat";
    ASSERT_EQ(runProgram(folder.path(), {"access.log"}).status, 0);
    const FileStamp first = stampOf(filter);
    // Besides the contents, this settles that the file exists, without which the comparison of
    // stamps below would say nothing.
    ASSERT_EQ(first.bytes, "http://www.mysite.org\r\n");
    // A look without edits leaves the file as it is.
    ASSERT_EQ(runProgram(folder.path(), {"--report", "days", "access.log"}).status, 0);
    // The stamp must match, not just the text: writing the same bytes again would count as a
    // failure.
    EXPECT_TRUE(stampOf(filter) == first);
    // An edit writes it.
    ASSERT_EQ(runProgram(folder.path(), {"--add-filter", "codes:404", "access.log"}).status, 0);
    EXPECT_EQ(stampOf(filter).bytes, "404\r\nhttp://www.mysite.org\r\n");
}

TEST(ZembratReport, NoSaveNeverWritesTheFilterFile) {
    // Two folders for two situations: one where the edit would create the file and one where it
    // would change a file that is already there.
    LogFolder fresh("visits.log");
    ASSERT_EQ(runProgram(fresh.path(), {"--no-save", "--add-filter", "codes:404", "access.log"}).status, 0);
    EXPECT_FALSE(fresh.hasFilterFile());

    LogFolder kept("visits.log");
    ASSERT_EQ(runProgram(kept.path(), {"access.log"}).status, 0);
    const FileStamp before = stampOf(kept.path() / "Zembrat.dat");
    // The filter list itself is printed, so the output shows that the edit was made in memory
    // although it is not kept.
    const ProgramResult edited = runProgram(kept.path(), {"--no-save", "--add-filter", "codes:404", "--report", "filter", "access.log"});
    EXPECT_EQ(edited.status, 0);
    EXPECT_NE(edited.out.find(" 404"), std::string::npos) << "the edit counts for this run";
    EXPECT_TRUE(stampOf(kept.path() / "Zembrat.dat") == before);
}

TEST(ZembratReport, TablesGrowUnlessTheLimitsAreFixed) {
    // 21,000 distinct clients: more symbols than the fixed table holds.
    std::string log;
    // The counter is split over the last two numbers of the address, which keeps both below 256
    // and each address distinct: 20999 becomes 10.1.82.7.
    for (int i = 0; i < 21000; ++i) {
        log += "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256) +
               " - - [01/Mar/2021:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n";
    }
    TempDir dir;
    dir.write("access.log", log);
    // By default the same log loads without an error. The report is cut to one item to keep the
    // output small.
    const ProgramResult grown = runProgram(dir.path(), {"--report", "unknowns", "--top", "1", "access.log"});
    EXPECT_EQ(grown.status, 0) << grown.err;
    EXPECT_NE(grown.out.find(" Top 1 items,"), std::string::npos) << grown.out;
    // With fixed limits the load stops with a message and status 1, and does not go on with the
    // part of the symbols that fitted.
    const ProgramResult fixed = runProgram(dir.path(), {"--limits", "fixed", "access.log"});
    EXPECT_EQ(fixed.status, 1);
    EXPECT_EQ(fixed.err, "zembrat-report: Number of symbol names exceeds the limit.\n");
}

TEST(ZembratReport, ALogOpenedByARelativePathIsNamedByItsAbsolutePath) {
    LogFolder folder("visits.log");
    fs::create_directory(folder.path() / "logs");
    fs::copy_file(folder.path() / "access.log", folder.path() / "logs" / "x.log");
    // The leading "./" must not survive in the report: the expected path is the folder followed
    // directly by logs/x.log.
    const ProgramResult result = runProgram(folder.path(), {"./logs/x.log"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string absolute = (folder.path() / "logs" / "x.log").string();
    EXPECT_NE(result.out.find(" Log file:     " + absolute + " \n"), std::string::npos) << result.out;
    // A log that does not exist has no file to resolve, yet its message names the absolute path as
    // well.
    const ProgramResult missing = runProgram(folder.path(), {"logs/none.log"});
    EXPECT_EQ(missing.err, "zembrat-report: File \"" + (folder.path() / "logs" / "none.log").string() +
                               "\" does not exist.\n");
}

TEST(ZembratReport, EngineDumpsGoToStandardOutputBeforeTheReport) {
    LogFolder folder("visits.log");
    const ProgramResult result = runProgram(folder.path(), {"--engine", "s", "access.log"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The dump and the report go to the same stream, so comparing positions in the captured text
    // tells which was written first.
    const size_t dump = result.out.find("{Client}");
    const size_t report = result.out.find(" Log file:     " + (folder.path() / "access.log").string() + " ");
    ASSERT_NE(dump, std::string::npos) << result.out;
    ASSERT_NE(report, std::string::npos) << result.out;
    EXPECT_LT(dump, report);
    EXPECT_NE(result.out.find("www.example.de"), std::string::npos);
}

// "" when the texts are the same, else their first line that differs.
std::string firstDifference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    // Counts the bytes both texts have in common; if one text is the start of the other, `at` is
    // the length of the shorter one.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // Searches back for the start of the line with the difference, from the byte before it, so
    // that a line end which is itself the difference is not taken for that start. For "ab\ncd" and
    // "ab\ncx", `at` is 4, the line end is found at 2 and the line starts at 3.
    const size_t line = a.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    // Both texts are equal up to `at`, so `from` is a valid start in either. Where no line end
    // follows, the length becomes huge and substr takes the rest of the text. The short message
    // replaces a failure that would print two whole reports.
    return "first difference at byte " + std::to_string(at) + ": '" + a.substr(from, a.find('\n', from) - from) +
           "' against '" + b.substr(from, b.find('\n', from) - from) + "'";
}

// The line that names the log; every other line of a source's reports must be
// the plain file's.
std::string withoutLogFileLine(const std::string& text) {
    const size_t at = text.find(" Log file:");
    if (at == std::string::npos) return text;
    // Only the line's text goes; its line end stays, so the number of lines is unchanged. One must
    // follow the line, which holds for the callers because maskLoadTime ends each line with one.
    return text.substr(0, at) + text.substr(text.find('\n', at));
}

// Runs `args` with the log given as `-` and `content` on a named pipe,
// written by a child once the program runs.
ProgramResult runOnPipe(const fs::path& folder, const std::string& content, std::vector<std::string> args) {
    // The pipe lies in the same folder the program runs in, so a filter file wrongly written
    // beside the log would be found there.
    const std::string pipe = (folder / "pipe.log").string();
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a named pipe for writing blocks until someone opens it for reading. A process of its
    // own does the writing, so that this one can go on and start the reader.
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        size_t done = 0;
        // write may take only part of the data, since a pipe holds much less than a log; the loop
        // goes on from where it stopped.
        while (fd >= 0 && done < content.size()) {
            const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
        // The parent cannot see how far the writer came, so the exit status carries it: 0 means
        // that each byte was taken by the program.
        _exit(done == content.size() ? 0 : 1);
    }
    // The program gets the pipe by its path, as the last argument, and has to find out for itself
    // that this is no regular file.
    args.push_back(pipe);
    ProgramResult result = runProgram(folder, args);
    int status = -1;
    waitpid(writer, &status, 0);
    // A program that stopped reading early could still print something plausible; the writer's
    // status shows that the log was read to its end.
    EXPECT_EQ(status, 0) << "the writer did not write the whole log";
    return result;
}

TEST(ZembratReportSources, EveryBundledLogReadsAlikeCompressedFromStandardInputAndFromAPipe) {
    for (const char* name : {"elastic_apache_logs.log", "basjes_hackers-access.log"}) {
        const std::string content = readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / name);
        TempDir plainDir;
        plainDir.write("access.log", content);
        // The run on the plain file is the measure for all sources. It needs no golden file, so
        // any log put into the list can be compared.
        const ProgramResult plain = runProgram(plainDir.path(), {"--all", "access.log"});
        ASSERT_EQ(plain.status, 0) << name << plain.err;
        const std::string expected = withoutLogFileLine(maskLoadTime(plain.out));

        // Each case brings its own way of storing the log and starting the program, because a
        // file, standard input and a pipe are set up differently. The folder is handed in new and
        // empty.
        struct SourceCase {
            const char* source;
            bool regular;  // a regular file: its folder gets a filter file
            std::function<ProgramResult(const TempDir&)> run;
        };
        // None of the compressed files has a name that gives its form away, so the program must go
        // by the contents. For standard input the log is stored under another name, and the path
        // that write returns is passed as the input.
        const std::vector<SourceCase> cases{
            {"gzip", true, [&](const TempDir& d) { d.write("access.log", gzipped(content)); return runProgram(d.path(), {"--all", "access.log"}); }},
            {"zstd", true, [&](const TempDir& d) { d.write("access.log", zstdCompressed(content)); return runProgram(d.path(), {"--all", "access.log"}); }},
            {"gzip by any name", true, [&](const TempDir& d) { d.write("log.txt", gzipped(content)); return runProgram(d.path(), {"--all", "log.txt"}); }},
            {"standard input", false, [&](const TempDir& d) { return runProgram(d.path(), {"--all", "-"}, d.write("in", content)); }},
            {"gzip on standard input", false, [&](const TempDir& d) { return runProgram(d.path(), {"--all", "-"}, d.write("in", gzipped(content))); }},
            {"named pipe", false, [&](const TempDir& d) { return runOnPipe(d.path(), content, {"--all"}); }},
            {"zstd on a named pipe", false, [&](const TempDir& d) { return runOnPipe(d.path(), zstdCompressed(content), {"--all"}); }},
        };
        for (const SourceCase& c : cases) {
            SCOPED_TRACE(std::string(name) + " as " + c.source);
            TempDir dir;
            const ProgramResult result = c.run(dir);
            EXPECT_EQ(result.status, 0);
            // The messages must match too: the number of rejected lines and the first one's place
            // do not depend on how the log arrived.
            EXPECT_EQ(result.err, plain.err);
            EXPECT_EQ(firstDifference(withoutLogFileLine(maskLoadTime(result.out)), expected), "");
            EXPECT_EQ(fs::exists(dir.path() / "Zembrat.dat"), c.regular) << "a filter file only beside a regular log";
        }
    }
}

TEST(ZembratReportSources, StandardInputIsNamedByItsDashAndLeavesNoFilterFileAnywhere) {
    TempDir dir;
    const std::string input = dir.write("in", cliFixture("visits.log"));
    // The data is an ordinary file in this very folder, but it reaches the program only as
    // standard input. The program has no name to go by, so the report shows the dash and no folder
    // counts as the log's.
    const ProgramResult dash = runProgram(dir.path(), {"-"}, input);
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_NE(dash.out.find(" Log file:     - \n"), std::string::npos) << dash.out;
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
    // /dev/stdin is a name of the same input: its folder is no log's folder.
    const ProgramResult devStdin = runProgram(dir.path(), {"/dev/stdin"}, input);
    EXPECT_EQ(devStdin.status, 0) << devStdin.err;
    EXPECT_FALSE(fs::exists("/dev/Zembrat.dat"));
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
    // An empty standard input is an empty log.
    const ProgramResult empty = runProgram(dir.path(), {"-"}, dir.write("empty", ""));
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "zembrat-report: File is empty.\n");
}

TEST(ZembratReportSources, ALogInAFolderBelowDevHasItsFilterFile) {
    // /dev itself is no log's folder, but /dev/shm holds ordinary files.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    // The place is fixed by the test, so the folder is made by hand. The process id in the name
    // keeps two test runs at the same time apart.
    const fs::path folder = fs::path("/dev/shm") / ("zembrat-test-" + std::to_string(::getpid()));
    fs::create_directory(folder);
    // The stream is a temporary, closed at the end of this statement, so the log is complete on
    // disk before the program starts.
    std::ofstream(folder / "access.log") << cliFixture("visits.log");
    const ProgramResult result = runProgram(folder, {"access.log"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(folder / "Zembrat.dat"));
    fs::permissions(folder / "Zembrat.dat", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(folder);
}

TEST(ZembratReportSources, ALogInAReadOnlyFolderIsReadAndNoFilterFileIsMade) {
    // Permission bits do not stop root, so the file would be written and the test would fail
    // without telling anything.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    LogFolder folder("visits.log");
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::remove);
    const ProgramResult result = runProgram(folder.path(), {"access.log"});
    // The permission is given back before the checks, so the folder can be deleted whatever they
    // find.
    fs::permissions(folder.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(folder.hasFilterFile());
}

TEST(ZembratReportSources, ACorruptCompressedLogStopsWithItsReasonAndWritesNothing) {
    const std::string log = cliFixture("visits.log");
    std::string flipped = gzipped(log);
    // An exclusive or with a value other than zero changes the byte whatever it was. The byte in
    // the middle lies in the compressed data, not in the header or the trailer.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    const std::string gzip = gzipped(log);
    const std::string zstd = zstdCompressed(log);
    struct CorruptCase {
        const char* name;
        std::string content;
        std::string err;  // with the folder taken out
    };
    // What the changed byte leads to depends on where decoding stumbles, so that case gives only
    // the start of its message. The others are cut short and have one fixed reason. A gzip trailer
    // is 8 bytes long; with 4 of them gone the data is all there but cannot be checked, and that
    // counts as an error too.
    const std::vector<CorruptCase> cases{
        {"gzip with a changed byte", flipped, "zembrat-report: File \"access.log\" is not a readable gzip file: "},
        {"gzip cut short", gzip.substr(0, gzip.size() / 2),
         "zembrat-report: File \"access.log\" is not a readable gzip file: unexpected end of file.\n"},
        {"gzip without its trailer", gzip.substr(0, gzip.size() - 4),
         "zembrat-report: File \"access.log\" is not a readable gzip file: unexpected end of file.\n"},
        {"gzip magic alone", gzip.substr(0, 2),
         "zembrat-report: File \"access.log\" is not a readable gzip file: unexpected end of file.\n"},
        {"zstd cut short", zstd.substr(0, zstd.size() / 2),
         "zembrat-report: File \"access.log\" is not a readable zstd file: unexpected end of file.\n"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("access.log", c.content);
        const ProgramResult result = runProgram(dir.path(), {"--all", "access.log"});
        EXPECT_EQ(result.status, 1);
        // Compares as many characters as the table gives, which is the whole message for the cut
        // files and its beginning for the changed one.
        EXPECT_EQ(withoutFolder(result.err, dir.path()).substr(0, c.err.size()), c.err) << result.err;
        // Exactly one line: the damage is reported once, without a second message about lines that
        // did not parse.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Lines decoded before the damage was met must not end up in a report that looks complete.
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
    }
}

TEST(ZembratReportSources, ALogOfOnlyUnreadableLinesFailsWithItsFirstLine) {
    struct RejectCase {
        const char* name;
        std::string log;
        int status;
        std::string err;
    };
    const std::string good = "a.example.com - - [01/Mar/2021:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n";
    const std::string prefix = "zembrat-report: ";
    const std::string format = " lines were not in Common or Combined Log Format; the first is line ";
    const std::vector<RejectCase> cases{
        {"only bad lines, controls escaped", "\n\tbad\\line\x01\x7f\r\nnext\n", 1,
         prefix + "2 of 3" + format + "2: \\tbad\\\\line\\x01\\x7F\n"},
        {"one good line among bad ones", "bad\n" + good + "bad too\n", 0, prefix + "2 of 3" + format + "1: bad\n"},
        {"cut to 200 bytes", std::string(250, 'x') + "\n", 1, prefix + "1 of 1" + format + "1: " + std::string(200, 'x') + "\n"},
        {"last line without its line end", good + "tail", 0, prefix + "1 of 2" + format + "2: tail\n"},
        {"bad lines around a good one, the last without its line end", "bad\n" + good + "tail", 0,
         prefix + "2 of 3" + format + "1: bad\n"},
        {"empty lines only", "\n\n", 0, ""},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("access.log", c.log);
        const ProgramResult result = runProgram(dir.path(), {"access.log"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // The report is printed exactly when the run succeeds, so a failure never comes with a
        // table of zeros.
        EXPECT_EQ(result.out.empty(), c.status != 0);
    }
}

TEST(ZembratReportSources, AStreamShowsTheBytesReadInPlaceOfAPercentage) {
    TempDir folder;
    std::string log;
    for (int copy = 0; copy < 50; ++copy) log += cliFixture("visits.log");
    const std::string input = folder.write("in", log);
    // Standard input has no size the program could rely on, so there is nothing to take a
    // percentage of.
    std::string terminal = runWithTerminal(folder.path(), {"-"}, input);
    EXPECT_NE(terminal.find(" bytes read"), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find('%'), std::string::npos) << terminal;
    const size_t message = terminal.find("zembrat-report: ");
    ASSERT_NE(message, std::string::npos) << terminal;
    // As with the bar, what stands before the message must end with a return, so that the message
    // overwrites the count.
    terminal.resize(message);
    EXPECT_EQ(terminal.back(), '\r') << "the count is erased again: " << terminal;
    // A compressed file has a size: its bar follows the compressed bytes.
    folder.write("access.log", gzipped(log));
    const std::string compressed = runWithTerminal(folder.path(), {"access.log"});
    EXPECT_NE(compressed.find('%'), std::string::npos) << compressed;
    EXPECT_EQ(compressed.find(" bytes read"), std::string::npos) << compressed;
}

// ---- Several logs in one load ----

// `text` cut into three parts of whole lines at a third and two thirds of
// its lines; returns the parts and the line number each one starts at.
struct Rotated {
    // The parts in the order of the text; put together again they give the whole of it.
    std::vector<std::string> parts;
    // Counted from 1 as in the program's messages, so that a line of the whole text can be turned
    // into a line of its part.
    std::vector<int> firstLines;
};
Rotated cutInThree(const std::string& text) {
    // Holds where each line starts. A line end that closes the text opens no further line, which
    // the test for at + 1 leaves out.
    std::vector<size_t> lineStarts{0};
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1)) {
        lineStarts.push_back(at + 1);
    }
    const size_t lines = lineStarts.size();
    const size_t a = lineStarts[lines / 3], b = lineStarts[2 * lines / 3];
    return {{text.substr(0, a), text.substr(a, b - a), text.substr(b)},
            {1, static_cast<int>(lines / 3) + 1, static_cast<int>(2 * lines / 3) + 1}};
}

TEST(ZembratReportLogs, EveryBundledLogCutIntoThreeRotatedFilesGivenInReverseReadsAsThePlainFile) {
    const std::vector<std::pair<std::string, std::string>> logs{
        {"elastic_apache_logs.log", readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / "elastic_apache_logs.log")},
        {"basjes_hackers-access.log", readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / "basjes_hackers-access.log")},
        {"visits.log", cliFixture("visits.log")},
    };
    // Oldest first: how logrotate names them, one of them gzip, one zstd.
    const std::array<std::string, 3> names{"access.log.2.gz", "access.log.1", "access.log"};
    for (const auto& [name, content] : logs) {
        SCOPED_TRACE(name);
        TempDir plainDir;
        plainDir.write("access.log", content);
        const ProgramResult plain = runProgram(plainDir.path(), {"--all", "access.log"});
        ASSERT_EQ(plain.status, 0) << plain.err;

        const Rotated rotated = cutInThree(content);
        // The middle part is zstd under a name without an ending, so here too the contents decide
        // how a file is read.
        TempDir dir;
        dir.write(names[0], gzipped(rotated.parts[0]));
        dir.write(names[1], zstdCompressed(rotated.parts[1]));
        dir.write(names[2], rotated.parts[2]);
        // The newest file is named first. The reports can match the plain log only if the program
        // puts the files in the order of their times.
        const ProgramResult result = runProgram(dir.path(), {"--all", names[2], names[1], names[0]});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(firstDifference(withoutLogFileLine(maskLoadTime(result.out)), withoutLogFileLine(maskLoadTime(plain.out))), "");
        const std::string first = (dir.path() / names[0]).string();
        // The file shown as the log is the oldest one, although it was given last.
        EXPECT_NE(result.out.find(" Log file:     " + first + " (and 2 more files) \n"), std::string::npos) << result.out;

        // The first rejected line is named in its own file.
        const std::string lead = "; the first is line ";
        const size_t at = plain.err.find(lead);
        if (at == std::string::npos) {
            EXPECT_EQ(result.err, plain.err);
        } else {
            // The line number stands between the lead and this colon; what follows the colon is
            // the text of the line, which is the same in both messages.
            const size_t colon = plain.err.find(':', at + lead.size());
            const int line = std::stoi(plain.err.substr(at + lead.size(), colon - at - lead.size()));
            size_t part = 2;
            while (rotated.firstLines[part] > line) --part;
            const std::string expected = plain.err.substr(0, at + lead.size()) +
                                         std::to_string(line - rotated.firstLines[part] + 1) + " of " +
                                         (dir.path() / names[part]).string() + plain.err.substr(colon);
            EXPECT_EQ(result.err, expected);
        }
        EXPECT_TRUE(fs::exists(dir.path() / "Zembrat.dat"));
    }
}

// A log of one visitor on one day.
std::string logOfVisitor(const std::string& host, const std::string& day) {
    // Two hits five seconds apart, so the times rise within the log and the day alone decides
    // which of two logs is the older.
    return host + " - - [" + day + ":10:00:00 +0000] \"GET /index.html HTTP/1.1\" 200 5120\n" + host + " - - [" +
           day + ":10:00:05 +0000] \"GET /about.html HTTP/1.1\" 200 300\n";
}

TEST(ZembratReportLogs, TheFilterFileIsBesideTheFirstLogInTimeOrder) {
    TempDir dir;
    fs::create_directory(dir.path() / "old");
    fs::create_directory(dir.path() / "new");
    dir.write("new/access.log", logOfVisitor("new.example.com", "02/Mar/2021"));
    dir.write("old/access.log.1", gzipped(logOfVisitor("old.example.com", "01/Mar/2021")));
    // The newer log is named first, yet the filter file must go to the folder of the older one.
    // The visitor being filtered occurs only in the newer log, so the edit covers the whole load
    // and not just the first file.
    const ProgramResult result =
        runProgram(dir.path(), {"new/access.log", "old/access.log.1", "--add-filter", "visitors:new.example.com"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(" Log file:     " + (dir.path() / "old/access.log.1").string() + " (and 1 more file) \n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(readFile(dir.path() / "old/Zembrat.dat"), "new.example.com\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "new/Zembrat.dat"));
}

TEST(ZembratReportLogs, FilterFileElsewhereIsReadAndWrittenForAnyLog) {
    TempDir dir;
    fs::create_directory(dir.path() / "keep");
    dir.write("access.log", logOfVisitor("a.example.com", "02/Mar/2021"));
    dir.write("access.log.1", logOfVisitor("b.example.com", "01/Mar/2021"));
    const std::string filter = (dir.path() / "keep/filter.dat").string();
    // The name is relative and therefore belongs to the folder the program runs in, not to that of
    // a log.
    const ProgramResult edit = runProgram(dir.path(), {"--filter-file", "keep/filter.dat", "access.log", "access.log.1",
                                                       "--add-filter", "visitors:b.example.com"});
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(readFile(filter), "b.example.com\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
    // The next run reads it, here for standard input, and writes it again.
    const ProgramResult next = runProgram(dir.path(), {"--filter-file=" + filter, "--report", "filter", "-",
                                                       "--add-filter", "visitors:a.example.com"},
                                          (dir.path() / "access.log").string());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find(" a.example.com "), std::string::npos) << next.out;
    // The name read from the file stays in front and the new one follows, although the visitor it
    // names does not occur in this run's log.
    EXPECT_EQ(readFile(filter), "b.example.com\r\na.example.com\r\n");
    // --no-save holds for it.
    const ProgramResult look = runProgram(dir.path(), {"--filter-file", filter, "--no-save", "access.log",
                                                       "--remove-filter", "visitors:a.example.com"});
    EXPECT_EQ(look.status, 0) << look.err;
    EXPECT_EQ(readFile(filter), "b.example.com\r\na.example.com\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
}

TEST(ZembratReportLogs, AFilterFileThatIsOneOfTheLogsIsRefusedAndNothingIsWritten) {
    TempDir dir;
    const std::string newer = logOfVisitor("a.example.com", "02/Mar/2021");
    const std::string older = logOfVisitor("b.example.com", "01/Mar/2021");
    dir.write("access.log", newer);
    dir.write("access.log.1", older);
    // The link has a name of its own, so comparing names would not find that it is the log; the
    // files themselves have to be compared.
    fs::create_symlink(dir.path() / "access.log", dir.path() / "link.dat");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string named, log;
    };
    const Case cases[] = {
        {"the second log", {"--filter-file", "access.log", "access.log.1", "access.log"}, "access.log", "access.log"},
        {"the first log", {"--filter-file", "access.log.1", "access.log.1", "access.log"}, "access.log.1", "access.log.1"},
        {"a link to a log", {"--filter-file", "link.dat", "access.log"}, "link.dat", "access.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // With an edit there is something to save. Without the refusal this run would put a filter
        // list in the place of the log.
        args.insert(args.end(), {"--add-filter", "visitors:a.example.com"});
        const ProgramResult result = runProgram(dir.path(), args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(withoutFolder(result.err, dir.path()),
                  "zembrat-report: Filter file \"" + c.named + "\" is the log \"" + c.log +
                      "\": it is neither read nor written.\n");
        EXPECT_EQ(result.out, "");
        // Both logs are compared in full after each case, since a harmful write could hit the one
        // that is not named in the message.
        EXPECT_EQ(readFile(dir.path() / "access.log"), newer);
        EXPECT_EQ(readFile(dir.path() / "access.log.1"), older);
        EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
    }
}

TEST(ZembratReportLogs, AFilterFileBesideTheFirstLogThatIsAnotherLogIsNeitherReadNorWritten) {
    // A log that happens to be called Zembrat.dat, read with an older one.
    TempDir dir;
    const std::string named = logOfVisitor("a.example.com", "02/Mar/2021");
    dir.write("Zembrat.dat", named);
    dir.write("access.log", logOfVisitor("b.example.com", "01/Mar/2021"));
    // Here the user asked for no filter file. The name arises because the older access.log comes
    // first in time and its folder's Zembrat.dat happens to be the other log. So the load goes on
    // with a notice and status 0, where --filter-file naming a log is refused.
    const ProgramResult result = runProgram(dir.path(), {"Zembrat.dat", "access.log", "--add-filter", "visitors:a.example.com"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(withoutFolder(result.err, dir.path()),
              "zembrat-report: Filter file \"Zembrat.dat\" is the log itself: it is neither read nor written.\n");
    // The edit is given up and the log stays as it was.
    EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), named);
}

TEST(ZembratReportLogs, SeveralLogsThatCannotBeReadAsOneStopBeforeAnythingIsWritten) {
    TempDir dir;
    dir.write("access.log", logOfVisitor("a.example.com", "02/Mar/2021"));
    fs::create_symlink(dir.path() / "access.log", dir.path() / "same.log");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"named twice", {"access.log", "access.log"}, "File \"access.log\" is named twice."},
        {"by another name", {"access.log", "same.log"}, "File \"same.log\" is the same file as \"access.log\"."},
        {"standard input among them", {"access.log", "-"}, "Standard input can be read only as the one log of a load."},
        {"one missing", {"access.log", "gone.log"}, "File \"gone.log\" does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // The edit again makes sure that a filter file would appear if the run got far enough to
        // save.
        args.insert(args.end(), {"--add-filter", "visitors:a.example.com"});
        // Each case gets an input, though only the one with a dash has a use for it. That one must
        // fail because of the mixture, not because there was nothing to read.
        const ProgramResult result = runProgram(dir.path(), args, (dir.path() / "access.log").string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(withoutFolder(result.err, dir.path()), "zembrat-report: " + c.err + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
    }
}

TEST(ZembratReportLinePaths, EveryBundledLogGivesTheSameReportsOnEveryLinePath) {
    const std::vector<std::string> logs = {
        (fs::path(ZEMBRAT_EXAMPLES_DIR) / "elastic_apache_logs.log").string(),
        (fs::path(ZEMBRAT_EXAMPLES_DIR) / "basjes_hackers-access.log").string(),
        (fs::path(ZEMBRAT_CLI_FIXTURES) / "visits.log").string(),
        (fs::path(ZEMBRAT_FIXTURES_DIR) / "reports" / "site.log").string(),
        (fs::path(ZEMBRAT_FIXTURES_DIR) / "symbols" / "fields.log").string(),
    };
    // A std::string gives the terminated text that setenv and unsetenv need.
    const std::string variable(linePathVariable);
    for (const std::string& log : logs) {
        const std::string content = readFile(log);
        std::string expected, expectedErr;
        // The first path sets the expected output and the other two are compared with it, so the
        // reference must stay at the front of this list.
        for (const char* path : {"reference", "sse2", "avx2"}) {
            SCOPED_TRACE(log + " on " + path);
            TempDir dir;
            dir.write("access.log", content);
            ::setenv(variable.c_str(), path, 1);
            const ProgramResult result = runProgram(dir.path(), {"--all", "access.log"});
            ::unsetenv(variable.c_str());
            EXPECT_EQ(result.status, 0) << result.err;
            const std::string out = withoutFolder(maskLoadTime(result.out), dir.path());
            // Still empty means that this is the first path. Its output is stored and there is
            // nothing to compare yet; a report is never empty, so the later passes do not come
            // here again.
            if (expected.empty()) {
                expected = out;
                expectedErr = withoutFolder(result.err, dir.path());
                continue;
            }
            EXPECT_EQ(firstDifference(out, expected), "");
            // Which lines are rejected, and how the first is quoted, must not depend on the path
            // either.
            EXPECT_EQ(withoutFolder(result.err, dir.path()), expectedErr);
        }
    }
}

TEST(ZembratReportLinePaths, AnUnknownLinePathFailsWithItsMessage) {
    LogFolder folder("visits.log");
    ::setenv(std::string(linePathVariable).c_str(), "fast", 1);
    // The variable is taken back right after the run, before the checks, so that later tests start
    // without it.
    const ProgramResult result = runProgram(folder.path(), {"access.log"});
    ::unsetenv(std::string(linePathVariable).c_str());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("ZEMBRAT_LINE_PATH must be reference, sse2 or avx2."), std::string::npos) << result.err;
}

}  // namespace

namespace {

// Every line of `text` that does not start with `prefix`.
std::string withoutLinesStarting(const std::string& text, std::string_view prefix) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // `end` is set behind the line end, so a kept line carries its own and a last line without
        // one is passed on unchanged.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        if (line.substr(0, prefix.size()) != prefix) kept += line;
        start = end;
    }
    return kept;
}

// The reports that must not change with the layout: every line but the
// log's name and its size in bytes (the layouts differ in length).
std::string comparableReports(const std::string& out) {
    // The masking comes first because it makes sure that each line is closed, on which
    // withoutLogFileLine relies.
    return withoutLinesStarting(withoutLogFileLine(maskLoadTime(out)), " File size:");
}

// A combined log rewritten line by line: `rewrite` gets the client, the
// identity and user ("- -" and the blank after them), the rest from the
// time stamp on, and the line's number.
std::string rewrittenLog(const std::string& log,
                         const std::function<std::string(std::string_view, std::string_view, std::string_view, int)>& rewrite) {
    std::string out;
    size_t start = 0;
    for (int number = 1; start < log.size(); ++number) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string_view line(log.data() + start, end - start);
        start = end + 1;
        // The first blank ends the client and the first " [" ends the user. In "h - - [01/Mar"
        // they are at 1 and 5, which gives "h", then "- - " with its trailing blank, then the rest
        // from the bracket on. Each line of the log must have both.
        const size_t client = line.find(' ');
        const size_t time = line.find(" [");
        out += rewrite(line.substr(0, client), line.substr(client + 1, time - client), line.substr(time + 1), number);
        out += '\n';
    }
    return out;
}

using Parts = std::string_view;

// A field after the agent only where the line ends with the agent's quote (a
// line cut inside its agent would take the field into it).
std::string after(std::string_view rest, const std::string& field) {
    // A cut line is returned without the field, so it stays as unreadable or readable as it was in
    // the original.
    return std::string(rest) + (rest.ends_with('"') ? field : "");
}

}  // namespace

// Each bundled log rewritten into five layouts gives the reports of the
// original, read with the layout's --log-format and found by its first lines.
TEST(ZembratReportFormats, EveryBundledLogInFiveLayoutsGivesTheReportsOfTheOriginal) {
    struct Layout {
        const char* name;
        const char* format;
        // Applies only when no format is named; with --log-format the user has already said what
        // the layout is, and no message is due.
        bool told;  // standard error names the layout found by the first lines
        std::function<std::string(Parts, Parts, Parts, int)> rewrite;
    };
    const std::vector<Layout> layouts = {
        {"virtual host first", "vhost_combined", true,
         [](Parts c, Parts iu, Parts rest, int) { return "www.example.com:443 " + std::string(c) + " " + std::string(iu) + std::string(rest); }},
        {"no identity and user", "noident_combined", true,
         [](Parts c, Parts, Parts rest, int) { return std::string(c) + " " + std::string(rest); }},
        {"X-Forwarded-For last", "combined_xff", false,
         [](Parts c, Parts iu, Parts rest, int n) {
             return std::string(c) + " " + std::string(iu) + after(rest, " \"10.0." + std::to_string(n % 250) + ".1, 192.168.0.2\"");
         }},
        {"request time last", "%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" %D", false,
         [](Parts c, Parts iu, Parts rest, int n) { return std::string(c) + " " + std::string(iu) + after(rest, " " + std::to_string(n * 7 % 5000)); }},
        {"the host and port around it",
         "$host $remote_addr - $remote_user [$time_local] \"$request\" $status $body_bytes_sent \"$http_referer\" "
         "\"$http_user_agent\" $server_port",
         true,
         [](Parts c, Parts iu, Parts rest, int n) {
             return "site" + std::to_string(n % 3) + ".example " + std::string(c) + " " + std::string(iu) + after(rest, " 443");
         }},
    };
    for (const char* name : {"elastic_apache_logs.log", "basjes_hackers-access.log"}) {
        const std::string content = readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / name);
        TempDir plainDir;
        plainDir.write("access.log", content);
        const ProgramResult plain = runProgram(plainDir.path(), {"--no-save", "--all", "access.log"});
        ASSERT_EQ(plain.status, 0) << name << plain.err;
        const std::string expected = comparableReports(plain.out);
        for (const Layout& layout : layouts) {
            TempDir dir;
            dir.write("access.log", rewrittenLog(content, layout.rewrite));
            // Both runs use the same folder. That works because --no-save keeps the first from
            // leaving a filter file for the second.
            for (const bool named : {true, false}) {
                SCOPED_TRACE(std::string(name) + ", " + layout.name + (named ? " with --log-format" : " found by its first lines"));
                std::vector<std::string> args{"--no-save", "--all", "access.log"};
                if (named) args.insert(args.begin(), {"--log-format", layout.format});
                const ProgramResult result = runProgram(dir.path(), args);
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(firstDifference(comparableReports(result.out), expected), "");
                const bool told = result.err.find("zembrat-report: the lines were read as ") != std::string::npos;
                EXPECT_EQ(told, layout.told && !named) << result.err;
                // A search without success gives npos on both sides, so a layout must not bring
                // rejected lines into a log that had none.
                EXPECT_EQ(result.err.find("were not in"), plain.err.find("were not in")) << result.err;
            }
        }
    }
}

// Rotated files keep the layout of their day: each file's first lines choose
// its own, so an old combined file, a file with the virtual host first and
// one without identity and user read as the one plain log.
TEST(ZembratReportFormats, EachOfSeveralFilesIsReadInTheLayoutOfItsOwnFirstLines) {
    const std::string content = readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / "elastic_apache_logs.log");
    TempDir plainDir;
    plainDir.write("access.log", content);
    const ProgramResult plain = runProgram(plainDir.path(), {"--no-save", "--all", "access.log"});
    ASSERT_EQ(plain.status, 0) << plain.err;

    // Cutting the log in time order gives files that can be told apart by their first times, so
    // the program can restore the order however they are named.
    const Rotated parts = cutInThree(content);
    TempDir dir;
    dir.write("access.log.2", parts.parts[0]);
    dir.write("access.log.1", rewrittenLog(parts.parts[1], [](Parts c, Parts iu, Parts rest, int) {
                  return "www.example.com:443 " + std::string(c) + " " + std::string(iu) + std::string(rest);
              }));
    dir.write("access.log", rewrittenLog(parts.parts[2], [](Parts c, Parts, Parts rest, int) {
                  return std::string(c) + " " + std::string(rest);
              }));
    // The newest file comes first on the command line. The layout chosen for one file must not be
    // carried over to the next, or the lines of the others would be rejected.
    const ProgramResult result = runProgram(dir.path(), {"--no-save", "--all", "access.log", "access.log.1", "access.log.2"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(firstDifference(comparableReports(result.out), comparableReports(plain.out)), "");
    EXPECT_EQ(result.err.find("were not in"), std::string::npos) << result.err;
}

// Behind a proxy every line's connecting address is the proxy's; the
// visitor is the first public member of X-Forwarded-For (IPv6 ones too).
TEST(ZembratReportFormats, ClientFromXForwardedForBehindAProxy) {
    for (const char* name : {"elastic_apache_logs.log", "basjes_hackers-access.log"}) {
        const std::string content = readFile(fs::path(ZEMBRAT_EXAMPLES_DIR) / name);
        TempDir plainDir;
        plainDir.write("access.log", content);
        const ProgramResult plain = runProgram(plainDir.path(), {"--no-save", "--all", "access.log"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        TempDir dir;
        dir.write("access.log", rewrittenLog(content, [](Parts c, Parts iu, Parts rest, int n) {
                      // A line cut inside its agent keeps its own client.
                      if (!rest.ends_with('"')) return std::string(c) + " " + std::string(iu) + std::string(rest);
                      // The lines take turns with two kinds of hops that must be passed over: a
                      // private IPv4 address on even lines, the word unknown and a local IPv6
                      // address on odd ones. Taking simply the first member would be wrong on each
                      // of them.
                      const std::string hops = n % 2 == 0 ? "10.1.2.3, " : "unknown, fd00::1, ";
                      // The real client stands between the hops and one more private address, so
                      // neither end of the list gives the right answer. The connecting address is
                      // the same on each rewritten line.
                      return "10.0.0.1 " + std::string(iu) + std::string(rest) + " \"" + hops + std::string(c) +
                             ", 192.168.7.7\"";
                  }));
        struct Run {
            const char* name;
            std::vector<std::string> args;
            bool likeTheOriginal;
        };
        // The last run is the counterpart: it reads the same field but leaves the client at the
        // connecting address, so its reports must differ. If they were alike, the three runs
        // before it would prove nothing.
        const std::vector<Run> runs = {
            {"named format", {"--client", "x-forwarded-for", "--log-format", "combined_xff"}, true},
            {"nginx format", {"--client", "x-forwarded-for", "--log-format", "nginx_main"}, true},
            {"format found by the first lines", {"--client", "x-forwarded-for"}, true},
            {"the connecting address", {"--log-format", "combined_xff"}, false},
        };
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(name) + ", " + run.name);
            std::vector<std::string> args = run.args;
            args.insert(args.end(), {"--no-save", "--all", "access.log"});
            const ProgramResult result = runProgram(dir.path(), args);
            EXPECT_EQ(result.status, 0) << result.err;
            // Compares two truth values, so the one expectation serves both for runs that must
            // match and for the one that must not.
            EXPECT_EQ(firstDifference(comparableReports(result.out), comparableReports(plain.out)) == "", run.likeTheOriginal);
        }
        const ProgramResult proxy = runProgram(dir.path(), {"--no-save", "--report", "unknowns", "access.log"});
        EXPECT_NE(proxy.out.find("10.0.0.1"), std::string::npos) << "without --client the proxy is the visitor";
    }
}

TEST(ZembratReportFormats, FormatErrorsAreUsageErrorsThatNameTheDirective) {
    TempDir dir;
    dir.write("access.log", cliFixture("visits.log"));
    // A format that cannot be understood is a wrong command line, with status 2 and the hint. The
    // last case is a proper format that lacks the field --client asks for; it is told as a failure
    // to read that file, with status 1.
    const std::vector<StatusCase> cases = {
        {"unknown Apache directive", {"--log-format", "%h %l %u %t \"%r\" %>s %Z", "access.log"}, 2,
         "zembrat-report: --log-format: unknown directive \"%Z\"\nTry 'zembrat-report --help' for more information.\n"},
        {"unknown nginx variable", {"--log-format", "$remote_addr [$time_local] $nonsense", "access.log"}, 2,
         "zembrat-report: --log-format: unknown variable \"$nonsense\"\nTry 'zembrat-report --help' for more information.\n"},
        {"unknown client field", {"--client", "via", "access.log"}, 2,
         "zembrat-report: --client: 'via' is not one of address, x-forwarded-for\nTry 'zembrat-report --help' for more information.\n"},
        {"a format without the forwarded-for field", {"--client", "x-forwarded-for", "--log-format", "combined", "access.log"}, 1,
         "zembrat-report: File \"" + (dir.path() / "access.log").string() +
             "\" cannot be read: the format has no X-Forwarded-For field (%{X-Forwarded-For}i or $http_x_forwarded_for).\n"},
    };
    // One folder serves all cases, because none of them may leave anything behind; the check after
    // the loop covers them together.
    for (const StatusCase& c : cases) {
        const ProgramResult result = runProgram(dir.path(), c.args);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat")) << "a load that could not read the log writes no filter file";
    // A line that does not fit the format is told with its own text.
    dir.write("mapped.log", "10.0.0.1 [10/Oct/1999:13:55:36 -0700] \"GET / HTTP/1.0\" 200 5\n"
                            "10.0.0.2 - - [10/Oct/1999:13:55:37 -0700] \"GET / HTTP/1.0\" OK 5\n");
    // The first line fits the named format. The second has two dashes too many and OK in place of
    // a status, so it is rejected and quoted as it stands. One line was read, which makes the run
    // a success, and the message speaks of the log's format because the user named one.
    const ProgramResult mapped = runProgram(dir.path(), {"--no-save", "--log-format", "noident_common", "mapped.log"});
    EXPECT_EQ(mapped.status, 0);
    EXPECT_EQ(mapped.err, "zembrat-report: 1 of 2 lines were not in the log's format; the first is line 2: "
                          "10.0.0.2 - - [10/Oct/1999:13:55:37 -0700] \"GET / HTTP/1.0\" OK 5\n");
}
