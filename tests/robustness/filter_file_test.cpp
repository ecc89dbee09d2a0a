// Filter files of every shape beside a small log: CR LF lines, a last line
// without a line break, a Ctrl-Z, 70,000 bytes of names, NUL bytes, an empty
// file. Each must mark exactly its names and come back from close() as the
// same names on CR LF lines, and the log is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// Common-format lines without referrers: no site is taken as the log's own
// address, so the filter file holds the user's names alone.
std::string smallLog() {
    return "a.example.com - - [10/Oct/1999:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 100\n"
           "10.1.2.3 - - [10/Oct/1999:13:56:36 -0700] \"GET /b.gif HTTP/1.0\" 404 -\n";
}

struct FilterCase {
    const char* name;
    std::string file;                  // the filter file before the load
    std::vector<std::string> names;    // the names it must mark, in index order
};

std::string manyNames(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "/page" + std::to_string(100000 + i) + ".html\r\n";
    return out;
}

std::vector<std::string> manyNameList(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("/page" + std::to_string(100000 + i) + ".html");
    return out;
}

std::string crLfLines(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += n + "\r\n";
    return out;
}

TEST(FilterFiles, EveryShapeReadsAndWritesBackItsNames) {
    using namespace std::string_literals;
    const FilterCase cases[] = {
        {"CR LF lines", "/a.html\r\na.example.com\r\n", {"/a.html", "a.example.com"}},
        {"LF lines", "/a.html\na.example.com\n", {"/a.html", "a.example.com"}},
        {"no final line break", "/a.html\r\n10.1.2.3", {"/a.html", "10.1.2.3"}},
        {"Ctrl-Z ends the names", "/a.html\r\n\x1a/b.gif\r\n", {"/a.html"}},
        {"empty line", "/a.html\r\n\r\n/b.gif\r\n", {"/a.html", "", "/b.gif"}},
        {"NUL bytes in names", "a\0b\r\n\0\r\n/b.gif\0\r\n"s, {"a\0b"s, "\0"s, "/b.gif\0"s}},
        // 6,000 names of 17 bytes with CR LF: 114,000 bytes, more than any
        // 65,000-byte buffer.
        {"70,000 bytes and more of names", manyNames(6000), manyNameList(6000)},
        {"empty file", "", {}},
    };
    for (const FilterCase& c : cases) {
        TempDir dir;
        const std::string path = dir.write("access.log", smallLog());
        dir.write("Zembrat.dat", c.file);
        const FileSnapshot before = FileSnapshot::of(path);
        TestSession session;
        EngineContext& ctx = session.log;
        runEngine(ctx, path);
        ASSERT_EQ(ctx.error(), "") << c.name;
        session.accumulate();
        EXPECT_EQ(filteredNames(ctx), c.names) << c.name;
        EXPECT_EQ(runEveryReport(session), std::vector<std::string>{}) << c.name;
        close(ctx);
        EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), crLfLines(c.names)) << c.name;
        EXPECT_EQ(FileSnapshot::of(path), before) << c.name << ": the log was written";

        // What close() wrote loads back to the same names.
        runEngine(ctx, path);
        ASSERT_EQ(ctx.error(), "") << c.name;
        EXPECT_EQ(filteredNames(ctx), c.names) << c.name << " (read back)";
        close(ctx);
    }
}

TEST(FilterFiles, AFolderInPlaceOfTheFileIsLeftAlone) {
    // Zembrat.dat is a folder: it cannot be read or replaced; nothing is
    // reported and the folder stays.
    TempDir dir;
    fs::create_directory(dir.path() / "Zembrat.dat");
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    loadLog(ctx, dir, smallLog());
    ASSERT_EQ(ctx.error(), "");
    addToFilter(ctx.symbols, "/a.html", 0);
    sink.lines.clear();
    close(ctx);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(ctx.error(), "");
    EXPECT_TRUE(fs::is_directory(dir.path() / "Zembrat.dat"));
    // No temporary file is left behind.
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(dir.path())) left.push_back(item.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Zembrat.dat", "access.log"}));
}

}  // namespace
