// Fuzz target: an arbitrary file as the log. It is loaded through run(),
// accumulated, and every report is produced from it: the summary reports in
// every sort mode, the general statistics, the types lists, the history of
// items of every kind (page by page to the end, alone and two together) and
// their tracking, in hits and in bytes, with the filter on and off and after
// filter edits; then close() writes the filter file. Besides the sanitizers
// it checks that a load fails only with a message a log may cause, that no
// report leaves an error, that a history always advances from page to page,
// and that the log file is never written. The same context then loads the
// log a second time, reading back the filter file that the first close wrote.
// Content in gzip or zstd is decompressed by the load (seeds of both are in
// the corpus, so zlib's and libzstd's error paths are met), and every input
// that is not compressed is also read gzip-compressed, which must count the
// same lines, bad lines and first rejected line as the plain file.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reports/agent_reports.h"
#include "reports/catalog.h"
#include "reports/report_session.h"

namespace {

namespace fs = std::filesystem;

// The messages a load may end with when only the log's content is to blame.
constexpr std::array<std::string_view, 4> acceptedLoadMessages = {
    "File is empty.",
    "Number of symbol names exceeds the limit.",
    "Symbol name space too small.",
    "History space not large enough.",
};

// A compressed log that does not decompress: `File "PATH" is not a readable
// gzip file: REASON.` (or zstd).
constexpr std::array<std::string_view, 2> undecodableMessages = {
    "\" is not a readable gzip file: ",
    "\" is not a readable zstd file: ",
};

bool acceptedLoadFailure(std::string_view error) {
    for (const std::string_view message : acceptedLoadMessages) {
        if (error == message) return true;
    }
    for (const std::string_view message : undecodableMessages) {
        if (error.rfind("File \"", 0) == 0 && error.find(message) != std::string_view::npos) return true;
    }
    return false;
}

// Lines of one history page: small, so that even a small log is cut into
// pages and the continuation is exercised.
constexpr int32_t pageLengths[] = {1, 3};
// Sort modes of the summary reports.
constexpr int16_t sortModes[] = {sortByCount, sortByName, sortByReversedName};
// Items picked per report that has a history.
constexpr int itemsPerReport = 2;

void checkNoError(const ReportSession& session, std::string_view what) {
    fuzzCheck(!session.log.failed(), what);
}

// One item of a report: a symbol of the report's kind.
struct Item {
    int16_t report;
    int32_t symbol;
};

// The first symbols of each kind that has a history, the counted ones first.
std::vector<Item> pickItems(const EngineContext& ctx) {
    std::vector<Item> items;
    std::array<int, reportCount> taken{};
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t s = grammarSymbolCount; s < ctx.symbols.symbolCount; ++s) {
            const SymbolEntry& e = entry(ctx.symbols, s);
            if ((countMagnitude(e.count) != 0) != (pass == 0)) continue;
            const int16_t report = historyReportForKind(ctx.kindTables, e.kind);
            if (report == 0) continue;
            int& n = taken[static_cast<size_t>(report)];
            if (n >= itemsPerReport) continue;
            ++n;
            items.push_back({report, s});
        }
    }
    return items;
}

void allSummaryReports(ReportSession& ctx, CheckingSink& sink) {
    for (const int16_t sort : sortModes) {
        for (int16_t number = 0; number < reportCount; ++number) {
            sink.begin();
            runReport(ctx.request(sink), number, sort, "*");
            checkNoError(ctx, "a summary report left an error");
        }
    }
    sink.begin();
    listFileTypes(ctx.request(sink));
    listDomainTypes(ctx.request(sink));
    checkNoError(ctx, "a types list left an error");
}

// Every page of a history: continued while a page stops at the length limit.
void wholeHistory(ReportSession& ctx, CheckingSink& sink, const Item& item, int16_t reset) {
    const std::string name(nameOf(ctx.log.symbols, item.symbol));
    HistoryQuery query{item.report, name, item.symbol, reset != 0, false};
    // A page prints at least one record, so there are never more pages than
    // records in the history.
    const int32_t maxPages = ctx.log.history.historyCount + 1;
    for (int32_t page = 0;; ++page) {
        fuzzCheck(page <= maxPages, "a history does not advance from page to page");
        sink.begin();
        const int32_t before = ctx.pages.printedRecords;
        historyReport(ctx.request(sink), ctx.pages, query);
        checkNoError(ctx, "a history report left an error");
        if (!sink.pageWasCut()) break;
        fuzzCheck(page == 0 || ctx.pages.printedRecords > before,
                  "a continued history page printed no record");
        query.continuing = true;
    }
}

void drillDown(ReportSession& ctx, CheckingSink& sink, const std::vector<Item>& items) {
    for (const int32_t length : pageLengths) {
        ctx.settings.lengthLimit = length;
        for (const Item& item : items) wholeHistory(ctx, sink, item, 1);
    }
    // Two items together: the second is added to the selection the first left.
    if (items.size() >= 2) {
        wholeHistory(ctx, sink, items.front(), 1);
        wholeHistory(ctx, sink, items.back(), 0);
    }
    for (const Item& item : items) {
        sink.begin();
        trackingReport(ctx.request(sink), ctx.pages, item.report, std::string(nameOf(ctx.log.symbols, item.symbol)), item.symbol);
        checkNoError(ctx, "a tracking report left an error");
    }
    ctx.settings.lengthLimit = ReportSettings{}.lengthLimit;
}

void reaccumulate(ReportSession& ctx) {
    ctx.accumulate();
    checkNoError(ctx, "accumulate left an error");
}

// The first item of each user agent report: its history, its tracking, and
// it under the filter and out again; then every robot at once.
void agentDrillDown(ReportSession& ctx, CheckingSink& sink) {
    classifyAgents(ctx.log);
    const AgentColumn& column = ctx.log.agents;
    for (int16_t number = reportAgentsNumber; number <= reportRobotsNumber; ++number) {
        const size_t list = static_cast<size_t>(number - reportBrowsersNumber);
        const std::string text = number == reportAgentsNumber ? std::string(column.text(1))
                                 : column.groupNames[list].size() > 1 ? column.groupNames[list][1]
                                                                      : std::string();
        if (text.empty()) continue;
        sink.begin();
        historyReport(ctx.request(sink), ctx.pages, {number, text, 1, true, false});
        checkNoError(ctx, "an agent item's history left an error");
        sink.begin();
        trackingReport(ctx.request(sink), ctx.pages, number, text, 1);
        checkNoError(ctx, "an agent item's tracking left an error");
        const int32_t edited = editAgentFilter(ctx.log, number, text, 1, true);
        checkNoError(ctx, "an agent filter edit left an error");
        // A fixed table may have no room for the names: then nothing changed.
        fuzzCheck(edited >= 1 || (edited == agentFilterFull && ctx.log.symbols.fixed), "an agent item filtered no agent");
        reaccumulate(ctx);
        sink.begin();
        runReport(ctx.request(sink), number, sortByName, "*");
        editAgentFilter(ctx.log, number, text, 1, false);
    }
    editAgentFilter(ctx.log, reportRobotsNumber, allRobotsItem, 0, true);
    reaccumulate(ctx);
    for (const int16_t number : {reportGeneral, reportRobotsNumber}) {
        sink.begin();
        runReport(ctx.request(sink), number, sortByCount, "*");
        checkNoError(ctx, "a report with every robot filtered left an error");
    }
}

void everything(ReportSession& ctx, CheckingSink& sink) {
    reaccumulate(ctx);
    allSummaryReports(ctx, sink);
    const std::vector<Item> items = pickItems(ctx.log);
    drillDown(ctx, sink, items);
    agentDrillDown(ctx, sink);

    // Put every picked item under the filter, then look again.
    for (const Item& item : items) addToFilter(ctx.log.symbols, nameOf(ctx.log.symbols, item.symbol), item.symbol);
    reaccumulate(ctx);
    for (const int16_t number : {reportGeneral, reportVisitorsNumber, reportFilterListNumber}) {
        sink.begin();
        runReport(ctx.request(sink), number, sortByCount, "*");
        checkNoError(ctx, "a report after filter edits left an error");
    }
    drillDown(ctx, sink, {items.begin(), items.begin() + std::min<size_t>(items.size(), 3)});

    // Bytes, with the filter off.
    ctx.settings.countBytes = 1;
    ctx.settings.filterOn = 0;
    reaccumulate(ctx);
    allSummaryReports(ctx, sink);
    drillDown(ctx, sink, {items.begin(), items.begin() + std::min<size_t>(items.size(), 3)});

    // Take half of them out of the filter again; the close writes the rest.
    for (size_t i = 0; i < items.size(); i += 2) {
        removeFromFilter(ctx.log.symbols, nameOf(ctx.log.symbols, items[i].symbol), items[i].symbol);
    }
    ctx.accumulate();
}

// What the second load of the same log in the same context goes through.
void secondLoad(ReportSession& ctx, CheckingSink& sink) {
    reaccumulate(ctx);
    const std::vector<Item> items = pickItems(ctx.log);
    if (!items.empty()) {
        sink.begin();
        const Item& item = items.front();
        historyReport(ctx.request(sink), ctx.pages,
                      {item.report, nameOf(ctx.log.symbols, item.symbol), item.symbol, true, true});
        checkNoError(ctx, "a history continued across loads left an error");
    }
    for (const int16_t number : {reportGeneral, reportWebFilesNumber, reportFilterListNumber}) {
        sink.begin();
        runReport(ctx.request(sink), number, sortByName, "*");
        checkNoError(ctx, "a report of the second load left an error");
    }
    drillDown(ctx, sink, {items.begin(), items.begin() + std::min<size_t>(items.size(), 2)});
}

// Small capacities under which a log of a few kilobytes refills the window,
// meets overlong lines and, when they are fixed, fills the symbol table, the
// history, the report lists and the tracking's day list; when they grow, it
// makes every table grow. Small tables also keep a run cheap: the default
// sizes cost megabytes of cleared memory per load.
EngineLimits smallLimits(bool fixed) {
    EngineLimits l;
    l.maxSymbols = 440;  // 349 preloaded
    l.nameSpaceBytes = 2500;
    l.hashSlots = 880;
    l.historyItems = 100;
    l.windowBytes = 600;
    l.refillMargin = 100;
    l.reportListEntries = 30;
    l.dayListDays = 3;
    l.fixed = fixed;
    return l;
}

void loadAndReport(const uint8_t* data, size_t size, const EngineLimits& limits) {
    const fs::path log = scratchFolder() / "access.log";
    removeFile(scratchFolder() / std::string(filterFileName));
    writeBytes(log, data, size);

    auto session = std::make_unique<ReportSession>();
    EngineContext* ctx = &session->log;
    CheckingSink sink(*ctx);
    ctx->diagnostics.sink = &sink;
    ctx->configuredLimits = limits;
    const std::string path = log.string();
    const char* argv[] = {"zembrat", path.c_str()};
    run(*ctx, 2, argv);
    if (ctx->failed()) {
        fuzzCheck(acceptedLoadFailure(ctx->error()), "the load failed with an unexpected message");
        fuzzCheck(size > 0 || ctx->error() == acceptedLoadMessages[0], "an empty log was not refused");
    } else {
        everything(*session, sink);
        // The same context loads the log again, as the desktop program does
        // with the next log: run() closes this load first (writing the filter
        // file, which the new load reads back). A history asked to continue
        // where a page of the last load stopped must not trip over it.
        session->settings = ReportSettings{};
        run(*ctx, 2, argv);
        // The filtered names come first in the second load and may take
        // symbols that the first load shared, so a full table is possible.
        if (ctx->failed()) {
            fuzzCheck(acceptedLoadFailure(ctx->error()), "the second load failed with an unexpected message");
        } else {
            secondLoad(*session, sink);
        }
    }
    close(*ctx);
    const std::string after = readBytes(log);
    fuzzCheck(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0),
              "the log file was changed");
}

// What a load counted of the log, and how it ended.
struct LoadOutcome {
    int32_t records, bad, overlong, firstRejected;
    std::string firstText, error;
    bool operator==(const LoadOutcome&) const = default;
};

LoadOutcome loadOnly(const fs::path& log, const EngineLimits& limits) {
    auto ctx = std::make_unique<EngineContext>();
    ctx->configuredLimits = limits;
    const std::string path = log.string();
    const char* argv[] = {"zembrat", path.c_str()};
    run(*ctx, 2, argv);
    const LoadStatistics& l = ctx->load;
    // The messages name the file; the two files differ in name only.
    std::string error(ctx->error());
    if (const size_t at = error.find(path); at != std::string::npos) error.erase(at, path.size());
    LoadOutcome outcome{l.recordCount, l.badRecordCount, l.overlongLines, l.firstRejectedLine, l.firstRejectedText, error};
    close(*ctx);
    return outcome;
}

// The log, gzip-compressed, reads exactly as the log itself: the reader's
// refills, CR LF folding, overlong lines and 0x1A end, fed by zlib. (A log
// that is itself compressed would be decompressed only once.)
void gzipReadsAlike(const uint8_t* data, size_t size) {
    if (size == 0 || startsCompressed(data, size)) return;
    const fs::path plain = scratchFolder() / "plain.log";
    const fs::path packed = scratchFolder() / "packed.log";
    writeBytes(plain, data, size);
    const std::string gzip = gzipBytes(data, size);
    writeBytes(packed, reinterpret_cast<const uint8_t*>(gzip.data()), gzip.size());
    const LoadOutcome expected = loadOnly(plain, smallLimits(true));
    fuzzCheck(loadOnly(packed, smallLimits(true)) == expected, "the gzip of a log read otherwise than the log");
    removeFile(scratchFolder() / std::string(filterFileName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadAndReport(data, size, smallLimits(false));
    loadAndReport(data, size, smallLimits(true));
    gzipReadsAlike(data, size);
    return 0;
}
