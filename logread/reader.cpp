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
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logread/log_input.h"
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
constexpr int64_t progressScale = 101;
// Files this large are refused under fixed limits, whose statistics were
// 32 bits wide.
constexpr int64_t largestFileSize = INT32_MAX;

void readerMessage(LogInput& ctx, const std::string& message) {
    ctx.diagnostics.line(" ");
    ctx.diagnostics.report(message);
}

void readError(LogInput& ctx) {
    readerMessage(ctx, "Read error on file \"" + ctx.reader.fileName + "\".");
}

void closeFile(LogReader& reader) {
    if (reader.fileHandle >= 0) ::close(reader.fileHandle);
    reader.fileHandle = -1;
}

// Reads up to `length` raw bytes (fewer only at the end of the file).
// Returns the count, or -1 on an error.
int64_t readRaw(int fd, uint8_t* to, int64_t length) {
    int64_t total = 0;
    while (total < length) {
        const ssize_t n = ::read(fd, to + total, static_cast<size_t>(length - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        total += n;
    }
    return total;
}

// Reads up to `length` raw bytes of the file as text into `to`: CR LF becomes
// LF, and the content ends at the first 0x1A. Returns the content bytes
// delivered (at most `length`), or -1 on an error.
int64_t readText(LogReader& reader, uint8_t* to, int64_t length) {
    if (reader.contentEnded || length <= 0) return 0;
    const int64_t raw = readRaw(reader.fileHandle, to, length);
    if (raw < 0) return -1;
    reader.remainingBytes -= raw;
    int64_t n = raw;
    // A CR at the end of this read may be the first half of a CR LF pair.
    if (n > 0 && to[n - 1] == carriageReturn && reader.remainingBytes > 0) {
        uint8_t next = 0;
        const int64_t got = readRaw(reader.fileHandle, &next, 1);
        if (got == 1 && next == lineFeed) {
            to[n - 1] = lineFeed;
            reader.remainingBytes -= 1;
        } else if (got == 1) {
            ::lseek(reader.fileHandle, -1, SEEK_CUR);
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
        const int64_t raw = readRaw(reader.fileHandle, scratch, want);
        if (raw <= 0) return false;
        reader.remainingBytes -= raw;
        const void* lf = std::memchr(scratch, lineFeed, static_cast<size_t>(raw));
        const void* eot = std::memchr(scratch, endOfText, static_cast<size_t>(raw));
        if (eot != nullptr && (lf == nullptr || eot < lf)) {
            reader.contentEnded = true;
            reader.consumedBytes += static_cast<const uint8_t*>(eot) - scratch;
            return true;
        }
        if (lf != nullptr) {
            const int64_t used = static_cast<const uint8_t*>(lf) - scratch + 1;
            ::lseek(reader.fileHandle, static_cast<off_t>(used - raw), SEEK_CUR);
            reader.remainingBytes += raw - used;
            reader.consumedBytes += used - 1;
            foundLineEnd = true;
            return true;
        }
        reader.consumedBytes += raw;
    }
    return true;
}

// Reads content into the window at `offset` for up to `length` bytes and sets
// the end of the content, the refill limit and, after the last chunk (or once a
// 0x1A byte has ended the content), the two end marks. `scanFrom` is where the scanner goes on; a line starting there
// that does not end inside the window is replaced by the overlong-line mark.
void readChunk(LogInput& ctx, int64_t offset, int64_t length, uint8_t* scanFrom) {
    LogReader& reader = ctx.reader;
    uint8_t* const base = reader.buffer.get();
    const int64_t capacityEnd = reader.bufferBytes + 1;  // content ends at or before this byte
    length = std::min(length, reader.remainingBytes);
    int64_t n = 0;
    if (length > 0) {
        n = readText(reader, base + offset, length);
        if (n < 0 || (n == 0 && !reader.contentEnded)) {
            readError(ctx);
            return;
        }
    }
    uint8_t* end = base + offset + n;
    // Make sure that every line the scanner will enter ends inside the window.
    while (reader.remainingBytes > 0 && !reader.contentEnded &&
           std::memchr(scanFrom, lineFeed, static_cast<size_t>(end - scanFrom)) == nullptr) {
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
        if (room > 0 && reader.remainingBytes > 0 && !reader.contentEnded) {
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
    if (reader.remainingBytes > 0 && !reader.contentEnded) {
        const auto* lastLineEnd = static_cast<uint8_t*>(
            memrchr(scanFrom, lineFeed, static_cast<size_t>(end - scanFrom)));
        uint8_t* limit = end - ctx.limits.refillMargin;
        if (lastLineEnd != nullptr && lastLineEnd < limit) limit = const_cast<uint8_t*>(lastLineEnd);
        reader.refillLimit = std::max(limit, base);
    } else {
        end[0] = endOfText;
        end[1] = endOfText;
        reader.refillLimit = end + 2;
        reader.remainingBytes = 0;
        closeFile(reader);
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
    readChunk(ctx, keep, reader.bufferBytes - keep, scanPosition - moved);
    return moved;
}

}  // namespace

void openReader(LogInput& ctx, const char* path) {
    LogReader& reader = ctx.reader;
    closeFile(reader);
    reader.buffer.reset();
    reader.fileName = path;
    reader.contentEnded = false;
    reader.overlongLines = 0;
    reader.consumedBytes = 0;
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a
    // writer for ever. It changes nothing for a regular file, and a pipe has
    // no length, so it reads as an empty file.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    int failure = fd < 0 ? errno : 0;
    if (failure == 0 && ::fstat(fd, &info) != 0) failure = errno;
    if (failure == 0 && S_ISDIR(info.st_mode)) failure = EISDIR;
    if (failure != 0) {
        if (fd >= 0) ::close(fd);
        // A name that leads to nothing is missing; anything else that stops
        // the open (no permission, a folder) is told with its reason.
        if (failure == ENOENT || failure == ENOTDIR) {
            readerMessage(ctx, "File \"" + reader.fileName + "\" does not exist.");
        } else {
            readerMessage(ctx, "File \"" + reader.fileName + "\" cannot be read: " + std::strerror(failure) + ".");
        }
        return;
    }
    reader.fileHandle = fd;
    if (ctx.limits.fixed && info.st_size > largestFileSize) {
        closeFile(reader);
        readerMessage(ctx, "File \"" + reader.fileName + "\" is too large (2 GiB or more).");
        return;
    }
    reader.fileSize = static_cast<int64_t>(info.st_size);
    if (reader.fileSize == 0) {
        closeFile(reader);
        readerMessage(ctx, "File is empty.");
        return;
    }
    reader.remainingBytes = reader.fileSize;
    reader.bufferBytes = static_cast<int32_t>(std::min<int64_t>(reader.fileSize, ctx.limits.windowBytes));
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
    readChunk(ctx, 1, reader.bufferBytes, base + 1);
    reader.recordCount = 1;
    reader.badRecordCount = 0;
}

int16_t endOfRecord(LogInput& ctx) {
    LogReader& reader = ctx.reader;
    LineScanner& scanner = ctx.lineScanner;
    uint8_t* const position = scanner.scanPosition;
    reader.consumedBytes += position - reader.recordStart;
    reader.recordCount += 1;
    if (reader.recordCount % progressInterval == 0 && reader.fileSize > 0) {
        ctx.diagnostics.progress(static_cast<int32_t>(reader.consumedBytes * progressScale / reader.fileSize));
    }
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
    return tokenEol;
}

LogInput::~LogInput() { releaseReader(*this); }

void releaseReader(LogInput& ctx) {
    closeFile(ctx.reader);
    ctx.reader.buffer.reset();
}
