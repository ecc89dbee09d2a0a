// The history store: a flat array of symbol indexes, per record the items of
// the fields that changed since the previous record, then one {Time} item.
// Every report is a replay of it.
//
// Contract
// - Position 0 is unused; records start at position 1 and historyCount is
//   the next free position. The load appends; nothing else writes.
// - A full store is reported by the load ("History space not large enough.").
#pragma once

#include <cstdint>
#include <memory>

#include "base/diagnostics.h"
#include "base/limits.h"

// The first position a replay walks.
inline constexpr int32_t firstHistoryPosition = 1;

struct History {
    std::unique_ptr<int32_t[]> items;
    int32_t capacity = 0;
    int32_t historyCount = firstHistoryPosition;    // next free position
    int32_t recordMark = firstHistoryPosition;      // position of the last record's time item
    int32_t restartPosition = firstHistoryPosition; // where a rejected line rolls back to
    bool present() const { return items != nullptr; }
};

// On failure: "Not enough memory available for the history."
void allocateHistory(History& history, const EngineLimits& limits, Diagnostics& diagnostics);
void releaseHistory(History& history);
// Bytes the stored items take (the statistics' "History space").
int32_t historyBytes(const History& history);
