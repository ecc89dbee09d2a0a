// The filter and its file beside the log: the path for any log path, what a
// close writes (CR LF, read-only, through a temporary file), how a file is
// read back (CR before LF, Ctrl-Z, a last line without a line break), a
// file that exists but cannot be read is never replaced, and no name is
// lost however many there are.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "replay/counts.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string oneRecord =
    "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 10 \"http://www.site.example/x\" "
    "\"Agent\"\n";

TEST(FilterFile, PathBesideTheLog) {
    struct Row {
        std::string log;
        std::string filter;
    };
    const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(200, 'e') + "/access.log";
    const Row rows[] = {
        {"/var/log/httpd/access.log", "/var/log/httpd/Zembrat.dat"},
        {"/access.log", "/Zembrat.dat"},
        {"logs/access.log", "logs/Zembrat.dat"},
        {"access.log", "Zembrat.dat"},
        {"/var/log/", "/var/log/Zembrat.dat"},
        {deep, deep.substr(0, deep.size() - std::string("access.log").size()) + "Zembrat.dat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.log);
        EXPECT_EQ(filterFilePathFor(row.log), row.filter);
    }
}

class FilterFileTest : public testing::Test {
protected:
    void SetUp() override { ctx.diagnostics.sink = &sink; }
    fs::path filterPath() const { return dir.path() / "Zembrat.dat"; }
    void writeFilter(std::string_view content) const {
        std::error_code ec;
        fs::permissions(filterPath(), fs::perms::owner_write, fs::perm_options::add, ec);
        dir.write("Zembrat.dat", content);
    }
    bool filtered(std::string_view name) {
        const int32_t s = lookup(ctx.symbols, name);
        return s >= 0 && entry(ctx.symbols, s).count < 0;
    }
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
};

TEST_F(FilterFileTest, CloseWritesTheOwnSiteReadOnlyWithCrLf) {
    loadLog(ctx, dir, oneRecord);
    ASSERT_EQ(ctx.error(), "");
    close(ctx);
    EXPECT_EQ(readFile(filterPath()), "http://www.site.example\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(filterPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
    // Only the filter file and the log remain: the temporary file was renamed.
    int files = 0;
    for (const auto& item : fs::directory_iterator(dir.path())) {
        (void)item;
        ++files;
    }
    EXPECT_EQ(files, 2);

    // The next run on the folder starts with the site filtered (read from
    // the file, so before any name of the log), and a second close replaces
    // the read-only file.
    loadLog(ctx, dir, oneRecord);
    EXPECT_TRUE(filtered("http://www.site.example"));
    addToFilter(ctx.symbols, "/a.html", 0);
    close(ctx);
    EXPECT_EQ(readFile(filterPath()), "http://www.site.example\r\n/a.html\r\n");
}

TEST_F(FilterFileTest, ReadingTheFile) {
    struct Row {
        const char* name;
        std::string content;
        std::vector<std::string> filteredNames;
        std::vector<std::string> notFiltered;
    };
    const Row rows[] = {
        {"CR LF line ends", "alpha\r\nbeta\r\n", {"alpha", "beta"}, {"alpha\r", "beta\r"}},
        {"LF line ends", "alpha\nbeta\n", {"alpha", "beta"}, {}},
        {"last line without a line break", "alpha\nbeta", {"alpha", "beta"}, {"bet"}},
        {"Ctrl-Z ends the text", std::string("alpha\r\n\x1A") + "beta\r\n", {"alpha"}, {"beta"}},
        {"a lone CR stays in the name", "al\rpha\n", {"al\rpha"}, {"al"}},
        {"an empty line names the empty text", "alpha\n\nbeta\n", {"alpha", "", "beta"}, {}},
        {"preloaded symbols are marked in place", "de\r\n404\r\n", {"de", "404"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFilter(row.content);
        loadLog(ctx, dir, oneRecord);
        ASSERT_EQ(ctx.error(), "");
        for (const std::string& name : row.filteredNames) EXPECT_TRUE(filtered(name)) << name;
        for (const std::string& name : row.notFiltered) EXPECT_FALSE(filtered(name)) << name;
        close(ctx);
    }
}

TEST_F(FilterFileTest, NamesTheLogNeverProducedAreCarriedOver) {
    writeFilter("from.another.log\r\n");
    loadLog(ctx, dir, oneRecord);
    const int32_t s = lookup(ctx.symbols, "from.another.log");
    ASSERT_GE(s, 0);
    EXPECT_EQ(entry(ctx.symbols, s).kind, 0);
    close(ctx);
    EXPECT_EQ(readFile(filterPath()), "from.another.log\r\nhttp://www.site.example\r\n");
}

TEST_F(FilterFileTest, EveryNameIsWrittenBeyondSixtyFiveThousandBytes) {
    std::string content;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "filtered-name-" + std::string(40, 'n') + "-" + std::to_string(i);
        content += name + "\r\n";
        expected += name + "\r\n";
    }
    ASSERT_GT(content.size(), 65000u);
    writeFilter(content);
    loadLog(ctx, dir, "10.0.0.1 - - [01/Jan/2000:10:00:00 +0000] \"GET /a HTTP/1.0\" 200 10\n");
    ASSERT_EQ(ctx.error(), "");
    close(ctx);
    EXPECT_EQ(readFile(filterPath()), expected);
}

TEST_F(FilterFileTest, UnreadableFileIsNeverReplaced) {
    // A folder in the file's place exists but cannot be read as a file.
    fs::create_directory(filterPath());
    loadLog(ctx, dir, oneRecord);
    ASSERT_EQ(ctx.error(), "");
    EXPECT_TRUE(ctx.filterFile.protect);
    addToFilter(ctx.symbols, "/a.html", 0);
    close(ctx);
    EXPECT_TRUE(fs::is_directory(filterPath()));
    EXPECT_TRUE(fs::is_empty(filterPath()));
}

TEST_F(FilterFileTest, FileWithoutReadPermissionIsNeverReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    writeFilter("keep.me\r\n");
    fs::permissions(filterPath(), fs::perms::none);
    loadLog(ctx, dir, oneRecord);
    EXPECT_TRUE(ctx.filterFile.protect);
    close(ctx);
    fs::permissions(filterPath(), fs::perms::owner_read);
    EXPECT_EQ(readFile(filterPath()), "keep.me\r\n");
}

TEST_F(FilterFileTest, NamesTheTableCannotTakeAreNotLost) {
    // A table with room for a few names beyond the built-in ones: loading
    // the file fails with the table's message, and the close that follows
    // leaves the file as it was.
    std::string content;
    for (int i = 0; i < 100; ++i) content += "name-" + std::to_string(i) + "\r\n";
    writeFilter(content);
    ctx.configuredLimits.maxSymbols = 400;
    ctx.configuredLimits.fixed = true;
    loadLog(ctx, dir, oneRecord);
    EXPECT_EQ(ctx.error(), "Filter file \"" + filterPath().string() + "\" cannot be loaded: Number of symbol names exceeds the limit.");
    EXPECT_TRUE(ctx.filterFile.protect);
    EXPECT_GE(entry(ctx.symbols, 0).count, 0);  // the symbol a failed insert returns stays unmarked
    close(ctx);
    EXPECT_EQ(readFile(filterPath()), content);
}

TEST_F(FilterFileTest, FailedWriteLeavesTheOldFileWhole) {
    // A file-size limit makes the write fail as a full disk would.
    writeFilter("old.name\r\n");
    loadLog(ctx, dir, oneRecord);
    ASSERT_EQ(ctx.error(), "");
    addToFilter(ctx.symbols, "/a.html", 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    close(ctx);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(readFile(filterPath()), "old.name\r\n");
    int files = 0;
    for (const auto& item : fs::directory_iterator(dir.path())) {
        (void)item;
        ++files;
    }
    EXPECT_EQ(files, 2);  // no temporary file left behind
}

TEST_F(FilterFileTest, AddAndRemoveFlipTheSign) {
    loadLog(ctx, dir, oneRecord);
    accumulate(ctx.symbols, ctx.kindTables, ctx.history, false, true);
    const int32_t file = lookup(ctx.symbols, "/a.html");
    ASSERT_GE(file, 0);
    struct Row {
        const char* name;
        int64_t before;
        bool add;
        int64_t after;
    };
    const Row rows[] = {
        {"add a count", 12, true, -12},
        {"add twice", -12, true, -12},
        {"remove", -12, false, 12},
        {"remove an unfiltered count", 12, false, 12},
        {"add no count", 0, true, filteredZero},
        {"add filtered with no count", filteredZero, true, filteredZero},
        {"remove filtered with no count", filteredZero, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        entry(ctx.symbols, file).count = row.before;
        if (row.add) {
            addToFilter(ctx.symbols, "/a.html", 0);
        } else {
            removeFromFilter(ctx.symbols, "/a.html", 0);
        }
        EXPECT_EQ(entry(ctx.symbols, file).count, row.after);
    }
    // A name no symbol has falls back to the given index; a bad index is ignored.
    entry(ctx.symbols, file).count = 3;
    addToFilter(ctx.symbols, "/a.htm", file);
    EXPECT_EQ(entry(ctx.symbols, file).count, -3);
    removeFromFilter(ctx.symbols, "no such name", ctx.symbols.symbolCount + 5);
    removeFromFilter(ctx.symbols, "no such name", -1);
    EXPECT_EQ(entry(ctx.symbols, file).count, -3);
}

}  // namespace

namespace {

// A request for the absolute address "http://twin.example" and a referrer
// whose site is the same text: a file and a site stored under one name.
std::string twinLog(bool siteFirst) {
    const std::string file = "a.example.com - - [01/Mar/2021:10:00:00 +0000] \"GET http://twin.example HTTP/1.0\" 200 10 \"-\" \"-\"\n";
    const std::string site = "b.example.com - - [01/Mar/2021:10:00:01 +0000] \"GET /x.html HTTP/1.0\" 200 20 \"http://twin.example/page\" \"-\"\n";
    return siteFirst ? site + file : file + site;
}

TEST(FilterFileNames, ANameFiltersTheFileAndTheSiteStoredUnderIt) {
    const std::string name = "http://twin.example";
    for (const bool siteFirst : {false, true}) {
        SCOPED_TRACE(siteFirst ? "the site first" : "the file first");
        TempDir dir;
        {
            TestSession session;
            loadLog(session.log, dir, twinLog(siteFirst));
            ASSERT_EQ(session.log.error(), "");
            const int32_t file = symbolOf(session.log, name, "{File}");
            const int32_t site = symbolOf(session.log, name, "{Source}");
            ASSERT_GE(file, 0);
            ASSERT_GE(site, 0);
            // Adding either one filters both; the file holds the name once.
            addToFilter(session.log.symbols, name, siteFirst ? site : file);
            EXPECT_LT(entry(session.log.symbols, file).count, 0);
            EXPECT_LT(entry(session.log.symbols, site).count, 0);
            close(session.log);
        }
        EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), name + "\r\n");
        {
            // Read back, the name filters both again, whichever came first.
            TestSession session;
            runEngine(session.log, (dir.path() / "access.log").string());
            ASSERT_EQ(session.log.error(), "");
            const int32_t file = symbolOf(session.log, name, "{File}");
            const int32_t site = symbolOf(session.log, name, "{Source}");
            EXPECT_LT(entry(session.log.symbols, file).count, 0);
            EXPECT_LT(entry(session.log.symbols, site).count, 0);
            // Removing either one frees both, so the name is not written again.
            removeFromFilter(session.log.symbols, name, file);
            EXPECT_GE(entry(session.log.symbols, file).count, 0);
            EXPECT_GE(entry(session.log.symbols, site).count, 0);
            close(session.log);
        }
        EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), "");
    }
}

}  // namespace
