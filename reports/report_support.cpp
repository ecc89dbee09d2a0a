// The bounded line buffer and the small helpers the report producers share.
// The weekday texts live in report_tables.cpp, the per-report table in
// catalog_table.cpp.
#include "reports/report_support.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

LineBuffer& LineBuffer::append(std::string_view text) {
    const size_t room = data_.size() - length_;
    const size_t taken = std::min(room, text.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (taken > 0) std::memcpy(data_.data() + length_, text.data(), taken);
    length_ += taken;
    return *this;
}

// The count is unsigned, so a caller that subtracts widths has to rule out a negative result
// first; a wrapped value would fill the rest of the line.
LineBuffer& LineBuffer::appendRepeated(char c, size_t count) {
    const size_t taken = std::min(data_.size() - length_, count);
    std::memset(data_.data() + length_, c, taken);
    length_ += taken;
    return *this;
}

LineBuffer& LineBuffer::appendFormat(const char* format, ...) {
    const size_t room = data_.size() - length_;
    if (room == 0) return *this;
    // vsnprintf writes a NUL, so format into room + 1 bytes of scratch when
    // the buffer is nearly full; the NUL itself is never kept.
    std::array<char, reportLineBytes + 1> scratch;
    va_list args;
    va_start(args, format);
    // The result is the length the whole text needs, not what was stored: a 3000-byte text returns
    // 3000 while scratch keeps 1024 bytes and the NUL, hence the min below. append then cuts once
    // more to the room left.
    const int wanted = std::vsnprintf(scratch.data(), scratch.size(), format, args);
    va_end(args);
    if (wanted <= 0) return *this;
    const size_t produced = std::min(static_cast<size_t>(wanted), scratch.size() - 1);
    return append({scratch.data(), produced});
}

void appendCount(LineBuffer& line, int64_t value, bool full, size_t width) {
    const CountText text = formatCount(value);
    if (!full) {
        line.append(shortCountText(text));
        return;
    }
    // Both sizes are unsigned, so the test also prevents a wrap when the text is wider than the
    // column; such a count pushes the rest of the line right.
    if (width > text.size()) line.appendRepeated(' ', width - text.size());
    line.append(text.view());
}

size_t countWidth(int64_t largest) { return formatCount(largest).size(); }

// Multiplying before dividing keeps the precision: 50 of 200 with a bar of 30 gives 1500 / 200 =
// 7. The division truncates, so a small count can have no bar at all.
size_t barOf(int64_t value, int64_t largest, int64_t barLength) {
    int64_t scaled = 0;
    if (!__builtin_mul_overflow(value, barLength, &scaled)) return static_cast<size_t>(scaled / largest);
    // Only counts of bytes beyond 2^63 / barLength get here.
    return static_cast<size_t>(static_cast<long double>(value) / static_cast<long double>(largest) *
                               static_cast<long double>(barLength));
}

// The footer passes data() of this view to a %s, so the texts must stay NUL-terminated literals.
std::string_view countWord(const ReportSettings& settings) {
    return settings.countBytes ? "bytes" : "hits";
}

ReportTotals accumulateFor(EngineContext& log, const ReportSettings& settings) {
    markFilteredAgents(log.agents, log.symbols);
    // The keywords of each phrase are found the first time a scope needs them.
    if (log.history.scope.active() && !log.searchKeywords.made()) {
        log.searchKeywords.make(log.symbols, log.kindTables.kinds, log.kindIndex);
    }
    // The totals are built anew here, so figures added afterwards, such as the address country
    // count, have to be set again after each accumulation.
    ReportTotals totals = accumulate(log.symbols, log.kindTables, log.history, settings.countBytes != 0,
                                     settings.filterOn != 0, &log.agents, &log.searchKeywords,
                                     AccumulateThreads{log.loadThreads});
    totals.agents = log.agents.carriedCount;
    return totals;
}

bool isDashOf(const ReportRequest& r, int32_t symbol, int16_t kind) {
    return kind >= 1 && kind < static_cast<int16_t>(r.log.kindTables.dashSymbol.size()) &&
           r.log.kindTables.dashSymbol[static_cast<size_t>(kind)] == symbol;
}

bool listedPlain(const ReportRequest& r, int32_t symbol, int16_t kind) {
    const SymbolEntry& e = entry(r.log.symbols, symbol);
    if (e.kind != kind || isDashOf(r, symbol, kind)) return false;
    if (kind != r.log.kindTables.kinds.hour && outsideScope(r, symbol)) return false;
    // A negative count marks a filtered item. Zero passes, unlike in the sorted reports, so a day
    // without hits is still listed.
    return !(r.settings.filterOn && e.count < 0);
}

bool outsideScope(const ReportRequest& r, int32_t symbol) {
    const std::vector<uint8_t>& inScope = r.totals.inScope;
    // Without marks nothing is outside; once there are marks, a symbol beyond their end counts as
    // outside.
    if (inScope.empty()) return false;
    if (symbol < 0 || static_cast<size_t>(symbol) >= inScope.size()) return true;
    return inScope[static_cast<size_t>(symbol)] == 0;
}
