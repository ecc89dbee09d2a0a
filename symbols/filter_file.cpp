// The filter and its file. A filter mark is the sign of a symbol's count;
// the names of all filtered symbols are kept in Zembrat.dat beside the log,
// read when a log is loaded and written when it is closed.
// The file is never lost: a file that exists but cannot be read (or is too
// large to be a filter file, or is the log) is left alone at close, and a
// write goes to a temporary file in the same folder that is renamed over the
// old one only once it is complete; the termination signals are held back
// meanwhile, so that the temporary file never stays behind. The folder is
// locked from the read to the save.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "symbols/filter_file.h"

namespace {

constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfText = 26;  // Ctrl-Z ends a text file's content
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view temporarySuffix = ".XXXXXX";
constexpr mode_t readOnlyMode = S_IRUSR | S_IRGRP | S_IROTH;
constexpr size_t readBlockBytes = 65536;
constexpr auto lockRetryPause = std::chrono::milliseconds(20);
// The signals whose default action ends the process and that a user or the
// system sends on their own: held back while the temporary file exists.
constexpr int heldSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXFSZ, SIGXCPU,
                               SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

std::string quoted(const std::string& path) { return "\"" + printablePath(path) + "\""; }

std::string systemError(int error) { return std::strerror(error); }

// The termination signals are blocked for the life of this object; one that
// arrived meanwhile is delivered when it ends.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : heldSignals) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_{};
};

bool isLog(const FilterFileState& file, const struct stat& info) {
    if (file.logKnown && info.st_dev == file.logDevice && info.st_ino == file.logInode) return true;
    return std::find(file.otherLogs.begin(), file.otherLogs.end(), std::pair{info.st_dev, info.st_ino}) !=
           file.otherLogs.end();
}

// Whether the path now names the log (through any name or link).
bool pathIsLog(const FilterFileState& file, const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && isLog(file, info);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Locks the folder of the filter file, waiting for another run's lock for
// at most filterLockWaitMilliseconds. False when the lock could not be had
// in that time; a folder that cannot be opened is not locked, and true.
bool lockFolder(FilterFileState& file) {
    const std::string folder = folderOf(file.path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(filterLockWaitMilliseconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            file.lockFd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);  // a file system without locks: go on unlocked
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(lockRetryPause);
    }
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

// Marks one name of the file as filtered. False when the table could not
// take it (its message is then in the diagnostics).
bool markName(SymbolTable& table, std::string_view name) {
    if (!name.empty() && name.back() == carriageReturn) name.remove_suffix(1);
    const int32_t s = findOrInsert(table, name);
    if (tableFailed(table)) return false;  // the table is full (reported)
    entry(table, s).count = filteredZero;
    return true;
}

// Every filter mark the file set is taken back: at load time no count has
// been made yet, so an unmarked entry is a zero count.
void clearMarks(SymbolTable& table) {
    for (int32_t i = 0; i < table.symbolCount; ++i) {
        if (entry(table, i).count < 0) entry(table, i).count = 0;
    }
}

enum class ReadResult { read, unreadable, tooLarge, tableFull };

// Reads the open file block by block and marks every name: one name per
// line, a CR before the LF dropped, the content ending at a Ctrl-Z byte; a
// last line without a line break counts whole. Only the line being read is
// kept, and no more than filterFileBytesLimit bytes are read. The block is
// as large as the file was found to be (one byte more, so that the second
// read meets its end), at most readBlockBytes.
ReadResult markNamesOf(SymbolTable& table, int fd, int64_t fileBytes) {
    std::string line;
    const size_t blockBytes = static_cast<size_t>(std::clamp<int64_t>(fileBytes + 1, 1, static_cast<int64_t>(readBlockBytes)));
    const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(blockBytes);
    int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), blockBytes);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return ReadResult::unreadable;
        }
        total += got;
        if (total > filterFileBytesLimit) return ReadResult::tooLarge;
        std::string_view text(block.get(), static_cast<size_t>(got));
        const size_t stop = text.find(endOfText);
        const bool ends = stop != std::string_view::npos;
        if (ends) text = text.substr(0, stop);
        for (size_t end; (end = text.find(lineFeed)) != std::string_view::npos;) {
            line.append(text.substr(0, end));
            if (!markName(table, line)) return ReadResult::tableFull;
            line.clear();
            text.remove_prefix(end + 1);
        }
        line.append(text);
        if (ends) break;
    }
    if (!line.empty() && !markName(table, line)) return ReadResult::tableFull;
    return ReadResult::read;
}

// The file's content as a save would write it: each filtered name once,
// though a file and a referring site may share it.
std::string filterContent(const SymbolTable& table) {
    std::string content;
    std::unordered_set<std::string_view> names;
    for (int32_t i = 0; i < table.symbolCount; ++i) {
        if (entry(table, i).count >= 0) continue;
        if (!names.insert(nameOf(table, i)).second) continue;
        content.append(nameOf(table, i));
        content.append(lineEnd);
    }
    return content;
}

// Writes `content` over the file itself, for a folder where no temporary
// file can be made: first the new bytes, synced, then the old tail cut off.
// 0 on success, else the errno of the step that failed.
int rewriteInPlace(const FilterFileState& file, std::string_view content) {
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode) || isLog(file, info)) {
        error = EINVAL;
    } else if (!writeAll(fd, content) || ::fsync(fd) != 0 ||
               ::ftruncate(fd, static_cast<off_t>(content.size())) != 0 || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Writes a temporary file beside the filter file and renames it over it.
// 0 on success, else the errno of the step that failed; `noNewFile` tells a
// folder where the temporary file could not be made.
// Whether the file holds exactly `content` already: a look without edits
// then writes nothing (no new file, no sync).
bool holdsAlready(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                info.st_size == static_cast<off_t>(content.size());
    std::string held(same ? content.size() : 0, '\0');
    size_t got = 0;
    while (same && got < held.size()) {
        const ssize_t n = ::read(fd, held.data() + got, held.size() - got);
        if (n <= 0) {
            same = false;
        } else {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return same && held == content;
}

int replaceWhole(const FilterFileState& file, std::string_view content, bool& noNewFile) {
    std::string temporary = file.path;
    temporary.append(temporarySuffix);
    const HeldSignals held;
    const int fd = ::mkstemp(temporary.data());
    noNewFile = fd < 0;
    if (fd < 0) return errno;
    int error = 0;
    if (!writeAll(fd, content) || ::fsync(fd) != 0 || ::fchmod(fd, readOnlyMode) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // The name may have become the log since the load.
    if (error == 0 && pathIsLog(file, file.path)) error = EEXIST;
    if (error == 0 && std::rename(temporary.c_str(), file.path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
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

void loadFilterFile(SymbolTable& table, FilterFileState& file, std::string_view logPath,
                    Diagnostics& diagnostics) {
    const std::vector<std::string> logs{std::string(logPath)};
    loadFilterFileAt(table, file, filterFilePathFor(logPath), logs, diagnostics);
}

void loadFilterFileAt(SymbolTable& table, FilterFileState& file, const std::string& path,
                      const std::vector<std::string>& logs, Diagnostics& diagnostics) {
    releaseFilterFile(file);
    file = FilterFileState{};
    file.path = path;
    for (size_t i = 0; i < logs.size(); ++i) {
        struct stat logInfo {};
        const bool standardInput = logs[i] == "-";
        if ((standardInput ? ::fstat(STDIN_FILENO, &logInfo) : ::stat(logs[i].c_str(), &logInfo)) != 0) continue;
        if (i == 0) {
            file.logKnown = true;
            file.logDevice = logInfo.st_dev;
            file.logInode = logInfo.st_ino;
        } else {
            file.otherLogs.emplace_back(logInfo.st_dev, logInfo.st_ino);
        }
    }
    if (!lockFolder(file)) {
        file.protect = true;
        file.notices.push_back("Filter file " + quoted(file.path) +
                               " is in use by another run: the edits of this one are not saved.");
    }
    // O_NONBLOCK: a named pipe in the file's place would otherwise make the
    // open wait for a writer for ever; it is then passed over below as a file
    // that is there but cannot be read.
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A file that is there but unreadable keeps its names: never replace it.
        if (errno != ENOENT && errno != ENOTDIR) file.protect = true;
        return;
    }
    struct stat info {};
    ReadResult result = ReadResult::unreadable;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = ReadResult::unreadable;
    } else if (isLog(file, info)) {
        file.notices.push_back("Filter file " + quoted(file.path) + " is the log itself: it is neither read nor written.");
    } else if (info.st_size > filterFileBytesLimit) {
        result = ReadResult::tooLarge;
    } else {
        result = markNamesOf(table, fd, info.st_size);
    }
    ::close(fd);
    if (result == ReadResult::read) return;
    // The names not taken would be lost at close.
    file.protect = true;
    if (result == ReadResult::tooLarge) {
        clearMarks(table);
        file.notices.push_back("Filter file " + quoted(file.path) + " is larger than " +
                               std::to_string(filterFileBytesLimit) + " bytes: it is kept and not used.");
    } else if (result == ReadResult::tableFull) {
        diagnostics.set("Filter file " + quoted(file.path) + " cannot be loaded: " + std::string(diagnostics.error()));
    }
}

void rememberLoadedFilter(const SymbolTable& table, FilterFileState& file) {
    if (table.present()) file.loadedNames = filterContent(table);
}

void saveFilterFile(const SymbolTable& table, FilterFileState& file) {
    if (table.present() && !file.protect && !file.discardEdits && !file.noSave && !file.path.empty()) {
        const std::string content = filterContent(table);
        if (holdsAlready(file.path, content)) {
            releaseFilterFile(file);
            return;
        }
        bool noNewFile = false;
        int error = replaceWhole(file, content, noNewFile);
        if (noNewFile && (error == EACCES || error == EPERM)) {
            // A folder the user cannot write: the file itself may still be.
            const int inPlace = rewriteInPlace(file, content);
            if (inPlace != ENOENT) error = inPlace;
        }
        if (error != 0 && content != file.loadedNames) {
            file.notices.push_back("Filter file " + quoted(file.path) +
                                   " could not be saved: " + systemError(error) + ".");
        }
    }
    releaseFilterFile(file);
}

void releaseFilterFile(FilterFileState& file) {
    if (file.lockFd >= 0) ::close(file.lockFd);
    file.lockFd = -1;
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
