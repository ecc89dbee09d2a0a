// Fuzz target: an arbitrary filter file beside a small fixed log. The load
// reads it through run(); the filter list, the general statistics and close()
// follow. It checks that every name of the file is filtered and written back
// by the close (besides the site the log's own address was taken from), that
// the written file reads back to the same names on the next load, and that a
// file whose names the symbol table could not all take is left as it was.
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "reports/catalog.h"
#include "reports/report_session.h"

namespace {

namespace fs = std::filesystem;

// Two requests, one with a referring site, so that a site is taken as the
// log's own address and joins the filter file at close.
constexpr std::string_view fixedLog =
    "host.example.de - - [17/May/2015:10:05:03 +0000] \"GET /index.html HTTP/1.1\" 200 512 "
    "\"http://www.example.com/start\" \"Agent\"\n"
    "10.1.2.3 - bob [17/May/2015:10:06:00 +0000] \"GET /logo.gif HTTP/1.1\" 404 - \"-\" \"-\"\n";

constexpr int16_t sortModes[] = {sortByCount, sortByName, sortByReversedName};

struct Load {
    std::unique_ptr<ReportSession> session = std::make_unique<ReportSession>();
    EngineContext* ctx = &session->log;
    std::unique_ptr<CheckingSink> sink = std::make_unique<CheckingSink>(*ctx);
};

Load load(const std::string& logPath) {
    Load l;
    l.ctx->diagnostics.sink = l.sink.get();
    const char* argv[] = {"zembrat", logPath.c_str()};
    run(*l.ctx, 2, argv);
    return l;
}

std::set<std::string> filteredNames(const EngineContext& ctx) {
    std::set<std::string> names;
    for (int32_t s = 0; s < ctx.symbols.symbolCount; ++s) {
        if (entry(ctx.symbols, s).count < 0) names.emplace(nameOf(ctx.symbols, s));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = scratchFolder();
    const fs::path filterFile = folder / std::string(filterFileName);
    const fs::path log = folder / "access.log";
    removeFile(filterFile);
    writeBytes(filterFile, data, size);
    writeBytes(log, reinterpret_cast<const uint8_t*>(fixedLog.data()), fixedLog.size());
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto names = filterFileNames(input);
    const std::set<std::string> wanted(names.begin(), names.end());

    Load first = load(log.string());
    EngineContext& ctx = *first.ctx;
    if (ctx.failed()) {
        const std::string named = "Filter file \"" + filterFile.string() + "\" cannot be loaded: ";
        fuzzCheck(ctx.error() == named + "Number of symbol names exceeds the limit." ||
                      ctx.error() == named + "Symbol name space too small.",
                  "a filter file made the load fail with an unexpected message");
        close(ctx);
        fuzzCheck(readBytes(filterFile) == input, "a filter file not taken whole was overwritten");
        return 0;
    }
    first.session->accumulate();
    for (const int16_t sort : sortModes) {
        first.sink->begin();
        runReport(first.session->request(*first.sink), reportFilterListNumber, sort, "*");
        fuzzCheck(!ctx.failed(), "the filter list left an error");
    }
    first.sink->begin();
    runReport(first.session->request(*first.sink), reportGeneral, sortByCount, "*");
    fuzzCheck(!ctx.failed(), "the general statistics left an error");
    const std::set<std::string> marked = filteredNames(ctx);
    const std::string ownSite =
        ctx.kindTables.topSource > 0 ? std::string(nameOf(ctx.symbols, ctx.kindTables.topSource)) : std::string();
    close(ctx);

    const std::string written = readBytes(filterFile);
    const auto writtenList = filterFileNames(written);
    const std::set<std::string> writtenNames(writtenList.begin(), writtenList.end());
    fuzzCheck(writtenNames == marked, "the filter file does not hold the filtered names");
    for (const std::string& name : wanted) {
        fuzzCheck(writtenNames.count(name) == 1, "a name of the filter file was lost");
    }
    for (const std::string& name : writtenNames) {
        fuzzCheck(wanted.count(name) == 1 || name == ownSite, "the filter file gained a name");
    }

    // The written file loads back to the same names.
    Load second = load(log.string());
    fuzzCheck(!second.ctx->failed(), "the written filter file does not load");
    second.session->accumulate();
    fuzzCheck(filteredNames(*second.ctx) == marked, "the written filter file reads back differently");
    close(*second.ctx);
    return 0;
}
