// The history store: a flat array of symbol indexes, per record the items of
// the fields that changed since the previous record, then one {Time} item.
// Every report is a replay of it.
//
// Contract
// - Position 0 is unused; records start at position 1 and historyCount is
//   the next free position. The load appends; nothing else writes.
// - By default the store doubles when it is full; with fixed limits a full
//   store is reported by the load ("History space not large enough."), as is
//   a growth that finds no memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/diagnostics.h"
#include "base/free_deleter.h"
#include "base/limits.h"
#include "symbols/record_scope.h"

inline constexpr std::string_view historyMemoryMessage = "Not enough memory available for the history.";

// The first position a replay walks.
inline constexpr int32_t firstHistoryPosition = 1;

struct History {
    MallocArray<int32_t> items;
    int32_t capacity = 0;
    bool fixed = false;                             // never grows
    int32_t historyCount = firstHistoryPosition;    // next free position
    int32_t recordMark = firstHistoryPosition;      // position of the last record's time item
    int32_t restartPosition = firstHistoryPosition; // where a rejected line rolls back to
    RecordScope scope;                              // the records a replay hands over
    bool present() const { return items != nullptr; }
};

// On failure: "Not enough memory available for the history."
void allocateHistory(History& history, const EngineLimits& limits, Diagnostics& diagnostics);
void releaseHistory(History& history);
// Doubles the store. False, leaving it as it is, when it is fixed or no
// memory is left (the caller reports which).
bool growHistory(History& history);
// Bytes the stored items take (the statistics' "History space").
int64_t historyBytes(const History& history);
