// The reading order of the files of one load: each file's first time stamp,
// read from the first bytes of its content through the byte sources (so a
// compressed file is looked at decompressed), and the checks that several
// files can be read one after another. The engine's load calls it before it
// opens the reader.
#include "logread/log_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "logread/byte_source.h"

namespace {

// `[10/Oct/1999:13:55:36 -0700]`: the offsets of its parts from the '['.
constexpr size_t stampLength = 28;
constexpr size_t dayAt = 1, monthAt = 4, yearAt = 8, hourAt = 13, minuteAt = 16, secondAt = 19;
constexpr size_t signAt = 22, zoneHoursAt = 23, zoneMinutesAt = 25, closeAt = 27;
// The position in this array plus one is the month number stampAt builds its date from, so the
// order must stay that of the calendar.
constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int64_t secondsPerMinute = 60;
constexpr int64_t secondsPerHour = 60 * secondsPerMinute;
constexpr int64_t secondsPerDay = 24 * secondsPerHour;
constexpr int lastHour = 23, lastMinute = 59, lastSecond = 60;  // 60: a leap second

// The number of `width` digits at `at`, or -1.
int digits(std::string_view text, size_t at, size_t width) {
    int value = -1;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + width, value);
    // from_chars stops at the first character that is no digit, so "1x" fails the check on `end`.
    // It also takes a minus sign: "-5" comes back as -5, which is why stampAt tests for any
    // negative number and not just -1.
    return error == std::errc{} && end == first + width ? value : -1;
}

// Checks the separators at their fixed offsets first, then the parts between them, and turns the
// result into UTC seconds. Text that fails at any step gives nullopt, and firstTimeStamp goes on
// to the next '['.
std::optional<int64_t> stampAt(std::string_view text, size_t at) {
    // `at` comes from a find in the same text, so the subtraction cannot wrap. A stamp cut off by
    // the end of the text counts as none.
    if (text.size() - at < stampLength) return std::nullopt;
    const std::string_view s = text.substr(at, stampLength);
    if (s[3] != '/' || s[7] != '/' || s[12] != ':' || s[15] != ':' || s[18] != ':' || s[21] != ' ' ||
        (s[signAt] != '+' && s[signAt] != '-') || s[closeAt] != ']') {
        return std::nullopt;
    }
    const auto month = std::find(monthNames.begin(), monthNames.end(), s.substr(monthAt, 3));
    const int day = digits(s, dayAt, 2), year = digits(s, yearAt, 4);
    const int hour = digits(s, hourAt, 2), minute = digits(s, minuteAt, 2), second = digits(s, secondAt, 2);
    const int zoneHours = digits(s, zoneHoursAt, 2), zoneMinutes = digits(s, zoneMinutesAt, 2);
    if (month == monthNames.end() || day < 0 || year < 0 || hour < 0 || hour > lastHour || minute < 0 ||
        minute > lastMinute || second < 0 || second > lastSecond || zoneHours < 0 || zoneMinutes < 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month - monthNames.begin() + 1)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Ranges of day and month are left to the calendar: day 00 or 31/Feb passes the digit checks
    // and is turned away here.
    if (!date.ok()) return std::nullopt;
    const int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
    const int64_t zone = (zoneHours * secondsPerHour + zoneMinutes * secondsPerMinute) * (s[signAt] == '-' ? -1 : 1);
    // The zone is subtracted to get from local time to UTC. For `[10/Oct/1999:13:55:36 -0700]`,
    // days is 10874, the time of day 50136 s and zone -25200 s, which gives 939588936, or 20:55:36
    // UTC. A second of 60 counts on into the next minute.
    return days * secondsPerDay + hour * secondsPerHour + minute * secondsPerMinute + second - zone;
}

struct Looked {
    std::string path;
    std::optional<int64_t> first;
};

// The file's first time stamp, or an error message.
std::string lookAt(Looked& file, dev_t& device, ino_t& inode) {
    std::string reason;
    int failure = 0;
    // Looked at before the open: opening a named pipe would wait for its
    // writer.
    struct stat info {};
    // stat follows symbolic links, so the device and inode are those of the target, and
    // orderLogFiles recognizes a link and its target as one file.
    if (::stat(file.path.c_str(), &info) != 0) return openFailureMessage(file.path, errno, reason);
    // A folder is let through so that openFailureMessage, not this message, tells why it cannot be
    // read.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return "File \"" + file.path + "\" is not a regular file: of several logs, each must be one.";
    }
    device = info.st_dev;
    inode = info.st_ino;
    const std::unique_ptr<ByteSource> source = openByteSource(file.path, reason, failure);
    if (!source) return openFailureMessage(file.path, failure, reason);
    std::string head(static_cast<size_t>(firstLinesBytes), '\0');
    const int64_t got = source->read(reinterpret_cast<uint8_t*>(head.data()), firstLinesBytes);
    // A negative count is a failed read; zero is just an empty file, which ends up without a time
    // stamp.
    if (got < 0) {
        const char* format = source->compression() == Compression::gzip ? "gzip" : "zstd";
        if (source->compression() == Compression::none) return "Read error on file \"" + file.path + "\".";
        return "File \"" + file.path + "\" is not a readable " + format + " file: " + source->error() + ".";
    }
    // Drops the unread tail of the buffer, which still holds the NULs it was filled with.
    head.resize(static_cast<size_t>(got));
    file.first = firstTimeStamp(head);
    return {};
}

}  // namespace

std::optional<int64_t> firstTimeStamp(std::string_view text) {
    // A '[' that opens something else does not end the search: it resumes one byte further on, so
    // a stamp later in the line or in a later line is still found.
    for (size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) {
        if (const std::optional<int64_t> instant = stampAt(text, at)) return instant;
    }
    return std::nullopt;
}

std::string openFailureMessage(const std::string& path, int failureErrno, const std::string& reason) {
    // A name that leads to nothing is missing; anything else that stops the
    // open (no permission, a folder) is told with its reason.
    if (failureErrno == ENOENT || failureErrno == ENOTDIR) return "File \"" + path + "\" does not exist.";
    return "File \"" + path + "\" cannot be read: " +
           (failureErrno != 0 ? std::string(std::strerror(failureErrno)) : reason) + ".";
}

LogFileOrder orderLogFiles(std::span<const std::string> paths) {
    LogFileOrder order;
    if (paths.size() <= 1) {
        order.paths.assign(paths.begin(), paths.end());
        return order;
    }
    std::vector<Looked> files;
    // Kept in step with `files`: entry n of both belongs to the same path, and the duplicate check
    // below relies on that to name the earlier file.
    std::vector<std::pair<dev_t, ino_t>> identities;
    for (const std::string& path : paths) {
        if (path == standardInputName) {
            order.error = "Standard input can be read only as the one log of a load.";
            return order;
        }
        Looked file{path, std::nullopt};
        dev_t device = 0;
        ino_t inode = 0;
        // Each error return leaves order.paths empty, because the paths are moved in only after
        // every file has passed.
        if (std::string error = lookAt(file, device, inode); !error.empty()) {
            order.error = std::move(error);
            return order;
        }
        const auto same = std::find(identities.begin(), identities.end(), std::pair{device, inode});
        if (same != identities.end()) {
            const std::string& earlier = files[static_cast<size_t>(same - identities.begin())].path;
            order.error = earlier == path ? "File \"" + path + "\" is named twice."
                                          : "File \"" + path + "\" is the same file as \"" + earlier + "\".";
            return order;
        }
        identities.emplace_back(device, inode);
        files.push_back(std::move(file));
    }
    // With one stamp missing, the file that has one goes first; with both missing neither goes
    // before the other. The sort must be stable, since that is what keeps such files, and files
    // with equal stamps, in the order they were named.
    std::stable_sort(files.begin(), files.end(), [](const Looked& a, const Looked& b) {
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    for (Looked& file : files) order.paths.push_back(std::move(file.path));
    return order;
}
