// Faults met from outside around the filter file: a file too large to be a
// filter file, a table too small for its names, a save cut short by a
// signal, a folder the user cannot write, two loads of the same folder at
// once, and a log path with control characters. The log's bytes and
// modification time stay unchanged around every case.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "reports/catalog.h"
#include "reports/reports.h"
#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// The tests build a temporary folder with a small log and, in most cases, a Zembrat.dat beside it,
// load the log with runEngine, and in all but the last test edit the filtered names and let close
// save them. What happened is then judged from outside the engine by the filter file's bytes or
// stat data, the folder listing and a snapshot of the log, and from inside by the context's error
// and notices. Sessions share nothing but the folder, so the order of runEngine and close between
// two of them decides who may save. The names added by the edits, /a.html and /b.html, are the two
// files requested in the log of twoLines.
std::string twoLines() {
    return logLine("a.example.com", "/a.html", 10, 100) + logLine("b.example.com", "/b.html", 11, 200);
}

// Directory iteration has no fixed order, so the names are sorted before they are compared. The
// sort goes by byte value, which puts the capital Z of "Zembrat.dat" before "access.log" in the
// expected lists. A leftover temporary file of whatever name makes the list differ.
std::vector<std::string> folderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string quotedFilterPath(const TempDir& dir) { return "\"" + (dir.path() / "Zembrat.dat").string() + "\""; }

TEST(FilterFileFaults, AFileTooLargeToBeAFilterFileIsReportedKeptAndNotUsed) {
    struct Case {
        const char* name;
        int64_t size;  // a sparse file of NUL bytes
    };
    // The first size is the smallest one past the limit. The second is 107,374,182,400 bytes,
    // which a 32-bit int cannot hold, hence the shift on int64_t.
    const Case cases[] = {
        {"one byte over the limit", filterFileBytesLimit + 1},
        {"100 GiB", int64_t{100} << 30},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string log = dir.write("access.log", twoLines());
        const std::string filter = dir.write("Zembrat.dat", "/a.html\r\n");
        // Growing the nine-byte file keeps its valid first line, so /a.html would turn up among
        // the filtered names if the start of the file were read after all.
        ASSERT_EQ(::truncate(filter.c_str(), static_cast<off_t>(c.size)), 0) << c.name;
        const FileSnapshot logBefore = FileSnapshot::of(log);
        // Size and time come from stat, which reads no content, so the 100 GiB case stays quick.
        struct stat filterBefore {};
        ASSERT_EQ(::stat(filter.c_str(), &filterBefore), 0);
        TestSession session;
        EngineContext& ctx = session.log;
        runEngine(ctx, log);
        ASSERT_EQ(ctx.error(), "") << c.name;
        EXPECT_EQ(filteredNames(ctx), std::vector<std::string>{}) << c.name << ": its names were used";
        EXPECT_EQ(ctx.filterFile.notices,
                  std::vector<std::string>{"Filter file " + quotedFilterPath(dir) + " is larger than " +
                                           std::to_string(filterFileBytesLimit) + " bytes: it is kept and not used."})
            << c.name;
        // The edit gives close something to save. Without it, an untouched file could simply mean
        // that nothing had changed.
        addToFilter(ctx.symbols, "/b.html", 0);
        close(ctx);
        struct stat filterAfter {};
        ASSERT_EQ(::stat(filter.c_str(), &filterAfter), 0);
        EXPECT_EQ(filterAfter.st_size, c.size) << c.name << ": the file was replaced";
        EXPECT_EQ(filterAfter.st_mtim.tv_nsec, filterBefore.st_mtim.tv_nsec) << c.name;
        EXPECT_EQ(FileSnapshot::of(log), logBefore) << c.name << ": the log was written";
    }
}

TEST(FilterFileFaults, ASignalDuringTheSaveLeavesNoTemporaryFile) {
    // A file-size limit of a few bytes: the write of the temporary file
    // raises SIGXFSZ, whose default action ends the process.
    TempDir dir;
    const std::string log = dir.write("access.log", twoLines());
    const std::string filter = dir.write("Zembrat.dat", "/b.html\r\n");
    const FileSnapshot logBefore = FileSnapshot::of(log);
    const FileSnapshot filterBefore = FileSnapshot::of(filter);
    // Even one name such as /a.html takes nine bytes with its CR LF, so a save of a single name
    // already runs past this limit.
    constexpr rlim_t tinyFileBytes = 4;
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // An ignored signal stays ignored across fork. The write would then fail with an error
        // instead of ending the child, and the status check below would not hold.
        std::signal(SIGXFSZ, SIG_DFL);
        TestSession session;
        EngineContext& ctx = session.log;
        runEngine(ctx, log);
        addToFilter(ctx.symbols, "/a.html", 0);
        // The limit is set after the load and the edit so that it meets the save, and inside the
        // child so that the parent can go on writing files.
        rlimit small{tinyFileBytes, tinyFileBytes};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // The signal is expected inside this call. If close returns, the child exits with 0 and
        // the parent sees a normal exit, which fails the test.
        close(ctx);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Both halves matter: the process must still end by SIGXFSZ, so the signal may not be
    // swallowed, and the listing below must show no temporary file.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(folderListing(dir.path()), (std::vector<std::string>{"Zembrat.dat", "access.log"}));
    EXPECT_EQ(FileSnapshot::of(filter), filterBefore);
    EXPECT_EQ(FileSnapshot::of(log), logBefore);
}

// A run holds the filter file from its load until its close. The second runEngine blocks this
// thread meanwhile, so the first session has to be edited and closed from another one.
TEST(FilterFileFaults, ASecondLoadOfTheFolderWaitsForTheFirstOnesSave) {
    TempDir dir;
    const std::string log = dir.write("access.log", twoLines());
    const FileSnapshot logBefore = FileSnapshot::of(log);
    TestSession first;
    runEngine(first.log, log);
    ASSERT_EQ(first.log.error(), "");
    // The first run edits and saves a moment after the second one started.
    std::thread editor([&] {
        // The pause must be shorter than the time a load waits before it gives up, a case the next
        // test covers. If the second load starts late and finds the file already free, the test
        // still passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        addToFilter(first.log.symbols, "/a.html", 0);
        close(first.log);
    });
    TestSession second;
    runEngine(second.log, log);
    // The join comes before the next ASSERT because a failed one returns from the test, and
    // destroying a thread that is still joinable ends the program.
    editor.join();
    ASSERT_EQ(second.log.error(), "");
    // The name is present only if the second load read the file after the first session had saved
    // it.
    EXPECT_EQ(filteredNames(second.log), std::vector<std::string>{"/a.html"});
    EXPECT_EQ(second.log.filterFile.notices, std::vector<std::string>{});
    addToFilter(second.log.symbols, "/b.html", 0);
    close(second.log);
    EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), "/a.html\r\n/b.html\r\n");
    EXPECT_EQ(FileSnapshot::of(log), logBefore);
}

// Both sessions run on one thread and the first stays open, so nothing can release the file during
// the second load and its wait has to run out.
TEST(FilterFileFaults, ALockHeldTooLongIsReportedAndTheRunDoesNotSave) {
    TempDir dir;
    const std::string log = dir.write("access.log", twoLines());
    const FileSnapshot logBefore = FileSnapshot::of(log);
    TestSession first;
    runEngine(first.log, log);
    TestSession second;
    runEngine(second.log, log);
    ASSERT_EQ(second.log.error(), "");
    EXPECT_EQ(second.log.filterFile.notices,
              std::vector<std::string>{"Filter file " + quotedFilterPath(dir) +
                                       " is in use by another run: the edits of this one are not saved."});
    addToFilter(second.log.symbols, "/b.html", 0);
    close(second.log);
    addToFilter(first.log.symbols, "/a.html", 0);
    close(first.log);
    EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), "/a.html\r\n");
    EXPECT_EQ(FileSnapshot::of(log), logBefore);
}

// A folder the unprivileged user may enter and read but not write.
void makeReadOnly(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// Without write permission on the folder no temporary file can be created there, so the save has
// to go into the existing file, and that file's own mode decides whether it succeeds.
TEST(FilterFileFaults, InAFolderTheUserCannotWriteTheFileIsRewrittenInPlace) {
    struct Case {
        const char* name;
        fs::perms filterMode;
        std::string wantedFile;
        std::vector<std::string> wantedNotices;  // {} or the one notice
    };
    // The old content is 56 bytes and the new one, /a.html with CR LF, is 9. A rewrite in place
    // that did not shorten the file would leave 47 old bytes behind the new name.
    const std::string longOld = "/an-old-name-longer-than-the-new-content.html\r\n/c.html\r\n";
    const Case cases[] = {
        {"a file the user may write", fs::perms::all, "/a.html\r\n", {}},
        {"a read-only file", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, longOld,
         {"could not be saved: Permission denied."}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path folder = dir.path() / "logs";
        fs::create_directory(folder);
        const std::string log = (folder / "access.log").string();
        const std::string filter = (folder / "Zembrat.dat").string();
        {
            std::FILE* f = std::fopen(log.c_str(), "wb");
            const std::string text = twoLines();
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            f = std::fopen(filter.c_str(), "wb");
            std::fwrite(longOld.data(), 1, longOld.size(), f);
            std::fclose(f);
        }
        fs::permissions(filter, c.filterMode);
        // The folder is closed last, since an ordinary user could not create the two files in it
        // afterwards.
        makeReadOnly(folder);
        const FileSnapshot logBefore = FileSnapshot::of(log);
        bool skipped = false;
        std::vector<std::string> notices;
        // Permission bits do not hold root back, so the load and the save run as an unprivileged
        // user. The body answers with its return value and prints unexpected notices to stderr.
        const bool passed = asUnprivilegedUser(
            [&] {
                TestSession session;
                EngineContext& ctx = session.log;
                runEngine(ctx, log);
                if (ctx.failed()) return false;
                removeFromFilter(ctx.symbols, "/an-old-name-longer-than-the-new-content.html", 0);
                removeFromFilter(ctx.symbols, "/c.html", 0);
                addToFilter(ctx.symbols, "/a.html", 0);
                close(ctx);
                const std::string prefix = "Filter file \"" + filter + "\" ";
                std::vector<std::string> got;
                for (const std::string& n : ctx.filterFile.notices) {
                    // The path differs from run to run, so it is cut off before the comparison
                    // with the table. A notice that starts differently gets a mark and so cannot
                    // match a wanted one.
                    got.push_back(n.starts_with(prefix) ? n.substr(prefix.size()) : "(other) " + n);
                }
                if (got != c.wantedNotices) {
                    for (const std::string& n : ctx.filterFile.notices) std::fprintf(stderr, "notice: %s\n", n.c_str());
                    return false;
                }
                return true;
            },
            skipped);
        if (skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
        EXPECT_TRUE(passed) << c.name << ": see the notices above";
        EXPECT_EQ(readFile(filter), c.wantedFile) << c.name;
        EXPECT_EQ(folderListing(folder), (std::vector<std::string>{"Zembrat.dat", "access.log"})) << c.name;
        EXPECT_EQ(FileSnapshot::of(log), logBefore) << c.name;
        // An ordinary user cannot delete files from a folder without write permission, so it is
        // given back before the temporary folder goes.
        fs::permissions(folder, fs::perms::all);
    }
}

TEST(FilterFileFaults, ControlCharactersOfTheLogPathAreShownEscaped) {
    TempDir dir;
    // The name has two characters with a letter escape, line feed and tab, and one that needs the
    // hexadecimal form.
    const std::string log = dir.write("a\nb\tc\x01.log", twoLines());
    const FileSnapshot logBefore = FileSnapshot::of(log);
    TestSession session;
    EngineContext& ctx = session.log;
    runEngine(ctx, log);
    ASSERT_EQ(ctx.error(), "");
    session.accumulate();
    session.sink.lines.clear();
    runReport(session.request(), reportGeneral, sortByCount, "*");
    // Each doubled backslash is one backslash in the output, so the line feed must appear as the
    // two characters \n and the byte 1 as the four characters \x01.
    const std::string wanted = " Log file:     " + dir.path().string() + "/a\\nb\\tc\\x01.log ";
    const std::vector<std::string> lines = session.sink.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << "no line " << wanted;
    // All lines of the report are searched, so a raw control character is also caught outside the
    // log file line.
    for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\n\t\x01"), std::string::npos) << line;
    close(ctx);
    EXPECT_EQ(FileSnapshot::of(log), logBefore);
}

}  // namespace
