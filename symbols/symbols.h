// Symbols and history: the symbol table, the built-in vocabularies and kinds,
// the field actions that turn parsed fields into symbols and history items,
// the replay of the history into counts, the filter file and the dumps.
//
// Contract
// - The symbol table is a fixed-capacity arena (EngineLimits) built by each
//   load and destroyed by close. Symbols are only added; an index never
//   changes. Indexes 0..348 mean the same in every run (grammar symbols,
//   hours, domain types, countries, status codes, dash symbols, "/", "/?").
// - A full table is an explicit result: the insert copies its message into
//   errorText, adds it to the report list and returns symbol 0.
// - count >= 0: not filtered. count < 0: filtered with count -count, and
//   INT32_MIN stands for "filtered, count 0". While counts are built a
//   filtered symbol starts at INT32_MIN and is incremented; restoreFilterMarks
//   turns INT32_MIN + n into -n. Additions saturate, so a count never wraps
//   into (or out of) a filter mark.
// - The history is a flat array of symbol indexes: per record the items of
//   the fields that changed since the previous record, then one {Time} item.
//   Every report is a replay of it.
// - The filter file is never lost: it is written to a temporary file beside
//   it and renamed into place, and a file that existed but could not be read
//   at load is not overwritten at close.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct EngineContext;

// ---- Symbol table ----

struct SymbolEntry {
    const char* name;  // NUL-terminated; points into the name space or at a constant
    int16_t kind;      // 0 unclassified, else a grammar-symbol number
    int32_t link;      // a symbol index or a number, by kind
    int32_t count;     // magnitude and filter mark (see above)
    int32_t length;    // bytes of name compared by the lookups
};

// Bytes per symbol that the statistics count as symbol space.
inline constexpr int32_t symbolEntryBytes = 16;
// The count of a filtered symbol with no hits.
inline constexpr int32_t filteredZero = INT32_MIN;

struct SymbolTable {
    std::unique_ptr<SymbolEntry[]> entries;
    std::unique_ptr<char[]> nameSpace;
    std::unique_ptr<int32_t[]> slots;  // -1 free, else a symbol index
    int32_t symbolCount = 0;
    int32_t nameCursor = 0;            // first free byte of the name space
    int32_t probeMemo = 0;             // slot where the last lookup stopped
    int32_t maxSymbols = 0;
    int32_t nameSpaceBytes = 0;
    int32_t hashSlots = 0;
    uint32_t probeDivisor = 1;
    bool present() const { return entries != nullptr; }
};

// Allocates the three areas and preloads symbols 0..321. On failure:
// "Not enough memory available for symbol table." (errorText and report list).
void createSymbolTable(EngineContext& ctx);
void destroySymbolTable(EngineContext& ctx);

uint32_t hashName(std::string_view name);
uint32_t hashNameFolded(std::string_view name);
// -1 when no symbol has the name (also when no table exists); leaves the
// probe memo at the stopping slot.
int32_t lookup(EngineContext& ctx, std::string_view name);
int32_t lookupFolded(EngineContext& ctx, std::string_view name);
// REQUIRES: directly after a lookup (resp. lookupFolded) of the same name that
// returned -1. Returns the new index, or 0 after a limit message.
int32_t insert(EngineContext& ctx, std::string_view name);
int32_t insertFolded(EngineContext& ctx, std::string_view name);
int32_t findOrInsert(EngineContext& ctx, std::string_view name);
int32_t findOrInsertFolded(EngineContext& ctx, std::string_view name);
// As findOrInsert, but a symbol that already has another kind is passed
// over: the text then gets a symbol of its own for this kind. The request and
// referrer fields use it, so that an absolute request path and a referring
// site with the same text stay a file and a site.
int32_t findOrInsertOfKind(EngineContext& ctx, std::string_view name, int16_t kind);
int32_t findOrInsertFoldedOfKind(EngineContext& ctx, std::string_view name, int16_t kind);
SymbolEntry& entry(EngineContext& ctx, int32_t index);
const SymbolEntry& entry(const EngineContext& ctx, int32_t index);
std::string_view nameOf(const EngineContext& ctx, int32_t index);
int32_t spaceUsed(const EngineContext& ctx);
void restoreFilterMarks(EngineContext& ctx, bool accumulatedKindsOnly);
void clearCountsForAccumulation(EngineContext& ctx);

// Magnitude of a count: |count|, and 0 for INT32_MIN.
int32_t countMagnitude(int32_t count);
// count + amount without overflow: the magnitude saturates at INT32_MAX and a
// filtered count being built up (INT32_MIN + n) saturates at -1.
int32_t saturatingAdd(int32_t count, int64_t amount);

// ---- Built-in vocabularies and kinds ----

inline constexpr int32_t grammarSymbolCount = 26;
inline constexpr int32_t firstHour = 26;
inline constexpr int32_t firstDomainType = 50;
inline constexpr int32_t firstCountry = 59;
inline constexpr int32_t firstStatusCode = 302;
inline constexpr int32_t firstLogSymbol = 322;
inline constexpr int32_t dashSymbolCount = 25;

// The 17 kind numbers, read from the grammar at the end of each parse.
struct KindNumbers {
    int16_t date = 0, hour = 0, file = 0, fileType = 0, fileCode = 0, client = 0, domain = 0,
            domType = 0, country = 0, dns = 0, userName = 0, source = 0, search = 0,
            keyword = 0, size = 0, time = 0, newsGroup = 0;
};
inline constexpr int kindListLength = 18;
inline constexpr int replayActionTableLength = 26;

struct KindTables {
    KindNumbers kinds;
    std::array<int16_t, kindListLength> kindList{};
    std::array<int16_t, replayActionTableLength> replayActionOf{};
    std::array<int32_t, dashSymbolCount + 1> dashSymbol{};  // by kind 1..25
    int32_t rootFileSymbol = 0;
    int32_t noExtensionSymbol = 0;
    int32_t topSource = 0;
};

void preloadVocabularies(EngineContext& ctx);
void makeDashSymbols(EngineContext& ctx);
// The description text of a preloaded domain type, country or status code,
// or an empty view when the symbol has none.
std::string_view descriptionOf(const EngineContext& ctx, int32_t index);
// The action of production 0: kind numbers, kindList, replayActionOf, filter
// marks, topSource.
void finishParse(EngineContext& ctx, int production);
int16_t kindPosition(const EngineContext& ctx, int16_t kind);

// ---- Field actions and history store ----

struct History {
    std::unique_ptr<int32_t[]> items;
    int32_t capacity = 0;
    int32_t historyCount = 1;   // next free position
    int32_t recordMark = 1;     // position of the last record's time item
    int32_t restartPosition = 1;// where a rejected line rolls back to
    int32_t replayStart = 1;    // first position a replay walks
    int32_t flagWord = 0;
    bool present() const { return items != nullptr; }
};

// The last value of each field, for the change-only history.
struct FieldRegisters {
    int32_t lastClient = 0, lastUser = 0, lastDate = 0, lastHour = 0, lastFile = 0, lastCode = 0,
            lastSize = 0, lastSource = 0, lastSearch = 0;
    int32_t currentTime = 0;
};

// What an action leaves to the parser.
enum class ActionResult { itemWritten, nothingToCount };

void allocateHistory(EngineContext& ctx);
void releaseHistory(EngineContext& ctx);
int32_t historyBytes(const EngineContext& ctx);
// Runs field action `action` (0..10) for `production`.
ActionResult runFieldAction(EngineContext& ctx, int action, int production);
// Back to the state after the last stored record (a rejected line).
void rollBackRejectedLine(EngineContext& ctx);
// 0 = Sunday .. 6 = Saturday for a text dd/Mon/yyyy (11 bytes).
int weekdayOf(std::string_view dateText);
// Labels in reverse order joined by dots, written to `out`; returns the length,
// at most out.size(). A dot at the end stays with the last label, one at the
// start is dropped.
size_t reverseLabels(std::string_view name, char* out, size_t outSize);

// ---- History replay and accumulation ----

enum ReplayMode : int16_t { replayHits = 0, replayBytes = 1, replayHistory = 3, replayTracking = 4 };

// Registers of one record as the replay reconstructs it.
struct RecordRegisters {
    int32_t date = 0, hour = 0, file = 0, fileType = 0, code = 0, client = 0, domain = 0,
            siteType = 0, user = 0, source = 0, sourceLink = 0, search = 0, size = 0;
};

struct Selection {
    int32_t selDate = 0, selFile = 0, selFileType = 0, selCode = 0, selClient = 0, selDomain = 0,
            selDomainType = 0, selCountry = 0, selUser = 0, selSource = 0, selNewsgroup = 0,
            selSearch = 0;
};

struct DayEntry {
    int32_t date;
    int64_t value;
};

struct ReplayState {
    int16_t mode = replayHits;
    RecordRegisters current;
    uint8_t filteredFields = 0;  // 1 visitor, 2 user, 4 code, 8 file
    Selection selection;
    RecordRegisters pending;
    int32_t pendingTime = 0;
    bool pendingValid = false;
    int32_t nextTime = 0;
    bool stopRequested = false;
    int32_t resumeAt = 0;
    int32_t linesOnPage = 0;
    int32_t trackDate = 0;
    int64_t trackSum = 0;
    std::unique_ptr<DayEntry[]> days;  // dayListDays entries, allocated with the history
    int32_t dayCount = 0;
};

struct ReportTotals {
    int32_t days = 0;
    int64_t bytesTransferred = 0;
    int64_t countTotal = 0;
    int32_t webFiles = 0, fileTypes = 0, fileCodes = 0, visitors = 0, domains = 0,
            domainTypes = 0, countries = 0, ipVisitors = 0, userNames = 0, referringSites = 0,
            newsgroups = 0, searches = 0, keywords = 0;
};

void accumulate(EngineContext& ctx);
void replay(EngineContext& ctx, int32_t startPosition);
void finishReplay(EngineContext& ctx);
void clearSelection(EngineContext& ctx);
void closeDay(EngineContext& ctx);

// ---- Filter and filter file ----

struct FilterFileState {
    std::string path;         // the filter file beside the log
    bool protect = false;     // it existed but could not be read: never overwrite
};

inline constexpr std::string_view filterFileName = "Zembrat.dat";

// The filter file path for a log path: everything after the last '/' replaced.
std::string filterFilePathFor(std::string_view logPath);
void loadFilterFile(EngineContext& ctx, std::string_view logPath);
void saveFilterFile(EngineContext& ctx);
void addToFilter(EngineContext& ctx, std::string_view name, int32_t fallback);
void removeFromFilter(EngineContext& ctx, std::string_view name, int32_t fallback);

// ---- Diagnostic dumps (to EngineContext::dumpStream) ----
void dumpGrammarSymbols(EngineContext& ctx);
void dumpSymbolTable(EngineContext& ctx);
void dumpSyntaxTree(EngineContext& ctx);
