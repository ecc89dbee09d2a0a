// Bad logs end to end: each is loaded through run(), every report is produced
// from what it gave, and close() writes the filter file. The outcome of each
// (message, records, bad records) is checked, and so is that the log itself
// was never written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// Bytes of a fixed pseudo-random sequence (a linear congruential generator
// with a fixed seed), with line feeds now and then and no 0x1A, which would
// end the content.
std::string binaryBytes(size_t size) {
    std::string out;
    uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const auto byte = static_cast<char>((state >> 16) & 0xFF);
        if (byte == '\x1a') continue;
        out += byte;
    }
    return out;
}

int64_t countOf(const std::string& text, char c) { return std::count(text.begin(), text.end(), c); }

// Lines that hold something other than blanks (space, tab, NUL): the ones
// the grammar rejects when they are noise. A last line without line feed counts too.
int32_t nonBlankLines(const std::string& text) {
    int32_t lines = 0;
    bool content = false;
    for (const char c : text) {
        if (c == '\n') {
            lines += content ? 1 : 0;
            content = false;
        } else if (c != ' ' && c != '\t' && c != '\0') {
            content = true;
        }
    }
    return lines + (content ? 1 : 0);
}

std::string repeatLines(int count, const std::function<std::string(int)>& line) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line(i);
    return out;
}

struct LogCase {
    const char* name;
    std::string content;
    std::string error;   // "" when the load must succeed
    int32_t records;
    int32_t bad;
};

std::vector<LogCase> logCases() {
    const std::string binary = binaryBytes(200000);
    const std::string nulLines = repeatLines(1000, [](int) { return std::string(40, '\0') + "\n"; });
    const std::string good = logLine("a.example.com", "/a.html") + logLine("b.example.com", "/b.html");
    return {
        {"binary file", binary, "", static_cast<int32_t>(countOf(binary, '\n')), nonBlankLines(binary)},
        {"only NUL bytes", std::string(100000, '\0'), "", 0, 1},
        // NUL is a blank, and a line of blanks is an empty record.
        {"NUL lines", nulLines, "", 1000, 0},
        {"lines of 3,001 bytes", repeatLines(40, [](int i) { return lineOfLength(3001, i); }), "", 40, 0},
        {"a line of 1,000,000 bytes", good + lineOfLength(1000000) + good, "", 5, 1},
        {"a line of 1,000,000 bytes, CR LF",
         [] {
             std::string s = logLine("a.example.com", "/a.html") + lineOfLength(1000000) +
                             logLine("b.example.com", "/b.html");
             std::string out;
             for (char c : s) {
                 if (c == '\n') out += '\r';
                 out += c;
             }
             return out;
         }(),
         "", 3, 1},
        {"a line of 60,000 bytes", good + lineOfLength(60000) + good, "", 5, 0},
        // A 0x1A byte ends the content, also far before the end of the file.
        {"Ctrl-Z after two lines", good + "\x1a" + binary.substr(0, 1000), "", 2, 0},
        {"Ctrl-Z before 200,000 bytes", good + "\x1a" + binary, "", 2, 0},
        // The user field is not opened over a line end: the lines after a
        // line cut short after its host or identity still count.
        {"lines cut after the host and the identity", "a.example.com\n" + good + "b.example.com -\n" + good, "", 6, 2},
        // The grammar rejects a line that the end of the file cuts off.
        {"last line without line feed", good + logLine("c.example.com", "/c.html").substr(0, 70), "", 2, 1},
        {"empty file", "", "File is empty.", 0, 0},
    };
}

TEST(BadLogs, LoadReportAndCloseWithoutTouchingTheLog) {
    for (const LogCase& c : logCases()) {
        TempDir dir;
        const std::string path = dir.write("access.log", c.content);
        const FileSnapshot before = FileSnapshot::of(path);
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        runEngine(ctx, path);
        EXPECT_EQ(ctx.error(), c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(ctx.load.recordCount, c.records) << c.name;
            EXPECT_EQ(ctx.load.badRecordCount, c.bad) << c.name;
            sink.lines.clear();
            EXPECT_EQ(runEveryReport(session), std::vector<std::string>{}) << c.name;
        } else {
            EXPECT_EQ(sink.texts(), (std::vector<std::string>{" ", c.error})) << c.name;
        }
        close(ctx);
        EXPECT_EQ(FileSnapshot::of(path), before) << c.name << ": the log was written";
        // A load that got as far as the symbol table leaves a filter file.
        EXPECT_EQ(fs::exists(dir.path() / "Zembrat.dat"), c.error.empty()) << c.name;
    }
}

TEST(BadLogs, LongLinesKeepTheirWholeText) {
    // Lines of 3,001 bytes span the refill margin; their paths stay whole.
    TempDir dir;
    TestSession session;
    EngineContext& ctx = session.log;
    loadLog(ctx, dir, repeatLines(40, [](int) { return lineOfLength(3001); }));
    ASSERT_FALSE(ctx.failed());
    const std::string line = lineOfLength(3001);
    const size_t pathStart = line.find("GET /") + 4;
    const std::string path = line.substr(pathStart, line.find(' ', pathStart) - pathStart);
    const int32_t s = symbolOf(ctx, path, "{File}");
    ASSERT_GE(s, 0);
    session.accumulate();
    EXPECT_EQ(entry(ctx.symbols, s).count, 40);
    close(ctx);
}

TEST(BadLogs, MissingPathsAndFolders) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing.log").string();
    const std::string folder = (dir.path() / "logs").string();
    fs::create_directory(folder);
    for (const std::string& path : {missing, folder}) {
        const FileSnapshot before = FileSnapshot::of(path);
        TestSession session;
        EngineContext& ctx = session.log;
        RecordingSink& sink = session.sink;
        runEngine(ctx, path);
        const std::string message = path == folder ? "File \"" + path + "\" cannot be read: Is a directory."
                                                   : "File \"" + path + "\" does not exist.";
        EXPECT_EQ(ctx.error(), message);
        EXPECT_EQ(sink.texts(), (std::vector<std::string>{" ", message}));
        close(ctx);
        EXPECT_EQ(FileSnapshot::of(path), before) << path;
        EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat")) << path;
        EXPECT_FALSE(fs::exists(fs::path(folder) / "Zembrat.dat")) << path;
    }
}

// A path of `length` characters: nested folders of 200-character names
// under `dir`, the last part the file name.
std::string pathOfLength(const TempDir& dir, size_t length) {
    std::string path = dir.path().string();
    const std::string fileName = "/access.log";
    while (path.size() + 201 + fileName.size() <= length) path += "/" + std::string(200, 'd');
    const size_t last = length - path.size() - fileName.size() - 1;
    if (last > 0) path += "/" + std::string(last, 'e');
    fs::create_directories(path);
    return path + fileName;
}

TEST(BadLogs, PathOf4000Characters) {
    TempDir dir;
    const std::string path = pathOfLength(dir, 4000);
    ASSERT_EQ(path.size(), 4000u);
    {
        const std::string log = logLine("a.example.com", "/a.html") + logLine("b.example.com", "/b.html");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(log.data(), 1, log.size(), f);
        std::fclose(f);
    }
    const FileSnapshot before = FileSnapshot::of(path);
    TestSession session;
    EngineContext& ctx = session.log;
    runEngine(ctx, path);
    ASSERT_EQ(ctx.error(), "");
    EXPECT_EQ(ctx.load.recordCount, 2);
    EXPECT_EQ(runEveryReport(session), std::vector<std::string>{});
    addToFilter(ctx.symbols, "/a.html", 0);
    close(ctx);
    EXPECT_EQ(FileSnapshot::of(path), before);
    const fs::path filterFile = fs::path(path).parent_path() / "Zembrat.dat";
    EXPECT_EQ(readFile(filterFile), "/a.html\r\n");

    // The same path without a file: the message is cut to the error text's
    // 2,047 characters, and the report list gets the same text.
    const std::string missing = path.substr(0, path.size() - 4) + ".old";
    EngineContext ctx2;
    RecordingSink sink2;
    ctx2.diagnostics.sink = &sink2;
    runEngine(ctx2, missing);
    const std::string message = ("File \"" + missing + "\" does not exist.").substr(0, errorTextBytes - 1);
    EXPECT_EQ(ctx2.error(), message);
    EXPECT_EQ(sink2.texts(), (std::vector<std::string>{" ", message}));
    close(ctx2);
}

TEST(BadLogs, PathWithoutAFolderPutsTheFilterFileInTheCurrentFolder) {
    TempDir dir;
    dir.write("access.log", logLine("a.example.com", "/a.html"));
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EngineContext ctx;
    runEngine(ctx, "access.log");
    EXPECT_EQ(ctx.error(), "");
    addToFilter(ctx.symbols, "/a.html", 0);
    close(ctx);
    fs::current_path(previous);
    EXPECT_EQ(readFile(dir.path() / "Zembrat.dat"), "/a.html\r\n");
}

TEST(BadLogs, ByteCountsPastThirtyTwoBitsStayExact) {
    // Three records of 2,000,000,000 bytes: in bytes mode the file's count
    // is their exact sum and stays unfiltered.
    TempDir dir;
    std::string log;
    for (int i = 0; i < 3; ++i) log += logLine("a.example.com", "/big.iso", 10 + i, 2000000000);
    TestSession session;
    EngineContext& ctx = session.log;
    loadLog(ctx, dir, log);
    ASSERT_EQ(ctx.error(), "");
    session.settings.countBytes = 1;
    session.accumulate();
    const int32_t file = symbolOf(ctx, "/big.iso", "{File}");
    ASSERT_GE(file, 0);
    EXPECT_EQ(entry(ctx.symbols, file).count, 6000000000);
    EXPECT_EQ(session.totals.bytesTransferred, 6000000000);
    EXPECT_EQ(runEveryReport(session), std::vector<std::string>{});
    close(ctx);
}

}  // namespace
