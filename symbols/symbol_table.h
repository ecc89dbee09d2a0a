// The symbol table: a fixed-capacity arena of entries, one name space and a
// hashed index over the names, with exact and case-folded lookups.
//
// Contract
// - The table is built by each load (createSymbolTable) and destroyed by
//   close. Symbols are only added; an index never changes, and a name never
//   moves (the name space grows by blocks of its own). Indexes 0..348 mean
//   the same in every run (grammar symbols, hours, domain types, countries,
//   status codes, dash symbols, "/", "/?").
// - By default the table grows as a load needs: the entries and the hash
//   index double (the index is rebuilt in index order, so a name shared by
//   several symbols finds them in the same order), the name space takes a
//   new block. With fixed limits (EngineLimits::fixed) nothing grows, and a
//   full table is an explicit result: the insert copies its message into
//   the table's diagnostics, adds it to the report list and returns symbol
//   0. So does a growth that finds no memory.
// - count >= 0: not filtered. count < 0: filtered with count -count, and
//   INT64_MIN stands for "filtered, count 0". While counts are built a
//   filtered symbol starts at INT64_MIN and is incremented; restoreFilterMarks
//   turns INT64_MIN + n into -n. Counts are 64 bits wide, so bytes add up
//   exactly; additions saturate, so a count never wraps into (or out of) a
//   filter mark.
// - A fork (forkSymbolTable) is a table of its own that starts where another
//   stands: its entries and index are copies, its names those of the
//   original, whose blocks it never writes (its own names go into blocks of
//   its own). The original's names must outlive it. rewindSymbolTable puts
//   the original back where it stood when a fork was made.
// - Lookups from other threads (shareLookups): while a load adds symbols,
//   other threads may look names up in a published view of the hash index
//   and the names (sharedLookup). The loading thread writes a symbol's entry
//   and name before it publishes the symbol's slot, and keeps every index
//   and entry block a view points at until endSharedLookups; such a lookup
//   answers only a hint, which findOrInsertHinted checks before it trusts it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/free_deleter.h"
#include "base/limits.h"

struct SymbolEntry {
    const char* name;  // NUL-terminated; points into the name space or at a constant
    int16_t kind;      // 0 unclassified, else a grammar-symbol number
    int32_t link;      // a symbol index or a number, by kind
    int64_t count;     // magnitude and filter mark (see above)
    int32_t length;    // bytes of name compared by the lookups
    // How the hash index placed it, for a rehash: by the folded hash, and
    // under how many bytes before `name` (a dash symbol's hidden key byte).
    uint8_t foldedHash = 0;
    uint8_t hiddenBytes = 0;
};

// Bytes per symbol that the statistics count as symbol space.
inline constexpr int32_t symbolEntryBytes = 16;
// The count of a filtered symbol with no hits.
inline constexpr int64_t filteredZero = INT64_MIN;

// What a thread other than the loading one may read: a hash index and the
// entries as they were when the view was published. The index is still
// filled while the view is read (each slot once, after its entry), but never
// moves; entries past entryCapacity are not in this view's block.
struct SymbolView {
    const int32_t* slots = nullptr;
    uint32_t hashSlots = 0;
    uint32_t probeDivisor = 1;
    uint64_t slotMultiplier = 0;  // slotMultiplierFor(hashSlots)
    const SymbolEntry* entries = nullptr;
    int32_t entryCapacity = 0;
    uint32_t slotEpoch = 0;  // the table's slotEpoch when the index was made
};

// The views of a table shared with other threads, and the blocks they need.
struct SharedLookups {
    std::atomic<const SymbolView*> current{nullptr};
    std::vector<std::unique_ptr<SymbolView>> views;
    std::vector<std::unique_ptr<int32_t[]>> retiredSlots;
    std::vector<MallocArray<SymbolEntry>> retiredEntries;
};

// A symbol another thread found for a name (symbol -1: none) in the index of
// this slot epoch.
struct LookupHint {
    int32_t symbol = -1;
    uint32_t slotEpoch = 0;
};

struct SymbolTable {
    MallocArray<SymbolEntry> entries;  // grows by realloc (base/free_deleter.h)
    std::vector<std::unique_ptr<char[]>> nameBlocks;  // the name space, block by block
    std::unique_ptr<int32_t[]> slots;  // -1 free, else a symbol index
    int32_t symbolCount = 0;
    int64_t nameCursor = 0;            // bytes of the name space in use
    char* blockCursor = nullptr;       // first free byte of the last block
    int64_t blockRoom = 0;             // free bytes there
    // Slot where the last lookup stopped: the insert that follows a failed
    // lookup fills it. A cache of the lookup, so lookups stay const.
    mutable int32_t probeMemo = 0;
    // Set by findOrInsertOfKind when its lookup passed over a filtered symbol
    // of another kind stored under the same name.
    mutable bool passedOverFiltered = false;
    int32_t maxSymbols = 0;            // entries allocated
    int64_t nameSpaceBytes = 0;        // bytes of the blocks allocated
    int32_t hashSlots = 0;
    uint32_t probeDivisor = 1;
    uint64_t slotMultiplier = 0;       // slotMultiplierFor(hashSlots)
    bool fixed = false;                // nothing grows (EngineLimits::fixed)
    // Counts the rebuilds of the hash index: a hint of another epoch may name
    // a symbol that is no longer the first of its name.
    uint32_t slotEpoch = 0;
    std::unique_ptr<SharedLookups> shared;  // while other threads look up
    // Of a fork: where the original's last name block stood.
    char* forkedCursor = nullptr;
    int64_t forkedRoom = 0;
    int64_t hintsTaken = 0;                 // lookups a hint answered
    Diagnostics* diagnostics = nullptr;  // where a full table is reported
    bool present() const { return entries != nullptr; }
};

// Allocates the three areas, sized by `limits`; the table reports to
// `diagnostics` from now on. On failure: "Not enough memory available for
// symbol table." (error text and report list).
void createSymbolTable(SymbolTable& table, const EngineLimits& limits, Diagnostics& diagnostics);
void destroySymbolTable(SymbolTable& table);

// A fork of `from` (see the contract), reporting to `diagnostics`. On
// failure: "Not enough memory available for symbol table." and no table.
void forkSymbolTable(SymbolTable& fork, const SymbolTable& from, Diagnostics& diagnostics);
// Puts `table` back where it stood when `fork` was made of it, taking the
// fork's entries and index; the names added since stay allocated, unused.
// REQUIRES: `fork` is an unchanged fork of `table`.
void rewindSymbolTable(SymbolTable& table, SymbolTable&& fork);

uint32_t hashName(std::string_view name);
uint32_t hashNameFolded(std::string_view name);
// -1 when no symbol has the name (also when no table exists); leaves the
// probe memo at the stopping slot.
int32_t lookup(const SymbolTable& table, std::string_view name);
int32_t lookupFolded(const SymbolTable& table, std::string_view name);
// The symbol findOrInsertOfKind (resp. findOrInsertFoldedOfKind) finds for
// `name` and `kind`, or -1 where it would add one.
int32_t lookupOfKind(const SymbolTable& table, std::string_view name, int16_t kind);
int32_t lookupFoldedOfKind(const SymbolTable& table, std::string_view name, int16_t kind);
// REQUIRES: directly after a lookup (resp. lookupFolded) of the same name that
// returned -1. Returns the new index, or 0 after a limit message.
int32_t insert(SymbolTable& table, std::string_view name);
int32_t insertFolded(SymbolTable& table, std::string_view name);
int32_t findOrInsert(SymbolTable& table, std::string_view name);
int32_t findOrInsertFolded(SymbolTable& table, std::string_view name);
// As findOrInsert, but a symbol that already has another kind is passed
// over: the text then gets a symbol of its own for this kind. The request and
// referrer fields use it, so that an absolute request path and a referring
// site with the same text stay a file and a site. A name in the filter names
// every item stored under it: a new symbol passing over a filtered one of
// the same stored name is filtered too.
int32_t findOrInsertOfKind(SymbolTable& table, std::string_view name, int16_t kind);
int32_t findOrInsertFoldedOfKind(SymbolTable& table, std::string_view name, int16_t kind);

// Lookups by other threads during a load (see the contract above).
// shareLookups publishes the first view; endSharedLookups, on the loading
// thread once no other thread looks up any more, frees the blocks kept.
void shareLookups(SymbolTable& table);
void endSharedLookups(SymbolTable& table);
// The view to look up in, or null when the table is not shared.
const SymbolView* currentView(const SymbolTable& table);
// On any thread: the first symbol stored under exactly `name` in the view's
// index (the one lookup finds), or -1 when the view does not show one.
int32_t sharedLookup(const SymbolView& view, std::string_view name);
// The same for the case-folded lookups (lookupFolded).
int32_t sharedLookupFolded(const SymbolView& view, std::string_view name);
// As findOrInsert and findOrInsertOfKind, taking `hint` when it names the
// symbol a lookup would find: of this slot epoch, stored under exactly
// `name`, and (with a kind) not classified as another kind.
int32_t findOrInsertHinted(SymbolTable& table, std::string_view name, LookupHint hint);
// Asks the processor to bring a symbol's entry into the cache (a symbol of
// the table or not: nothing is read).
inline void prefetchEntry(const SymbolTable& table, int32_t index) {
    __builtin_prefetch(table.entries.get() + index);
}
// And its name, once the entry is at hand (a symbol of the table or not).
void prefetchName(const SymbolTable& table, int32_t index);
int32_t findOrInsertOfKindHinted(SymbolTable& table, std::string_view name, int16_t kind, LookupHint hint);

// Every symbol stored under exactly `name` (one text can be a file and a
// referring site at once), in no particular order.
std::vector<int32_t> symbolsNamed(const SymbolTable& table, std::string_view name);

inline SymbolEntry& entry(SymbolTable& table, int32_t index) {
    return table.entries[static_cast<size_t>(index)];
}
inline const SymbolEntry& entry(const SymbolTable& table, int32_t index) {
    return table.entries[static_cast<size_t>(index)];
}
inline std::string_view nameOf(const SymbolTable& table, int32_t index) {
    const SymbolEntry& e = entry(table, index);
    return {e.name, static_cast<size_t>(e.length)};
}
// True when `index` names a symbol of the table.
inline bool validSymbol(const SymbolTable& table, int32_t index) {
    return table.present() && index >= 0 && index < table.symbolCount;
}
int64_t spaceUsed(const SymbolTable& table);
// True once the table's diagnostics hold an error (a full table among them).
inline bool tableFailed(const SymbolTable& table) {
    return table.diagnostics != nullptr && table.diagnostics->failed();
}

// Magnitude of a count: |count|, and 0 for INT64_MIN.
int64_t countMagnitude(int64_t count);
// count + amount (amount >= 0) without overflow: the magnitude saturates at
// INT64_MAX and a filtered count being built up (INT64_MIN + n) at -1.
int64_t saturatingAdd(int64_t count, int64_t amount);
// The count a walk that builds counts starts a symbol from: 0, or
// filteredZero for a filtered one.
inline int64_t clearedCount(int64_t count) { return count > 0 ? 0 : count < 0 ? filteredZero : count; }
// The count after such a walk: filteredZero + n becomes -n.
inline int64_t restoredFilterMark(int64_t count) {
    return count < 0 && count != filteredZero ? -(count - filteredZero) : count;
}
