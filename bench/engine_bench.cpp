// Google Benchmark program over the engine: loading a log (run), the
// accumulation in hits and in bytes, every summary report in every sort mode,
// the general statistics, a long history (all pages), a tracking report,
// the records written as CSV and JSON Lines (bytes/s of output), the read of
// the address range files and the lookup of a log's addresses,
// on the generated logs and on the real logs of the repository and of the
// shared data folder. Every log is copied into a scratch folder first, so the
// filter files the engine writes stay out of the source tree. The standard
// log is also loaded in two layouts read through the format mapping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/log_generator.h"
#include "reports/agent_cache.h"
#include "reports/agent_classes.h"
#include "reports/agent_reports.h"
#include "reports/catalog.h"
#include "reports/export.h"
#include "reports/record_scope_items.h"
#include "reports/report_session.h"

namespace fs = std::filesystem;

namespace {

// Counts the lines a report writes and notes the line that ends a cut page.
class CountingSink final : public ReportSink {
public:
    int64_t lines = 0;
    bool pageCut = false;
    void clearReport() override {}
    void addLine(std::string_view text) override { count(text); }
    void addTaggedLine(std::string_view text, int32_t) override { count(text); }
    void replaceLine(int32_t, std::string_view) override {}
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view) override { ++lines; }
    void setProgress(int32_t) override {}

private:
    void count(std::string_view text) {
        ++lines;
        if (!text.empty() && text[0] == '*') pageCut = true;
    }
};

struct BenchLog {
    std::string label;
    std::string path;
    int64_t bytes = 0;
};

struct SortName {
    int16_t mode;
    const char* name;
};
constexpr std::array<SortName, 3> sortNames{{{sortByCount, "count"}, {sortByName, "name"}, {sortByReversedName, "reverse"}}};

// The one loaded log that the report benchmarks share, loaded again only
// when a benchmark of another log runs.
struct LoadedLog {
    std::string label;
    std::unique_ptr<ReportSession> session;
};
LoadedLog& loadedLog() {
    static LoadedLog loaded;
    return loaded;
}

// Loads `log` (or reuses it) with default settings and fresh counts.
ReportSession* sessionFor(const BenchLog& log, CountingSink& sink, benchmark::State& state) {
    LoadedLog& loaded = loadedLog();
    if (loaded.label != log.label || !loaded.session) {
        if (loaded.session) close(loaded.session->log);
        loaded.session = std::make_unique<ReportSession>();
        loaded.label = log.label;
        const char* argv[] = {"zembrat-bench", log.path.c_str()};
        run(loaded.session->log, 2, argv);
    }
    ReportSession& session = *loaded.session;
    session.log.diagnostics.sink = &sink;
    if (session.log.failed()) {
        state.SkipWithError(std::string(session.log.error()).c_str());
        return nullptr;
    }
    session.settings = ReportSettings{};
    session.accumulate();
    return &session;
}

void addLogCounters(benchmark::State& state, const EngineContext& ctx) {
    state.counters["history_items"] = ctx.history.historyCount - 1;
    state.counters["symbols"] = ctx.symbols.symbolCount;
}

void benchLoad(benchmark::State& state, const BenchLog& log, const LayoutRequest& layout = {}) {
    auto ctx = std::make_unique<EngineContext>();
    CountingSink sink;
    ctx->diagnostics.sink = &sink;
    ctx->layoutRequest = layout;
    const char* argv[] = {"zembrat-bench", log.path.c_str()};
    for (auto _ : state) {
        run(*ctx, 2, argv);
    }
    if (ctx->failed()) {
        state.SkipWithError(std::string(ctx->error()).c_str());
    } else {
        state.SetBytesProcessed(state.iterations() * log.bytes);
        state.SetItemsProcessed(state.iterations() * ctx->load.recordCount);
        addLogCounters(state, *ctx);
    }
    close(*ctx);
}

void benchAccumulate(benchmark::State& state, const BenchLog& log, int16_t countBytes) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    session->settings.countBytes = countBytes;
    for (auto _ : state) {
        session->accumulate();
    }
    state.SetItemsProcessed(state.iterations() * (session->log.history.historyCount - 1));
    addLogCounters(state, session->log);
}

void benchReport(benchmark::State& state, const BenchLog& log, int16_t number, int16_t sortMode) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    session->settings.sortMode = sortMode;
    for (auto _ : state) {
        sink.lines = 0;
        runReport(session->request(sink), number, sortMode, "*");
    }
    state.counters["lines"] = static_cast<double>(sink.lines);
}

// The file with the most requests: the longest history and tracking.
int32_t busiestFile(const EngineContext& ctx) {
    int32_t best = 0;
    int64_t bestCount = -1;
    for (int32_t i = grammarSymbolCount; i < ctx.symbols.symbolCount; ++i) {
        const SymbolEntry& e = entry(ctx.symbols, i);
        if (e.kind == ctx.kindTables.kinds.file && countMagnitude(e.count) > bestCount) {
            best = i;
            bestCount = countMagnitude(e.count);
        }
    }
    return best;
}

void benchHistory(benchmark::State& state, const BenchLog& log) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    const int32_t file = busiestFile(session->log);
    const std::string name(nameOf(session->log.symbols, file));
    int64_t pages = 0;
    for (auto _ : state) {
        pages = 0;
        HistoryQuery query{reportWebFilesNumber, name, file, true, false};
        do {
            sink.pageCut = false;
            historyReport(session->request(sink), session->pages, query);
            query.continuing = true;
            ++pages;
        } while (sink.pageCut);
    }
    state.counters["records"] = session->pages.printedRecords;
    state.counters["pages"] = static_cast<double>(pages);
    state.SetItemsProcessed(state.iterations() * (session->log.history.historyCount - 1));
}

void benchTracking(benchmark::State& state, const BenchLog& log) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    const int32_t file = busiestFile(session->log);
    const std::string name(nameOf(session->log.symbols, file));
    for (auto _ : state) {
        trackingReport(session->request(sink), session->pages, reportWebFilesNumber, name, file);
    }
    state.SetItemsProcessed(state.iterations() * (session->log.history.historyCount - 1));
}

// --records: every record into /dev/null; the rate is the output's bytes.
void benchRecords(benchmark::State& state, const BenchLog& log, ExportFormat format) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    // A stream that counts what is written to it and keeps nothing.
    int64_t bytes = 0;
    cookie_io_functions_t discard{};
    discard.write = [](void* cookie, const char*, size_t size) -> ssize_t {
        *static_cast<int64_t*>(cookie) += static_cast<int64_t>(size);
        return static_cast<ssize_t>(size);
    };
    FILE* out = fopencookie(&bytes, "w", discard);
    if (out == nullptr) {
        state.SkipWithError("cannot open a counting stream");
        return;
    }
    for (auto _ : state) {
        exportRecords(session->log, session->settings, format, out);
    }
    std::fclose(out);
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * session->log.load.recordCount);
}

// Reading the installed address range files (both), as the first country
// report of a run does.
void benchReadAddressRanges(benchmark::State& state) {
    int64_t ranges = 0;
    for (auto _ : state) {
        const AddressRanges read = readAddressRanges(defaultAddressRangesFolder);
        if (!read.problems.empty()) {
            state.SkipWithError(read.problems.front().c_str());
            return;
        }
        ranges = static_cast<int64_t>(read.v4.size() + read.v6.size());
        benchmark::DoNotOptimize(ranges);
    }
    state.counters["ranges"] = static_cast<double>(ranges);
    state.SetItemsProcessed(state.iterations() * ranges);
}

// The lookup of every distinct address of a loaded log in the ranges already
// read: what a log's first country report adds to the read.
void benchAddressLookup(benchmark::State& state, const BenchLog& log) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    EngineContext& ctx = session->log;
    if (ctx.addressCountries.noRanges()) {
        state.SkipWithError("no address range files");
        return;
    }
    int64_t addresses = 0;
    for (int32_t s = 0; s < ctx.symbols.symbolCount; ++s) {
        if (entry(ctx.symbols, s).kind == ctx.kindTables.kinds.dns) ++addresses;
    }
    for (auto _ : state) {
        ctx.addressCountries.forgetLog();
        benchmark::DoNotOptimize(ctx.addressCountries.countryOfSymbol(ctx.symbols, ctx.kindTables).data());
    }
    state.counters["addresses"] = static_cast<double>(addresses);
    state.SetItemsProcessed(state.iterations() * addresses);
}

// A week in the middle of the log's days, or its one day.
RecordScope middleWeek(const EngineContext& ctx) {
    constexpr int32_t weekDays = 7;
    std::vector<int32_t> days;
    for (int32_t i = grammarSymbolCount; i < ctx.symbols.symbolCount; ++i) {
        if (entry(ctx.symbols, i).kind != ctx.kindTables.kinds.date) continue;
        if (const std::optional<int32_t> day = dayOfDateText(nameOf(ctx.symbols, i))) days.push_back(*day);
    }
    RecordScope scope;
    if (days.empty()) return scope;
    std::sort(days.begin(), days.end());
    scope.fromDay = days[days.size() / 2];
    scope.untilDay = scope.fromDay + weekDays - 1;
    return scope;
}

// The records of the most frequent status code but the first, as --where
// codes:CODE selects them.
RecordScope secondCode(const EngineContext& ctx) {
    std::vector<std::pair<int64_t, int32_t>> codes;
    for (int32_t i = grammarSymbolCount; i < ctx.symbols.symbolCount; ++i) {
        const SymbolEntry& e = entry(ctx.symbols, i);
        if (e.kind == ctx.kindTables.kinds.fileCode) codes.emplace_back(countMagnitude(e.count), i);
    }
    std::sort(codes.rbegin(), codes.rend());
    RecordScope scope;
    if (!codes.empty()) {
        const int32_t code = codes[std::min<size_t>(1, codes.size() - 1)].second;
        addScopeItem(ctx, scope, reportFileCodesNumber, nameOf(ctx.symbols, code), code);
    }
    return scope;
}

// A report under a record scope as a user asks for it after the load: the
// accumulation of the scope's records, then the report. With `firstTime`
// each iteration also splits the log's search phrases into their keywords
// again, as the first scope of a load does.
void benchScoped(benchmark::State& state, const BenchLog& log, RecordScope (*scopeOf)(const EngineContext&),
                 int16_t number, bool firstTime = false) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    const RecordScope scope = scopeOf(session->log);
    session->log.history.scope = scope;
    for (auto _ : state) {
        if (firstTime) {
            session->log.searchKeywords.restoreLoadCounts(session->log.symbols);
            session->log.searchKeywords.forgetLog();
        }
        sink.lines = 0;
        session->accumulate();
        runReport(session->request(sink), number, sortByCount, "*");
    }
    state.counters["lines"] = static_cast<double>(sink.lines);
    state.counters["records"] = static_cast<double>(session->totals.countTotal);
    // The session is shared by the benchmarks that follow.
    session->log.history.scope = RecordScope{};
    session->accumulate();
}

// The four user agent reports as their first asking pays for them: each
// iteration reads and compiles the patterns afresh, classifies every
// distinct agent of the log and produces the four reports.
// Whether the classifier of an agents row has the pattern file's cache:
// none (the row as it always was), cold (none there yet: the file is read
// and the cache written) or warm (written before the row starts).
enum class AgentCacheUse { none, cold, warm };

void benchAgentsCold(benchmark::State& state, const BenchLog& log, AgentCacheUse use = AgentCacheUse::none) {
    CountingSink sink;
    ReportSession* session = sessionFor(log, sink, state);
    if (session == nullptr) return;
    if (!sharedAgentClassifier().ok()) {
        state.SkipWithError(sharedAgentClassifier().problem().c_str());
        return;
    }
    const std::string patterns(defaultAgentPatternsPath);
    const fs::path cacheFolder = fs::path(log.path).parent_path() / "agent-cache";
    const std::string folder = use == AgentCacheUse::none ? std::string() : cacheFolder.string();
    std::error_code ec;
    fs::remove_all(cacheFolder, ec);
    if (use == AgentCacheUse::warm) AgentClassifier(patterns, folder);
    for (auto _ : state) {
        if (use == AgentCacheUse::cold) {
            state.PauseTiming();
            fs::remove_all(cacheFolder, ec);
            state.ResumeTiming();
        }
        auto fresh = std::make_unique<const AgentClassifier>(patterns, folder);
        session->log.agents.classified = false;
        classifyAgents(session->log, *fresh);
        for (int16_t number = reportAgentsNumber; number <= reportRobotsNumber; ++number) {
            runReport(session->request(sink), number, sortByCount, "*");
        }
        // The process's own classifier is never taken apart: neither is this
        // one in the time measured.
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    // The agents the reports list: those some record has.
    state.counters["agents"] = session->log.agents.carriedCount;
}

// The log the aim for the four user agent reports is stated on: 10,000
// lines of 500 distinct agents (bench/agents-500.txt, drawn from uap-core's
// test files), each agent on 20 lines, every 50th line a fetch of
// /robots.txt. Empty when the agents file is missing.
constexpr int32_t agentsLogLines = 10000;
constexpr int32_t robotsFileEvery = 50;
constexpr int32_t agentsLogFiles = 200;
constexpr const char* agentsLogLabel = "gen:agents500";

std::optional<BenchLog> writeAgentsLog(const fs::path& work) {
    std::ifstream in(ZEMBRAT_BENCH_DIR "/agents-500.txt");
    std::vector<std::string> agents;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') agents.push_back(line);
    }
    if (agents.empty()) {
        std::fprintf(stderr, "zembrat-bench: cannot read %s\n", ZEMBRAT_BENCH_DIR "/agents-500.txt");
        return std::nullopt;
    }
    const fs::path folder = work / "gen-agents500";
    fs::create_directories(folder);
    const fs::path path = folder / "access.log";
    std::ofstream out(path, std::ios::binary);
    constexpr int32_t secondsPerMinute = 60, minutesPerHour = 60;
    for (int32_t n = 0; n < agentsLogLines; ++n) {
        const auto agent = static_cast<size_t>(n) % agents.size();
        const int32_t second = n % secondsPerMinute, minute = n / secondsPerMinute % minutesPerHour,
                      hour = n / (secondsPerMinute * minutesPerHour);
        const std::string file =
            n % robotsFileEvery == 0 ? std::string("/robots.txt") : "/page-" + std::to_string(n % agentsLogFiles) + ".html";
        char time[32];
        std::snprintf(time, sizeof time, "10/Mar/2025:%02d:%02d:%02d", hour, minute, second);
        out << "10.1." << agent / 250 << '.' << agent % 250 << " - - [" << time << " +0000] \"GET " << file
            << " HTTP/1.1\" 200 " << 1000 + n % 997 << " \"-\" \"" << agents[agent] << "\"\n";
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "zembrat-bench: cannot write %s\n", path.c_str());
        return std::nullopt;
    }
    return BenchLog{agentsLogLabel, path.string(), static_cast<int64_t>(fs::file_size(path))};
}

void registerLog(const BenchLog& log) {
    auto add = [&](const std::string& name, auto function) {
        benchmark::RegisterBenchmark((name + "/" + log.label).c_str(), function)
            ->Unit(benchmark::kMillisecond);
    };
    add("load", [log](benchmark::State& s) { benchLoad(s, log); });
    add("accumulate/hits", [log](benchmark::State& s) { benchAccumulate(s, log, 0); });
    add("accumulate/bytes", [log](benchmark::State& s) { benchAccumulate(s, log, 1); });
    add("general", [log](benchmark::State& s) { benchReport(s, log, reportGeneral, sortByCount); });
    for (const ReportDescription& report : reportCatalog()) {
        if (report.number == reportGeneral) continue;
        const std::string base = "report/" + std::string(report.consoleName);
        const int16_t number = report.number;
        // Days and hours are never sorted: one run is enough.
        const bool sorted = number != reportDaysNumber && number != reportHoursNumber;
        for (const SortName& sort : sortNames) {
            if (!sorted && sort.mode != sortByCount) continue;
            const int16_t mode = sort.mode;
            add(base + "/" + sort.name, [log, number, mode](benchmark::State& s) { benchReport(s, log, number, mode); });
        }
    }
    add("history_all_pages", [log](benchmark::State& s) { benchHistory(s, log); });
    add("tracking", [log](benchmark::State& s) { benchTracking(s, log); });
    add("records/csv", [log](benchmark::State& s) { benchRecords(s, log, ExportFormat::csv); });
    add("records/json", [log](benchmark::State& s) { benchRecords(s, log, ExportFormat::json); });
    add("address_lookup", [log](benchmark::State& s) { benchAddressLookup(s, log); });
    add("scope/week/files", [log](benchmark::State& s) { benchScoped(s, log, middleWeek, reportWebFilesNumber); });
    add("scope/week/visitors", [log](benchmark::State& s) { benchScoped(s, log, middleWeek, reportVisitorsNumber); });
    add("scope/where-code/files", [log](benchmark::State& s) { benchScoped(s, log, secondCode, reportWebFilesNumber); });
    add("scope/where-code/days", [log](benchmark::State& s) { benchScoped(s, log, secondCode, reportDaysNumber); });
    add("scope/week/keywords", [log](benchmark::State& s) { benchScoped(s, log, middleWeek, reportKeywordsNumber); });
    add("scope/week/keywords_first_time",
        [log](benchmark::State& s) { benchScoped(s, log, middleWeek, reportKeywordsNumber, true); });
    add("scope/where-code/keywords", [log](benchmark::State& s) { benchScoped(s, log, secondCode, reportKeywordsNumber); });
    add("agents_first_time", [log](benchmark::State& s) { benchAgentsCold(s, log); });
}

std::vector<BenchLog> prepareLogs(const fs::path& work) {
    std::vector<BenchLog> logs;
    for (const bench::LogProfile& profile : bench::logProfiles()) {
        if (profile.onDemand) continue;  // gigabytes: bench/run_bench --big times it as a whole process
        const fs::path folder = work / ("gen-" + std::string(profile.name));
        fs::create_directories(folder);
        const fs::path path = folder / "access.log";
        FILE* out = std::fopen(path.c_str(), "wb");
        const int64_t bytes = out ? bench::generateLog(profile, out) : -1;
        if (out == nullptr || std::fclose(out) != 0 || bytes < 0) {
            std::fprintf(stderr, "zembrat-bench: cannot write %s\n", path.c_str());
            continue;
        }
        logs.push_back({"gen:" + std::string(profile.name), path.string(), bytes});
    }
    // Real logs, each file name once: the bundled examples and the folders
    // that ZEMBRAT_BENCH_LOGS names (separated by ':'; they may hold copies).
    std::vector<std::string> folders{ZEMBRAT_EXAMPLES_DIR};
    if (const char* extra = std::getenv("ZEMBRAT_BENCH_LOGS")) {
        std::string list(extra);
        for (size_t from = 0; from <= list.size();) {
            const size_t colon = std::min(list.find(':', from), list.size());
            if (colon > from) folders.push_back(list.substr(from, colon - from));
            from = colon + 1;
        }
    }
    std::vector<fs::path> found;
    for (const std::string& dir : folders) {
        std::error_code ec;
        for (const auto& item : fs::directory_iterator(dir, ec)) {
            if (item.path().extension() != ".log") continue;
            const bool seen = std::any_of(found.begin(), found.end(), [&](const fs::path& p) {
                return p.filename() == item.path().filename();
            });
            if (!seen) found.push_back(item.path());
        }
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& source : found) {
        const fs::path folder = work / ("real-" + source.stem().string());
        fs::create_directories(folder);
        const fs::path path = folder / "access.log";
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        logs.push_back({"real:" + source.stem().string(), path.string(), static_cast<int64_t>(fs::file_size(path))});
    }
    return logs;
}

// The lines of a combined log in a layout of their own, read through the
// format mapping: beside the load of the combined log they are made from,
// the mapping's cost (the aim: within 1.5 times the combined load).
struct LayoutCase {
    const char* name;
    LayoutRequest request;
    // The line (without its line end) in the layout; client, the identity
    // and user with their blanks, the rest from the time stamp on.
    std::string (*rewrite)(std::string_view client, std::string_view identityAndUser, std::string_view rest);
};
const std::array<LayoutCase, 2> layoutCases{{
    {"noident", {"noident_combined", ClientField::connectingAddress},
     [](std::string_view client, std::string_view, std::string_view rest) {
         return std::string(client) + " " + std::string(rest);
     }},
    {"xff_client", {"combined_xff", ClientField::forwardedFor},
     [](std::string_view client, std::string_view identityAndUser, std::string_view rest) {
         return "10.0.0.1 " + std::string(identityAndUser) + std::string(rest) + " \"" + std::string(client) +
                ", 10.0.0.2\"";
     }},
}};
constexpr std::string_view layoutProfile = "gen:standard";

void registerLayouts(const BenchLog& log, const fs::path& work) {
    std::ifstream in(log.path, std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    for (const LayoutCase& layout : layoutCases) {
        const fs::path folder = work / ("layout-" + std::string(layout.name));
        fs::create_directories(folder);
        const fs::path path = folder / "access.log";
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : lines) {
            const size_t client = l.find(' ');
            const size_t time = l.find(" [");
            if (client == std::string::npos || time == std::string::npos || time < client) {
                out << l << '\n';
                continue;
            }
            const std::string_view view(l);
            out << layout.rewrite(view.substr(0, client), view.substr(client + 1, time - client), view.substr(time + 1)) << '\n';
        }
        out.close();
        const BenchLog mapped{log.label, path.string(), static_cast<int64_t>(fs::file_size(path))};
        const LayoutRequest request = layout.request;
        benchmark::RegisterBenchmark(("load_layout/" + std::string(layout.name) + "/" + log.label).c_str(),
                                     [mapped, request](benchmark::State& s) { benchLoad(s, mapped, request); })
            ->Unit(benchmark::kMillisecond);
    }
}

// Makes the scratch folder and its filter files removable, then removes it.
void removeWork(const fs::path& work) {
    std::error_code ec;
    for (const auto& item : fs::recursive_directory_iterator(work, ec)) {
        fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(work, ec);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::temp_directory_path() / ("zembrat-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    // The process's own agent classifier keeps its pattern cache in the
    // scratch folder, never in the user's.
    ::setenv(std::string(agentCacheVariable).c_str(), (work / "agent-cache").c_str(), 1);
    benchmark::RegisterBenchmark("address_ranges_read", benchReadAddressRanges)->Unit(benchmark::kMillisecond);
    for (const BenchLog& log : prepareLogs(work)) {
        registerLog(log);
        if (log.label == layoutProfile) registerLayouts(log, work);
    }
    if (const std::optional<BenchLog> agents = writeAgentsLog(work)) {
        benchmark::RegisterBenchmark(("agents_first_time/" + agents->label).c_str(),
                                     [log = *agents](benchmark::State& s) { benchAgentsCold(s, log); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("agents_first_time/cache_cold/" + agents->label).c_str(),
                                     [log = *agents](benchmark::State& s) {
                                         benchAgentsCold(s, log, AgentCacheUse::cold);
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("agents_first_time/cache_warm/" + agents->label).c_str(),
                                     [log = *agents](benchmark::State& s) {
                                         benchAgentsCold(s, log, AgentCacheUse::warm);
                                     })
            ->Unit(benchmark::kMillisecond);
    }

    // A short default minimum time keeps the whole run to a few minutes; a
    // --benchmark_min_time given on the command line comes later and wins.
    std::vector<char*> args{argv[0]};
    std::string minTime = "--benchmark_min_time=0.2";
    args.push_back(minTime.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (loadedLog().session) close(loadedLog().session->log);
    removeWork(work);
    return 0;
}
