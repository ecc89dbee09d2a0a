// The log file reader: brings a log of any size into one window of at most
// limits.windowBytes content bytes, folds CR LF into LF, ends the content at
// the first 0x1A, keeps the file statistics and reports loading progress.
// The window is refilled only at a line end and always keeps the last token
// of the line that just ended, which the parser's actions still read after
// its end.
//
// The scanner has no end-of-window test of its own. While more of the file
// remains, the refill limit is kept at or before the last line end held in
// the window, so the scanner never runs past the content. A line that does
// not end inside the window even after a refill is too long to hold: it is
// read past and replaced by one control byte and its line end, which the
// grammar rejects as one bad line.
//
// Several files are pulled one after another. When a file ends before the
// last one, its last line is given a line feed if it has none and the
// refill limit is put on that line feed, so the window is refilled exactly
// when the scanner has read the whole file; the refill opens the next file.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "logread/log_files.h"
#include "logread/log_input.h"
#include "logread/mapped_source.h"
#include "logread/scanner.h"

namespace {

constexpr uint8_t lineFeed = 0x0A;
constexpr uint8_t carriageReturn = 0x0D;
constexpr uint8_t endOfText = 0x1A;
// Stands in for a line too long for the window: a control byte is an error
// token, so the line counts as one bad record.
constexpr uint8_t overlongLineMark = 0x01;
// Scratch size used while reading past an overlong line.
constexpr size_t skipChunkBytes = 4096;
// Progress goes out every this many line ends, on a scale whose last report
// may exceed 100 (the display clamps it).
constexpr int32_t progressInterval = 100;
// Files this large are refused under fixed limits, whose statistics were
// 32 bits wide.
constexpr int64_t largestFileSize = INT32_MAX;
// What remains of a stream before its end is met: more than any read asks.
constexpr int64_t unknownRemainingBytes = INT64_MAX / 4;

void readerMessage(LogInput& ctx, const std::string& message) {
    ctx.diagnostics.line(" ");
    ctx.diagnostics.report(message);
}

const std::string& pulledName(const LogReader& reader) {
    return reader.pulledFile < reader.filePaths.size() ? reader.filePaths[reader.pulledFile] : reader.fileName;
}

void readError(LogInput& ctx) {
    LogReader& reader = ctx.reader;
    if (reader.source && reader.source->compression() != Compression::none) {
        reader.decodeFailed = true;
        const char* format = reader.source->compression() == Compression::gzip ? "gzip" : "zstd";
        readerMessage(ctx, "File \"" + pulledName(reader) + "\" is not a readable " + format + " file: " +
                               reader.source->error() + ".");
        return;
    }
    readerMessage(ctx, "Read error on file \"" + pulledName(reader) + "\".");
}

void closeFile(LogReader& reader) {
    if (reader.source) reader.fileBytesDone += reader.source->progressTotal();
    reader.source.reset();
}

// The file being pulled from has more content to give.
bool fileHasMore(const LogReader& reader) { return reader.remainingBytes > 0 && !reader.contentEnded; }
bool moreFiles(const LogReader& reader) { return reader.pulledFile + 1 < reader.filePaths.size(); }

bool chooseReadLayout(LogInput& ctx, const std::string& name, LineLayout& layout);

// Opens the file after the one pulled from; its first line is the next line
// the scanner meets. False with the message when it cannot be opened.
bool openNextFile(LogInput& ctx) {
    LogReader& reader = ctx.reader;
    closeFile(reader);
    ++reader.pulledFile;
    std::string reason;
    int failure = 0;
    reader.source = openByteSource(pulledName(reader), reason, failure);
    if (!reader.source) {
        readerMessage(ctx, openFailureMessage(pulledName(reader), failure, reason));
        return false;
    }
    // Its layout takes over at its first line (endOfRecord).
    if (!chooseReadLayout(ctx, pulledName(reader), reader.enteredLayout)) return false;
    reader.pulledLengthKnown = reader.source->knownLength() >= 0;
    reader.remainingBytes = reader.pulledLengthKnown ? reader.source->knownLength() : unknownRemainingBytes;
    reader.contentEnded = false;
    reader.fileFirstLines[reader.pulledFile] = reader.recordCount;
    reader.fileEntered = true;
    return true;
}

// Reads up to `length` bytes from the source (fewer only at its end) and
// counts them. The end of a stream is known when a read comes back short.
// Returns the count, or -1 on an error.
int64_t pull(LogReader& reader, uint8_t* to, int64_t length) {
    const int64_t got = reader.source->read(to, length);
    if (got < 0) return -1;
    reader.pulledBytes += got;
    reader.remainingBytes -= got;
    if (!reader.pulledLengthKnown && got < length) reader.remainingBytes = 0;
    return got;
}

// Gives back bytes pulled but not used; the next pull delivers them first.
void unpull(LogReader& reader, const uint8_t* bytes, int64_t count) {
    reader.source->unread(bytes, static_cast<size_t>(count));
    reader.pulledBytes -= count;
    reader.remainingBytes += count;
}

// Reads up to `length` raw bytes of the file as text into `to`: CR LF becomes
// LF, and the content ends at the first 0x1A. Returns the content bytes
// delivered (at most `length`), or -1 on an error.
int64_t readText(LogReader& reader, uint8_t* to, int64_t length) {
    if (reader.contentEnded || length <= 0) return 0;
    const int64_t raw = pull(reader, to, length);
    if (raw < 0) return -1;
    int64_t n = raw;
    // A CR at the end of this read may be the first half of a CR LF pair.
    if (n > 0 && to[n - 1] == carriageReturn && reader.remainingBytes > 0) {
        uint8_t next = 0;
        const int64_t got = pull(reader, &next, 1);
        if (got < 0) return -1;
        if (got == 1 && next == lineFeed) {
            to[n - 1] = lineFeed;
        } else if (got == 1) {
            unpull(reader, &next, 1);
        }
    }
    // Fold CR LF in place, jumping from one CR to the next.
    uint8_t* cr = static_cast<uint8_t*>(std::memchr(to, carriageReturn, static_cast<size_t>(n)));
    if (cr != nullptr) {
        uint8_t* const end = to + n;
        uint8_t* out = cr;
        for (uint8_t* p = cr; p < end;) {
            if (p + 1 < end && p[1] == lineFeed) ++p;  // drop the CR of a pair
            uint8_t* next = static_cast<uint8_t*>(std::memchr(p + 1, carriageReturn, static_cast<size_t>(end - p - 1)));
            if (next == nullptr) next = end;
            std::memmove(out, p, static_cast<size_t>(next - p));
            out += next - p;
            p = next;
        }
        n = out - to;
    }
    if (void* stop = std::memchr(to, endOfText, static_cast<size_t>(n))) {
        n = static_cast<uint8_t*>(stop) - to;
        reader.contentEnded = true;
    }
    return n;
}

// Reads past the rest of a line that does not fit the window, up to and
// including its line end. Returns false on a read error.
bool skipRestOfLine(LogInput& ctx, bool& foundLineEnd) {
    LogReader& reader = ctx.reader;
    uint8_t scratch[skipChunkBytes];
    foundLineEnd = false;
    while (reader.remainingBytes > 0 && !reader.contentEnded) {
        const int64_t want = std::min<int64_t>(skipChunkBytes, reader.remainingBytes);
        const int64_t raw = pull(reader, scratch, want);
        if (raw < 0 || (raw == 0 && reader.pulledLengthKnown)) return false;
        const void* lf = std::memchr(scratch, lineFeed, static_cast<size_t>(raw));
        const void* eot = std::memchr(scratch, endOfText, static_cast<size_t>(raw));
        if (eot != nullptr && (lf == nullptr || eot < lf)) {
            reader.contentEnded = true;
            reader.consumedBytes += static_cast<const uint8_t*>(eot) - scratch;
            return true;
        }
        if (lf != nullptr) {
            const int64_t used = static_cast<const uint8_t*>(lf) - scratch + 1;
            unpull(reader, scratch + used, raw - used);
            reader.consumedBytes += used - 1;
            foundLineEnd = true;
            return true;
        }
        reader.consumedBytes += raw;
    }
    return true;
}

// A stream of unknown length tells its end only to a read that comes back
// short. Asks it for one more byte (given back at once) and says whether it
// has more, so that a last line that just fits the window is read as it is
// from a file whose length is known. False on a read error too (`failed`).
bool streamHasMore(LogReader& reader, bool& failed) {
    uint8_t probe = 0;
    const int64_t got = pull(reader, &probe, 1);
    failed = got < 0;
    if (got > 0) unpull(reader, &probe, got);
    return got > 0;
}

// Reads content into the window at `offset` for up to `length` bytes and sets
// the end of the content, the refill limit and, after the last chunk (or once a
// 0x1A byte has ended the content), the two end marks. `scanFrom` is where the scanner goes on; a line starting there
// that does not end inside the window is replaced by the overlong-line mark.
void readChunk(LogInput& ctx, int64_t offset, int64_t length, uint8_t* scanFrom) {
    LogReader& reader = ctx.reader;
    uint8_t* const base = reader.buffer.get();
    const int64_t capacityEnd = reader.bufferBytes + 1;  // content ends at or before this byte
    int64_t n = 0;
    for (;;) {
        const int64_t want = std::min(length, reader.remainingBytes);
        if (want > 0) {
            n = readText(reader, base + offset, want);
            if (n < 0 || (n == 0 && !reader.contentEnded && reader.remainingBytes > 0)) {
                readError(ctx);
                return;
            }
        }
        // Nothing is left to scan of a file that ended: the next file goes on
        // where the scanner does.
        if (fileHasMore(reader) || !moreFiles(reader) || scanFrom != base + offset + n) break;
        if (!openNextFile(ctx)) return;
    }
    uint8_t* end = base + offset + n;
    // Make sure that every line the scanner will enter ends inside the window.
    while (fileHasMore(reader) &&
           std::memchr(scanFrom, lineFeed, static_cast<size_t>(end - scanFrom)) == nullptr) {
        bool probeFailed = false;
        if (!reader.pulledLengthKnown && !streamHasMore(reader, probeFailed)) {
            if (probeFailed) {
                readError(ctx);
                return;
            }
            break;  // the stream ended: its last line fits
        }
        bool foundLineEnd = false;
        reader.consumedBytes += end - scanFrom;
        if (!skipRestOfLine(ctx, foundLineEnd)) {
            readError(ctx);
            return;
        }
        ++reader.overlongLines;
        scanFrom[0] = overlongLineMark;
        end = scanFrom + 1;
        if (!foundLineEnd) break;  // the overlong line was the last one
        *end++ = lineFeed;
        const int64_t room = capacityEnd - (end - base);
        if (room > 0 && fileHasMore(reader)) {
            const int64_t more = readText(reader, end, std::min(room, reader.remainingBytes));
            if (more < 0) {
                readError(ctx);
                return;
            }
            end += more;
        }
        break;  // a line after the mark that does not fit is met at the next refill
    }
    reader.contentEnd = end;
    if (fileHasMore(reader)) {
        const auto* lastLineEnd = static_cast<uint8_t*>(
            memrchr(scanFrom, lineFeed, static_cast<size_t>(end - scanFrom)));
        uint8_t* limit = end - ctx.limits.refillMargin;
        if (lastLineEnd != nullptr && lastLineEnd < limit) limit = const_cast<uint8_t*>(lastLineEnd);
        reader.refillLimit = std::max(limit, base);
    } else if (moreFiles(reader)) {
        // The file's last line ends at its end (in the window's spare bytes
        // when the window is full), and the refill after it opens the next.
        // A last line that fills the whole window is too long to hold, as it
        // would be with its line end; a CR at the file's end is read as CR LF.
        if (end[-1] != lineFeed) {
            if (end - scanFrom >= reader.bufferBytes &&
                std::memchr(scanFrom, lineFeed, static_cast<size_t>(end - scanFrom)) == nullptr) {
                reader.consumedBytes += end - scanFrom;
                ++reader.overlongLines;
                scanFrom[0] = overlongLineMark;
                end = scanFrom + 1;
            }
            if (end[-1] == carriageReturn) {
                end[-1] = lineFeed;  // the CR of a CR LF pair whose LF never came
            } else {
                *end++ = lineFeed;
            }
            reader.contentEnd = end;
        }
        reader.refillLimit = end - 1;
    } else {
        end[0] = endOfText;
        end[1] = endOfText;
        reader.refillLimit = end + 2;
        reader.remainingBytes = 0;
        if (!reader.lengthKnown && reader.source) reader.fileSize = reader.source->logBytes(reader.pulledBytes);
        closeFile(reader);
        reader.fileBytesDone = reader.fileBytesTotal;
    }
}

// Moves what the parser still reads of the line that just ended, and what
// follows it, to the start of the window and reads the next chunk after it.
// After its line end the actions read only the current token (the last one
// before the line feed) and the line feed, so the move starts at the current
// token: a long line then leaves room for the line after it. Returns how far
// the content moved.
std::ptrdiff_t refill(LogInput& ctx, uint8_t* scanPosition) {
    LogReader& reader = ctx.reader;
    uint8_t* const base = reader.buffer.get();
    uint8_t* const keepFrom = std::clamp(ctx.token.start, base, scanPosition);
    const std::ptrdiff_t moved = keepFrom - base;
    const std::ptrdiff_t keep = reader.contentEnd - keepFrom;
    std::memmove(base, keepFrom, static_cast<size_t>(keep));
    reader.contentEnd -= moved;
    reader.windowShift += moved;
    readChunk(ctx, keep, reader.bufferBytes - keep, scanPosition - moved);
    return moved;
}

// The first bytes of the line at `start` as it was read: the window's bytes
// up to its end (at most rejectedTextBytes) with the field actions' edits
// taken back, latest first.
std::string originalLineText(const LogReader& reader, const uint8_t* start, int edits) {
    const size_t held = static_cast<size_t>(std::max<std::ptrdiff_t>(reader.contentEnd - start, 0));
    std::string text(reinterpret_cast<const char*>(start), std::min(held, rejectedTextBytes));
    const auto& kept = reader.lineEdits[static_cast<size_t>(edits)];
    for (int e = reader.lineEditCount[static_cast<size_t>(edits)] - 1; e >= 0; --e) {
        const std::ptrdiff_t offset = kept[static_cast<size_t>(e)].at - start;
        if (offset >= 0 && static_cast<size_t>(offset) < text.size()) {
            text[static_cast<size_t>(offset)] = static_cast<char>(kept[static_cast<size_t>(e)].was);
        }
    }
    return text.substr(0, text.find('\n'));
}

// Progress of a file of known size on the reader's scale; for a stream, the
// bytes read so far.
void reportProgress(LogInput& ctx) {
    const LogReader& reader = ctx.reader;
    if (reader.lengthKnown) {
        if (reader.fileSize > 0) {
            ctx.diagnostics.progress(static_cast<int32_t>(reader.consumedBytes * progressScale / reader.fileSize));
        }
    } else if (reader.fileBytesTotal > 0) {
        // A compressed file or several files: by the file bytes read.
        const int64_t done = reader.fileBytesDone + (reader.source ? reader.source->progressDone() : 0);
        ctx.diagnostics.progress(static_cast<int32_t>(done * progressScale / reader.fileBytesTotal));
    } else if (!reader.source && reader.sourceKind == SourceKind::regularFile) {
        ctx.diagnostics.progress(static_cast<int32_t>(progressScale));
    } else {
        ctx.diagnostics.streamProgress(reader.consumedBytes);
    }
}

// Chooses how the lines of file `name` are read from its source's first
// bytes (read ahead and given back) into `layout`, and puts a mapping source
// in front of the file's when the layout is read through a format. Each file
// of a load is looked at by itself. False when the file cannot be read.
bool chooseReadLayout(LogInput& ctx, const std::string& name, LineLayout& layout) {
    LogReader& reader = ctx.reader;
    std::array<uint8_t, pushbackBytes> ahead{};
    const int64_t got = reader.source->read(ahead.data(), static_cast<int64_t>(ahead.size()));
    if (got < 0) {
        readError(ctx);
        closeFile(reader);
        return false;
    }
    reader.source->unread(ahead.data(), static_cast<size_t>(got));
    const LayoutChoice choice = chooseLayout(
        ctx.layoutRequest, std::string_view(reinterpret_cast<const char*>(ahead.data()), static_cast<size_t>(got)));
    if (!choice.error.empty()) {
        closeFile(reader);
        readerMessage(ctx, "File \"" + name + "\" cannot be read: " + choice.error + ".");
        return false;
    }
    layout = choice.native;
    reader.mapped = reader.mapped || choice.mapped;
    // The first file that was not read as CLF or combined names the layout.
    if (reader.layoutTold.empty()) reader.layoutTold = choice.told;
    if (choice.mapped) {
        reader.source = std::make_unique<MappedSource>(std::move(reader.source), choice.format, ctx.layoutRequest.client);
    }
    return true;
}

}  // namespace

void noteRejectedLine(LogInput& ctx, bool lineEnded) {
    LogReader& reader = ctx.reader;
    if (reader.firstRejectedLine != 0) return;
    // Once its line end has been met, the rejected line is the one before.
    if (!lineEnded) {
        reader.firstRejectedText = originalLineText(reader, reader.recordStart, reader.currentEdits);
    } else if (reader.previousLineSaved) {
        reader.firstRejectedText = reader.previousLineText;
    } else {
        reader.firstRejectedText = originalLineText(reader, reader.previousRecordStart, reader.currentEdits ^ 1);
    }
    reader.firstRejectedLine = lineEnded ? reader.recordCount - 1 : reader.recordCount;
}

void openReader(LogInput& ctx, const char* path) {
    const std::string one[] = {path};
    openReader(ctx, one);
}

namespace {

// Sets the reader up for a new read of `paths`, before any source is open.
void resetReader(LogReader& reader, std::span<const std::string> paths) {
    closeFile(reader);
    reader.buffer.reset();
    reader.fileName = paths.front();
    reader.filePaths.assign(paths.begin(), paths.end());
    reader.pulledFile = 0;
    reader.lineFile = 0;
    reader.fileFirstLines.assign(paths.size(), 0);
    reader.fileFirstLines[0] = 1;
    reader.fileEntered = false;
    reader.fileBytesDone = 0;
    reader.contentEnded = false;
    reader.decodeFailed = false;
    reader.overlongLines = 0;
    reader.consumedBytes = 0;
    reader.pulledBytes = 0;
    reader.windowShift = 0;
    reader.firstRejectedLine = 0;
    reader.firstRejectedText.clear();
    reader.lastRejectedLine = 0;
    reader.layout = LineLayout{};
    reader.mapped = false;
    reader.layoutTold.clear();
}

// Reads the first window of the source opened for `fileCount` files, its
// layout chosen.
void startReading(LogInput& ctx, size_t fileCount) {
    LogReader& reader = ctx.reader;
    const std::vector<std::string>& paths = reader.filePaths;
    reader.pulledLengthKnown = reader.source->knownLength() >= 0;
    reader.lengthKnown = reader.pulledLengthKnown && fileCount == 1;
    reader.fileBytesTotal = reader.source->progressTotal();
    for (size_t f = 1; f < fileCount; ++f) {
        struct stat info {};
        if (::stat(paths[f].c_str(), &info) == 0 && S_ISREG(info.st_mode)) reader.fileBytesTotal += info.st_size;
    }
    if (ctx.limits.fixed && reader.fileBytesTotal > largestFileSize) {
        closeFile(reader);
        readerMessage(ctx, "File \"" + reader.fileName + "\" is too large (2 GiB or more).");
        return;
    }
    reader.fileSize = reader.lengthKnown ? reader.source->knownLength() : 0;
    if (reader.lengthKnown && reader.fileSize == 0) {
        closeFile(reader);
        readerMessage(ctx, "File is empty.");
        return;
    }
    reader.remainingBytes = reader.pulledLengthKnown ? reader.source->knownLength() : unknownRemainingBytes;
    const int64_t windowFor = reader.lengthKnown ? reader.fileSize : int64_t{ctx.limits.windowBytes};
    reader.bufferBytes = static_cast<int32_t>(std::min<int64_t>(windowFor, ctx.limits.windowBytes));
    reader.buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(reader.bufferBytes) +
                                                    windowSpareBytes]);
    if (!reader.buffer) {
        closeFile(reader);
        readError(ctx);
        return;
    }
    uint8_t* const base = reader.buffer.get();
    base[0] = lineFeed;
    reader.recordStart = base + 1;
    reader.recordCount = 1;
    readChunk(ctx, 1, reader.bufferBytes, base + 1);
    // Files found empty before the first line are no file of it.
    reader.lineFile = static_cast<int32_t>(reader.pulledFile);
    reader.fileEntered = false;
    reader.badRecordCount = 0;
    reader.emptyLines = 0;
    reader.currentEdits = 0;
    reader.lineEditCount = {};
    reader.previousLineSaved = false;
    reader.previousRecordStart = reader.recordStart;
    if (!ctx.failed() && !reader.lengthKnown && reader.pulledBytes == 0) {
        closeFile(reader);
        reader.buffer.reset();
        readerMessage(ctx, "File is empty.");
    }
}

}  // namespace

void openReader(LogInput& ctx, std::span<const std::string> paths) {
    LogReader& reader = ctx.reader;
    resetReader(reader, paths);
    std::string reason;
    int failure = 0;
    reader.source = openByteSource(reader.fileName, reason, failure);
    if (!reader.source) {
        readerMessage(ctx, openFailureMessage(reader.fileName, failure, reason));
        return;
    }
    reader.sourceKind = reader.source->kind();
    reader.compression = reader.source->compression();
    if (!chooseReadLayout(ctx, reader.fileName, reader.layout)) return;
    startReading(ctx, paths.size());
}

void openPartReader(LogInput& ctx, const LogReader& whole, std::unique_ptr<ByteSource> source) {
    LogReader& reader = ctx.reader;
    const std::string one[] = {whole.fileName};
    resetReader(reader, one);
    reader.source = std::move(source);
    reader.sourceKind = SourceKind::regularFile;
    reader.compression = Compression::none;
    reader.layout = whole.layout;
    reader.enteredLayout = whole.layout;
    reader.layoutTold = whole.layoutTold;
    startReading(ctx, 1);
}

size_t fileOfLine(const std::vector<int32_t>& fileFirstLines, int32_t line) {
    // The last file entered at or before the line: of files that start at
    // the same line, all but the last were empty.
    size_t file = 0;
    for (size_t f = 0; f < fileFirstLines.size(); ++f) {
        if (fileFirstLines[f] != 0 && fileFirstLines[f] <= line) file = f;
    }
    return file;
}

int16_t endOfRecord(LogInput& ctx) {
    LogReader& reader = ctx.reader;
    LineScanner& scanner = ctx.lineScanner;
    uint8_t* const position = scanner.scanPosition;
    if (position - reader.recordStart <= 1) reader.emptyLines += 1;
    if (reader.firstRejectedLine == 0) {
        // The line that ends becomes the line before; a refill would move its
        // start out of the window, so its text is kept first.
        reader.previousLineSaved = position > reader.refillLimit;
        if (reader.previousLineSaved) {
            reader.previousLineText = originalLineText(reader, reader.recordStart, reader.currentEdits);
        }
        reader.previousRecordStart = reader.recordStart;
        reader.currentEdits ^= 1;
        reader.lineEditCount[static_cast<size_t>(reader.currentEdits)] = 0;
    }
    reader.consumedBytes += position - reader.recordStart;
    reader.recordCount += 1;
    if (reader.recordCount % progressInterval == 0) reportProgress(ctx);
    if (position > reader.refillLimit) {
        const std::ptrdiff_t d = refill(ctx, position);
        ctx.token.start -= d;
        ctx.token.end -= d;
        scanner.tokenStart -= d;
        scanner.scanPosition -= d;
        reader.recordStart = scanner.scanPosition;
    } else {
        reader.recordStart = position;
    }
    if (reader.fileEntered) {
        reader.lineFile = static_cast<int32_t>(reader.pulledFile);
        reader.layout = reader.enteredLayout;
    }
    if (reader.layout.prefixFields > 0) stepOverLinePrefix(ctx);
    return tokenEol;
}

void stepOverLinePrefix(LogInput& ctx) {
    const auto isBlank = [](uint8_t c) { return c == ' ' || c == '\t'; };
    const auto endsLine = [](uint8_t c) { return c == lineFeed || c == endOfText; };
    uint8_t* p = ctx.lineScanner.scanPosition;
    for (int field = 0; field < ctx.reader.layout.prefixFields; ++field) {
        uint8_t* q = p;
        while (isBlank(*q)) ++q;
        while (!isBlank(*q) && !endsLine(*q)) ++q;
        while (isBlank(*q)) ++q;
        if (endsLine(*q)) break;
        p = q;
    }
    ctx.lineScanner.scanPosition = p;
}

LogInput::~LogInput() { releaseReader(*this); }

void releaseReader(LogInput& ctx) {
    closeFile(ctx.reader);
    ctx.reader.buffer.reset();
}
