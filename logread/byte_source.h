// Log reading: where the reader's bytes come from. A byte source hands out
// the log's bytes in order, decompressed when the content is compressed; the
// reader pulls from it and never knows whether it reads a file, a pipe or a
// gzip or zstd stream.
//
// Contract
// - openByteSource opens `path` (`-` is standard input) without ever waiting
//   for a writer: a named pipe is opened non-blocking and then read with
//   blocking reads. A regular file, a pipe, a terminal or a device is read as
//   it is; content that begins with the gzip or zstd magic bytes is
//   decompressed as it is read (concatenated members or frames included),
//   whatever the file's name.
// - read() delivers up to `length` bytes, fewer only at the end of the
//   content; it returns -1 on an error and leaves the message in error().
//   unread() gives back bytes just read (at most pushbackBytes at a time);
//   the next read() delivers them first.
// - knownLength() is the content's length when it is known before reading
//   (a regular file that is not compressed), -1 otherwise. progressDone and
//   progressTotal measure progress: for a regular file the file bytes read
//   and the file size (for a compressed file: the compressed bytes); for a
//   stream the total is 0 (unknown).
// - Standard input is never closed; everything else is closed with the
//   source.
// - openByteRange reads a part of a regular file as it is, memoryByteSource
//   bytes held in memory; both are regular files of the part's length (a
//   load in chunks reads its chunks and the lines it loads again so).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class SourceKind : uint8_t {
    regularFile,  // a file with a length (compressed or not)
    stream,       // standard input, a pipe, a socket, a terminal
    device,       // a character or block device
};

enum class Compression : uint8_t { none, gzip, zstd };

inline constexpr std::string_view standardInputName = "-";
// Bytes a source can take back at once (the reader's largest read-ahead).
inline constexpr size_t pushbackBytes = 4096;

class ByteSource {
public:
    virtual ~ByteSource() { closeFile(); }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    int64_t read(uint8_t* to, int64_t length);
    void unread(const uint8_t* bytes, size_t count);

    SourceKind kind() const { return kind_; }
    Compression compression() const { return compression_; }
    virtual int64_t knownLength() const { return compression_ == Compression::none && kind_ == SourceKind::regularFile ? total_ : -1; }
    virtual int64_t progressDone() const { return done_; }
    virtual int64_t progressTotal() const { return kind_ == SourceKind::regularFile ? total_ : 0; }
    // The log's own bytes behind `delivered` content bytes (a source that
    // rewrites lines tells the bytes it read).
    virtual int64_t logBytes(int64_t delivered) const { return delivered; }
    const std::string& error() const { return error_; }

protected:
    ByteSource(int fd, bool ownsFd, SourceKind kind, int64_t total);
    // Reads up to `length` bytes of content; fewer only at its end; -1 on
    // an error (with error_ set).
    virtual int64_t readContent(uint8_t* to, int64_t length) = 0;
    // Raw bytes of the file, counted into progress. -1 on an error.
    int64_t readFile(uint8_t* to, int64_t length);
    void closeFile();

    std::string error_;
    Compression compression_ = Compression::none;

private:
    friend std::unique_ptr<ByteSource> openByteSource(const std::string& path, std::string& failure, int& failureErrno);
    int fd_;
    bool ownsFd_;
    bool waitForWriter_ = false;  // a named pipe not yet written to
    SourceKind kind_;
    int64_t total_;
    int64_t done_ = 0;
    std::array<uint8_t, pushbackBytes> pushback_{};
    size_t pushbackStart_ = 0;
    size_t pushbackEnd_ = 0;
    // Raw bytes read ahead to recognise the compression, delivered first.
    std::array<uint8_t, 4> magic_{};
    size_t magicStart_ = 0;
    size_t magicEnd_ = 0;
};

// The source of `path`, or null with `failureErrno` set (the open's or the
// stat's errno; EISDIR for a folder) or, when the magic could not be read,
// `failure` holding the reason.
std::unique_ptr<ByteSource> openByteSource(const std::string& path, std::string& failure, int& failureErrno);
// The bytes [from, from + length) of the regular file at `path`, read as
// they are (no compression is looked for), as a regular file of that
// length; null with `failureErrno` set when the file cannot be opened.
std::unique_ptr<ByteSource> openByteRange(const std::string& path, int64_t from, int64_t length, int& failureErrno);
// The bytes of `content`, which must outlive the source, as a regular file.
std::unique_ptr<ByteSource> memoryByteSource(std::string_view content);
