// The filter file a load names (--filter-file) for several logs, under the
// rules of the filter file beside a log: never one of the logs (any of them,
// under any name), the 64 MiB bound, no write when nothing changed or when
// saving is off, the folder's lock, and the rewrite in place in a folder the
// user cannot write. No log is ever written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// Two one-line logs and the path of a filter file in a separate folder, keep. The constructor
// makes that folder but not the filter file, so each test decides whether the file exists before
// the load, and what it is.
struct Logs {
    TempDir dir;
    std::string older, newer, filter;
    Logs() {
        fs::create_directory(dir.path() / "keep");
        older = dir.write("access.log.1", logLine("a.example.com", "/a.html", 9));
        newer = dir.write("access.log", logLine("b.example.com", "/b.html", 10));
        filter = (dir.path() / "keep" / "site.dat").string();
    }
    // Loads both logs, newer named first, with the filter file elsewhere.
    void load(EngineContext& ctx) const {
        // Both fields are set before runEngine(), since the load takes the further logs and the
        // filter file's path from the context.
        ctx.moreLogs = {older};
        ctx.filterFilePath = filter;
        runEngine(ctx, newer);
    }
};

// `text` with every mention of `folder` and the separator after it taken out.
std::string withoutPrefix(std::string text, const fs::path& folder) {
    // With the separator included, a file inside the folder comes out as a relative name:
    // <folder>/keep/site.dat becomes keep/site.dat.
    const std::string prefix = folder.string() + "/";
    // The search resumes at the same index because the erase moves the following text there.
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) text.erase(at, prefix.size());
    return text;
}

// Modification time in nanoseconds, fine enough to show a rewrite within the same second. It is -1
// when the file cannot be examined, and stat() follows a symbolic link, so for a linked filter
// file this is the log's own time.
int64_t modifiedNanoseconds(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec : -1;
}

TEST(FilterFileElsewhere, KeepsEveryRuleOfTheFilterFile) {
    struct Case {
        const char* name;
        std::function<void(const Logs&)> before;     // makes the filter file
        std::string edit;                            // a name added to the filter, or none
        bool noSave;
        std::string error;                           // of the load, with the folder taken out
        std::vector<std::string> notices;            // with the folder taken out
        // "(large)" and "(log)" are markers, not contents: the loop below checks size or time for
        // them in place of the text.
        std::string after;                           // the file afterwards ("" : none)
    };
    const std::string big = "keep/site.dat";
    const Case cases[] = {
        {"written where it is named", [](const Logs&) {}, "/a.html", false, "", {}, "/a.html\r\n"},
        {"read and kept when nothing changed", [](const Logs& l) { std::ofstream(l.filter) << "/b.html\r\n"; }, "", false, "", {},
         "/b.html\r\n"},
        {"never written with saving off", [](const Logs&) {}, "/a.html", true, "", {}, ""},
        {"one byte over the bound is kept and not used",
         [](const Logs& l) {
             // The temporary stream is destroyed at the end of this statement, so the text is on
             // file before resize_file() extends it with zero bytes to one byte past the bound.
             std::ofstream(l.filter) << "/b.html\r\n";
             fs::resize_file(l.filter, static_cast<uintmax_t>(filterFileBytesLimit + 1));
         },
         "/a.html", false, "",
         {"Filter file \"" + big + "\" is larger than " + std::to_string(filterFileBytesLimit) +
          " bytes: it is kept and not used."},
         "(large)"},
        {"a hard link to the older log", [](const Logs& l) { fs::create_hard_link(l.older, l.filter); }, "", false,
         "Filter file \"keep/site.dat\" is the log \"access.log.1\": it is neither read nor written.", {}, "(log)"},
        {"a symbolic link to the newer log", [](const Logs& l) { fs::create_symlink(l.newer, l.filter); }, "", false,
         "Filter file \"keep/site.dat\" is the log \"access.log\": it is neither read nor written.", {}, "(log)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Logs logs;
        c.before(logs);
        // Taken once the case has set up its filter file, so the comparison covers just what the
        // load and the close do.
        const FileSnapshot olderBefore = FileSnapshot::of(logs.older), newerBefore = FileSnapshot::of(logs.newer);
        const int64_t filterTime = modifiedNanoseconds(logs.filter);
        TestSession session;
        EngineContext& ctx = session.log;
        logs.load(ctx);
        EXPECT_EQ(withoutPrefix(std::string(ctx.error()), logs.dir.path()), c.error);
        // The edit has to fall between load and close: it changes the symbol table in memory, and
        // close() is what writes it out.
        if (!ctx.failed() && !c.edit.empty()) addToFilter(ctx.symbols, c.edit, 0);
        ctx.filterFile.noSave = c.noSave;
        close(ctx);
        std::vector<std::string> notices;
        // Collected after close(), so notices from saving would show up here as well as those from
        // loading.
        for (const std::string& notice : ctx.filterFile.notices) notices.push_back(withoutPrefix(notice, logs.dir.path()));
        EXPECT_EQ(notices, c.notices);
        if (c.after == "(large)") {
            EXPECT_EQ(fs::file_size(logs.filter), static_cast<uintmax_t>(filterFileBytesLimit + 1));
            EXPECT_EQ(modifiedNanoseconds(logs.filter), filterTime);
        } else if (c.after == "(log)") {
            EXPECT_EQ(modifiedNanoseconds(logs.filter), filterTime);
        } else if (c.after.empty()) {
            EXPECT_FALSE(fs::exists(logs.filter));
        } else {
            EXPECT_EQ(readFile(logs.filter), c.after);
            if (c.edit.empty()) {
                // Equal text alone would not reveal a needless rewrite; the unchanged time does.
                EXPECT_EQ(modifiedNanoseconds(logs.filter), filterTime) << "rewritten unchanged";
            }
        }
        EXPECT_FALSE(fs::exists(logs.dir.path() / "Zembrat.dat"));
        EXPECT_EQ(FileSnapshot::of(logs.older), olderBefore);
        EXPECT_EQ(FileSnapshot::of(logs.newer), newerBefore);
    }
}

// Two sessions overlap on one filter file. The second still loads without error and just gets a
// notice; it closes first, while the first session is still open, and its edit is dropped. The
// file ends up with the first session's /a.html alone.
TEST(FilterFileElsewhere, ItsFolderIsLockedFromTheLoadToTheSave) {
    const Logs logs;
    TestSession first;
    logs.load(first.log);
    ASSERT_EQ(first.log.error(), "");
    TestSession second;
    logs.load(second.log);
    ASSERT_EQ(second.log.error(), "");
    EXPECT_EQ(second.log.filterFile.notices,
              std::vector<std::string>{"Filter file \"" + logs.filter +
                                       "\" is in use by another run: the edits of this one are not saved."});
    addToFilter(second.log.symbols, "/b.html", 0);
    close(second.log);
    addToFilter(first.log.symbols, "/a.html", 0);
    close(first.log);
    EXPECT_EQ(readFile(logs.filter), "/a.html\r\n");
}

TEST(FilterFileElsewhere, InAFolderTheUserCannotWriteItIsRewrittenInPlace) {
    const Logs logs;
    // The old content is 43 bytes and the new one 9, so a rewrite in place that did not shorten
    // the file would leave 34 old bytes at the end.
    std::ofstream(logs.filter) << "/an-old-name-longer-than-the-new-one.html\r\n";
    // The file is writable by everyone while its folder can only be read and entered: the file can
    // be changed, but no other file can be created there or renamed over it.
    fs::permissions(logs.filter, fs::perms::all);
    fs::permissions(logs.dir.path() / "keep", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    bool skipped = false;
    // Permission bits do not hold back root, so the load and the save run as another user.
    const bool passed = asUnprivilegedUser(
        [&] {
            TestSession session;
            logs.load(session.log);
            if (session.log.failed()) return false;
            removeFromFilter(session.log.symbols, "/an-old-name-longer-than-the-new-one.html", 0);
            addToFilter(session.log.symbols, "/a.html", 0);
            close(session.log);
            return session.log.filterFile.notices.empty();
        },
        skipped);
    // Write access comes back before the skip below can leave the test, because files in the
    // folder cannot be deleted without it.
    fs::permissions(logs.dir.path() / "keep", fs::perms::all);
    if (skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_TRUE(passed);
    EXPECT_EQ(readFile(logs.filter), "/a.html\r\n");
    EXPECT_EQ(fs::directory_iterator(logs.dir.path() / "keep")->path().filename(), "site.dat") << "no file beside it";
}

}  // namespace
