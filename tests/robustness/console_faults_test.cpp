// zembrat-report under faults from outside: a log that is the filter file
// under some name or link, a standard output closed early, a command whose
// filter edits fail part-way, and memory running out at every point of a
// run. The log's bytes and modification time stay unchanged in every case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reports/agent_cache.h"
#include "reports/agent_classes.h"
#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;      // exit status; -1 when ended by a signal
    int signal = 0;       // the signal that ended it
    std::string out;
    std::string err;
};

struct RunSetup {
    bool closedOutput = false;           // stdout a pipe whose reader has gone
    std::optional<rlim_t> addressSpace;  // RLIMIT_AS in bytes
};

ProgramRun runProgram(const fs::path& folder, const std::vector<std::string>& args, const RunSetup& setup = {}) {
    TempDir capture;
    const std::string outPath = (capture.path() / "stdout").string();
    const std::string errPath = (capture.path() / "stderr").string();
    std::string exe = ZEMBRAT_REPORT_EXE;
    std::vector<std::string> copies = args;
    std::vector<char*> argv{exe.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Under a memory limit the program runs without the agent pattern
    // cache: where it runs out must not depend on whether another test left
    // a cache behind. It reads the tests' small pattern file: RE2 ends the
    // process when it runs short in some steps of compiling a pattern, so
    // with the installed file's 1,162 patterns a limit would sometimes end
    // in that abort rather than in the program's own message.
    const std::string noCache = std::string(agentCacheVariable) + "=";
    std::string patterns = std::string(agentPatternsVariable) + "=" + fixturePath("agents/regexes.yaml");
    const auto isSetting = [](const char* entry, const std::string& setting) {
        const size_t name = setting.find('=') + 1;
        return std::strncmp(entry, setting.c_str(), name) == 0;
    };
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!setup.addressSpace || (!isSetting(*e, noCache) && !isSetting(*e, patterns))) envp.push_back(*e);
    }
    if (setup.addressSpace) {
        envp.push_back(const_cast<char*>(noCache.c_str()));
        envp.push_back(patterns.data());
    }
    envp.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (setup.closedOutput) {
        if (::pipe(pipeEnds) != 0) return {};
        ::close(pipeEnds[0]);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = setup.closedOutput ? pipeEnds[1] : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0) _exit(127);
        if (setup.addressSpace) {
            const rlimit limit{*setup.addressSpace, *setup.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (setup.closedOutput) ::close(pipeEnds[1]);
    ProgramRun run;
    int waitStatus = 0;
    if (child > 0 && ::waitpid(child, &waitStatus, 0) == child) {
        if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
        if (WIFSIGNALED(waitStatus)) run.signal = WTERMSIG(waitStatus);
    }
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

std::string twoDayLog() {
    return logLine("a.example.com", "/a.html", 10, 100) + logLine("b.example.com", "/b.html", 11, 200);
}

TEST(ConsoleFaults, TheLogIsNeverReplacedByTheFilterFile) {
    struct Case {
        const char* name;
        const char* logName;   // the file holding the log's bytes
        const char* linkName;  // another name for it, or nullptr
        bool hardLink;
        const char* argument;  // the log as the command names it
    };
    const Case cases[] = {
        {"a log named Zembrat.dat", "Zembrat.dat", nullptr, false, "Zembrat.dat"},
        {"Zembrat.dat a hard link of the log", "access.log", "Zembrat.dat", true, "access.log"},
        {"Zembrat.dat a symbolic link to the log", "access.log", "Zembrat.dat", false, "access.log"},
        {"the log a symbolic link to Zembrat.dat", "Zembrat.dat", "access.log", false, "access.log"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string log = dir.write(c.logName, twoDayLog());
        if (c.linkName != nullptr) {
            if (c.hardLink) {
                fs::create_hard_link(log, dir.path() / c.linkName);
            } else {
                fs::create_symlink(c.logName, dir.path() / c.linkName);
            }
        }
        const FileSnapshot before = FileSnapshot::of(log);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.argument}, {"--add-filter", "files:/a.html", c.argument}}) {
            const ProgramRun run = runProgram(dir.path(), args);
            EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
            EXPECT_EQ(run.err, "zembrat-report: Filter file \"" + (dir.path() / "Zembrat.dat").string() +
                                   "\" is the log itself: it is neither read nor written.\n")
                << c.name;
            EXPECT_EQ(FileSnapshot::of(log), before) << c.name << ": the log was written";
        }
        if (c.linkName != nullptr) {
            EXPECT_EQ(fs::is_symlink(dir.path() / c.linkName), !c.hardLink) << c.name << ": the link was replaced";
        }
    }
}

TEST(ConsoleFaults, AClosedOutputEndsThePrintingAndTheEditIsStillSaved) {
    TempDir dir;
    const std::string log = dir.write("access.log", twoDayLog());
    const FileSnapshot before = FileSnapshot::of(log);
    const ProgramRun run = runProgram(dir.path(), {"--add-filter", "files:/a.html", "--all", "access.log"}, {.closedOutput = true, .addressSpace = std::nullopt});
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zembrat-report: error writing the output: Broken pipe\n");
    EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), "/a.html\r\n");
    EXPECT_EQ(FileSnapshot::of(log), before);
}

TEST(ConsoleFaults, TheEditsOfACommandAllHoldOrNone) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // the log follows
        int status;
        std::string err;
        std::string filterFile;  // after the run; it held "/old.html" before
    };
    const std::string old = "/old.html\r\n";
    const Case cases[] = {
        {"every edit names an item", {"--add-filter", "files:/a.html", "--add-filter", "visitors:b.example.com"}, 0,
         "", old + "/a.html\r\nb.example.com\r\n"},
        {"the second edit names no item", {"--add-filter", "files:/a.html", "--add-filter", "visitors:no.such.host"}, 1,
         "zembrat-report: no item 'no.such.host' in this log\n", old},
        {"the first edit names no item", {"--add-filter", "visitors:no.such.host", "--add-filter", "files:/a.html"}, 1,
         "zembrat-report: no item 'no.such.host' in this log\n", old},
        {"a removal then a failing history", {"--remove-filter", "files:/old.html", "--history", "files:/nope.html"}, 1,
         "zembrat-report: no item '/nope.html' in this log\n", old},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string log = dir.write("access.log", twoDayLog() + logLine("c.example.com", "/old.html", 12));
        dir.write("Zembrat.dat", old);
        const FileSnapshot before = FileSnapshot::of(log);
        std::vector<std::string> args = c.args;
        args.push_back("access.log");
        const ProgramRun run = runProgram(dir.path(), args);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), c.filterFile) << c.name;
        EXPECT_EQ(FileSnapshot::of(log), before) << c.name;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

TEST(ConsoleFaults, RunningOutOfMemoryEndsInAMessageAndStatusOne) {
    // The address space is cut at steps over the range where the program
    // starts but cannot finish every report of the larger bundled log:
    // every run ends on its own, with the message of the step that failed.
    if (addressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits tried";
#ifdef ZEMBRAT_REPORT_STATIC
    GTEST_SKIP() << "the limits tried are those of the dynamically linked program";
#endif
    const std::string stepMessages[] = {
        "Not enough memory available for symbol table.",
        "Not enough memory available for the history.",
        "Not enough memory to load the log.",
        "Not enough memory to produce the report.",
        "Not enough memory to save the filter file.",
    };
    TempDir dir;
    const std::string log = copyExample(dir, "elastic_apache_logs.log");
    const FileSnapshot before = FileSnapshot::of(log);
    const std::string name = fs::path(log).filename().string();
    constexpr rlim_t kibibyte = 1024;
    constexpr rlim_t lowest = 10 * 1024 * kibibyte;
    constexpr rlim_t highest = 16 * 1024 * kibibyte;
    constexpr rlim_t step = 96 * kibibyte;
    int succeeded = 0;
    int failed = 0;
    for (rlim_t limit = lowest; limit <= highest; limit += step) {
        // The small range files of the tests: the installed ones need more
        // address space than the limits tried.
        const ProgramRun run = runProgram(dir.path(), {"--all", "--geoip-dir", fixturePath("geoip"), name},
                                          {.closedOutput = false, .addressSpace = limit});
        const std::string at = std::to_string(limit / kibibyte) + " KiB";
        EXPECT_EQ(run.signal, 0) << at << ": ended by signal " << run.signal << "; " << run.err;
        if (run.status == 0) {
            ++succeeded;
            // Memory that ran short is no fault of a file: it never becomes
            // a report's line about one.
            EXPECT_EQ(run.out.find("bad_alloc"), std::string::npos) << at;
        } else if (run.status != 127) {  // 127: too little even to start
            ++failed;
            EXPECT_EQ(run.status, 1) << at;
            bool known = false;
            for (const std::string& m : stepMessages) known |= run.err == "zembrat-report: " + m + "\n";
            EXPECT_TRUE(known) << at << ": " << run.err;
        }
        EXPECT_EQ(FileSnapshot::of(log), before) << at;
    }
    EXPECT_GT(failed, 0) << "no limit made the program fail";
    EXPECT_GT(succeeded, 0) << "no limit let the program finish";
}

}  // namespace
