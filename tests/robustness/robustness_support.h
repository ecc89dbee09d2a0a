// Helpers of the robustness tests: a snapshot of a file's bytes and times to
// prove that the engine never wrote the log, a run of every report over a
// loaded log, log lines of a given shape, and a way to run a check as an
// unprivileged user (CI runs as root, which permissions do not stop).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"

// The bytes, size and modification time of a file, taken before and
// compared after: equal when the engine did not write the file.
struct FileSnapshot {
    bool exists = false;
    std::string bytes;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    mode_t mode = 0;
    static FileSnapshot of(const std::string& path);
    bool operator==(const FileSnapshot&) const = default;
};

// A combined-format line for client `client`, file `file`, day `day` (1..28).
std::string logLine(std::string_view client, std::string_view file, int day = 10, int size = 2326,
                    std::string_view referrer = "-");
// lineOfLength (a line of exactly `length` bytes) is in support/fixtures.h.

// Accumulates, runs every report in every sort mode, the types lists and the
// history (every page) and tracking of the first item of every report that
// has them, all into the session's sink. Returns the reports that left an
// error or no line at all.
std::vector<std::string> runEveryReport(TestSession& session);

// The names of the symbols that are filtered, in index order.
std::vector<std::string> filteredNames(const EngineContext& ctx);

// Runs `check` as a user without privileges and returns its result: as it is
// when the process is not root, else in a child process that has given up
// root for the user "nobody". Sets `skipped` when that is not possible.
bool asUnprivilegedUser(const std::function<bool()>& check, bool& skipped);
