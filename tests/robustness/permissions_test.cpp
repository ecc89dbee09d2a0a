// What a user without privileges meets: a log without read permission, a
// log folder that is read-only (no filter file can be written) and a filter
// file that exists but cannot be read. Run as the user "nobody" when the
// tests run as root, since root is stopped by no permission. Failures inside
// that child process are printed to standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// Loads small logs while file permissions stand in the way, then checks the error text, the sink's
// lines and what is left on disk. The tests set up their files and take snapshots with the rights
// of the test process, pass a check to runChecked and compare the snapshots afterwards. The check
// may run in a forked child, where a GoogleTest failure would be lost to the parent. So it reports
// through its bool result: expectText and expectTrue print the details and return a value that is
// gathered with &=, which lets the later checks run too.
bool expectText(std::string_view what, std::string_view actual, std::string_view wanted) {
    if (actual == wanted) return true;
    std::fprintf(stderr, "%.*s: got \"%.*s\", wanted \"%.*s\"\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(actual.size()), actual.data(), static_cast<int>(wanted.size()), wanted.data());
    return false;
}

bool expectTrue(std::string_view what, bool value) {
    if (!value) std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
    return value;
}

std::string twoLines() {
    return logLine("a.example.com", "/a.html", 10, 100, "http://www.example.org/start") +
           logLine("b.example.com", "/b.html", 11, 200, "http://www.example.org/start");
}

// A folder the unprivileged user may enter and read but not write.
void makeReadOnly(const fs::path& folder) {
    // Replaces the whole mode (0555), so the owner loses the write bit as well. That matters when
    // the tests do not run as root, because the process then owns the folder itself. The exec bits
    // stay, since opening a file inside needs them.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

void runChecked(const std::function<bool()>& check) {
    bool skipped = false;
    const bool passed = asUnprivilegedUser(check, skipped);
    // GTEST_SKIP returns from this function only, so the calling test still goes on to its
    // snapshot comparison.
    if (skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_TRUE(passed) << "see the messages above";
}

TEST(Permissions, UnreadableLogIsReportedAsMissing) {
    TempDir dir;
    const std::string path = dir.write("access.log", twoLines());
    // Not even the owner keeps read permission, so the load is refused as well when the check runs
    // in the test process itself.
    fs::permissions(path, fs::perms::none);
    // Taken after the mode change, since the mode is part of the comparison. Without root the
    // bytes cannot be read and are empty in both snapshots; the times and the mode are compared
    // all the same.
    const FileSnapshot before = FileSnapshot::of(path);
    runChecked([&] {
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        runEngine(ctx, path);
        const std::string message = "File \"" + path + "\" cannot be read: Permission denied.";
        bool ok = expectText("error", ctx.error(), message);
        // The comparison is exact: a line of one space, then the message, and nothing after it.
        ok &= expectTrue("lines", sink.texts() == std::vector<std::string>{" ", message});
        close(ctx);
        ok &= expectTrue("no filter file", !fs::exists(dir.path() / "Zembrat.dat"));
        return ok;
    });
    EXPECT_EQ(FileSnapshot::of(path), before);
}

TEST(Permissions, ReadOnlyFolderLoadsAndClosesSilently) {
    TempDir dir;
    const fs::path folder = dir.path() / "logs";
    fs::create_directory(folder);
    const std::string path = (folder / "access.log").string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const std::string log = twoLines();
        std::fwrite(log.data(), 1, log.size(), f);
        std::fclose(f);
    }
    // Must come after the log is written, as an owner without root could no longer create a file
    // here.
    makeReadOnly(folder);
    const FileSnapshot before = FileSnapshot::of(path);
    runChecked([&] {
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        runEngine(ctx, path);
        bool ok = expectText("load", ctx.error(), "");
        ok &= expectTrue("nothing reported by the load", sink.lines.empty());
        // An empty list means that no report left an error or stayed without a line.
        ok &= expectTrue("every report", runEveryReport(session).empty());
        addToFilter(ctx.symbols, "/a.html", 0);
        // Drops what is left from the reports, so that the check after the close sees only lines
        // of the close.
        sink.lines.clear();
        close(ctx);
        ok &= expectText("close", ctx.error(), "");
        ok &= expectTrue("nothing reported by the close", sink.lines.empty());
        ok &= expectTrue("no filter file", !fs::exists(folder / "Zembrat.dat"));
        // A default-made iterator is the end, so the distance is the number of entries; the one
        // allowed is access.log.
        ok &= expectTrue("nothing else written", std::distance(fs::directory_iterator(folder), {}) == 1);
        return ok;
    });
    EXPECT_EQ(FileSnapshot::of(path), before);
}

TEST(Permissions, UnreadableFilterFileIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.write("access.log", twoLines());
    const std::string filterFile = dir.write("Zembrat.dat", "/b.html\r\n");
    // Closed to the owner too, and done before the snapshot so that both snapshots hold the same
    // mode.
    fs::permissions(filterFile, fs::perms::none);
    // The unprivileged user must be able to replace it if it were not protected.
    fs::permissions(dir.path(), fs::perms::all);
    const FileSnapshot logBefore = FileSnapshot::of(path);
    const FileSnapshot filterBefore = FileSnapshot::of(filterFile);
    runChecked([&] {
        TestSession session;
        EngineContext& ctx = session.log;
        runEngine(ctx, path);
        bool ok = expectText("load", ctx.error(), "");
        const std::vector<std::string> filtered = filteredNames(ctx);
        // The filter file names /b.html, so that name would show up here if its content had been
        // read.
        ok &= expectTrue("only the own site filtered", filtered == std::vector<std::string>{"http://www.example.org"});
        addToFilter(ctx.symbols, "/a.html", 0);
        close(ctx);
        ok &= expectText("close", ctx.error(), "");
        return ok;
    });
    EXPECT_EQ(FileSnapshot::of(filterFile), filterBefore);
    EXPECT_EQ(FileSnapshot::of(path), logBefore);
}

}  // namespace
