// The filter and its file. A filter mark is the sign of a symbol's count;
// the names of all filtered symbols are kept in Zembrat.dat beside the log,
// read when a log is loaded and written when it is closed.
// The file is never lost: a file that exists but cannot be read is left
// alone at close, and a write goes to a temporary file in the same folder
// that is renamed over the old one only once it is complete.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "symbols/filter_file.h"

namespace {

constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfText = 26;  // Ctrl-Z ends a text file's content
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view temporarySuffix = ".XXXXXX";
constexpr mode_t readOnlyMode = S_IRUSR | S_IRGRP | S_IROTH;

// Reads the whole file. False when it exists but cannot be read; `exists`
// tells a missing file apart.
bool readWhole(const std::string& path, std::string& content, bool& exists) {
    content.clear();
    // O_NONBLOCK: a named pipe in the file's place would otherwise make the
    // open wait for a writer for ever; it is then passed over below as a file
    // that is there but cannot be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        exists = errno != ENOENT && errno != ENOTDIR;
        return false;
    }
    exists = true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    content.reserve(static_cast<size_t>(info.st_size));
    char block[8192];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        content.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return ok;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

// Marks every name of the text as filtered: one name per line, a CR before
// the LF dropped, the content ending at a Ctrl-Z byte; a last line without
// a line break counts whole. False when the symbol table could not take a
// name (its message is then in the diagnostics).
bool markNames(SymbolTable& table, std::string_view text) {
    const size_t stop = text.find(endOfText);
    if (stop != std::string_view::npos) text = text.substr(0, stop);
    while (!text.empty()) {
        const size_t end = text.find(lineFeed);
        std::string_view name = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!name.empty() && name.back() == carriageReturn) name.remove_suffix(1);
        const int32_t s = findOrInsert(table, name);
        if (tableFailed(table)) return false;  // the table is full (reported)
        entry(table, s).count = filteredZero;
    }
    return true;
}

int32_t filterTarget(const SymbolTable& table, std::string_view name, int32_t fallback) {
    if (!table.present()) return -1;
    int32_t s = lookup(table, name);
    if (s < 0) s = fallback;
    return s >= 0 && s < table.symbolCount ? s : -1;
}

// The symbol and every other one stored under its name.
std::vector<int32_t> sameNamed(const SymbolTable& table, int32_t symbol) {
    std::vector<int32_t> named = symbolsNamed(table, nameOf(table, symbol));
    if (std::find(named.begin(), named.end(), symbol) == named.end()) named.push_back(symbol);
    return named;
}

}  // namespace

std::string filterFilePathFor(std::string_view logPath) {
    const size_t slash = logPath.rfind('/');
    std::string path;
    if (slash != std::string_view::npos) path.assign(logPath.substr(0, slash + 1));
    path.append(filterFileName);
    return path;
}

void loadFilterFile(SymbolTable& table, FilterFileState& file, std::string_view logPath) {
    file.path = filterFilePathFor(logPath);
    file.protect = false;
    std::string content;
    bool exists = false;
    if (!readWhole(file.path, content, exists)) {
        // A file that is there but unreadable keeps its names: never replace it.
        file.protect = exists;
        return;
    }
    if (!markNames(table, content)) {
        // The table filled up: the names not taken would be lost at close.
        file.protect = true;
    }
}

void saveFilterFile(const SymbolTable& table, const FilterFileState& file) {
    if (!table.present()) return;
    if (file.protect || file.path.empty()) return;

    // Each name once, though a file and a referring site may share it.
    std::string content;
    std::unordered_set<std::string_view> names;
    for (int32_t i = 0; i < table.symbolCount; ++i) {
        if (entry(table, i).count >= 0) continue;
        if (!names.insert(nameOf(table, i)).second) continue;
        content.append(nameOf(table, i));
        content.append(lineEnd);
    }

    std::string temporary = file.path;
    temporary.append(temporarySuffix);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return;
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0 && ::fchmod(fd, readOnlyMode) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), file.path.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

void addToFilter(SymbolTable& table, std::string_view name, int32_t fallback) {
    const int32_t s = filterTarget(table, name, fallback);
    if (s < 0) return;
    // The filter holds names: every item stored under this one is filtered.
    for (const int32_t named : sameNamed(table, s)) {
        int64_t& count = entry(table, named).count;
        if (count > 0) {
            count = -count;
        } else if (count == 0) {
            count = filteredZero;
        }
    }
}

void removeFromFilter(SymbolTable& table, std::string_view name, int32_t fallback) {
    const int32_t s = filterTarget(table, name, fallback);
    if (s < 0) return;
    for (const int32_t named : sameNamed(table, s)) {
        int64_t& count = entry(table, named).count;
        if (count == filteredZero) {
            count = 0;
        } else if (count < 0) {
            count = -count;
        }
    }
}
