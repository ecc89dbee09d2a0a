// The log reader: the window and its end marks, refills, CR LF folding, the
// 0x1A end, progress, lines longer than the window, the file messages, and
// the same from every kind of source (standard input, gzip, zstd).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "logread/log_input.h"
#include "support/fixtures.h"

namespace {

std::string logOfLines(size_t lines, size_t length) {
    std::string log;
    for (size_t i = 0; i < lines; ++i) log += lineOfLength(length, static_cast<int>(i));
    return log;
}

std::string withCrLf(const std::string& log) {
    std::string out;
    for (char c : log) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Loaded {
    int32_t records, bad;
    std::string error;
};

Loaded load(const std::string& content) {
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.diagnostics.sink = &sink;
    loadLog(ctx, dir, content);
    Loaded result{ctx.load.recordCount, ctx.load.badRecordCount, std::string(ctx.error())};
    close(ctx);
    return result;
}

TEST(Reader, SmallFileIsOneChunkWithTwoEndMarks) {
    TempDir dir;
    const std::string content = logOfLines(5, 100);
    const std::string path = dir.write("a.log", content);
    Diagnostics diagnostics;
    const EngineLimits limits;
    LogInput input(diagnostics, limits);
    openReader(input, path.c_str());
    ASSERT_FALSE(input.failed());
    const uint8_t* b = input.reader.buffer.get();
    EXPECT_EQ(b[0], '\n');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 1), content.size()), content);
    EXPECT_EQ(b[content.size() + 1], 0x1A);
    EXPECT_EQ(b[content.size() + 2], 0x1A);
    EXPECT_EQ(input.reader.refillLimit, b + content.size() + 3);
    EXPECT_EQ(input.reader.fileSize, 500);
    EXPECT_EQ(input.reader.recordCount, 1);
    releaseReader(input);
}

TEST(Reader, FilesAroundTheWindowSizeLoadWhole) {
    struct Case {
        const char* name;
        std::string log;
        int32_t records;
    };
    const Case cases[] = {
        {"exactly one window", logOfLines(650, 100), 650},
        {"one byte over a window", logOfLines(649, 100) + lineOfLength(101), 650},
        {"many windows", logOfLines(20000, 100), 20000},
    };
    for (const Case& c : cases) {
        const Loaded r = load(c.log);
        EXPECT_EQ(r.records, c.records) << c.name;
        EXPECT_EQ(r.bad, 0) << c.name;
        EXPECT_EQ(r.error, "") << c.name;
    }
}

TEST(Reader, CrLfFilesLoadWhole) {
    // CR LF folding delivers fewer content bytes than were read; every line
    // must still arrive, on a file just over the window and on many windows.
    for (size_t lines : {651u, 15000u}) {
        const Loaded crlf = load(withCrLf(logOfLines(lines, 100)));
        EXPECT_EQ(crlf.records, static_cast<int32_t>(lines));
        EXPECT_EQ(crlf.bad, 0);
        EXPECT_EQ(crlf.error, "");
    }
}

TEST(Reader, CrLfPairSplitAcrossReads) {
    // Lines whose CR falls exactly on a chunk boundary still fold.
    std::string log;
    for (int i = 0; i < 3000; ++i) log += withCrLf(lineOfLength(static_cast<size_t>(80 + i % 37), i));
    const Loaded crlf = load(log);
    EXPECT_EQ(crlf.records, 3000);
    EXPECT_EQ(crlf.bad, 0);
}

// A log whose line `line` starts so that its byte `at` lies at file offset
// `offset`: whole lines of 100 bytes and one shorter line before it, then
// `after`.
std::string logWithByteAt(size_t offset, const std::string& line, size_t at, const std::string& after) {
    const size_t before = offset - at;
    const size_t shortLine = 100 + before % 100;
    std::string log = logOfLines(before / 100 - 1, 100) + lineOfLength(shortLine, 7);
    return log + line + after;
}

TEST(Reader, LoneCrAtTheEndOfAReadIsALoneCrLikeAnyOther) {
    // A CR without its LF is a control byte: its line is one bad line and the
    // lines after it are read as usual. The reader looks one byte past a read
    // that ends in CR, for the LF of a pair; when that byte is not an LF it
    // must still come next, whatever it is. The rows put the lone CR on the
    // last byte of the first read and one byte to each side of it, and far
    // from it; after it comes a letter, a CR LF pair or the 0x1A end.
    const size_t window = static_cast<size_t>(EngineLimits{}.windowBytes);
    const std::string head = "10.0.0.1 - - [10/Oct/1999:13:55:36 -0700] \"GET /a";
    const std::string tail = "b HTTP/1.0\" 200 2326\n";
    struct Follow {
        const char* name;
        std::string line;
        int32_t records, bad;  // besides the lines before
    };
    const Follow follows[] = {
        {"a letter", head + "\rx" + tail, 1 + 700, 1},
        {"a CR LF pair", head + "\r\r\n", 1 + 700, 1},
        {"the end of the content", head + "\r\x1a" + tail, 0, 1},  // an unended last line
    };
    for (const Follow& f : follows) {
        for (const long shift : {-20000L, -1L, 0L, 1L}) {
            SCOPED_TRACE(testing::Message() << "CR before " << f.name << ", " << shift << " from the read's last byte");
            const size_t offset = window - 1 + static_cast<size_t>(shift);
            const std::string log = logWithByteAt(offset, f.line, head.size(), logOfLines(700, 100));
            ASSERT_EQ(log[offset], '\r');
            const int32_t before = static_cast<int32_t>((offset - head.size()) / 100);
            const Loaded r = load(log);
            EXPECT_EQ(r.records, before + f.records);
            EXPECT_EQ(r.bad, f.bad);
            EXPECT_EQ(r.error, "");
        }
    }
}

TEST(Reader, LoneCrsWhereLaterReadsEnd) {
    // Between good lines, 1,400 lines of nothing but lone CRs span more than
    // two windows, so the refills' reads end on a lone CR: each such line is
    // one bad line, and no byte after a CR is lost or taken for a line end.
    const std::string crLine = std::string(99, '\r') + "\n";
    std::string log = logOfLines(700, 100);
    for (int i = 0; i < 1400; ++i) log += crLine;
    log += logOfLines(700, 100);
    const Loaded r = load(log);
    EXPECT_EQ(r.records, 2800);
    EXPECT_EQ(r.bad, 1400);
    EXPECT_EQ(r.error, "");
}

TEST(Reader, ContentEndsAtCtrlZ) {
    for (size_t before : {10u, 2000u}) {
        std::string log = logOfLines(before, 100) + "\x1a" + logOfLines(10, 100);
        const Loaded r = load(log);
        EXPECT_EQ(r.records, static_cast<int32_t>(before));
        EXPECT_EQ(r.bad, 0);
        EXPECT_EQ(r.error, "");
    }
}

TEST(Reader, ProgressEveryHundredLineEnds) {
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.diagnostics.sink = &sink;
    loadLog(ctx, dir, logOfLines(250, 100));
    // After the 99th and the 199th line end: bytes consumed * 101 / file size.
    EXPECT_EQ(sink.progress, (std::vector<int32_t>{99 * 100 * 101 / 25000, 199 * 100 * 101 / 25000}));
}

TEST(Reader, ProgressOfALargeFileDoesNotOverflow) {
    TempDir dir;
    EngineContext ctx;
    RecordingSink sink;
    ctx.diagnostics.sink = &sink;
    ctx.configuredLimits.historyItems = 4000000;
    loadLog(ctx, dir, logOfLines(300000, 100));  // 30,000,000 bytes
    ASSERT_FALSE(sink.progress.empty());
    for (size_t i = 1; i < sink.progress.size(); ++i) EXPECT_GE(sink.progress[i], sink.progress[i - 1]);
    EXPECT_LE(sink.progress.back(), 101);
    EXPECT_GE(sink.progress.back(), 99);
}

TEST(Reader, OverlongLinesCountAsOneBadLine) {
    // Lines up to the refill margin behave as usual; longer ones that fit the
    // window are read whole; longer still, one bad line and the rest goes on.
    struct Case {
        const char* name;
        size_t length;
        int32_t bad;
    };
    const Case cases[] = {
        {"3,000 bytes", 3000, 0},
        {"3,001 bytes", 3001, 0},
        {"40,000 bytes", 40000, 0},
        {"70,000 bytes", 70000, 1},
        {"1,000,000 bytes", 1000000, 1},
    };
    for (const Case& c : cases) {
        for (bool crlf : {false, true}) {
            std::string log = logOfLines(700, 100) + lineOfLength(c.length) + logOfLines(700, 100);
            if (crlf) log = withCrLf(log);
            const Loaded r = load(log);
            EXPECT_EQ(r.records, 1401) << c.name << (crlf ? " CR LF" : "");
            EXPECT_EQ(r.bad, c.bad) << c.name << (crlf ? " CR LF" : "");
            EXPECT_EQ(r.error, "") << c.name;
        }
    }
}

TEST(Reader, ShortLineAfterAVeryLongOneIsReadWhole) {
    for (bool crlf : {false, true}) {
        std::string log = logOfLines(1, 100) + lineOfLength(63500) + lineOfLength(2450) + logOfLines(5, 100);
        if (crlf) log = withCrLf(log);
        TempDir dir;
        EngineContext ctx;
        loadLog(ctx, dir, log);
        EXPECT_EQ(ctx.load.recordCount, 8);
        EXPECT_EQ(ctx.load.badRecordCount, 0) << (crlf ? "CR LF" : "LF");
        const auto h = historyText(ctx);
        EXPECT_EQ(std::count(h.begin(), h.end(), "{Time} :55:36"), 8);
        close(ctx);
    }
}

TEST(Reader, OverlongFirstAndLastLines) {
    const std::string big = lineOfLength(200000);
    Loaded first = load(big + logOfLines(10, 100));
    EXPECT_EQ(first.records, 11);
    EXPECT_EQ(first.bad, 1);
    Loaded last = load(logOfLines(10, 100) + big);
    EXPECT_EQ(last.records, 11);
    EXPECT_EQ(last.bad, 1);
    // Without its line feed the last line is not counted, long or not.
    Loaded open = load(logOfLines(10, 100) + big.substr(0, big.size() - 1));
    EXPECT_EQ(open.records, 10);
    EXPECT_EQ(open.bad, 1);
}

struct MessageCase {
    const char* name;
    std::vector<std::string> lines;
    std::string error;
};

TEST(Reader, FileMessages) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing.log").string();
    const std::string empty = dir.write("empty.log", "");
    const std::string folder = (dir.path() / "folder").string();
    std::filesystem::create_directory(folder);
    // A path that passes through a file leads to nothing, as a missing one.
    const std::string underFile = dir.write("plain.log", "x\n") + "/access.log";
    const std::string big = (dir.path() / "big.log").string();
    {
        std::ofstream out(big);
    }
    std::filesystem::resize_file(big, uint64_t{1} << 31);  // sparse: no disk used
    const std::vector<std::pair<std::string, MessageCase>> cases = {
        {missing, {"missing", {" ", "File \"" + missing + "\" does not exist."}, "File \"" + missing + "\" does not exist."}},
        {folder, {"folder", {" ", "File \"" + folder + "\" cannot be read: Is a directory."}, "File \"" + folder + "\" cannot be read: Is a directory."}},
        {underFile, {"under a file", {" ", "File \"" + underFile + "\" does not exist."}, "File \"" + underFile + "\" does not exist."}},
        {empty, {"empty", {" ", "File is empty."}, "File is empty."}},
        {big, {"2 GiB", {" ", "File \"" + big + "\" is too large (2 GiB or more)."}, "File \"" + big + "\" is too large (2 GiB or more)."}},
    };
    for (const auto& [path, c] : cases) {
        EngineContext ctx;
        RecordingSink sink;
        ctx.diagnostics.sink = &sink;
        // Only fixed limits refuse a file of 2 GiB or more.
        ctx.configuredLimits.fixed = path == big;
        runEngine(ctx, path);
        EXPECT_EQ(sink.texts(), c.lines) << c.name;
        EXPECT_EQ(ctx.error(), c.error) << c.name;
        close(ctx);
    }
}

TEST(Reader, UnreadableFileIsReportedWithItsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file; permissions cannot be tested";
    TempDir dir;
    const std::string path = dir.write("locked.log", logOfLines(3, 100));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EngineContext ctx;
    runEngine(ctx, path);
    EXPECT_EQ(ctx.error(), "File \"" + path + "\" cannot be read: Permission denied.");
}

// What a load of `content` counted, read from one kind of source.
struct SourceLoad {
    int32_t records, bad, overlong;
    int64_t fileSize;
    int32_t firstRejected;
    std::string firstText, error;
    bool operator==(const SourceLoad&) const = default;
};

// gzipTwoMembers and zstdTwoFrames cut the content in two halves, each
// compressed on its own and the two concatenated (as `cat a.gz b.gz` makes).
enum class Source { plain, gzip, zstd, standardInput, gzipOnStandardInput, gzipTwoMembers, zstdTwoFrames };

SourceLoad loadFrom(const std::string& content, Source source) {
    TempDir dir;
    std::string path;
    switch (source) {
    case Source::plain: path = dir.write("a.log", content); break;
    case Source::gzip: path = dir.write("a.log", gzipped(content)); break;
    case Source::zstd: path = dir.write("a.log", zstdCompressed(content)); break;
    case Source::standardInput: path = dir.write("in", content); break;
    case Source::gzipOnStandardInput: path = dir.write("in", gzipped(content)); break;
    case Source::gzipTwoMembers:
        path = dir.write("a.log", gzipped(content.substr(0, content.size() / 2)) + gzipped(content.substr(content.size() / 2)));
        break;
    case Source::zstdTwoFrames:
        path = dir.write("a.log", zstdCompressed(content.substr(0, content.size() / 2)) +
                                      zstdCompressed(content.substr(content.size() / 2)));
        break;
    }
    const bool onStandardInput = source == Source::standardInput || source == Source::gzipOnStandardInput;
    const int savedInput = ::dup(STDIN_FILENO);
    if (onStandardInput) {
        const int in = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(::dup2(in, STDIN_FILENO), STDIN_FILENO);
        ::close(in);
        path = "-";
    }
    EngineContext ctx;
    runEngine(ctx, path);
    const LoadStatistics& l = ctx.load;
    SourceLoad result{l.recordCount, l.badRecordCount, l.overlongLines, l.fileSize, l.firstRejectedLine,
                      l.firstRejectedText, std::string(ctx.error())};
    close(ctx);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);
    return result;
}

std::ostream& operator<<(std::ostream& out, const SourceLoad& l) {
    return out << l.records << " records, " << l.bad << " bad, " << l.overlong << " overlong, " << l.fileSize
               << " bytes, first rejected " << l.firstRejected << " '" << l.firstText << "', error '" << l.error << "'";
}

TEST(ReaderSources, ALastLineThatJustFitsTheWindowIsReadAsItIsFromAStream) {
    // After the first line's refill the window holds its last token and line
    // end ("2326\n") and the last line, which has no line end: of these
    // lengths it just fits, and a stream, which learns of its end only when a
    // read comes back short, must not take it for an overlong line.
    const int64_t window = EngineLimits{}.windowBytes;
    const int64_t kept = 5;
    struct Edge {
        int64_t lastLine;
        int32_t overlong;
    };
    for (const Edge edge : {Edge{window - kept - 1, 0}, Edge{window - kept, 0}, Edge{window - kept + 1, 1}}) {
        std::string last = lineOfLength(static_cast<size_t>(edge.lastLine) + 1, 1);
        last.pop_back();
        const std::string content = lineOfLength(100, 0) + last;
        const SourceLoad plain = loadFrom(content, Source::plain);
        EXPECT_EQ(plain.overlong, edge.overlong) << "last line of " << edge.lastLine << " bytes";
        for (const Source source : {Source::gzip, Source::zstd, Source::standardInput}) {
            SourceLoad read = loadFrom(content, source);
            read.fileSize = plain.fileSize;
            EXPECT_EQ(read, plain) << "last line of " << edge.lastLine << " bytes, source " << static_cast<int>(source);
        }
    }
}

TEST(ReaderSources, EverySourceReadsTheWindowsEdgesAlike) {
    // The reader pulls from its source: every refill rule, the CR LF pair
    // split across reads, overlong lines read past (with bytes given back to
    // the source) and the 0x1A end come out the same from a stream or a
    // compressed file as from the plain file, and the file size is the bytes
    // of content read.
    std::string splitCrLf;
    for (int i = 0; i < 3000; ++i) splitCrLf += withCrLf(lineOfLength(static_cast<size_t>(80 + i % 37), i));
    const std::string big = lineOfLength(200000);
    struct EdgeCase {
        const char* name;
        std::string content;
    };
    const EdgeCase cases[] = {
        {"many windows", logOfLines(15000, 100)},
        {"CR LF pairs split across reads", splitCrLf},
        {"a 70,000-byte line between others", logOfLines(700, 100) + lineOfLength(70000) + logOfLines(700, 100)},
        {"overlong first line", big + logOfLines(10, 100)},
        {"overlong last line without its line end", logOfLines(10, 100) + big.substr(0, big.size() - 1)},
        {"0x1A ends the content", logOfLines(2000, 100) + "\x1a" + logOfLines(10, 100)},
        {"a rejected line after a refill", logOfLines(900, 100) + "not a log line\n" + logOfLines(10, 100)},
    };
    for (const EdgeCase& c : cases) {
        const SourceLoad plain = loadFrom(c.content, Source::plain);
        EXPECT_EQ(plain.error, "") << c.name;
        for (const Source source : {Source::gzip, Source::zstd, Source::standardInput, Source::gzipOnStandardInput,
                                    Source::gzipTwoMembers, Source::zstdTwoFrames}) {
            SCOPED_TRACE(testing::Message() << c.name << ", source " << static_cast<int>(source));
            SourceLoad read = loadFrom(c.content, source);
            // A stream's size is what was read of it: up to the 0x1A end it
            // is all of it.
            const size_t end = c.content.find('\x1a');
            if (end == std::string::npos) {
                EXPECT_EQ(read.fileSize, static_cast<int64_t>(c.content.size()));
            } else {
                EXPECT_GE(read.fileSize, static_cast<int64_t>(end));
            }
            read.fileSize = plain.fileSize;
            EXPECT_EQ(read, plain);
        }
    }
}

TEST(ReaderSources, TheFirstRejectedLineIsKeptAsItWasWritten) {
    // The field actions edit a line in place while they read it; the kept
    // text is the line as the log holds it, cut to 200 bytes.
    const std::string good = lineOfLength(100);
    const std::string partial = "10.0.0.1 - - [10/Oct/1999:13:55:36 -0700] \"GET /a";
    struct RejectCase {
        const char* name;
        std::string content;
        int32_t line;
        std::string text;
    };
    const RejectCase cases[] = {
        {"rejected at its line end", good + partial + "\n" + good, 2, partial},
        {"rejected inside", good + "x y z [bad\n" + good, 2, "x y z [bad"},
        {"the first of two", "one\n" + good + "two\n", 1, "one"},
        {"201 bytes", good + std::string(201, 'q') + "\n", 2, std::string(200, 'q')},
        {"the first line of a refilled window", logOfLines(650, 100) + "bad\n" + good, 651, "bad"},
    };
    for (const RejectCase& c : cases) {
        const SourceLoad r = loadFrom(c.content, Source::plain);
        EXPECT_EQ(r.firstRejected, c.line) << c.name;
        EXPECT_EQ(r.firstText, c.text) << c.name;
    }
}

TEST(ReaderSources, ProgressOfAStreamIsTheBytesReadAndOfACompressedFileItsCompressedBytes) {
    const std::string log = logOfLines(250, 100);
    TempDir dir;
    {
        EngineContext ctx;
        RecordingSink sink;
        ctx.diagnostics.sink = &sink;
        const int savedInput = ::dup(STDIN_FILENO);
        const int in = ::open(dir.write("in", log).c_str(), O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::close(in);
        runEngine(ctx, "-");
        ::dup2(savedInput, STDIN_FILENO);
        ::close(savedInput);
        EXPECT_EQ(sink.progress, std::vector<int32_t>{}) << "no position for a stream";
        EXPECT_EQ(sink.streamProgress, (std::vector<int64_t>{99 * 100, 199 * 100}));
        close(ctx);
    }
    {
        EngineContext ctx;
        RecordingSink sink;
        ctx.diagnostics.sink = &sink;
        runEngine(ctx, dir.write("a.log.gz", gzipped(log)));
        // A small file is read, compressed bytes and all, with the first window.
        EXPECT_EQ(sink.progress, (std::vector<int32_t>{101, 101}));
        EXPECT_EQ(sink.streamProgress, std::vector<int64_t>{});
        close(ctx);
    }
}

}  // namespace
