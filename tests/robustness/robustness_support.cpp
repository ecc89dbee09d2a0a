// The shared helpers of the robustness tests (see robustness_support.h).
#include "robustness/robustness_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "reports/catalog.h"

namespace {

// The user and group "nobody" of Debian.
constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;
// Exit codes of the unprivileged child.
constexpr int childPassed = 0;
constexpr int childFailed = 1;
// Differs from both results of a check, so the parent can tell a failed change of user from a
// failed check.
constexpr int childCannotDrop = 77;

constexpr std::string_view lengthLimitLine = "* Length limit reached at ";

}  // namespace

// When stat fails the snapshot keeps its defaults with exists false, so two snapshots of a missing
// file are equal.
FileSnapshot FileSnapshot::of(const std::string& path) {
    FileSnapshot s;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return s;
    s.exists = true;
    s.bytes = readFile(path);
    s.modifiedSeconds = info.st_mtim.tv_sec;
    s.modifiedNanoseconds = info.st_mtim.tv_nsec;
    s.mode = info.st_mode;
    return s;
}

std::string logLine(std::string_view client, std::string_view file, int day, int size,
                    std::string_view referrer) {
    char date[8];
    // Two digits with a leading zero, as the log's date needs: day 5 gives 05.
    std::snprintf(date, sizeof date, "%02d", day);
    return std::string(client) + " - - [" + date + "/Oct/1999:13:55:36 -0700] \"GET " + std::string(file) +
           " HTTP/1.0\" 200 " + std::to_string(size) + " \"" + std::string(referrer) + "\" \"Agent\"\n";
}

std::vector<std::string> runEveryReport(TestSession& session) {
    const EngineContext& ctx = session.log;
    RecordingSink& sink = session.sink;
    ReportSettings& settings = session.settings;
    std::vector<std::string> faults;
    // Judges the lines since the last call and then clears them, so each step starts with an empty
    // sink. A step that both fails and prints nothing adds two faults.
    const auto check = [&](const std::string& what) {
        if (ctx.failed()) faults.push_back(what + ": " + std::string(ctx.error()));
        if (sink.lines.empty()) faults.push_back(what + ": no line");
        sink.lines.clear();
    };
    session.accumulate();
    for (const int16_t sort : {sortByCount, sortByName, sortByReversedName}) {
        for (int16_t number = 0; number < reportCount; ++number) {
            runReport(session.request(), number, sort, "*");
            check("report " + std::to_string(number) + " sort " + std::to_string(sort));
        }
    }
    listFileTypes(session.request());
    listDomainTypes(session.request());
    if (ctx.failed()) faults.push_back("types lists");
    // The first item of every report that has a history, on pages of 3 lines.
    std::array<bool, reportCount> done{};
    // A small limit cuts longer histories, so that the calls for further pages are exercised.
    settings.lengthLimit = 3;
    for (int32_t s = firstLogSymbol; s < ctx.symbols.symbolCount; ++s) {
        const int16_t report = historyReportForKind(ctx.kindTables, entry(ctx.symbols, s).kind);
        // Report 0 stands for a kind without a history. Symbols with a zero count are passed over,
        // and done lets only the first fitting symbol through for each report.
        if (report == 0 || done[static_cast<size_t>(report)] || countMagnitude(entry(ctx.symbols, s).count) == 0) continue;
        done[static_cast<size_t>(report)] = true;
        const std::string name(nameOf(ctx.symbols, s));
        for (int page = 0;; ++page) {
            const int16_t handled = session.history(report, name, s, true, page > 0);
            bool cut = false;
            // Has to look at the lines before check clears them.
            for (const RecordedLine& line : sink.lines) cut |= line.text.starts_with(lengthLimitLine);
            check("history of " + name + " page " + std::to_string(page));
            if (handled == 0 || !cut) break;
            // Keeps a history that is cut again and again from looping for ever: with a
            // historyCount of 5, the seventh page (page 6) is reported as a fault.
            if (page > ctx.history.historyCount) {
                faults.push_back("history of " + name + " does not end");
                break;
            }
        }
        if (session.tracking(report, name, s) != 0) {
            check("tracking of " + name);
        } else {
            // Lines of a tracking that returned 0 are not judged, and must not count for the next
            // symbol.
            sink.lines.clear();
        }
    }
    // Goes back to the default limit, not to a value the caller may have set before.
    settings.lengthLimit = ReportSettings{}.lengthLimit;
    return faults;
}

std::vector<std::string> filteredNames(const EngineContext& ctx) {
    std::vector<std::string> names;
    for (int32_t s = 0; s < ctx.symbols.symbolCount; ++s) {
        // A negative count marks a filtered symbol.
        if (entry(ctx.symbols, s).count < 0) names.emplace_back(nameOf(ctx.symbols, s));
    }
    return names;
}

bool asUnprivilegedUser(const std::function<bool()>& check, bool& skipped) {
    skipped = false;
    if (::geteuid() != 0) return check();
    // The child gets a copy of unwritten stdio buffers, which could otherwise be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        skipped = true;
        return true;
    }
    // The child leaves through _exit in every branch, so it never returns into the test runner.
    // Only its exit code comes back; changes to captured variables stay in the child.
    if (child == 0) {
        // The user must be changed last, because without root the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobodyUser) != 0) {
            ::_exit(childCannotDrop);
        }
        ::_exit(check() ? childPassed : childFailed);
    }
    int status = 0;
    // A child ended by a signal, such as a crash in the check, counts as failed.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
    if (WEXITSTATUS(status) == childCannotDrop) {
        // The result is true here although nothing was checked, so callers must look at skipped
        // first.
        skipped = true;
        return true;
    }
    return WEXITSTATUS(status) == childPassed;
}
