// Counting: the handler that adds each record's hits or bytes to the
// symbols of its fields, and the totals pass over the counts it left.
#include "replay/counts.h"

#include "replay/replay.h"

namespace {

// The twelve registers a counting walk adds the record to, in their order.
constexpr int32_t RecordRegisters::*countedRegisters[] = {
    &RecordRegisters::date,   &RecordRegisters::hour,       &RecordRegisters::file,
    &RecordRegisters::fileType, &RecordRegisters::code,     &RecordRegisters::client,
    &RecordRegisters::domain, &RecordRegisters::siteType,   &RecordRegisters::user,
    &RecordRegisters::source, &RecordRegisters::sourceLink, &RecordRegisters::search,
};

// Hits and bytes: an unfiltered record counts for all twelve of its symbols,
// a filtered one only for its filtered symbols. Register 0 (a field no record
// carried yet) counts for nothing.
void countRecord(SymbolTable& symbols, const ReplayRecord& record, int64_t amount) {
    SymbolEntry* entries = symbols.entries.get();
    const bool filtered = record.filtered;
    for (const auto member : countedRegisters) {
        const int32_t symbol = record.fields.*member;
        if (symbol <= 0 || symbol >= symbols.symbolCount) continue;
        int64_t& count = entries[symbol].count;
        if (filtered && count >= 0) continue;
        count = saturatingAdd(count, amount);
    }
}

class Counter final : public RecordHandler {
public:
    Counter(SymbolTable& symbols, bool countBytes) : symbols_(symbols), countBytes_(countBytes) {}
    bool record(const ReplayRecord& record) override {
        countRecord(symbols_, record, countBytes_ ? sizeBytes(symbols_, record.fields.size) : 1);
        return true;
    }

private:
    SymbolTable& symbols_;
    bool countBytes_;
};

// Totals and member counters from the counts the walk left.
ReportTotals totalsPass(SymbolTable& symbols, const KindTables& kinds, bool filterOn) {
    ReportTotals t;
    const KindNumbers& k = kinds.kinds;
    SymbolEntry* entries = symbols.entries.get();
    const int32_t symbolCount = symbols.symbolCount;
    for (int32_t i = grammarSymbolCount; i < symbolCount; ++i) {
        SymbolEntry& e = entries[i];
        if (e.kind >= 1 && e.kind <= dashSymbolCount &&
            kinds.dashSymbol[static_cast<size_t>(e.kind)] == i) {
            continue;
        }
        const int64_t magnitude = countMagnitude(e.count);
        if (e.kind == k.date) ++t.days;
        // A size's count is the number of records with that size; a filtered
        // size still moved its bytes, so its magnitude counts.
        if (e.kind == k.size && e.link > 0) {
            int64_t bytes = 0;
            if (__builtin_mul_overflow(magnitude, sizeBytes(symbols, i), &bytes) ||
                __builtin_add_overflow(t.bytesTransferred, bytes, &t.bytesTransferred)) {
                t.bytesTransferred = INT64_MAX;
            }
        }

        const bool listed = magnitude != 0 && !(filterOn && e.count < 0);
        if (!listed || e.kind == 0) continue;
        if (e.kind == k.date) {
            t.countTotal = saturatingAdd(t.countTotal, magnitude);
        } else if (e.kind == k.file) {
            ++t.webFiles;
            if (e.link > 0 && e.link < symbolCount) --entries[e.link].link;
        } else if (e.kind == k.domain) {
            ++t.domains;
            if (e.link > 0 && e.link < symbolCount) --entries[e.link].link;
        } else if (e.kind == k.fileType) {
            ++t.fileTypes;
        } else if (e.kind == k.fileCode) {
            ++t.fileCodes;
        } else if (e.kind == k.client) {
            ++t.visitors;
        } else if (e.kind == k.domType) {
            ++t.domainTypes;
        } else if (e.kind == k.country) {
            ++t.countries;
        } else if (e.kind == k.dns) {
            ++t.ipVisitors;
        } else if (e.kind == k.userName) {
            ++t.userNames;
        } else if (e.kind == k.source) {
            ++t.referringSites;
        } else if (e.kind == k.newsGroup) {
            ++t.newsgroups;
        } else if (e.kind == k.search) {
            ++t.searches;
        } else if (e.kind == k.keyword) {
            ++t.keywords;
        }
    }
    return t;
}

}  // namespace

ReportTotals accumulate(SymbolTable& symbols, const KindTables& kinds, const History& history,
                        bool countBytes, bool filterOn, const AgentColumn* agents) {
    if (!symbols.present()) return {};
    clearCountsForAccumulation(symbols, kinds.kinds);
    Counter counter(symbols, countBytes);
    ReplayCursor cursor;
    replay({symbols, kinds, history, filterOn, agents}, Selection{}, cursor, counter);
    restoreFilterMarks(symbols, kinds.kinds, true);
    return totalsPass(symbols, kinds, filterOn);
}
