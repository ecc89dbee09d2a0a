// Log reading: the files of one load. Several logs (rotated files of one
// server, plain, gzip or zstd) are read as one log, in the order of their
// first time stamps, so the order in which they were named does not matter.
//
// Contract
// - orderLogFiles looks at the first firstLinesBytes bytes of content of
//   every file (decompressed) and finds the first time stamp in them, in the
//   form `[10/Oct/1999:13:55:36 -0700]`, compared as an instant. It returns
//   the paths in reading order: by that instant, files named earlier first
//   on a tie; a file without a time stamp there (an empty file among them)
//   goes after those with one, in the order named. One path is returned as
//   it is, without being opened.
// - Among several files each must be a regular file (a stream cannot be
//   looked at and then read again), none may be named twice (the same device
//   and inode, under any name), and every one must open; otherwise the
//   result is empty and `error` holds the message, the same messages a
//   single file's open gives for a file that is missing or unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Content bytes looked at for a file's first time stamp.
inline constexpr int64_t firstLinesBytes = 64 * 1024;

struct LogFileOrder {
    std::vector<std::string> paths;  // reading order; empty on an error
    std::string error;
};

LogFileOrder orderLogFiles(std::span<const std::string> paths);

// The instant (seconds since 1970 UTC) of the first well-formed time stamp
// in `text`, if any.
std::optional<int64_t> firstTimeStamp(std::string_view text);

// The message for a file that openByteSource could not open: its errno
// (`failureErrno`) or, without one, the reason it gave.
std::string openFailureMessage(const std::string& path, int failureErrno, const std::string& reason);
