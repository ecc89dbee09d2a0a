// The byte sources of the reader: a file descriptor read as it is, or
// decompressed through zlib (gzip) or libzstd. The compression is told by the
// content's first bytes, read ahead once and delivered again as content.
#include "logread/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

namespace {

// Told apart from the first four bytes of the content, never from the file's name. The two magics
// differ in length, which startsWith allows for.
constexpr std::array<uint8_t, 2> gzipMagic = {0x1F, 0x8B};
constexpr std::array<uint8_t, 4> zstdMagic = {0x28, 0xB5, 0x2F, 0xFD};
// Compressed bytes read from the file at a time: at most this many, and no
// more than a regular file holds (a stream's length is not known).
constexpr size_t compressedChunkBytes = 64 * 1024;
// A 300-byte file gets a 300-byte buffer, a 10 MB file one of 65536 bytes. A regular file that
// reports size 0 gets the full chunk too: with an empty buffer readFile would return 0, which the
// caller takes for the end of the input.
size_t compressedChunkFor(SourceKind kind, int64_t total) {
    if (kind != SourceKind::regularFile || total <= 0) return compressedChunkBytes;
    return static_cast<size_t>(std::min(total, static_cast<int64_t>(compressedChunkBytes)));
}
// zlib's window bits for gzip framing only: the 15-bit window plus 16.
constexpr int gzipWindowBits = 15 + 16;
constexpr std::string_view truncatedReason = "unexpected end of file";

// A file read as it is.
class PlainSource final : public ByteSource {
public:
    PlainSource(int fd, bool owns, SourceKind kind, int64_t total) : ByteSource(fd, owns, kind, total) {}

private:
    int64_t readContent(uint8_t* to, int64_t length) override { return readFile(to, length); }
};

// A gzip file: one or more members, inflated as they are read.
class GzipSource final : public ByteSource {
public:
    // Takes the file from its first byte: the magic that was read ahead comes back through
    // readFile, so zlib sees the whole header. A failed start is kept in ready_ and reported by
    // the first readContent, since a constructor returns nothing.
    GzipSource(int fd, bool owns, SourceKind kind, int64_t total) : ByteSource(fd, owns, kind, total), input_(compressedChunkFor(kind, total)) {
        compression_ = Compression::gzip;
        ready_ = inflateInit2(&stream_, gzipWindowBits) == Z_OK;
    }
    ~GzipSource() override {
        if (ready_) inflateEnd(&stream_);
    }

private:
    // Fills the request across members and refills, so fewer bytes than asked for mean the end of
    // the content. State between calls lives in stream_ and the flags; input left over from one
    // call is used by the next.
    int64_t readContent(uint8_t* to, int64_t length) override {
        if (!ready_) {
            error_ = "zlib could not start";
            return -1;
        }
        int64_t delivered = 0;
        while (delivered < length && !finished_) {
            // Refill only when zlib has used up everything: next_in points into input_, and a read
            // would overwrite what is left there.
            if (stream_.avail_in == 0 && !inputEnded_) {
                const int64_t got = readFile(input_.data(), static_cast<int64_t>(input_.size()));
                if (got < 0) return -1;
                if (got == 0) inputEnded_ = true;
                stream_.next_in = input_.data();
                stream_.avail_in = static_cast<uInt>(got);
            }
            // No input is left. That is a proper end only right after a member's end; inside a
            // member the file was cut short.
            if (stream_.avail_in == 0 && inputEnded_) {
                if (!betweenMembers_) {
                    error_ = truncatedReason;
                    return -1;
                }
                finished_ = true;
                break;
            }
            // Reset lazily, once more input is known to exist. The reset leaves next_in and
            // avail_in alone, so a second member that starts in the middle of the chunk is read
            // from there.
            if (betweenMembers_) {
                if (inflateReset(&stream_) != Z_OK) {
                    error_ = "zlib could not start the next member";
                    return -1;
                }
                betweenMembers_ = false;
            }
            stream_.next_out = to + delivered;
            // avail_out is 32 bits wide while length is 64: a request of 5 GiB is served in two or
            // more passes of the loop instead of being truncated by the cast.
            stream_.avail_out = static_cast<uInt>(std::min<int64_t>(length - delivered, UINT32_MAX));
            const uInt before = stream_.avail_out;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            delivered += before - stream_.avail_out;
            if (status == Z_STREAM_END) {
                // Z_BUF_ERROR below is not fatal: it says that this call could make no progress,
                // and the next pass brings more input or finds the end.
                betweenMembers_ = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                error_ = stream_.msg != nullptr ? stream_.msg : zError(status);
                return -1;
            }
        }
        return delivered;
    }

    // Zeroed because inflateInit2 reads the allocator fields and the input count; null allocators
    // select zlib's own.
    z_stream stream_{};
    std::vector<uint8_t> input_;
    bool ready_ = false;
    bool inputEnded_ = false;
    bool betweenMembers_ = false;  // a member ended; the next may follow
    bool finished_ = false;
};

// A zstd file: one or more frames, decompressed as they are read.
class ZstdSource final : public ByteSource {
public:
    ZstdSource(int fd, bool owns, SourceKind kind, int64_t total)
        : ByteSource(fd, owns, kind, total), stream_(ZSTD_createDStream()), input_(ZSTD_DStreamInSize()) {
        compression_ = Compression::zstd;
    }
    ~ZstdSource() override { ZSTD_freeDStream(stream_); }

private:
    // Same contract as the gzip source, but the end is found after the decoder call instead of
    // before it, because libzstd may still hold decoded bytes when its input is used up.
    int64_t readContent(uint8_t* to, int64_t length) override {
        if (stream_ == nullptr) {
            error_ = "libzstd could not start";
            return -1;
        }
        int64_t delivered = 0;
        while (delivered < length && !finished_) {
            if (in_.pos == in_.size && !inputEnded_) {
                const int64_t got = readFile(input_.data(), static_cast<int64_t>(input_.size()));
                if (got < 0) return -1;
                if (got == 0) inputEnded_ = true;
                in_ = ZSTD_inBuffer{input_.data(), static_cast<size_t>(got), 0};
            }
            ZSTD_outBuffer out{to + delivered, static_cast<size_t>(length - delivered), 0};
            const size_t consumedBefore = in_.pos;
            const size_t status = ZSTD_decompressStream(stream_, &out, &in_);
            delivered += static_cast<int64_t>(out.pos);
            if (ZSTD_isError(status)) {
                error_ = ZSTD_getErrorName(status);
                return -1;
            }
            // A call that moved nothing tells nothing of the frame (after a
            // frame's end it asks for the next frame's header).
            if (out.pos > 0 || in_.pos > consumedBefore) frameEnded_ = status == 0;
            // Room left in the output shows that the decoder has nothing more to flush. If the
            // output came out exactly full, the next readContent calls the decoder again with
            // empty input; that call moves nothing, frameEnded_ keeps its value, and the end is
            // decided then.
            if (in_.pos == in_.size && inputEnded_ && out.pos < out.size) {
                if (!frameEnded_) {
                    error_ = truncatedReason;
                    return -1;
                }
                finished_ = true;
            }
        }
        return delivered;
    }

    ZSTD_DStream* stream_;
    std::vector<uint8_t> input_;
    ZSTD_inBuffer in_{nullptr, 0, 0};
    bool inputEnded_ = false;
    bool frameEnded_ = true;  // nothing begun: an empty input is no error
    bool finished_ = false;
};

// Bytes held in memory.
class MemorySource final : public ByteSource {
public:
    // Holds a view, not a copy: the bytes must outlive the source. There is no descriptor (-1),
    // and readContent does not go through readFile. The content is delivered as it is, without a
    // look for a magic.
    explicit MemorySource(std::string_view content)
        : ByteSource(-1, false, SourceKind::regularFile, static_cast<int64_t>(content.size())), content_(content) {}

private:
    int64_t readContent(uint8_t* to, int64_t length) override {
        // A negative length is raised to 0 before the cast, which would otherwise turn it into a
        // huge size.
        const size_t n = std::min(content_.size() - at_, static_cast<size_t>(std::max<int64_t>(length, 0)));
        std::memcpy(to, content_.data() + at_, n);
        at_ += n;
        return static_cast<int64_t>(n);
    }
    std::string_view content_;
    size_t at_ = 0;
};

// The count matters because unread places of the array are zero, not content: a file of the single
// byte 0x1F has count 1 and matches neither magic.
bool startsWith(const std::array<uint8_t, 4>& bytes, size_t count, const auto& magic) {
    return count >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

ByteSource::ByteSource(int fd, bool ownsFd, SourceKind kind, int64_t total)
    : fd_(fd), ownsFd_(ownsFd), kind_(kind), total_(total) {}

// Serves bytes given back by unread first, then the kind's own readContent. These are content
// bytes, after decompression; the magic read ahead is raw file bytes and is replayed lower down,
// in readFile.
int64_t ByteSource::read(uint8_t* to, int64_t length) {
    int64_t delivered = 0;
    const size_t held = pushbackEnd_ - pushbackStart_;
    if (held > 0 && length > 0) {
        const size_t take = std::min(held, static_cast<size_t>(length));
        std::memcpy(to, pushback_.data() + pushbackStart_, take);
        pushbackStart_ += take;
        delivered = static_cast<int64_t>(take);
    }
    // A request met from the held bytes ends here, so it does not touch the file, where a pipe
    // could make it wait.
    if (delivered == length) return delivered;
    const int64_t more = readContent(to + delivered, length - delivered);
    return more < 0 ? -1 : delivered + more;
}

void ByteSource::unread(const uint8_t* bytes, size_t count) {
    // Bytes given back go before those still held.
    const size_t held = pushbackEnd_ - pushbackStart_;
    // Limited to the free room, so that the move and the copy stay inside pushback_.
    count = std::min(count, pushback_.size() - held);
    // Make room first, then copy: with "cd" held, giving back "ab" moves "cd" to place 2 and
    // leaves "abcd". The ranges may overlap, hence memmove.
    std::memmove(pushback_.data() + count, pushback_.data() + pushbackStart_, held);
    std::memcpy(pushback_.data(), bytes, count);
    pushbackStart_ = 0;
    pushbackEnd_ = held + count;
}

// Raw bytes of the file, with the magic read ahead first. It loops until length is reached, since
// a pipe may deliver a few bytes at a time; a short count therefore means the end of the file, and
// callers rely on that.
int64_t ByteSource::readFile(uint8_t* to, int64_t length) {
    int64_t total = 0;
    const size_t ahead = std::min(magicEnd_ - magicStart_, static_cast<size_t>(std::max<int64_t>(length, 0)));
    if (ahead > 0) {
        std::memcpy(to, magic_.data() + magicStart_, ahead);
        magicStart_ += ahead;
        total = static_cast<int64_t>(ahead);
    }
    if (waitForWriter_ && total < length) {
        // The pipe was opened without waiting; wait here for its first
        // writer, then read it as any stream.
        pollfd wait{fd_, POLLIN, 0};
        // Without this wait a read from a pipe that has no writer yet would return 0 and look like
        // an empty file.
        while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        // Back to blocking reads: otherwise a moment without data would fail with EAGAIN, which
        // the loop below reports as an error.
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        waitForWriter_ = false;
    }
    while (total < length) {
        const ssize_t n = ::read(fd_, to + total, static_cast<size_t>(length - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return -1;
        }
        if (n == 0) break;
        total += n;
        // Counts bytes taken from the descriptor, compressed ones as they are. Replayed magic is
        // left out because it was counted when first read.
        done_ += n;
    }
    return total;
}

void ByteSource::closeFile() {
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Returns null on failure, told in one of two ways: failureErrno when opening or examining the
// file failed, or the text in failure when its first bytes could not be read.
std::unique_ptr<ByteSource> openByteSource(const std::string& path, std::string& failure, int& failureErrno) {
    failure.clear();
    failureErrno = 0;
    const bool standardInput = path == standardInputName;
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a
    // writer for ever. The source waits for it when it first reads.
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    int error = fd < 0 ? errno : 0;
    if (error == 0 && ::fstat(fd, &info) != 0) error = errno;
    // Opening a directory for reading succeeds, so it is turned away here instead of at the first
    // read.
    if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    if (error != 0) {
        if (fd >= 0 && !standardInput) ::close(fd);
        failureErrno = error;
        return nullptr;
    }
    SourceKind kind = SourceKind::stream;
    // Standard input stays a stream even when redirected from a regular file, so its total remains
    // 0.
    if (S_ISREG(info.st_mode) && !standardInput) kind = SourceKind::regularFile;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) kind = SourceKind::device;
    const int64_t total = kind == SourceKind::regularFile ? static_cast<int64_t>(info.st_size) : 0;

    // Read the magic through a plain source, then hand its bytes on.
    auto plain = std::make_unique<PlainSource>(fd, !standardInput, kind, total);
    plain->waitForWriter_ = S_ISFIFO(info.st_mode) && !standardInput;
    if (!standardInput) {
        const int flags = ::fcntl(fd, F_GETFL);
        // A named pipe keeps O_NONBLOCK until readFile has waited for its writer; other files
        // opened here go back to blocking now.
        if (flags >= 0 && !S_ISFIFO(info.st_mode)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::array<uint8_t, 4> magic{};
    // For a named pipe the wait for the first writer happens in this call, so the sources made
    // below need no wait of their own.
    const int64_t got = plain->readFile(magic.data(), static_cast<int64_t>(magic.size()));
    if (got < 0) {
        failure = plain->error();
        return nullptr;
    }
    const size_t count = static_cast<size_t>(got);
    std::unique_ptr<ByteSource> source;
    if (startsWith(magic, count, gzipMagic)) {
        source = std::make_unique<GzipSource>(fd, !standardInput, kind, total);
    } else if (startsWith(magic, count, zstdMagic)) {
        source = std::make_unique<ZstdSource>(fd, !standardInput, kind, total);
    }
    if (source) {
        plain->ownsFd_ = false;  // the decompressing source closes it
        // The bytes read for the magic have left the descriptor already; carrying the count over
        // keeps the progress complete.
        source->done_ = plain->done_;
    } else {
        source = std::move(plain);
    }
    // The plain source gets its bytes back too: they are the start of its content.
    source->magic_ = magic;
    source->magicStart_ = 0;
    source->magicEnd_ = count;
    return source;
}

// Delivers raw bytes starting at from, without testing for a magic, so compressed data comes out
// still compressed. The length is handed on as the source's total.
std::unique_ptr<ByteSource> openByteRange(const std::string& path, int64_t from, int64_t length, int& failureErrno) {
    failureErrno = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) {
        // Save errno before close, which may change it.
        failureErrno = errno;
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::make_unique<PlainSource>(fd, true, SourceKind::regularFile, length);
}

std::unique_ptr<ByteSource> memoryByteSource(std::string_view content) { return std::make_unique<MemorySource>(content); }
