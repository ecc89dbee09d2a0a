// Engine core: the engine context, the run driver, the log reader, the two
// scanners and the log-line parser.
//
// Contract
// - All engine state lives in one EngineContext. run() closes the previous
//   load, then loads and parses the log named by argv[1]; close() releases it.
//   Both return 0; success is an empty errorText afterwards. The first step
//   that fails leaves its message in errorText (some also on the report list)
//   and the steps after it are not carried out. Nothing throws.
// - The reader holds the log in one window of limits.windowBytes content
//   bytes. CR LF arrives as LF; the content ends at the first 0x1A byte; two
//   0x1A bytes follow the last content byte. The window is refilled only at a
//   line end and keeps what the actions still read of the line that ended
//   (its last token). A line too long for the window is replaced by one byte
//   that the grammar rejects, so it counts as one bad line and the lines
//   after it are read as usual.
// - Files of 2 GiB or more are refused with a message.
// - Scanners and parser never fail: bytes that form no token become error
//   tokens, lines the grammar rejects are counted as bad and skipped.
// - The engine is single-threaded and not reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/limits.h"
#include "reports/reports.h"
#include "symbols/symbols.h"

inline constexpr size_t errorTextBytes = 2048;

struct RunOptions {
    uint8_t a = 0, d = 0, e = 0, h = 0, i = 0, s = 0, t = 0, v = 0;
};

struct LogReader {
    std::unique_ptr<uint8_t[]> buffer;
    int32_t bufferBytes = 0;         // content capacity (min(fileSize, windowBytes))
    uint8_t* refillLimit = nullptr;  // a line end past it refills the window
    uint8_t* recordStart = nullptr;  // first byte of the current line
    uint8_t* contentEnd = nullptr;   // one past the last content byte held
    int32_t recordCount = 0;
    int32_t badRecordCount = 0;
    int32_t fileSize = 0;
    int64_t remainingBytes = 0;      // file bytes not yet read
    int64_t consumedBytes = 0;       // content bytes up to the last line end
    std::string fileName;
    int fileHandle = -1;
    bool contentEnded = false;       // a 0x1A byte ended the content
    int32_t overlongLines = 0;       // lines dropped because they exceed the window
};

struct LineScanner {
    uint8_t* tokenStart = nullptr;
    uint8_t* scanPosition = nullptr;
    int16_t state = 0;
};

struct QueryScanner {
    int16_t state = 0;
    uint8_t* end = nullptr;  // end of the text being scanned (delivers end token)
};

// The token range the parser consumes and the field actions read.
struct TokenRange {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    std::string_view text() const {
        return {reinterpret_cast<const char*>(start), static_cast<size_t>(end - start)};
    }
};

inline constexpr int parserStackDepth = 16;

struct LineParser {
    int16_t state = 0;
    std::array<int16_t, parserStackDepth> stack{};
    int32_t depth = 0;
};

// Sink that drops everything; the default when no front end is bound.
class NullSink final : public ReportSink {
public:
    void clearReport() override {}
    void addLine(std::string_view) override {}
    void addTaggedLine(std::string_view, int32_t) override {}
    void replaceLine(int32_t, std::string_view) override {}
    void repaintReport() override {}
    void clearTypes() override {}
    void addTypeLine(std::string_view) override {}
    void setProgress(int32_t) override {}
};

struct EngineContext {
    std::array<char, errorTextBytes> errorText{};
    bool loaded = false;
    RunOptions options;
    EngineLimits configuredLimits;  // what the next run() will use
    EngineLimits limits;            // fixed for the current load
    LogReader reader;
    LineScanner lineScanner;
    QueryScanner queryScanner;
    TokenRange token;               // the current token
    LineParser parser;
    SymbolTable symbols;
    KindTables kindTables;
    History history;
    FieldRegisters registers;
    FieldRegisters storedRegisters; // registers as the last stored record left them
    ReplayState replayState;
    ReportTotals totals;
    HistoryReportState historyState;
    FilterFileState filterFile;
    ReportSettings settings;
    int32_t loadSeconds = 0;
    int32_t loadHundredths = 0;
    int32_t symbolSpaceUsed = 0;
    int32_t historySpaceUsed = 0;
    // Scratch text for the names the field actions build (companions, user
    // names, keywords, phrases); reserved once per load to hold the longest
    // token the window can carry, so building a name never allocates or cuts.
    std::string nameScratch;
    // The {Time} symbol of each well-formed ":mm:ss" text met in this load
    // (0 = not met yet), so that the one field that changes in nearly every
    // record is found without a hash lookup.
    std::array<int32_t, 3600> timeSymbols{};
    FILE* dumpStream = nullptr;     // where the a, s and t dumps go (none: not written)
    ReportSink* sink = nullptr;

    ReportSink& out() { return sink ? *sink : nullSink; }
    bool failed() const { return errorText[0] != '\0'; }
    std::string_view error() const { return errorText.data(); }

private:
    NullSink nullSink;
};

// ---- Run driver ----
int run(EngineContext& ctx, int argc, const char* const* argv);
int close(EngineContext& ctx);
// The process's one context, behind the two classic entries.
EngineContext& processContext();
int run(int argc, const char* const* argv);
int close();

// Splits a loading time into whole seconds and hundredths (truncating).
void recordLoadTime(EngineContext& ctx, int64_t elapsedMilliseconds);
// Copies a message into errorText (cut to fit) / adds it to the report list.
void setError(EngineContext& ctx, std::string_view message);
void clearError(EngineContext& ctx);
void reportError(EngineContext& ctx, std::string_view message);  // setError + addLine

// ---- Log reader ----
void openReader(EngineContext& ctx, const char* path);
int16_t endOfRecord(EngineContext& ctx);
void releaseReader(EngineContext& ctx);

// ---- Scanners ----
// Token codes of the log-line scanner (grammar-symbol numbers).
enum Token : int16_t {
    tokenError = 0, tokenEol = 1, tokenEof = 2, tokenWord = 3, tokenNumber = 4,
    tokenBrackets = 5, tokenQuery = 6, tokenString = 7, tokenDash = 25,
};
// Token codes of the query scanner.
enum QueryToken : int16_t {
    queryError = 0, queryKeyword = 1, queryJoiner = 2, queryEscape = 3, queryOtherParameter = 4,
    querySearchParameter = 5, queryEncodedPath = 6, queryOther = 7, queryEnd = 10,
};

void resetLineScanner(EngineContext& ctx);
void resetQueryScanner(EngineContext& ctx);
int16_t nextToken(EngineContext& ctx);
int16_t skipBadCharacters(EngineContext& ctx);
// Next query token from ctx.token.end; afterwards ctx.token is that token.
// The scan ends (queryEnd) at ctx.queryScanner.end.
int16_t nextQueryToken(EngineContext& ctx);

// ---- Parser ----
void initParser(EngineContext& ctx);
bool parseLog(EngineContext& ctx);
