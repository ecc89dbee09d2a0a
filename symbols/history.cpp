// The history store: the array of symbol indexes a load appends to.
#include "symbols/history.h"

#include <new>
#include <string_view>

namespace {

constexpr std::string_view historyMemoryMessage = "Not enough memory available for the history.";

}  // namespace

void allocateHistory(History& history, const EngineLimits& limits, Diagnostics& diagnostics) {
    history.items.reset(new (std::nothrow) int32_t[static_cast<size_t>(limits.historyItems)]);
    if (!history.items) {
        diagnostics.report(historyMemoryMessage);
        return;
    }
    history.items[0] = 0;
    history.capacity = limits.historyItems;
    history.historyCount = firstHistoryPosition;
    history.recordMark = firstHistoryPosition;
    history.restartPosition = firstHistoryPosition;
}

void releaseHistory(History& history) {
    history.items.reset();
    history.capacity = 0;
}

int32_t historyBytes(const History& history) {
    return static_cast<int32_t>(static_cast<int64_t>(sizeof(int32_t)) * (history.historyCount - firstHistoryPosition));
}
