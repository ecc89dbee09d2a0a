// Files that are not plain files: a named pipe given as the log, and a named
// pipe where the filter file belongs. Opening a pipe for reading waits for a
// writer, so an open that blocks would hang the program for ever; an alarm
// turns such a hang into a failure of the test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// Seconds after which a load counts as hung.
constexpr unsigned hangSeconds = 20;

// Fails the test (by SIGALRM) when the scope is not left in time.
class HangGuard {
public:
    HangGuard() { ::alarm(hangSeconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

std::string makePipe(const fs::path& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    return path.string();
}

TEST(SpecialFiles, NamedPipeAsTheLogReadsAsEmpty) {
    TempDir dir;
    const std::string path = makePipe(dir.path() / "access.log");
    HangGuard guard;
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    runEngine(ctx, path);
    EXPECT_EQ(ctx.error(), "File is empty.");
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{" ", "File is empty."}));
    close(ctx);
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat"));
}

TEST(SpecialFiles, NamedPipeAsTheFilterFileIsLeftAlone) {
    TempDir dir;
    const std::string log = dir.write("access.log", readFile(fixturePath("robustness/fifo/two-lines.log")));
    const std::string filterFile = makePipe(dir.path() / "Zembrat.dat");
    const FileSnapshot before = FileSnapshot::of(log);
    HangGuard guard;
    TestSession session;
    EngineContext& ctx = session.log;
    runEngine(ctx, log);
    ASSERT_EQ(ctx.error(), "");
    EXPECT_EQ(ctx.load.recordCount, 2);
    // Only the site taken as the log's own address is filtered.
    EXPECT_EQ(filteredNames(ctx), std::vector<std::string>{"http://www.example.org"});
    EXPECT_EQ(runEveryReport(session), std::vector<std::string>{});
    addToFilter(ctx.symbols, "/a.html", 0);
    close(ctx);
    EXPECT_TRUE(fs::is_fifo(filterFile)) << "the pipe was replaced";
    EXPECT_EQ(FileSnapshot::of(log), before);
}

}  // namespace
