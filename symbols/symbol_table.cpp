// The symbol table: a fixed-capacity arena of entries, one name space and a
// hashed index over the names, with exact and case-folded lookups. Every
// field of every log line passes through lookup, so it is kept plain.
#include "symbols/symbol_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ascii.h"

namespace {

constexpr std::string_view noMemoryMessage = "Not enough memory available for symbol table.";
constexpr std::string_view tooManySymbolsMessage = "Number of symbol names exceeds the limit.";
constexpr std::string_view nameSpaceFullMessage = "Symbol name space too small.";
// The shift added per byte grows by this step and wraps to 0 past the limit.
constexpr int hashShiftStep = 3;
constexpr int hashShiftLimit = 24;

struct FoldMap {
    std::array<uint8_t, 256> map{};
    constexpr FoldMap() {
        for (int b = 0; b < 256; ++b) map[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
        for (int b = 'A'; b <= 'Z'; ++b) map[static_cast<size_t>(b)] = static_cast<uint8_t>(ascii::toLower(static_cast<char>(b)));
    }
};
constexpr FoldMap fold;

template <bool folded>
uint32_t byteValue(char c) {
    return folded ? fold.map[static_cast<uint8_t>(c)]
                  : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
}

// The shifts run 0, 3, ... 24 and start again, so nine bytes at a time take
// fixed shifts; the rest follow one by one.
constexpr size_t hashShiftCycle = hashShiftLimit / hashShiftStep + 1;
static_assert(hashShiftCycle == 9);

template <bool folded>
[[gnu::always_inline]] inline uint32_t hashOf(std::string_view name) {
    uint32_t h = static_cast<uint32_t>(name.size());
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= hashShiftCycle; n -= hashShiftCycle, p += hashShiftCycle) {
        h += byteValue<folded>(p[0]) + (byteValue<folded>(p[1]) << 3) + (byteValue<folded>(p[2]) << 6) +
             (byteValue<folded>(p[3]) << 9) + (byteValue<folded>(p[4]) << 12) +
             (byteValue<folded>(p[5]) << 15) + (byteValue<folded>(p[6]) << 18) +
             (byteValue<folded>(p[7]) << 21) + (byteValue<folded>(p[8]) << 24);
    }
    for (int shift = 0; n > 0; --n, ++p, shift += hashShiftStep) h += byteValue<folded>(*p) << shift;
    return h;
}

template <bool folded>
bool sameName(const SymbolEntry& e, std::string_view name) {
    if (e.length != static_cast<int32_t>(name.size())) return false;
    // Folded names are mostly met in the form they are stored in.
    if (std::memcmp(e.name, name.data(), name.size()) == 0) return true;
    if (!folded) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (fold.map[static_cast<uint8_t>(e.name[i])] != fold.map[static_cast<uint8_t>(name[i])]) {
            return false;
        }
    }
    return true;
}

// Whether `e` holds exactly the name `name` is stored under.
template <bool folded>
bool storedAs(const SymbolEntry& e, std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char stored = folded ? static_cast<char>(fold.map[static_cast<uint8_t>(name[i])]) : name[i];
        if (e.name[i] != stored) return false;
    }
    return true;
}

// Adds to `out` every symbol on the probe sequence of `name` whose name is
// exactly `name`.
template <bool folded>
void collectNamed(const SymbolTable& table, std::string_view name, std::vector<int32_t>& out) {
    uint32_t h = hashOf<folded>(name);
    const uint32_t slots = static_cast<uint32_t>(table.hashSlots);
    uint32_t slot = firstProbeSlot(h, table.slotMultiplier, slots);
    bool linear = false;
    for (uint32_t steps = 0; steps <= 2 * slots; ++steps) {
        const int32_t index = table.slots[slot];
        if (index < 0) return;
        const SymbolEntry& e = table.entries[static_cast<size_t>(index)];
        if (sameName<false>(e, name) && std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
        if (!linear) {
            const uint32_t next = h * probeMultiplier;
            linear = next == h || steps >= slots;
            h = next;
        }
        slot = linear ? (slot + 1) % slots : h / table.probeDivisor;
    }
}

// Probe sequence: the first slot is h mod slots, then h = h * 65549 and
// slot = h / divisor. A sequence can cycle among filled slots (h = 0 and the
// other fixed points of the multiplication stay where they are), so after a
// fixed point, or after as many steps as there are slots, the probe goes on
// slot by slot, which always reaches a free slot.
// `kind` >= 0 takes only a symbol of that kind or one not yet classified, so
// that two fields whose texts meet keep separate symbols; -1 takes any. A
// filtered symbol of another kind whose name is the very name this one
// would be stored under is noted in passedOverFiltered.
template <bool folded>
int32_t find(const SymbolTable& table, std::string_view name, int16_t kind = -1) {
    if (!table.present()) return -1;  // no load: no symbol has any name
    uint32_t h = hashOf<folded>(name);
    const uint32_t slots = static_cast<uint32_t>(table.hashSlots);
    uint32_t slot = firstProbeSlot(h, table.slotMultiplier, slots);
    bool linear = false;
    for (uint32_t steps = 0;; ++steps) {
        const int32_t index = table.slots[slot];
        if (index < 0) {
            table.probeMemo = static_cast<int32_t>(slot);
            return -1;
        }
        const SymbolEntry& e = table.entries[static_cast<size_t>(index)];
        if (sameName<folded>(e, name)) {
            if (kind < 0 || e.kind == 0 || e.kind == kind) {
                table.probeMemo = static_cast<int32_t>(slot);
                return index;
            }
            if (e.count < 0 && storedAs<folded>(e, name)) table.passedOverFiltered = true;
        }
        if (!linear) {
            const uint32_t next = h * probeMultiplier;
            linear = next == h || steps >= slots;
            h = next;
        }
        slot = linear ? (slot + 1) % slots : h / table.probeDivisor;
    }
}

void reportFull(const SymbolTable& table, std::string_view message) {
    if (table.diagnostics != nullptr) table.diagnostics->report(message);
}

// The slot a symbol stored under `name` with this hash takes: the first free
// one of its probe sequence.
uint32_t freeSlot(const SymbolTable& table, uint32_t h) {
    const uint32_t slots = static_cast<uint32_t>(table.hashSlots);
    uint32_t slot = firstProbeSlot(h, table.slotMultiplier, slots);
    bool linear = false;
    for (uint32_t steps = 0;; ++steps) {
        if (table.slots[slot] < 0) return slot;
        if (!linear) {
            const uint32_t next = h * probeMultiplier;
            linear = next == h || steps >= slots;
            h = next;
        }
        slot = linear ? (slot + 1) % slots : h / table.probeDivisor;
    }
}

uint32_t placedHash(const SymbolEntry& e) {
    const std::string_view placed(e.name - e.hiddenBytes, static_cast<size_t>(e.length) + e.hiddenBytes);
    return e.foldedHash ? hashOf<true>(placed) : hashOf<false>(placed);
}

// Makes the table as it stands the view other threads look up in.
void publishView(SymbolTable& table) {
    if (!table.shared) return;
    auto view = std::make_unique<SymbolView>(SymbolView{table.slots.get(), static_cast<uint32_t>(table.hashSlots),
                                                        table.probeDivisor, table.slotMultiplier, table.entries.get(),
                                                        table.maxSymbols,
                                                        table.slotEpoch});
    table.shared->current.store(view.get(), std::memory_order_release);
    table.shared->views.push_back(std::move(view));
}

// A hash index of twice the slots, filled in index order: every probe
// sequence meets the symbols of one name in the order they were made.
bool growSlots(SymbolTable& table) {
    const int64_t slots = int64_t{table.hashSlots} * 2;
    if (slots > INT32_MAX) return false;
    std::unique_ptr<int32_t[]> grown(new (std::nothrow) int32_t[static_cast<size_t>(slots)]);
    if (!grown) return false;
    std::fill_n(grown.get(), slots, -1);
    // A view another thread reads may still point at the old index.
    if (table.shared) table.shared->retiredSlots.push_back(std::move(table.slots));
    table.slots = std::move(grown);
    table.hashSlots = static_cast<int32_t>(slots);
    table.probeDivisor = probeDivisorFor(table.hashSlots);
    table.slotMultiplier = slotMultiplierFor(table.hashSlots);
    for (int32_t i = 0; i < table.symbolCount; ++i) {
        table.slots[freeSlot(table, placedHash(table.entries[static_cast<size_t>(i)]))] = i;
    }
    table.slotEpoch += 1;
    publishView(table);
    return true;
}

bool growEntries(SymbolTable& table) {
    if (!table.shared) return doubleCapacity(table.entries, table.maxSymbols);
    // Shared: a new block, the old one kept for the views that read it.
    const int64_t doubled = int64_t{table.maxSymbols} * 2;
    if (doubled > INT32_MAX) return false;
    MallocArray<SymbolEntry> grown(static_cast<SymbolEntry*>(std::malloc(sizeof(SymbolEntry) * static_cast<size_t>(doubled))));
    if (!grown) return false;
    std::memcpy(grown.get(), table.entries.get(), sizeof(SymbolEntry) * static_cast<size_t>(table.symbolCount));
    table.shared->retiredEntries.push_back(std::move(table.entries));
    table.entries = std::move(grown);
    table.maxSymbols = static_cast<int32_t>(doubled);
    publishView(table);
    return true;
}

// A name-space block for at least `bytes`: twice the space so far, so that
// the blocks stay few.
bool growNameSpace(SymbolTable& table, int64_t bytes) {
    const int64_t size = std::max(table.nameSpaceBytes, bytes);
    std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!block) return false;
    table.blockCursor = block.get();
    table.blockRoom = size;
    table.nameSpaceBytes += size;
    table.nameBlocks.push_back(std::move(block));
    return true;
}

// Room for one more symbol named `name` (of `bytes` with its NUL): grown
// unless the table is fixed; false after its message.
bool makeRoom(SymbolTable& table, int64_t bytes) {
    if (table.symbolCount >= table.maxSymbols && (table.fixed || !growEntries(table))) {
        reportFull(table, table.fixed ? tooManySymbolsMessage : noMemoryMessage);
        return false;
    }
    if (bytes > table.blockRoom && (table.fixed || !growNameSpace(table, bytes))) {
        reportFull(table, table.fixed ? nameSpaceFullMessage : noMemoryMessage);
        return false;
    }
    return true;
}

template <bool folded>
int32_t insertName(SymbolTable& table, std::string_view name) {
    if (!table.present()) return 0;
    const int64_t bytes = static_cast<int64_t>(name.size()) + 1;
    if (!makeRoom(table, bytes)) return 0;
    // Half the slots stay free: past that the index doubles, and the slot
    // the lookup noted is found again in the new one.
    if (!table.fixed && int64_t{table.symbolCount + 1} * 2 > table.hashSlots) {
        if (!growSlots(table)) {
            reportFull(table, noMemoryMessage);
            return 0;
        }
        table.probeMemo = static_cast<int32_t>(freeSlot(table, hashOf<folded>(name)));
    }
    const int32_t index = table.symbolCount;
    char* stored = table.blockCursor;
    for (size_t i = 0; i < name.size(); ++i) {
        stored[i] = folded ? static_cast<char>(fold.map[static_cast<uint8_t>(name[i])]) : name[i];
    }
    stored[name.size()] = '\0';
    table.blockCursor += bytes;
    table.blockRoom -= bytes;
    table.nameCursor += bytes;
    table.entries[static_cast<size_t>(index)] = {stored, 0, 0, 0, static_cast<int32_t>(name.size()),
                                                 folded ? uint8_t{1} : uint8_t{0}, 0};
    // The slot last, as a release: a thread that finds it sees the entry.
    std::atomic_ref<int32_t>(table.slots[static_cast<size_t>(table.probeMemo)]).store(index, std::memory_order_release);
    table.symbolCount += 1;
    return index;
}

}  // namespace

void createSymbolTable(SymbolTable& table, const EngineLimits& limits, Diagnostics& diagnostics) {
    destroySymbolTable(table);
    table.diagnostics = &diagnostics;
    table.fixed = limits.fixed;
    table.entries.reset(static_cast<SymbolEntry*>(std::malloc(sizeof(SymbolEntry) * static_cast<size_t>(limits.maxSymbols))));
    table.slots.reset(new (std::nothrow) int32_t[static_cast<size_t>(limits.hashSlots)]);
    table.nameSpaceBytes = 0;
    if (!table.entries || !table.slots || !growNameSpace(table, limits.nameSpaceBytes)) {
        destroySymbolTable(table);
        diagnostics.report(noMemoryMessage);
        return;
    }
    table.maxSymbols = limits.maxSymbols;
    table.hashSlots = limits.hashSlots;
    table.probeDivisor = probeDivisorFor(limits.hashSlots);
    table.slotMultiplier = slotMultiplierFor(limits.hashSlots);
    std::fill_n(table.slots.get(), limits.hashSlots, -1);
    table.symbolCount = 0;
    table.nameCursor = 0;
    table.probeMemo = 0;
    table.slotEpoch = 0;
    table.hintsTaken = 0;
}

void destroySymbolTable(SymbolTable& table) {
    table.entries.reset();
    table.nameBlocks.clear();
    table.shared.reset();
    table.slots.reset();
    table.symbolCount = 0;
    table.nameCursor = 0;
    table.blockCursor = nullptr;
    table.blockRoom = 0;
    table.nameSpaceBytes = 0;
    table.maxSymbols = 0;
}

void forkSymbolTable(SymbolTable& fork, const SymbolTable& from, Diagnostics& diagnostics) {
    destroySymbolTable(fork);
    fork.diagnostics = &diagnostics;
    fork.fixed = from.fixed;
    fork.entries.reset(static_cast<SymbolEntry*>(std::malloc(sizeof(SymbolEntry) * static_cast<size_t>(from.maxSymbols))));
    fork.slots.reset(new (std::nothrow) int32_t[static_cast<size_t>(from.hashSlots)]);
    if (!fork.entries || !fork.slots) {
        destroySymbolTable(fork);
        diagnostics.report(noMemoryMessage);
        return;
    }
    std::memcpy(fork.entries.get(), from.entries.get(), sizeof(SymbolEntry) * static_cast<size_t>(from.symbolCount));
    std::memcpy(fork.slots.get(), from.slots.get(), sizeof(int32_t) * static_cast<size_t>(from.hashSlots));
    fork.maxSymbols = from.maxSymbols;
    fork.hashSlots = from.hashSlots;
    fork.probeDivisor = from.probeDivisor;
    fork.slotMultiplier = from.slotMultiplier;
    fork.symbolCount = from.symbolCount;
    fork.nameCursor = from.nameCursor;
    // No room in a block of its own yet: the first name it adds takes one.
    fork.blockCursor = nullptr;
    fork.blockRoom = 0;
    fork.nameSpaceBytes = from.nameSpaceBytes;
    fork.probeMemo = 0;
    fork.slotEpoch = from.slotEpoch;
    fork.hintsTaken = 0;
    // What rewindSymbolTable needs to take the original back.
    fork.forkedCursor = from.blockCursor;
    fork.forkedRoom = from.blockRoom;
}

void rewindSymbolTable(SymbolTable& table, SymbolTable&& fork) {
    table.entries = std::move(fork.entries);
    table.slots = std::move(fork.slots);
    table.maxSymbols = fork.maxSymbols;
    table.hashSlots = fork.hashSlots;
    table.probeDivisor = fork.probeDivisor;
    table.slotMultiplier = fork.slotMultiplier;
    table.symbolCount = fork.symbolCount;
    table.nameCursor = fork.nameCursor;
    table.blockCursor = fork.forkedCursor;
    table.blockRoom = fork.forkedRoom;
    table.probeMemo = 0;
    table.slotEpoch += 1;
    table.hintsTaken = 0;
    destroySymbolTable(fork);
}

uint32_t hashName(std::string_view name) { return hashOf<false>(name); }
uint32_t hashNameFolded(std::string_view name) { return hashOf<true>(name); }

int32_t lookup(const SymbolTable& table, std::string_view name) { return find<false>(table, name); }
int32_t lookupFolded(const SymbolTable& table, std::string_view name) { return find<true>(table, name); }
int32_t lookupOfKind(const SymbolTable& table, std::string_view name, int16_t kind) {
    return find<false>(table, name, kind);
}
int32_t lookupFoldedOfKind(const SymbolTable& table, std::string_view name, int16_t kind) {
    return find<true>(table, name, kind);
}
int32_t insert(SymbolTable& table, std::string_view name) { return insertName<false>(table, name); }
int32_t insertFolded(SymbolTable& table, std::string_view name) { return insertName<true>(table, name); }

int32_t findOrInsert(SymbolTable& table, std::string_view name) {
    const int32_t found = find<false>(table, name);
    return found >= 0 ? found : insertName<false>(table, name);
}

int32_t findOrInsertFolded(SymbolTable& table, std::string_view name) {
    const int32_t found = find<true>(table, name);
    return found >= 0 ? found : insertName<true>(table, name);
}

// A new symbol of a kind takes the filter mark of a symbol of another kind
// that is stored under the same name: a name in the filter names them all.
template <bool folded>
int32_t findOrInsertOfKindIn(SymbolTable& table, std::string_view name, int16_t kind) {
    table.passedOverFiltered = false;
    const int32_t found = find<folded>(table, name, kind);
    if (found >= 0) return found;
    const bool filtered = table.passedOverFiltered;
    const int32_t made = insertName<folded>(table, name);
    if (filtered && made != 0) table.entries[static_cast<size_t>(made)].count = filteredZero;
    return made;
}

int32_t findOrInsertOfKind(SymbolTable& table, std::string_view name, int16_t kind) {
    return findOrInsertOfKindIn<false>(table, name, kind);
}

int32_t findOrInsertFoldedOfKind(SymbolTable& table, std::string_view name, int16_t kind) {
    return findOrInsertOfKindIn<true>(table, name, kind);
}

void shareLookups(SymbolTable& table) {
    if (!table.present() || table.shared) return;
    table.shared = std::make_unique<SharedLookups>();
    publishView(table);
}

void endSharedLookups(SymbolTable& table) { table.shared.reset(); }

const SymbolView* currentView(const SymbolTable& table) {
    return table.shared ? table.shared->current.load(std::memory_order_acquire) : nullptr;
}

namespace {

// The probe sequence of find, over a view: each slot read as the release
// of its entry; a symbol past the view's entries ends the lookup.
template <bool folded>
int32_t sharedFind(const SymbolView& view, std::string_view name) {
    uint32_t h = hashOf<folded>(name);
    const uint32_t slots = view.hashSlots;
    uint32_t slot = firstProbeSlot(h, view.slotMultiplier, slots);
    bool linear = false;
    for (uint32_t steps = 0; steps <= 2 * slots; ++steps) {
        auto& cell = const_cast<int32_t&>(view.slots[slot]);
        const int32_t index = std::atomic_ref<int32_t>(cell).load(std::memory_order_acquire);
        if (index < 0 || index >= view.entryCapacity) return -1;
        if (sameName<folded>(view.entries[static_cast<size_t>(index)], name)) return index;
        if (!linear) {
            const uint32_t next = h * probeMultiplier;
            linear = next == h || steps >= slots;
            h = next;
        }
        slot = linear ? (slot + 1) % slots : h / view.probeDivisor;
    }
    return -1;
}

}  // namespace

int32_t sharedLookup(const SymbolView& view, std::string_view name) { return sharedFind<false>(view, name); }
int32_t sharedLookupFolded(const SymbolView& view, std::string_view name) { return sharedFind<true>(view, name); }

namespace {

// The hint names the symbol find would give: found in the index of this
// epoch as the first stored under its name, which no later insert changes,
// and under exactly this name; with a kind, one find does not pass over.
bool hintHolds(const SymbolTable& table, std::string_view name, LookupHint hint, int16_t kind) {
    if (hint.symbol < 0 || hint.slotEpoch != table.slotEpoch || hint.symbol >= table.symbolCount) return false;
    const SymbolEntry& e = table.entries[static_cast<size_t>(hint.symbol)];
    if (e.length != static_cast<int32_t>(name.size()) || std::memcmp(e.name, name.data(), name.size()) != 0) return false;
    return kind < 0 || e.kind == 0 || e.kind == kind;
}

}  // namespace

void prefetchName(const SymbolTable& table, int32_t index) {
    if (index >= 0 && index < table.symbolCount) __builtin_prefetch(table.entries[static_cast<size_t>(index)].name);
}

int32_t findOrInsertHinted(SymbolTable& table, std::string_view name, LookupHint hint) {
    if (!hintHolds(table, name, hint, -1)) return findOrInsert(table, name);
    table.hintsTaken += 1;
    return hint.symbol;
}

int32_t findOrInsertOfKindHinted(SymbolTable& table, std::string_view name, int16_t kind, LookupHint hint) {
    if (!hintHolds(table, name, hint, kind)) return findOrInsertOfKind(table, name, kind);
    table.hintsTaken += 1;
    return hint.symbol;
}

std::vector<int32_t> symbolsNamed(const SymbolTable& table, std::string_view name) {
    std::vector<int32_t> named;
    if (!table.present()) return named;
    collectNamed<false>(table, name, named);
    collectNamed<true>(table, name, named);
    return named;
}

int64_t spaceUsed(const SymbolTable& table) {
    return table.nameCursor + symbolEntryBytes * table.symbolCount;
}

int64_t countMagnitude(int64_t count) {
    if (count == filteredZero) return 0;
    return count < 0 ? -count : count;
}

int64_t saturatingAdd(int64_t count, int64_t amount) {
    int64_t sum = 0;
    if (__builtin_add_overflow(count, amount, &sum)) sum = INT64_MAX;
    return count >= 0 ? sum : std::min<int64_t>(sum, -1);
}

