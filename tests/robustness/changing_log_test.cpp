// A log that changes while it is read: another program truncates it, cuts it
// short, overwrites it or appends to it between two chunks. The sink does it
// at the first progress report, which comes while the first window is being
// parsed; the log is larger than one window, so more is read afterwards.
// The load must end cleanly, with a read error when content went missing,
// and the engine must serve the next load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "robustness/robustness_support.h"

namespace {

namespace fs = std::filesystem;

// 3,000 lines of 100 bytes: 300,000 bytes, five windows.
constexpr int logLines = 3000;
constexpr size_t logLineLength = 100;

std::string bigLog() {
    std::string log;
    for (int i = 0; i < logLines; ++i) log += lineOfLength(logLineLength, i);
    return log;
}

// Runs `change` on the log file at the first progress report.
class ChangingSink final : public ReportSink {
public:
    explicit ChangingSink(std::function<void()> change) : change_(std::move(change)) {}
    std::vector<std::string> lines;
    void clearReport() override {}
    void addLine(std::string_view text) override { lines.emplace_back(text); }
    void addTaggedLine(std::string_view text, int32_t) override { lines.emplace_back(text); }
    void replaceLine(int32_t, std::string_view) override {}
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view) override {}
    void setProgress(int32_t) override {
        if (change_) std::exchange(change_, nullptr)();
    }

private:
    std::function<void()> change_;
};

void overwrite(const std::string& path, const std::string& content, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

TEST(ChangingLog, EndsCleanlyWhateverHappensToTheFile) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool readError;   // content went missing: the load stops with a read error
        int32_t records;  // when it does not
    };
    const Case cases[] = {
        {"truncated to nothing", [](const std::string& p) { fs::resize_file(p, 0); }, true, 0},
        {"cut short inside the second window",
         [](const std::string& p) { fs::resize_file(p, 100000); }, true, 0},
        {"cut short inside a line", [](const std::string& p) { fs::resize_file(p, 70050); }, true, 0},
        // The same size with other lines: read on as it now is.
        {"overwritten in place",
         [](const std::string& p) {
             std::string other;
             for (int i = 0; i < logLines; ++i) other += lineOfLength(logLineLength, i + 7);
             overwrite(p, other, std::ios::in | std::ios::out);
         },
         false, logLines},
        // Only the length the file had when it was opened is read.
        {"grown", [](const std::string& p) { overwrite(p, bigLog(), std::ios::app); }, false, logLines},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("access.log", bigLog());
        TestSession session;
        EngineContext& ctx = session.log;
        ChangingSink sink([&] { c.change(path); });
        ctx.diagnostics.sink = &sink;
        runEngine(ctx, path);
        if (c.readError) {
            const std::string message = "Read error on file \"" + path + "\".";
            EXPECT_EQ(ctx.error(), message) << c.name;
            ASSERT_GE(sink.lines.size(), 2u) << c.name;
            EXPECT_EQ(sink.lines[sink.lines.size() - 2], " ") << c.name;
            EXPECT_EQ(sink.lines.back(), message) << c.name;
        } else {
            EXPECT_EQ(ctx.error(), "") << c.name;
            EXPECT_EQ(ctx.load.recordCount, c.records) << c.name;
            EXPECT_EQ(ctx.load.badRecordCount, 0) << c.name;
        }
        close(ctx);
        EXPECT_TRUE(fs::exists(dir.path() / "Zembrat.dat")) << c.name;

        // The next load in the same context is not disturbed.
        ctx.diagnostics.sink = &session.sink;
        runEngine(ctx, dir.write("next.log", bigLog()));
        EXPECT_EQ(ctx.error(), "") << c.name;
        EXPECT_EQ(ctx.load.recordCount, logLines) << c.name;
        EXPECT_EQ(runEveryReport(session), std::vector<std::string>{}) << c.name;
        close(ctx);
    }
}

}  // namespace
