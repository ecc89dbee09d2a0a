// The history store: the array of symbol indexes a load appends to.
#include "symbols/history.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

// Keeps the life of the item array: allocation puts all positions at firstHistoryPosition, so a
// new store counts zero bytes, growth doubles the capacity unless it is fixed, and release frees
// the array.
void allocateHistory(History& history, const EngineLimits& limits, Diagnostics& diagnostics) {
    history.scope = RecordScope{};
    history.items.reset(static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(limits.historyItems))));
    if (!history.items) {
        diagnostics.report(historyMemoryMessage);
        return;
    }
    // malloc leaves the items uninitialised; fixLimits raised historyItems to at least 2, so
    // position 0 exists.
    history.items[0] = 0;
    history.capacity = limits.historyItems;
    history.fixed = limits.fixed;
    history.historyCount = firstHistoryPosition;
    history.recordMark = firstHistoryPosition;
    history.restartPosition = firstHistoryPosition;
}

void releaseHistory(History& history) {
    history.items.reset();
    history.capacity = 0;
}

bool growHistory(History& history) { return !history.fixed && doubleCapacity(history.items, history.capacity); }

// With historyCount at 4, positions 1 to 3 are taken: 12 bytes.
int64_t historyBytes(const History& history) {
    return static_cast<int64_t>(sizeof(int32_t)) * (history.historyCount - firstHistoryPosition);
}
