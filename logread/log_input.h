// Log reading: the state of one read of a log file, and the reader that
// brings the file into one window.
//
// Contract
// - LogInput is the whole state of one read: the reader's window, the
//   line scanner, the current token and the parser's stack. It lives for
//   one load; nothing here knows what the fields mean (that is the field
//   handler's, see logread/parser.h).
// - The reader holds the log in one window of limits.windowBytes content
//   bytes. CR LF arrives as LF; the content ends at the first 0x1A byte; two
//   0x1A bytes follow the last content byte. The window is refilled only at a
//   line end and keeps what the actions still read of the line that ended
//   (its last token). A line too long for the window is replaced by one byte
//   that the grammar rejects, so it counts as one bad line and the lines
//   after it are read as usual.
// - Files of any size are read; with fixed limits (EngineLimits::fixed), files
//   of 2 GiB or more are refused with a message. Every failure leaves its
//   message in the diagnostics (and on the report list); nothing throws.
// - Progress goes to the diagnostics' sink every 100 line ends: a position
//   for a file of known size (a compressed one by its compressed bytes), the
//   bytes read so far for a stream.
// - Several files are read as one log, one after another in the order given
//   (see logread/log_files.h for the order): the reader pulls from one
//   source until its end, then from the next. A line never spans two files:
//   a file's last line ends at its end, with or without its line feed, and a
//   0x1A byte ends only its own file. The window holds the end of one file
//   until the scanner has read past its last line, and the next file starts
//   at that refill. At the line end after which a new file's first line
//   begins, `fileEntered` is set (the parser tells its handler, see
//   logread/parser.h) and `lineFile` becomes that file's index; the line
//   number of every file's first line is kept in `fileFirstLines`.
//   Progress then follows the file bytes of all files together; fileSize is
//   the bytes of content read.
// - The layout is chosen from the first bytes of the source (chooseLayout,
//   logread/log_format.h) as the layout request asks: the built-in grammar's
//   prefix fields are stepped over at the start of every line, so it meets
//   each line at its client; a layout it does not read is read through its
//   format (logread/mapped_source.h). A format that cannot be read stops
//   the open with its message. Of several files, each is looked at by
//   itself when it is opened, and its layout holds from its first line on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/limits.h"
#include "logread/byte_source.h"
#include "logread/log_format.h"
#include "logread/log_layout.h"

// Progress positions run from 0 to this (see Diagnostics::progress).
inline constexpr int64_t progressScale = 101;
// The text of a rejected line is kept up to this many bytes.
inline constexpr size_t rejectedTextBytes = 200;

struct LogReader {
    std::unique_ptr<uint8_t[]> buffer;
    int32_t bufferBytes = 0;         // content capacity (min(fileSize, windowBytes))
    uint8_t* refillLimit = nullptr;  // a line end past it refills the window
    uint8_t* recordStart = nullptr;  // first byte of the current line
    uint8_t* contentEnd = nullptr;   // one past the last content byte held
    int32_t recordCount = 0;
    int32_t badRecordCount = 0;
    int32_t emptyLines = 0;          // lines with nothing before their line end
    int64_t fileSize = 0;            // see openReader
    int64_t remainingBytes = 0;      // file bytes not yet read (a stream: a large stand-in until its end)
    int64_t consumedBytes = 0;       // content bytes up to the last line end
    int64_t pulledBytes = 0;         // bytes taken from the source
    // How far refills have moved the window's content towards its start, in
    // all: a byte at `p` is content byte (p - buffer) + windowShift of the
    // whole read, which a reader of the window on another thread follows.
    int64_t windowShift = 0;
    std::string fileName;            // the first file
    std::unique_ptr<ByteSource> source;  // none once the content is read
    SourceKind sourceKind = SourceKind::regularFile;   // of the first file
    Compression compression = Compression::none;       // of the first file
    bool lengthKnown = true;         // one regular file read as it is
    // The files of the load in reading order, the one being pulled from and
    // whether its length is known, the file of the current line and the line
    // number of each file's first line (0: not reached).
    std::vector<std::string> filePaths;
    size_t pulledFile = 0;
    bool pulledLengthKnown = true;
    int32_t lineFile = 0;
    std::vector<int32_t> fileFirstLines;
    bool fileEntered = false;        // the current line is a new file's first (until the parser takes note)
    int64_t fileBytesTotal = 0;      // file bytes of all files (0: a stream's, unknown)
    int64_t fileBytesDone = 0;       // file bytes of the files already read
    bool contentEnded = false;       // a 0x1A byte ended the content
    bool decodeFailed = false;       // the compressed content could not be decompressed
    LineLayout layout;               // the built-in grammar's layout of the lines (logread/log_layout.h)
    LineLayout enteredLayout;        // the layout of the file opened last, from its first line on
    bool mapped = false;             // read through a format (logread/mapped_source.h)
    std::string layoutTold;          // the layout found by the first lines, when not CLF or combined
    int32_t overlongLines = 0;       // lines dropped because they exceed the window
    // The first rejected line: its number (0: none) and its first bytes.
    int32_t firstRejectedLine = 0;
    std::string firstRejectedText;
    int32_t lastRejectedLine = 0;    // the number of the last rejected line
    // While no line was rejected, what it takes to show the first one as it
    // was read, without copying every line: the field actions' in-place
    // edits of the current line and of the line before it (where and the
    // byte they replaced), the start of the line before, and its first bytes
    // once a refill moved them out of the window.
    struct ByteEdit {
        uint8_t* at;
        uint8_t was;
    };
    static constexpr int maxLineEdits = 16;  // a line takes at most 8
    std::array<std::array<ByteEdit, maxLineEdits>, 2> lineEdits{};
    std::array<int, 2> lineEditCount{};
    int currentEdits = 0;                    // index of the current line's edits
    uint8_t* previousRecordStart = nullptr;
    bool previousLineSaved = false;
    std::string previousLineText;
};

// A field action is about to write over the byte at `at` of the current
// line: it is noted, so that a rejected line is shown as it was read.
inline void keepOriginalByte(LogReader& reader, uint8_t* at) {
    if (reader.firstRejectedLine != 0) return;
    int& count = reader.lineEditCount[static_cast<size_t>(reader.currentEdits)];
    if (count < LogReader::maxLineEdits) {
        reader.lineEdits[static_cast<size_t>(reader.currentEdits)][static_cast<size_t>(count++)] = {at, *at};
    }
}

struct LineScanner {
    uint8_t* tokenStart = nullptr;   // start of the lookahead token
    uint8_t* scanPosition = nullptr; // one past the lookahead token
};

// The token range the parser consumes and the field actions read.
struct TokenRange {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    std::string_view text() const {
        return {reinterpret_cast<const char*>(start), static_cast<size_t>(end - start)};
    }
};

// The grammar never stacks more than 13 states.
inline constexpr int parserStackDepth = 16;

struct LineParser {
    int16_t state = 0;
    std::array<int16_t, parserStackDepth> stack{};
    int32_t depth = 0;
};

struct LogInput {
    LogInput(Diagnostics& d, const EngineLimits& l) : diagnostics(d), limits(l) {}
    ~LogInput();
    LogInput(const LogInput&) = delete;
    LogInput& operator=(const LogInput&) = delete;

    Diagnostics& diagnostics;
    const EngineLimits& limits;
    LayoutRequest layoutRequest;    // how the front end asks the lines to be read
    LogReader reader;
    LineScanner lineScanner;
    TokenRange token;               // the current token
    LineParser parser;

    bool failed() const { return diagnostics.failed(); }
};

// Opens the log at `path` (`-`: standard input; see logread/byte_source.h)
// and reads its first window. On failure the diagnostics hold the message and
// the reader holds no file. fileSize is the file's size for a regular file
// read as it is; for a stream or a compressed file it is the bytes of log
// content read from it (final once the content has been read).
void openReader(LogInput& input, const char* path);
// The same for several files read as one log, in the order given. Files
// found empty are passed over; when all are, the load is of an empty file.
// REQUIRES: `paths` is not empty.
void openReader(LogInput& input, std::span<const std::string> paths);
// Opens a read of `source`, a part of the one regular file `whole` reads
// (a regular file of known length, read as it is), with the layout `whole`
// chose for the file: its lines are read as `whole` would read them. Its
// progress and counts are those of the part alone.
void openPartReader(LogInput& input, const LogReader& whole, std::unique_ptr<ByteSource> source);
// The index of the file that holds line `line` (a line number of the whole
// load).
size_t fileOfLine(const std::vector<int32_t>& fileFirstLines, int32_t line);
// Keeps the number and text of the line being rejected, if it is the first;
// `lineEnded`: its line end has been met (and counted) already.
void noteRejectedLine(LogInput& input, bool lineEnded);
// The reader's part of a line end: counts the record, reports progress and
// refills the window when the line ended past the refill limit. Returns the
// line-end token.
int16_t endOfRecord(LogInput& input);
// Steps the line scanner over the layout's prefix fields at the start of a
// line (a field followed by nothing else on its line is left for the grammar
// to reject).
void stepOverLinePrefix(LogInput& input);
void releaseReader(LogInput& input);
