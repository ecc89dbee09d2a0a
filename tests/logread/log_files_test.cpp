// Several files read as one log: the first time stamp of a file, the reading
// order and its refusals, and the reader going from one file to the next
// (a line never spans two files, the window's edges at a file's end, the
// point where a new file starts), against a model: the files' contents
// joined, each file before the last cut at its 0x1A and given a line feed
// after its last line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "logread/log_files.h"
#include "logread/log_input.h"
#include "logread/parser.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Gives exactly lines * length bytes, line feeds included, which the window cases below depend on.
// A different firstSerial gives the parts of a case different lines.
std::string logOfLines(size_t lines, size_t length, int firstSerial = 0) {
    std::string log;
    for (size_t i = 0; i < lines; ++i) log += lineOfLength(length, firstSerial + static_cast<int>(i));
    return log;
}

// A combined-format line with the given time stamp.
std::string lineAt(const std::string& stamp) {
    return "10.0.0.1 - - [" + stamp + "] \"GET /a HTTP/1.0\" 200 10\n";
}

TEST(LogFiles, FirstTimeStampIsAnInstant) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<int64_t> instant;
    };
    // Offsets are subtracted to get UTC: 01:00 at +0100 and 23:30 at -0030 the evening before are
    // both 0. The leap day is day 11,016 after the epoch, so 11,016 * 86,400 + 1 = 951,782,401.
    // Second 60 is accepted and equals the next midnight, while 61 is refused. The row with two
    // stamps gives 9, the first one in the text, not the earliest. A stamp that cannot be a date
    // is passed over and the search goes on to the next line.
    const Case cases[] = {
        {"the epoch", lineAt("01/Jan/1970:00:00:00 +0000"), 0},
        {"an offset east is earlier in UTC", lineAt("01/Jan/1970:01:00:00 +0100"), 0},
        {"an offset west is later", lineAt("31/Dec/1969:23:30:00 -0030"), 0},
        {"a leap day", lineAt("29/Feb/2000:00:00:01 +0000"), 951782401},
        {"a leap second", lineAt("31/Dec/2016:23:59:60 +0000"), 1483228800},
        {"the first of two", lineAt("01/Jan/1970:00:00:09 +0000") + lineAt("01/Jan/1970:00:00:01 +0000"), 9},
        {"a bad line before a good one", "x [01/Foo/2000:00:00:00 +0000] y\n" + lineAt("01/Jan/1970:00:00:02 +0000"), 2},
        {"no leap day in 1900", lineAt("29/Feb/1900:00:00:00 +0000"), std::nullopt},
        {"hour 24", lineAt("01/Jan/1970:24:00:00 +0000"), std::nullopt},
        {"minute 60", lineAt("01/Jan/1970:00:60:00 +0000"), std::nullopt},
        {"second 61", lineAt("01/Jan/1970:00:00:61 +0000"), std::nullopt},
        {"no sign", lineAt("01/Jan/1970:00:00:00 0000"), std::nullopt},
        {"a month in capitals", lineAt("01/JAN/1970:00:00:00 +0000"), std::nullopt},
        {"cut short", "[01/Jan/1970:00:00:00 +0000", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(firstTimeStamp(c.text), c.instant) << c.name;
}

TEST(LogFiles, OrderIsByFirstTimeStampWithTiesAndUndatedFilesInTheOrderNamed) {
    TempDir dir;
    // The names would suggest an order by suffix, but only the stamps inside may decide. Two of
    // the files are compressed, so their stamps can be found only by unpacking their beginnings.
    const std::string newest = dir.write("access.log", lineAt("03/Mar/2021:00:00:00 +0000"));
    const std::string middle = dir.write("access.log.1", zstdCompressed(lineAt("02/Mar/2021:00:00:00 +0000")));
    // 01/Mar 23:30 at -0100 is 02/Mar 00:30 UTC: after `middle`.
    const std::string offset = dir.write("other.log", lineAt("01/Mar/2021:23:30:00 -0100"));
    const std::string oldest = dir.write("access.log.2.gz", gzipped(lineAt("01/Mar/2021:00:00:00 +0000")));
    // The same instant as the oldest file, so only the order named can decide between the two.
    const std::string tie = dir.write("tie.log", lineAt("01/Mar/2021:00:00:00 +0000"));
    const std::string undated = dir.write("notes.txt", "no time stamp here\n");
    const std::string empty = dir.write("empty.log", "");
    struct Case {
        const char* name;
        std::vector<std::string> given, expected;
    };
    // The tie is tried both ways round, since a sort that is not stable could pass one of them by
    // luck. The last row shows that a single file is handed back as it is, undated or not.
    const Case cases[] = {
        {"reverse", {newest, middle, oldest}, {oldest, middle, newest}},
        {"offsets compared as instants", {offset, middle}, {middle, offset}},
        {"a tie keeps the order named", {tie, newest, oldest}, {tie, oldest, newest}},
        {"the tie the other way", {oldest, tie}, {oldest, tie}},
        {"undated and empty files last, in the order named", {empty, undated, newest}, {newest, empty, undated}},
        {"one file is not looked at", {undated}, {undated}},
    };
    for (const Case& c : cases) {
        const LogFileOrder order = orderLogFiles(c.given);
        EXPECT_EQ(order.error, "") << c.name;
        EXPECT_EQ(order.paths, c.expected) << c.name;
    }
}

TEST(LogFiles, OrderRefusesWhatCannotBeReadAsOneOfSeveral) {
    TempDir dir;
    const std::string log = dir.write("access.log", lineAt("01/Mar/2021:00:00:00 +0000"));
    const std::string other = dir.write("access.log.1", lineAt("01/Feb/2021:00:00:00 +0000"));
    const std::string link = (dir.path() / "link.log").string();
    // The link has a path of its own, so comparing path strings would not find that both names
    // lead to one file.
    fs::create_symlink(log, link);
    const std::string pipe = (dir.path() / "pipe.log").string();
    // If the pipe were not made, its row would meet the message for a missing file instead, so the
    // test stops here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = (dir.path() / "missing.log").string();
    // Twelve bytes keep the signature at the start, so the file is still taken for gzip, but the
    // compressed data breaks off and the stamp cannot be read.
    const std::string corrupt = dir.write("bad.gz", gzipped(lineAt("01/Mar/2021:00:00:00 +0000")).substr(0, 12));
    struct Case {
        const char* name;
        std::vector<std::string> given;
        std::string error;
    };
    const Case cases[] = {
        {"named twice", {log, other, log}, "File \"" + log + "\" is named twice."},
        {"the same file by another name", {log, link}, "File \"" + link + "\" is the same file as \"" + log + "\"."},
        {"standard input", {log, "-"}, "Standard input can be read only as the one log of a load."},
        // A pipe is never opened: that would wait for its writer.
        {"a named pipe", {pipe, log}, "File \"" + pipe + "\" is not a regular file: of several logs, each must be one."},
        {"a missing file", {log, missing}, "File \"" + missing + "\" does not exist."},
        {"a folder", {log, dir.path().string()}, "File \"" + dir.path().string() + "\" cannot be read: Is a directory."},
        {"a corrupt gzip file", {log, corrupt}, "File \"" + corrupt + "\" is not a readable gzip file: unexpected end of file."},
    };
    for (const Case& c : cases) {
        const LogFileOrder order = orderLogFiles(c.given);
        EXPECT_EQ(order.error, c.error) << c.name;
        // A refusal gives no partial order: a caller finds either the error or the paths, not
        // both.
        EXPECT_TRUE(order.paths.empty()) << c.name;
    }
}

// How a part is stored on disk; what the reader gets out of it must be the same for all three.
enum class Kind { plain, gzip, zstd };

// What a load leaves behind that the way a log is split into files could disturb. The defaulted
// comparison covers each field, so a field added here is checked by the tests below without
// further change.
struct Loaded {
    int32_t records, bad, overlong, firstRejected;
    int64_t fileSize;
    std::string firstText, error;
    std::vector<int32_t> fileFirstLines;
    bool operator==(const Loaded&) const = default;
};

// Lets a failed comparison print both loads in words; without it gtest would show only the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Loaded& l) {
    out << l.records << " records, " << l.bad << " bad, " << l.overlong << " overlong, first rejected "
        << l.firstRejected << " '" << l.firstText << "', " << l.fileSize << " bytes, error '" << l.error
        << "', first lines";
    for (const int32_t line : l.fileFirstLines) out << " " << line;
    return out;
}

// The parts written as files (each compressed as `kinds` says, in turn) and
// loaded as one log; `order` receives the parts' indexes in reading order.
Loaded loadFiles(const std::vector<std::string>& parts, const std::vector<Kind>& kinds,
                 std::vector<size_t>* order = nullptr) {
    TempDir dir;
    std::vector<std::string> paths;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The kinds are used in turn: with gzip, zstd and plain, a fourth part is gzip again.
        const Kind kind = kinds[i % kinds.size()];
        const std::string name = "part" + std::to_string(i);
        const std::string& part = parts[i];
        paths.push_back(dir.write(name, kind == Kind::gzip ? gzipped(part) : kind == Kind::zstd ? zstdCompressed(part) : part));
    }
    if (order != nullptr) {
        order->clear();
        // The reading order comes back as paths, and each is looked up among the given ones to get
        // its index. The names part0, part1 and so on are distinct, so the lookup has one answer.
        // If the order is refused there are no paths and the result stays empty.
        for (const std::string& path : orderLogFiles(paths).paths) {
            order->push_back(static_cast<size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin()));
        }
    }
    EngineContext ctx;
    // The first path goes to the run itself and the others through moreLogs, which must be set
    // before the run. There has to be at least one part, as begin() + 1 and front() need an
    // element.
    ctx.moreLogs.assign(paths.begin() + 1, paths.end());
    runEngine(ctx, paths.front());
    const LoadStatistics& l = ctx.load;
    // The values follow the order in which Loaded declares its fields, and they are copied before
    // the close.
    Loaded result{l.recordCount, l.badRecordCount, l.overlongLines, l.firstRejectedLine, l.fileSize,
                  l.firstRejectedText, std::string(ctx.error()), l.fileFirstLines};
    close(ctx);
    return result;
}

// What the parts read as one log should give: their contents joined in
// reading order, each part but the last ending at its 0x1A and with a line
// feed after its last line; the first line of each part counted in the
// joined text.
Loaded modelOf(const std::vector<std::string>& inGivenOrder, const std::vector<size_t>& order) {
    std::vector<std::string> parts;
    for (const size_t i : order) parts.push_back(inGivenOrder[i]);
    std::string joined;
    std::vector<int32_t> firstLines;
    int64_t lineFeeds = 0;
    int64_t size = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        // The size is added before the part is cut, so bytes behind a 0x1A count here although
        // they are not read as lines.
        size += static_cast<int64_t>(part.size());
        if (i + 1 < parts.size()) {
            // Without a 0x1A, find gives npos and substr keeps the whole part. The last part is
            // left alone, as its own end is also the end of the joined log.
            part = part.substr(0, part.find('\x1a'));
            // An empty part gets no line feed, since that would put an empty line into the joined
            // text that no file has.
            if (!part.empty() && part.back() != '\n') part += '\n';
        }
        // Line numbers start at 1 and run on across the parts. Parts of ten lines, none and five
        // lines start at 1, 11 and 11: an empty part shares its number with the one after it.
        firstLines.push_back(static_cast<int32_t>(lineFeeds) + 1);
        lineFeeds += std::count(part.begin(), part.end(), '\n');
        joined += part;
    }
    // The expected counts come from the same loader reading a single plain file, so the tests show
    // that splitting changes nothing, not that the counts themselves are right.
    Loaded model = loadFiles({joined}, {Kind::plain});
    // The single load knows of one file only, so its first lines and size are replaced by those of
    // the parts.
    model.fileFirstLines = firstLines;
    model.fileSize = size;  // the line feeds put after a file's last line are no bytes of it
    return model;
}

TEST(ReaderFiles, SeveralFilesReadAsTheirContentsJoinedAtLineEnds) {
    const std::string lines = logOfLines(3000, 100);
    // 649 lines of 100 bytes are 64,900; the 100 bytes of a longer line without its end bring the
    // file to 65,000, exactly one window.
    const std::string window = logOfLines(649, 100) + lineOfLength(101).substr(0, 100);  // 65,000 bytes, no line end
    // Three windows long and more, so this line cannot be held whole in one.
    const std::string big = lineOfLength(200000);
    struct Case {
        const char* name;
        std::vector<std::string> parts;
    };
    // The cut at 150,050 falls 50 bytes into a line of 100, and both halves must remain lines of
    // their own. In the CR LF row the first file gets a line feed after its CR, which leaves the
    // LF of the second as an empty line. Take care when renaming rows: the loop below looks for
    // 0x1A in the name to leave the file size out of the comparison.
    const Case cases[] = {
        {"cut at line ends, many windows", {logOfLines(2000, 100), logOfLines(1500, 100, 7), logOfLines(900, 100, 3)}},
        {"a file's last line without its line end", {lines.substr(0, 150050), lines.substr(150050)}},
        {"a CR LF pair split between files", {logOfLines(10, 100) + "x\r", "\n" + logOfLines(10, 100)}},
        {"a file of exactly one window without its line end", {window, logOfLines(10, 100)}},
        {"a file of one window and one byte", {window + "\n", "q", logOfLines(10, 100)}},
        {"empty files first, between and last", {"", logOfLines(700, 100), "", "", logOfLines(700, 100), ""}},
        {"a 0x1A ends only its own file", {logOfLines(800, 100) + "\x1a" + logOfLines(5, 100), logOfLines(800, 100)}},
        {"a 0x1A as a file's first byte", {logOfLines(5, 100), "\x1a" + logOfLines(5, 100), logOfLines(5, 100)}},
        {"an overlong last line without its line end", {logOfLines(10, 100) + big.substr(0, big.size() - 1), logOfLines(10, 100)}},
        {"an overlong first line", {logOfLines(10, 100), big + logOfLines(10, 100)}},
        {"one line of a whole window without its line end", {std::string(65000, 'w'), logOfLines(10, 100)}},
        {"one line of a window less one byte without its line end", {std::string(64999, 'w'), logOfLines(10, 100)}},
        {"a rejected first line of the second file", {logOfLines(900, 100), "not a log line\n" + logOfLines(10, 100)}},
        {"a rejected last line without its line end", {logOfLines(900, 100) + "not a log", logOfLines(10, 100)}},
        {"many one-line files", std::vector<std::string>(40, lineOfLength(120))},
    };
    // The second set mixes the kinds within one log, so the reader also has to change its way of
    // unpacking from file to file.
    const std::vector<std::vector<Kind>> kindSets = {{Kind::plain}, {Kind::gzip, Kind::zstd, Kind::plain}};
    for (const Case& c : cases) {
        for (const std::vector<Kind>& kinds : kindSets) {
            SCOPED_TRACE(testing::Message() << c.name << (kinds.size() > 1 ? ", compressed" : ", plain"));
            std::vector<size_t> order;
            Loaded read = loadFiles(c.parts, kinds, &order);
            const Loaded expected = modelOf(c.parts, order);
            // A file that a 0x1A ended is not read to its end.
            if (std::string(c.name).find("0x1A") != std::string::npos) read.fileSize = expected.fileSize;
            EXPECT_EQ(read, expected);
        }
    }
}

TEST(ReaderFiles, AllFilesEmptyIsAnEmptyLog) {
    // The compressed files are not empty on disk, only their contents are; the message must depend
    // on what comes out of them.
    EXPECT_EQ(loadFiles({"", ""}, {Kind::plain}).error, "File is empty.");
    EXPECT_EQ(loadFiles({"", ""}, {Kind::zstd}).error, "File is empty.");
    EXPECT_EQ(loadFiles({"", ""}, {Kind::gzip}).error, "File is empty.");
}

// A handler that reads no field: the parser alone counts and rejects.
// Notes where each new file starts, as a layout detection would.
struct FileStartRecorder {
    // Held by reference, so the input must outlive the recorder and already be open when the parse
    // begins.
    LogInput& input;
    std::vector<std::string> starts;  // "file N at line L: first bytes"
    // Returning true lets the parse go on; a false would stop it.
    bool field(FieldAction, int) { return true; }
    void lineRejected() {}
    bool logEnded(int) { return true; }
    void fileStarted() {
        const LogReader& r = input.reader;
        // When this is called, the reader must already stand at the new file's first line. Four
        // bytes are read whatever the line's length, so after the short last file the 0x1A that
        // ends the text shows up in the result.
        starts.push_back("file " + std::to_string(r.lineFile) + " at line " + std::to_string(r.recordCount) + ": " +
                         std::string(reinterpret_cast<const char*>(r.recordStart), 4));
    }
};

TEST(ReaderFiles, TheParserIsToldWhereEachNewFileStarts) {
    TempDir dir;
    const std::vector<std::string> paths = {
        dir.write("a", logOfLines(1000, 100)),   // several windows
        dir.write("b", ""),                      // passed over
        dir.write("c", gzipped("c1 \nc2")),      // no line end at its end
        dir.write("d", zstdCompressed("d1\n")),
    };
    Diagnostics diagnostics;
    const EngineLimits limits;
    LogInput input(diagnostics, limits);
    openReader(input, paths);
    ASSERT_FALSE(input.failed());
    resetLineScanner(input);
    FileStartRecorder recorder{input, {}};
    parseLog(input, recorder);
    EXPECT_EQ(diagnostics.error(), "");
    // The first file is not announced, nor is the empty one. File 2 starts after 1000 lines at
    // 1001 and has two lines, the second without a line feed, so file 3 starts at 1003.
    EXPECT_EQ(recorder.starts, (std::vector<std::string>{"file 2 at line 1001: c1 \n", "file 3 at line 1003: d1\n\x1a"}));
    // The empty file still has its entry, with the same number as the file after it, so an index
    // here is also the index of a path.
    EXPECT_EQ(input.reader.fileFirstLines, (std::vector<int32_t>{1, 1001, 1001, 1003}));
    EXPECT_EQ(fileOfLine(input.reader.fileFirstLines, 1000), 0u);
    EXPECT_EQ(fileOfLine(input.reader.fileFirstLines, 1001), 2u) << "of two files starting at a line, the later";
    EXPECT_EQ(fileOfLine(input.reader.fileFirstLines, 1002), 2u);
    EXPECT_EQ(fileOfLine(input.reader.fileFirstLines, 1003), 3u);
    releaseReader(input);
}

TEST(ReaderFiles, ProgressFollowsTheFileBytesOfAllFiles) {
    TempDir dir;
    const std::string log = logOfLines(300, 100);
    // The two plain files are equally long, so the first is less than half of all the bytes,
    // however small the gzip file gets. That is why progress has to begin below 50.
    const std::vector<std::string> paths = {dir.write("a", log), dir.write("b", gzipped(log)), dir.write("c", log)};
    EngineContext ctx;
    RecordingSink sink;
    ctx.diagnostics.sink = &sink;
    ctx.moreLogs.assign(paths.begin() + 1, paths.end());
    runEngine(ctx, paths.front());
    EXPECT_EQ(ctx.error(), "");
    // Stops the test here, because front() and back() below may not be called on an empty list.
    ASSERT_FALSE(sink.progress.empty());
    // Equal neighbours are allowed; what must not happen is a fall back when the next file begins.
    EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end())) << testing::PrintToString(sink.progress);
    EXPECT_LT(sink.progress.front(), 50) << "the first file is the first part of the bytes";
    // The last value reported is 101, one past a full 100, and not 100 itself.
    EXPECT_EQ(sink.progress.back(), 101);
    EXPECT_EQ(sink.streamProgress, std::vector<int64_t>{});
    close(ctx);
}

}  // namespace
