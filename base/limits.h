// Capacities of the engine, named once. Every table the engine allocates is
// sized from an EngineLimits value that run() takes for the whole load: the
// sizes the tables start at, and with `fixed` the sizes they never exceed.
// The defaults are the sizes the first design fixed, so a log that fits them
// never makes a table grow.
#pragma once

#include <cstdint>

struct EngineLimits {
    // Distinct symbols (entries of the symbol table), preloaded ones included.
    int32_t maxSymbols = 20000;
    // Bytes of the name space holding every symbol name with its NUL.
    int32_t nameSpaceBytes = 1024000;
    // Slots of the hash index; kept at least twice maxSymbols so a free slot
    // always exists and probe chains stay short.
    int32_t hashSlots = 40000;
    // Items of the history store (symbol indexes), position 0 unused.
    int32_t historyItems = 1000000;
    // Content bytes of the reader's window over the log file.
    int32_t windowBytes = 65000;
    // Distance kept between the refill limit and the end of the content.
    int32_t refillMargin = 3000;
    // Entries of the working lists that the summary reports fill.
    int32_t reportListEntries = 10000;
    // Days the tracking report's day list holds.
    int32_t dayListDays = 366;
    // Whether the capacities above are fixed for the whole load (a full table
    // then stops it with its message; the reader refuses files of 2 GiB or
    // more) or only the sizes each table starts at and grows from,
    // geometrically, as the log needs (the default). Report lists and the
    // day list then have no bound.
    bool fixed = false;
};

// Spare bytes after the window's content: the two end-of-file marks and room
// for the guard byte that stops the scanner at the end of a partial chunk.
inline constexpr int32_t windowSpareBytes = 10;

// Multiplier of the hash probe sequence.
inline constexpr uint32_t probeMultiplier = 65549;

// The probe divisor that goes with a slot count: the smallest d for which
// slots * d >= 2^32, so that any 32-bit value divided by d lies below slots.
constexpr uint32_t probeDivisorFor(int32_t slots) {
    const uint64_t full = uint64_t{1} << 32;
    return static_cast<uint32_t>((full + static_cast<uint64_t>(slots) - 1) / static_cast<uint64_t>(slots));
}
static_assert(probeDivisorFor(40000) == 107375);

// The multiplier that takes a 32-bit value modulo `slots` without a
// division (see firstProbeSlot): 2^64 / slots, rounded up.
constexpr uint64_t slotMultiplierFor(int32_t slots) {
    return UINT64_MAX / static_cast<uint64_t>(slots) + 1;
}

// h mod slots, exactly, for every 32-bit h and slot count, by two
// multiplications: the fraction h / slots in 64 bits, times slots.
__extension__ typedef unsigned __int128 ProbeProduct;
constexpr uint32_t firstProbeSlot(uint32_t h, uint64_t multiplier, uint32_t slots) {
    const uint64_t fraction = multiplier * h;
    return static_cast<uint32_t>((static_cast<ProbeProduct>(fraction) * slots) >> 64);
}
static_assert(firstProbeSlot(123456789, slotMultiplierFor(40000), 40000) == 123456789 % 40000);
static_assert(firstProbeSlot(UINT32_MAX, slotMultiplierFor(40000), 40000) == UINT32_MAX % 40000);
static_assert(firstProbeSlot(UINT32_MAX, slotMultiplierFor(1), 1) == 0);
