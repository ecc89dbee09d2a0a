// Counting: the handler that adds each record's hits or bytes to the
// symbols of its fields, and the totals pass over the counts it left.
#include "replay/counts.h"

#include <span>
#include <utility>
#include <vector>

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

// The symbols a record of the scope carries.
void markRecord(std::vector<uint8_t>& inScope, const ReplayRecord& record) {
    for (const auto member : countedRegisters) {
        const int32_t symbol = record.fields.*member;
        if (symbol > 0 && static_cast<size_t>(symbol) < inScope.size()) inScope[static_cast<size_t>(symbol)] = 1;
    }
}

// What one occurrence of a keyword adds to its count.
constexpr int64_t keywordOccurrence = 1;

class Counter final : public RecordHandler {
public:
    // `inScope` empty: no scope, nothing is marked. `keywords` nullptr: no
    // keyword is counted.
    Counter(SymbolTable& symbols, bool countBytes, std::vector<uint8_t>& inScope, const SearchKeywords* keywords)
        : symbols_(symbols), countBytes_(countBytes), inScope_(inScope), keywords_(keywords) {}
    bool record(const ReplayRecord& record) override {
        const int64_t bytes = sizeBytes(symbols_, record.fields.size);
        countRecord(symbols_, record, countBytes_ ? bytes : 1);
        bytesMoved_ = saturatingAdd(bytesMoved_, bytes);
        if (!inScope_.empty()) markRecord(inScope_, record);
        if (keywords_ != nullptr) countKeywords(record);
        return true;
    }
    // The bytes of every record handed over, filtered or not.
    int64_t bytesMoved() const { return bytesMoved_; }

private:
    // The keywords of the record's phrase, by the filter rule of its fields.
    // A keyword counts occurrences in either count mode, as the load counts
    // them. Runs of records share a phrase, so the last one's keywords are
    // kept.
    void countKeywords(const ReplayRecord& record) {
        const int32_t phrase = record.fields.search;
        if (phrase <= 0) return;
        if (phrase != lastPhrase_) {
            lastPhrase_ = phrase;
            phraseKeywords_ = keywords_->keywordsOf(phrase);
        }
        SymbolEntry* entries = symbols_.entries.get();
        for (const int32_t k : phraseKeywords_) {
            int64_t& count = entries[k].count;
            if (!inScope_.empty()) inScope_[static_cast<size_t>(k)] = 1;
            if (record.filtered && count >= 0) continue;
            count = saturatingAdd(count, keywordOccurrence);
        }
    }

    SymbolTable& symbols_;
    bool countBytes_;
    std::vector<uint8_t>& inScope_;
    const SearchKeywords* keywords_;
    int32_t lastPhrase_ = 0;
    std::span<const int32_t> phraseKeywords_;
    int64_t bytesMoved_ = 0;
};

// Totals and member counters from the counts the walk left.
// Under a scope (`inScope` not empty) a day counts when a record of the
// scope is on it.
ReportTotals totalsPass(SymbolTable& symbols, const KindTables& kinds, bool filterOn, std::vector<uint8_t> inScope) {
    ReportTotals t;
    const bool scoped = !inScope.empty();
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
        if (e.kind == k.date && (!scoped || inScope[static_cast<size_t>(i)] != 0)) ++t.days;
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
    t.inScope = std::move(inScope);
    return t;
}

}  // namespace

ReportTotals accumulate(SymbolTable& symbols, const KindTables& kinds, const History& history,
                        bool countBytes, bool filterOn, const AgentColumn* agents,
                        const SearchKeywords* keywords) {
    if (!symbols.present()) return {};
    clearCountsForAccumulation(symbols, kinds.kinds);
    const bool scoped = history.scope.active();
    // The load counted the keywords of the whole log; a scope counts its own.
    const SearchKeywords* scopedKeywords = scoped ? keywords : nullptr;
    if (keywords != nullptr && !scoped) keywords->restoreLoadCounts(symbols);
    if (scopedKeywords != nullptr) {
        for (const int32_t k : scopedKeywords->keywords()) entry(symbols, k).count = clearedCount(entry(symbols, k).count);
    }
    std::vector<uint8_t> inScope(scoped ? static_cast<size_t>(symbols.symbolCount) : 0, 0);
    Counter counter(symbols, countBytes, inScope, scopedKeywords);
    ReplayCursor cursor;
    replay({symbols, kinds, history, filterOn, agents}, Selection{}, cursor, counter);
    restoreFilterMarks(symbols, kinds.kinds, true);
    if (scopedKeywords != nullptr) {
        for (const int32_t k : scopedKeywords->keywords()) {
            entry(symbols, k).count = restoredFilterMark(entry(symbols, k).count);
        }
    }
    ReportTotals totals = totalsPass(symbols, kinds, filterOn, std::move(inScope));
    // The sizes' counts are the whole log's: under a scope the bytes are
    // those of the records the walk handed over.
    if (scoped) totals.bytesTransferred = counter.bytesMoved();
    return totals;
}
