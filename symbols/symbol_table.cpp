// The symbol table: a fixed-capacity arena of entries, one name space and a
// hashed index over the names, with exact and case-folded lookups. Every
// field of every log line passes through lookup, so it is kept plain.
#include <cstring>
#include <new>

#include "engine/engine.h"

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
        for (int b = 'A'; b <= 'Z'; ++b) map[static_cast<size_t>(b)] = static_cast<uint8_t>(b - 'A' + 'a');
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
uint32_t hashOf(std::string_view name) {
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
    if (!folded) return std::memcmp(e.name, name.data(), name.size()) == 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (fold.map[static_cast<uint8_t>(e.name[i])] != fold.map[static_cast<uint8_t>(name[i])]) {
            return false;
        }
    }
    return true;
}

// Probe sequence: the first slot is h mod slots, then h = h * 65549 and
// slot = h / divisor. A sequence can cycle among filled slots (h = 0 and the
// other fixed points of the multiplication stay where they are), so after a
// fixed point, or after as many steps as there are slots, the probe goes on
// slot by slot, which always reaches a free slot.
// `kind` >= 0 takes only a symbol of that kind or one not yet classified, so
// that two fields whose texts meet keep separate symbols; -1 takes any.
template <bool folded>
int32_t find(SymbolTable& table, std::string_view name, int16_t kind = -1) {
    if (!table.present()) return -1;  // no load: no symbol has any name
    uint32_t h = hashOf<folded>(name);
    const uint32_t slots = static_cast<uint32_t>(table.hashSlots);
    uint32_t slot = h % slots;
    bool linear = false;
    for (uint32_t steps = 0;; ++steps) {
        const int32_t index = table.slots[slot];
        if (index < 0) {
            table.probeMemo = static_cast<int32_t>(slot);
            return -1;
        }
        const SymbolEntry& e = table.entries[static_cast<size_t>(index)];
        if (sameName<folded>(e, name) && (kind < 0 || e.kind == 0 || e.kind == kind)) {
            table.probeMemo = static_cast<int32_t>(slot);
            return index;
        }
        if (!linear) {
            const uint32_t next = h * probeMultiplier;
            linear = next == h || steps >= slots;
            h = next;
        }
        slot = linear ? (slot + 1) % slots : h / table.probeDivisor;
    }
}

template <bool folded>
int32_t insertName(EngineContext& ctx, std::string_view name) {
    SymbolTable& table = ctx.symbols;
    if (!table.present()) return 0;
    if (table.symbolCount >= table.maxSymbols) {
        reportError(ctx, tooManySymbolsMessage);
        return 0;
    }
    if (static_cast<int64_t>(name.size()) + 1 > table.nameSpaceBytes - table.nameCursor) {
        reportError(ctx, nameSpaceFullMessage);
        return 0;
    }
    const int32_t index = table.symbolCount;
    table.slots[static_cast<size_t>(table.probeMemo)] = index;
    char* stored = table.nameSpace.get() + table.nameCursor;
    for (size_t i = 0; i < name.size(); ++i) {
        stored[i] = folded ? static_cast<char>(fold.map[static_cast<uint8_t>(name[i])]) : name[i];
    }
    stored[name.size()] = '\0';
    table.nameCursor += static_cast<int32_t>(name.size()) + 1;
    table.entries[static_cast<size_t>(index)] = {stored, 0, 0, 0, static_cast<int32_t>(name.size())};
    table.symbolCount += 1;
    return index;
}

// Kinds left out of the clearing before an accumulation (and out of the
// filter-mark restore after it): their counts are the parse-time counts.
bool keepsParseCount(const KindNumbers& k, int16_t kind) {
    return kind == k.size || kind == k.time || kind == k.keyword;
}

}  // namespace

void createSymbolTable(EngineContext& ctx) {
    SymbolTable& table = ctx.symbols;
    const EngineLimits& limits = ctx.limits;
    table.entries.reset(new (std::nothrow) SymbolEntry[static_cast<size_t>(limits.maxSymbols)]);
    table.nameSpace.reset(new (std::nothrow) char[static_cast<size_t>(limits.nameSpaceBytes)]);
    table.slots.reset(new (std::nothrow) int32_t[static_cast<size_t>(limits.hashSlots)]);
    if (!table.entries || !table.nameSpace || !table.slots) {
        destroySymbolTable(ctx);
        reportError(ctx, noMemoryMessage);
        return;
    }
    table.maxSymbols = limits.maxSymbols;
    table.nameSpaceBytes = limits.nameSpaceBytes;
    table.hashSlots = limits.hashSlots;
    table.probeDivisor = probeDivisorFor(limits.hashSlots);
    std::fill_n(table.slots.get(), limits.hashSlots, -1);
    table.symbolCount = 0;
    table.nameCursor = 0;
    table.probeMemo = 0;
    preloadVocabularies(ctx);
}

void destroySymbolTable(EngineContext& ctx) {
    SymbolTable& table = ctx.symbols;
    table.entries.reset();
    table.nameSpace.reset();
    table.slots.reset();
    table.symbolCount = 0;
    table.nameCursor = 0;
}

uint32_t hashName(std::string_view name) { return hashOf<false>(name); }
uint32_t hashNameFolded(std::string_view name) { return hashOf<true>(name); }

int32_t lookup(EngineContext& ctx, std::string_view name) { return find<false>(ctx.symbols, name); }
int32_t lookupFolded(EngineContext& ctx, std::string_view name) {
    return find<true>(ctx.symbols, name);
}
int32_t insert(EngineContext& ctx, std::string_view name) { return insertName<false>(ctx, name); }
int32_t insertFolded(EngineContext& ctx, std::string_view name) {
    return insertName<true>(ctx, name);
}

int32_t findOrInsert(EngineContext& ctx, std::string_view name) {
    const int32_t found = find<false>(ctx.symbols, name);
    return found >= 0 ? found : insertName<false>(ctx, name);
}

int32_t findOrInsertFolded(EngineContext& ctx, std::string_view name) {
    const int32_t found = find<true>(ctx.symbols, name);
    return found >= 0 ? found : insertName<true>(ctx, name);
}

int32_t findOrInsertOfKind(EngineContext& ctx, std::string_view name, int16_t kind) {
    const int32_t found = find<false>(ctx.symbols, name, kind);
    return found >= 0 ? found : insertName<false>(ctx, name);
}

int32_t findOrInsertFoldedOfKind(EngineContext& ctx, std::string_view name, int16_t kind) {
    const int32_t found = find<true>(ctx.symbols, name, kind);
    return found >= 0 ? found : insertName<true>(ctx, name);
}

SymbolEntry& entry(EngineContext& ctx, int32_t index) {
    return ctx.symbols.entries[static_cast<size_t>(index)];
}
const SymbolEntry& entry(const EngineContext& ctx, int32_t index) {
    return ctx.symbols.entries[static_cast<size_t>(index)];
}

std::string_view nameOf(const EngineContext& ctx, int32_t index) {
    const SymbolEntry& e = entry(ctx, index);
    return {e.name, static_cast<size_t>(e.length)};
}

int32_t spaceUsed(const EngineContext& ctx) {
    return ctx.symbols.nameCursor + symbolEntryBytes * ctx.symbols.symbolCount;
}

int32_t countMagnitude(int32_t count) {
    if (count == filteredZero) return 0;
    return count < 0 ? -count : count;
}

int32_t saturatingAdd(int32_t count, int64_t amount) {
    const int64_t sum = static_cast<int64_t>(count) + amount;
    if (count >= 0) return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    return static_cast<int32_t>(std::min<int64_t>(sum, -1));
}

void restoreFilterMarks(EngineContext& ctx, bool accumulatedKindsOnly) {
    SymbolTable& table = ctx.symbols;
    const KindNumbers& kinds = ctx.kindTables.kinds;
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        SymbolEntry& e = table.entries[static_cast<size_t>(i)];
        if (accumulatedKindsOnly && keepsParseCount(kinds, e.kind)) continue;
        if (e.count < 0 && e.count != filteredZero) {
            e.count = static_cast<int32_t>(-(static_cast<int64_t>(e.count) - filteredZero));
        }
    }
}

void clearCountsForAccumulation(EngineContext& ctx) {
    SymbolTable& table = ctx.symbols;
    const KindNumbers& kinds = ctx.kindTables.kinds;
    for (int32_t i = grammarSymbolCount; i < table.symbolCount; ++i) {
        SymbolEntry& e = table.entries[static_cast<size_t>(i)];
        if (keepsParseCount(kinds, e.kind)) continue;
        if (e.kind == kinds.fileType || e.kind == kinds.domType || e.kind == kinds.country) e.link = 0;
        if (e.count > 0) {
            e.count = 0;
        } else if (e.count < 0) {
            e.count = filteredZero;
        }
    }
}
