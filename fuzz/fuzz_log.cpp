// Fuzz target: an arbitrary file as the log. It is loaded through run(),
// accumulated, and every report is produced from it: the summary reports in
// every sort mode, the general statistics, the types lists, the history of
// items of every kind (page by page to the end, alone and two together) and
// their tracking, in hits and in bytes, with the filter on and off, after
// filter edits (with the history of a filtered item from the filter list),
// under a record scope (one day and one item), with the top items, a narrow
// fixed name column and type filters, and the countries of the addresses by
// ranges the target writes; then close() writes the filter file. Besides the
// sanitizers it checks that a load fails only with a message a log may cause,
// that no report leaves an error, that a history always advances from page
// to page, and that the log file is never written. The same context then
// loads the log a second time, reading back the filter file that the first
// close wrote. Content in gzip or zstd is decompressed by the load (seeds of
// both are in the corpus, so zlib's and libzstd's error paths are met). The
// first lines choose the layout, so seeds of each layout (a virtual host,
// fields after the agent, no identity, ISO time stamps, escaped quotes) reach
// the format mapping. The other ways of reading a log (gzip-compressed, cut
// into two files, as an address range file) are fuzz_reads' part.
//
// The reports are cut into parts (Pass), each after the steps that set up
// its state (filter edits, the robots filtered, the count in bytes), and a
// fuzzing run loads the log into growing or into fixed tables and produces
// the reports of one part: both chosen by the input's length, which most
// mutations keep, so an input that reached something new is worked on under
// the same part. The replay of the seeds in the tests runs every part under
// both kinds of tables. The user agents are classified by a small pattern
// file of the fuzzer's own (agent_patterns.yaml), compiled once when the
// fuzzer starts.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "replay/counts.h"
#include "reports/agent_cache.h"
#include "reports/agent_classes.h"
#include "reports/agent_reports.h"
#include "reports/catalog.h"
#include "reports/item_patterns.h"
#include "reports/record_scope_items.h"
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
// The layout pass: the top items shown, and a fixed name column narrower
// than most names, dates with their weekday and descriptions, so that they
// are cut (and their lines tagged).
constexpr int16_t topItemsShown = 3;
constexpr int16_t narrowColumn = 10;
// A type filter no symbol has: the reports that take one list nothing.
constexpr std::string_view absentType = "no.such.type";

// The parts of the reports, in the order a load goes through them.
enum Pass : uint32_t {
    passSummaries = 1u << 0,   // every summary report in every sort mode, the types lists, the first line as a question
    passHistories = 1u << 1,   // the histories and trackings of the picked items
    passAgents = 1u << 2,      // the items of the agent reports, and every robot under the filter
    passFiltered = 1u << 3,    // reports, histories and trackings after the filter edits
    passScoped = 1u << 4,      // every report under a record scope
    passBytes = 1u << 5,       // every summary report in bytes, the filter off
    passLayout = 1u << 6,      // the top items, a narrow column, type filters; histories in bytes; the second load
};
constexpr uint32_t passCount = 7;
constexpr uint32_t everyPass = (1u << passCount) - 1;

// Whether `passes` asks for a part after `pass`: the steps that set up the
// later parts' state are left out when none is asked for.
bool laterPassAsked(uint32_t passes, Pass pass) { return (passes & ~((pass << 1) - 1)) != 0; }

void checkNoError(const ReportSession& session, std::string_view what) {
    fuzzCheck(!session.log.failed(), what);
}

// One item of a report: a symbol of the report's kind.
struct Item {
    int16_t report;
    int32_t symbol;
};

// Address ranges written for the fuzzer (not real registrations): wide
// blocks, so that the addresses of any input fall into a country, into a
// range of no country, into a code the vocabulary lacks or into no range.
constexpr std::string_view fuzzIpv4Ranges =
    "# fuzz ranges\n0,16777215,??\n16777216,2147483647,NL\n2147483648,2164260863,RS\n3221225472,4294967295,us\n";
constexpr std::string_view fuzzIpv6Ranges =
    "# fuzz ranges\n::,::ffff:ffff,DE\n2000::,3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,JP\n";

const fs::path& addressRangesFolder() {
    static const fs::path folder = [] {
        const fs::path made = scratchFolder() / "ranges";
        fs::create_directories(made);
        writeBytes(made / "geoip", reinterpret_cast<const uint8_t*>(fuzzIpv4Ranges.data()), fuzzIpv4Ranges.size());
        writeBytes(made / "geoip6", reinterpret_cast<const uint8_t*>(fuzzIpv6Ranges.data()), fuzzIpv6Ranges.size());
        return made;
    }();
    return folder;
}

// A context's address countries with the fuzzer's range files read: they
// never change, so every load starts from this copy rather than reading them
// again, as a context keeps its ranges from one log to the next (the
// countries of each log are still looked up afresh).
const AddressCountries& addressCountriesOfRanges() {
    static const AddressCountries read = [] {
        AddressCountries made;
        made.setFolder(addressRangesFolder().string());
        made.problems();
        return made;
    }();
    return read;
}

// Every visitor known only by address has a country (or the dash of none),
// and no other symbol has one.
void checkAddressCountries(const EngineContext& ctx) {
    const std::vector<int32_t>& countryOf = ctx.addressCountries.countryOfSymbol(ctx.symbols, ctx.kindTables);
    fuzzCheck(countryOf.size() == static_cast<size_t>(ctx.symbols.symbolCount), "countries not given for every symbol");
    const int16_t dns = ctx.kindTables.kinds.dns;
    for (int32_t s = grammarSymbolCount; s < ctx.symbols.symbolCount; ++s) {
        const bool address = entry(ctx.symbols, s).kind == dns && ctx.kindTables.dashSymbol[static_cast<size_t>(dns)] != s;
        fuzzCheck(address == (countryOf[static_cast<size_t>(s)] != 0), "an address without a country, or a country for no address");
    }
}

// The first symbols of each kind that has a history, the counted ones first;
// then the countries of the first addresses.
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
    checkAddressCountries(ctx);
    const std::vector<int32_t>& countryOf = ctx.addressCountries.countryOfSymbol(ctx.symbols, ctx.kindTables);
    int countries = 0;
    for (size_t s = 0; s < countryOf.size() && countries < itemsPerReport; ++s) {
        const int32_t country = countryOf[s];
        if (country == 0) continue;
        const bool picked = std::any_of(items.begin(), items.end(), [&](const Item& item) {
            return item.report == reportAddressCountriesNumber && item.symbol == country;
        });
        if (picked) continue;
        items.push_back({reportAddressCountriesNumber, country});
        ++countries;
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

// The name of the first symbol of `kind` that has a count, or absentType.
std::string_view firstCounted(const EngineContext& log, int16_t kind) {
    for (const int32_t s : symbolsOfKind(log.kindIndex, log.symbols, kind)) {
        if (countMagnitude(entry(log.symbols, s).count) != 0) return nameOf(log.symbols, s);
    }
    return absentType;
}

// The settings the other passes leave at their defaults: the top items
// (sorted by name, the list is cut by count first, then sorted), a fixed
// narrow column, and the reports that take a type filter under a type the
// log has and under one it does not. Run with the filter off: the filter
// edits before leave few items that no filtered record carried.
void layoutPass(ReportSession& ctx, CheckingSink& sink, const std::vector<Item>& items) {
    const ReportSettings kept = ctx.settings;
    ctx.settings.topItems = topItemsShown;
    ctx.settings.variableWidth = 0;
    ctx.settings.columnWidth = narrowColumn;
    for (int16_t number = 0; number < reportCount; ++number) {
        sink.begin();
        runReport(ctx.request(sink), number, sortByName, "*");
        checkNoError(ctx, "a report with the top items and a narrow column left an error");
    }
    for (const Item& item : items) {
        sink.begin();
        trackingReport(ctx.request(sink), ctx.pages, item.report, std::string(nameOf(ctx.log.symbols, item.symbol)), item.symbol);
        checkNoError(ctx, "a tracking with a narrow column left an error");
    }
    ctx.settings = kept;
    const KindNumbers& kinds = ctx.log.kindTables.kinds;
    const std::string fileType(firstCounted(ctx.log, kinds.fileType));
    const std::string domainType(firstCounted(ctx.log, kinds.domType));
    const std::string country(firstCounted(ctx.log, kinds.country));
    for (const std::string_view type : {std::string_view(fileType), std::string_view(domainType),
                                        std::string_view(country), absentType}) {
        for (const int16_t number : {reportWebFilesNumber, reportVisitorsNumber, reportDomainsNumber}) {
            sink.begin();
            runReport(ctx.request(sink), number, sortByName, type);
            checkNoError(ctx, "a report under a type filter left an error");
        }
    }
}

// Every symbol's count and link (a type's link is its member counter), as
// an accumulation leaves them, and the totals.
std::vector<int64_t> countsAndTotals(const ReportSession& ctx, const ReportTotals& t) {
    std::vector<int64_t> out;
    const SymbolTable& symbols = ctx.log.symbols;
    for (int32_t s = 0; s < symbols.symbolCount; ++s) {
        out.push_back(entry(symbols, s).count);
        out.push_back(entry(symbols, s).link);
    }
    for (const int64_t v : {int64_t{t.days}, t.bytesTransferred, t.countTotal, int64_t{t.webFiles},
                            int64_t{t.visitors}, int64_t{t.domains}, int64_t{t.keywords}}) {
        out.push_back(v);
    }
    return out;
}

// The accumulation, and again from the same counts and links with the walk
// cut into stretches of a few items on three threads: the same counts,
// links and totals.
void reaccumulate(ReportSession& ctx) {
    SymbolTable& symbols = ctx.log.symbols;
    std::vector<std::pair<int64_t, int32_t>> start;
    for (int32_t s = 0; s < symbols.symbolCount; ++s) start.emplace_back(entry(symbols, s).count, entry(symbols, s).link);
    ctx.accumulate();
    checkNoError(ctx, "accumulate left an error");
    const std::vector<int64_t> one = countsAndTotals(ctx, ctx.totals);
    for (int32_t s = 0; s < symbols.symbolCount; ++s) {
        entry(symbols, s).count = start[static_cast<size_t>(s)].first;
        entry(symbols, s).link = start[static_cast<size_t>(s)].second;
    }
    EngineContext& log = ctx.log;
    const ReportTotals stretches =
        accumulate(symbols, log.kindTables, log.history, ctx.settings.countBytes != 0, ctx.settings.filterOn != 0,
                   &log.agents, &log.searchKeywords, AccumulateThreads{3, 5});
    fuzzCheck(countsAndTotals(ctx, stretches) == one, "the walk in stretches counted otherwise than one walk");
}

// The log's first line read as a date and as a pattern of every report, as
// the command line reads them: a date it reads is written back as the same
// day, and a valid pattern matches items of its report only.
void firstLineAsQuestion(const ReportSession& ctx, std::string_view input) {
    const std::string_view line = input.substr(0, std::min(input.find('\n'), input.size()));
    if (const std::optional<int32_t> day = parseDayArgument(line)) {
        fuzzCheck(parseDayArgument(dateTextOfDay(*day)) == day, "a date is not read back as the same day");
    }
    const std::string text(line);
    for (int16_t report = reportWebFilesNumber; report <= reportFilterListNumber; ++report) {
        const PatternParse pattern = parseItemPattern(report, text);
        if (!pattern.ok()) continue;
        for (const int32_t s : itemsMatching(ctx.log, report, pattern.pattern)) {
            fuzzCheck(validSymbol(ctx.log.symbols, s) && entry(ctx.log.symbols, s).kind != 0,
                      "a pattern matched no item of the log");
        }
    }
}

// Every report under a scope of the first day and the first picked item: it
// never counts more than the whole log. A wildcard made of the start of an
// item's name matches that item (unless it is its kind's dash).
void scopedReports(ReportSession& ctx, CheckingSink& sink, const std::vector<Item>& items) {
    reaccumulate(ctx);
    const int64_t whole = ctx.totals.countTotal;
    RecordScope scope;
    for (int32_t s = grammarSymbolCount; s < ctx.log.symbols.symbolCount; ++s) {
        if (entry(ctx.log.symbols, s).kind != ctx.log.kindTables.kinds.date) continue;
        if (const std::optional<int32_t> day = dayOfDateText(nameOf(ctx.log.symbols, s))) {
            scope.fromDay = scope.untilDay = *day;
            break;
        }
    }
    if (!items.empty()) {
        const Item& item = items.front();
        addScopeItem(ctx.log, scope, item.report, nameOf(ctx.log.symbols, item.symbol), item.symbol);
        const std::string name(nameOf(ctx.log.symbols, item.symbol));
        // A dash stands for no item, and no pattern names it.
        const int16_t kind = entry(ctx.log.symbols, item.symbol).kind;
        const bool dash = kind >= 1 && kind <= dashSymbolCount &&
                          ctx.log.kindTables.dashSymbol[static_cast<size_t>(kind)] == item.symbol;
        if (!dash && name.find_first_of("*?[\\") == std::string::npos && name.find('\0') == std::string::npos) {
            const PatternParse pattern = parseItemPattern(item.report, name.substr(0, name.size() / 2) + "*");
            const std::vector<int32_t> matched = itemsMatching(ctx.log, item.report, pattern.pattern);
            fuzzCheck(!pattern.ok() || pattern.pattern.kind != PatternKind::wildcard ||
                          std::find(matched.begin(), matched.end(), item.symbol) != matched.end(),
                      "a wildcard of the start of an item's name does not match the item");
        }
    }
    ctx.log.history.scope = scope;
    reaccumulate(ctx);
    fuzzCheck(ctx.totals.countTotal <= whole, "a record scope counted more than the whole log");
    allSummaryReports(ctx, sink);
    drillDown(ctx, sink, {items.begin(), items.begin() + std::min<size_t>(items.size(), 2)});
    ctx.log.history.scope = RecordScope{};
}

// The first item of each user agent report: its history, its tracking, and
// it under the filter and out again.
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
}

// Every robot under the filter: the state the later parts start from.
void filterEveryRobot(ReportSession& ctx) {
    editAgentFilter(ctx.log, reportRobotsNumber, allRobotsItem, 0, true);
    reaccumulate(ctx);
}

void reportsWithEveryRobotFiltered(ReportSession& ctx, CheckingSink& sink) {
    for (const int16_t number : {reportGeneral, reportRobotsNumber}) {
        sink.begin();
        runReport(ctx.request(sink), number, sortByCount, "*");
        checkNoError(ctx, "a report with every robot filtered left an error");
    }
}

// The parts of `passes`, each after the steps that set up its state.
void everything(ReportSession& ctx, CheckingSink& sink, std::string_view input, uint32_t passes) {
    const auto asked = [passes](Pass pass) { return (passes & pass) != 0; };
    reaccumulate(ctx);
    if (asked(passSummaries)) {
        allSummaryReports(ctx, sink);
        firstLineAsQuestion(ctx, input);
    }
    const std::vector<Item> items = pickItems(ctx.log);
    if (asked(passHistories)) drillDown(ctx, sink, items);
    if (!laterPassAsked(passes, passHistories)) return;
    if (asked(passAgents)) agentDrillDown(ctx, sink);
    filterEveryRobot(ctx);
    if (asked(passAgents)) reportsWithEveryRobotFiltered(ctx, sink);
    if (!laterPassAsked(passes, passAgents)) return;

    // Put every picked item under the filter, then look again.
    for (const Item& item : items) {
        addReportItemToFilter(ctx.log, item.report, nameOf(ctx.log.symbols, item.symbol), item.symbol);
    }
    reaccumulate(ctx);
    if (asked(passFiltered)) {
        for (const int16_t number : {reportGeneral, reportVisitorsNumber, reportFilterListNumber, reportAddressCountriesNumber}) {
            sink.begin();
            runReport(ctx.request(sink), number, sortByCount, "*");
            checkNoError(ctx, "a report after filter edits left an error");
        }
        drillDown(ctx, sink, {items.begin(), items.begin() + std::min<size_t>(items.size(), 3)});
    }
    if (asked(passScoped)) scopedReports(ctx, sink, items);
    // The history of a filtered item, asked for from the filter list.
    if (asked(passFiltered) && !items.empty()) wholeHistory(ctx, sink, {reportFilterListNumber, items.front().symbol}, 1);
    if (!laterPassAsked(passes, passScoped)) return;

    // Bytes, with the filter off.
    ctx.settings.countBytes = 1;
    ctx.settings.filterOn = 0;
    reaccumulate(ctx);
    if (asked(passBytes)) allSummaryReports(ctx, sink);
    if (asked(passLayout)) {
        layoutPass(ctx, sink, items);
        drillDown(ctx, sink, {items.begin(), items.begin() + std::min<size_t>(items.size(), 3)});
    }

    // Take half of them out of the filter again; the close writes the rest.
    for (size_t i = 0; i < items.size(); i += 2) {
        removeReportItemFromFilter(ctx.log, items[i].report, nameOf(ctx.log.symbols, items[i].symbol), items[i].symbol);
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

void loadAndReport(const uint8_t* data, size_t size, const EngineLimits& limits, uint32_t passes) {
    const fs::path log = scratchFolder() / "access.log";
    removeFile(scratchFolder() / std::string(filterFileName));
    writeBytes(log, data, size);

    auto session = std::make_unique<ReportSession>();
    EngineContext* ctx = &session->log;
    CheckingSink sink(*ctx);
    ctx->diagnostics.sink = &sink;
    ctx->configuredLimits = limits;
    ctx->addressCountries = addressCountriesOfRanges();
    const std::string path = log.string();
    const char* argv[] = {"zembrat", path.c_str()};
    run(*ctx, 2, argv);
    if (ctx->failed()) {
        fuzzCheck(acceptedLoadFailure(ctx->error()), "the load failed with an unexpected message");
        fuzzCheck(size > 0 || ctx->error() == acceptedLoadMessages[0], "an empty log was not refused");
    } else {
        everything(*session, sink, {reinterpret_cast<const char*>(data), size}, passes);
        // The same context loads the log again, as the desktop program does
        // with the next log: run() closes this load first (writing the filter
        // file, which the new load reads back). A history asked to continue
        // where a page of the last load stopped must not trip over it.
        if ((passes & passLayout) != 0) {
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
    }
    close(*ctx);
    const std::string after = readBytes(log);
    fuzzCheck(after.size() == size && (size == 0 || std::memcmp(after.data(), data, size) == 0),
              "the log file was changed");
}

// The fuzzer's pattern file (agent_patterns.yaml beside this file) unless
// the environment names another; a fuzz process writes no pattern cache.
void useFuzzAgentPatterns() {
#ifdef ZEMBRAT_FUZZ_AGENT_PATTERNS
    ::setenv(std::string(agentPatternsVariable).c_str(), ZEMBRAT_FUZZ_AGENT_PATTERNS, 0);
#endif
    ::setenv(std::string(agentCacheVariable).c_str(), "", 1);
}

}  // namespace

// Compiles the agent patterns before the first run, so that no run pays for
// them (and their compile threads are done before any run starts).
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    useFuzzAgentPatterns();
    fuzzCheck(sharedAgentClassifier().ok(), sharedAgentClassifier().problem());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t choice = size % (2 * passCount);
    loadAndReport(data, size, smallLimits(choice >= passCount), 1u << (choice % passCount));
    return 0;
}

// Every part under both kinds of tables, for the replay of the seeds.
extern "C" int fuzzLogEveryPass(const uint8_t* data, size_t size) {
    loadAndReport(data, size, smallLimits(false), everyPass);
    loadAndReport(data, size, smallLimits(true), everyPass);
    return 0;
}
