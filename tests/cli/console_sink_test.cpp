// The console sink: lines of a report are held until the report is done, so
// replaceLine and clearReport act on them as on the report pane; type lines
// come out in the sorted order of the types pane.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "cli/console.h"

namespace {

// A temporary stream whose content can be read back.
class CapturedStream {
public:
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(file_); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    FILE* get() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string content;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) content += static_cast<char>(c);
        return content;
    }

private:
    FILE* file_;
};

TEST(ConsoleSink, HoldsTheLinesOfAReportUntilItIsDone) {
    CapturedStream out;
    ConsoleSink sink(out.get(), nullptr);
    sink.addLine(" ");
    sink.addLine(" second");
    sink.addTaggedLine(" cut name", 4711);
    EXPECT_EQ(out.text(), "");  // nothing written while the report runs
    sink.replaceLine(1, "Total number of hits = 3 ");
    sink.replaceLine(3, "beyond the end: ignored");
    sink.replaceLine(-1, "before the start: ignored");
    sink.flushReport();
    EXPECT_EQ(out.text(), " \nTotal number of hits = 3 \n cut name\n");
    sink.flushReport();  // flushed lines are not written twice
    EXPECT_EQ(out.text(), " \nTotal number of hits = 3 \n cut name\n");
}

TEST(ConsoleSink, ClearReportDropsTheLinesHeldSoFar) {
    CapturedStream out;
    ConsoleSink sink(out.get(), nullptr);
    sink.addLine("stale");
    sink.clearReport();
    sink.addLine(" fresh");
    sink.flushReport();
    sink.addLine("discarded");
    sink.discardReport();
    sink.flushReport();
    EXPECT_EQ(out.text(), " fresh\n");
}

TEST(ConsoleSink, TypeLinesComeOutSortedWithoutRegardToCase) {
    CapturedStream out;
    ConsoleSink sink(out.get(), nullptr);
    sink.addTypeLine("stale\t9");
    sink.clearTypes();
    for (const char* line : {".html\t3", "*\t(all)", ".GIF\t2", ".css\t1", ".gif\t5"}) sink.addTypeLine(line);
    sink.flushTypes();
    EXPECT_EQ(out.text(), "*\t(all)\n.css\t1\n.GIF\t2\n.gif\t5\n.html\t3\n");
}

TEST(ProgressBar, DrawsOnlyWhenEnabledAndErasesItself) {
    CapturedStream err;
    ProgressBar off(err.get(), false);
    off.show(50);
    off.finish();
    EXPECT_EQ(err.text(), "");

    ProgressBar on(err.get(), true);
    on.finish();  // nothing drawn yet: nothing to erase
    EXPECT_EQ(err.text(), "");
    on.show(101);  // the last report of an operation may say 101
    const std::string drawn = err.text();
    EXPECT_NE(drawn.find("] 100%"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
    on.finish();
    EXPECT_EQ(err.text().back(), '\r');
}

}  // namespace
