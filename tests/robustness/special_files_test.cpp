// Files that are not plain files: a named pipe given as the log (read as a
// stream), and a named pipe where the filter file belongs. Opening a pipe for
// reading waits for a writer, so an open that blocks would hang the program
// for ever; an alarm turns such a hang into a failure of the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

TEST(SpecialFiles, NamedPipeAsTheLogIsReadAsAStreamAndGetsNoFilterFile) {
    TempDir dir;
    const std::string path = makePipe(dir.path() / "access.log");
    const std::string content = readFile(fixturePath("robustness/fifo/two-lines.log"));
    HangGuard guard;
    // The writer comes after the load has opened the pipe: the open must
    // not wait for it, the first read does.
    const pid_t writer = fork();
    if (writer == 0) {
        ::sleep(1);
        const int fd = ::open(path.c_str(), O_WRONLY);
        const bool ok = fd >= 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        _exit(ok ? 0 : 1);
    }
    TestSession session;
    EngineContext& ctx = session.log;
    runEngine(ctx, path);
    int status = -1;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ctx.error(), "");
    EXPECT_EQ(ctx.load.recordCount, 2);
    EXPECT_EQ(ctx.load.fileSize, static_cast<int64_t>(content.size())) << "a stream's size is the bytes read";
    close(ctx);
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(fs::exists(dir.path() / "Zembrat.dat")) << "no filter file beside a pipe";
}

TEST(SpecialFiles, NamedPipeClosedWithoutContentReadsAsEmpty) {
    TempDir dir;
    const std::string path = makePipe(dir.path() / "access.log");
    HangGuard guard;
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        _exit(fd >= 0 ? 0 : 1);
    }
    TestSession session;
    EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    runEngine(ctx, path);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(ctx.error(), "File is empty.");
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{" ", "File is empty."}));
    close(ctx);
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
