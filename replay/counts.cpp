// Counting: the handler that adds each record's hits or bytes to the
// symbols of its fields, and the totals pass over the counts it left.
#include "replay/counts.h"

#include <algorithm>
#include <new>
#include <span>
#include <system_error>
#include <thread>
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
// a filtered one only for its filtered symbols (a count's sign is its filter
// mark, which the counting keeps). Register 0 (a field no record carried
// yet) counts for nothing. `add` takes each symbol the record counts for.
template <class Add>
void forEachCounted(const SymbolTable& symbols, const ReplayRecord& record, Add add) {
    const SymbolEntry* entries = symbols.entries.get();
    const bool filtered = record.filtered;
    for (const auto member : countedRegisters) {
        const int32_t symbol = record.fields.*member;
        if (symbol <= 0 || symbol >= symbols.symbolCount) continue;
        if (filtered && entries[symbol].count >= 0) continue;
        add(symbol);
    }
}

void countRecord(SymbolTable& symbols, const ReplayRecord& record, int64_t amount) {
    SymbolEntry* entries = symbols.entries.get();
    forEachCounted(symbols, record, [&](int32_t s) { entries[s].count = saturatingAdd(entries[s].count, amount); });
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

// What the records of one stretch of the history add to each symbol, kept
// apart from the table's counts (which other stretches read for their
// filter marks meanwhile): each count from 0, saturating at INT64_MAX. The
// sum of the stretches' additions is the walk's own: the additions are
// never negative, so their saturating sum does not depend on the order.
class StretchCounter final : public RecordHandler {
public:
    StretchCounter(const SymbolTable& symbols, bool countBytes, std::vector<int64_t>& added)
        : symbols_(symbols), countBytes_(countBytes), added_(added) {}
    bool record(const ReplayRecord& record) override {
        const int64_t amount = countBytes_ ? sizeBytes(symbols_, record.fields.size) : 1;
        forEachCounted(symbols_, record, [&](int32_t s) {
            int64_t& added = added_[static_cast<size_t>(s)];
            added = saturatingAdd(added, amount);
        });
        return true;
    }

private:
    const SymbolTable& symbols_;
    bool countBytes_;
    std::vector<int64_t>& added_;
};

// Runs `work(t)` once for each t = 0..count-1: t = 0 on the calling thread
// and the others each on a thread of its own, or on the calling thread
// where no thread can be had.
template <class Work>
void sideBySide(size_t count, Work work) {
    std::vector<std::thread> threads;
    size_t next = 1;
    try {
        for (; next < count; ++next) threads.emplace_back(work, next);
    } catch (const std::system_error&) {
        // The rest on this thread.
    }
    for (size_t t = next; t < count; ++t) work(t);
    work(size_t{0});
    for (std::thread& thread : threads) thread.join();
}

// The unscoped walk of the counts on several threads: the history cut at
// record starts into stretches, the last items of each found side by side
// (what the walk carries from one stretch into the next), then the
// stretches counted side by side from their cursors and the additions
// summed into the table's counts.
// False, with nothing counted, when there is no memory for the stretches'
// additions.
bool countInStretches(SymbolTable& symbols, const ReplaySource& source, bool countBytes, size_t stretches) {
    std::vector<int32_t> starts{firstHistoryPosition};
    const int32_t end = source.history.historyCount;
    const int64_t items = end - firstHistoryPosition;
    for (size_t t = 1; t < stretches; ++t) {
        const auto rough = static_cast<int32_t>(firstHistoryPosition + items * static_cast<int64_t>(t) /
                                                static_cast<int64_t>(stretches));
        starts.push_back(std::max(starts.back(), recordStartAfter(source, rough)));
    }
    starts.push_back(end);

    std::vector<RegisterItems> last(stretches, noRegisterItems());
    std::vector<std::vector<int64_t>> added(stretches);
    const auto size = static_cast<size_t>(symbols.symbolCount);
    try {
        for (std::vector<int64_t>& a : added) a.reserve(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each thread writes its additions' zeros itself, into the room taken.
    sideBySide(stretches, [&](size_t t) {
        if (t + 1 < stretches) last[t] = lastItems(source, starts[t], starts[t + 1]);
        added[t].resize(size, 0);
    });
    std::vector<RegisterItems> before(stretches, noRegisterItems());
    for (size_t t = 1; t < stretches; ++t) {
        before[t] = before[t - 1];
        laterItems(before[t], last[t - 1]);
    }
    sideBySide(stretches, [&](size_t t) {
        if (starts[t] >= starts[t + 1]) return;
        ReplayCursor cursor = cursorAt(source, before[t], starts[t]);
        StretchCounter counter(symbols, countBytes, added[t]);
        replayUntil(source, Selection{}, cursor, starts[t + 1], counter);
    });
    // The sums, a part of the symbols on each thread (every thread read its
    // filter marks before; nothing reads them now).
    SymbolEntry* entries = symbols.entries.get();
    const auto sum = [&](size_t t) {
        const size_t stop = size * (t + 1) / stretches;
        for (size_t s = size * t / stretches; s < stop; ++s) {
            int64_t total = 0;
            for (const std::vector<int64_t>& a : added) total = saturatingAdd(total, a[s]);
            if (total != 0) entries[s].count = saturatingAdd(entries[s].count, total);
        }
    };
    sideBySide(stretches, sum);
    return true;
}

// One more member of type `type`: its link counts its members, downwards.
// A file or domain whose name's type is a symbol of another kind (a file
// named like an extension, ".html", is its own type) leaves that link
// alone: it is the symbol's own link, which the walks read.
void countMember(SymbolEntry* entries, int32_t symbolCount, int32_t type, int16_t kind, int16_t otherKind) {
    if (type <= 0 || type >= symbolCount) return;
    SymbolEntry& e = entries[type];
    if (e.kind == kind || e.kind == otherKind) --e.link;
}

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
            countMember(entries, symbolCount, e.link, k.fileType, k.fileType);
        } else if (e.kind == k.domain) {
            ++t.domains;
            countMember(entries, symbolCount, e.link, k.domType, k.country);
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
                        const SearchKeywords* keywords, const AccumulateThreads& threads) {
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
    // Each item's action is read from a byte of its own rather than from
    // the item's entry; without memory for the bytes (`actions` stays
    // empty), from the entries.
    std::vector<int8_t> actions;
    try {
        actions = replayActions(symbols, kinds);
    } catch (const std::bad_alloc&) {
    }
    ReplaySource source{symbols, kinds, history, filterOn, agents};
    source.itemActions = &actions;
    // Under a scope the walk marks what it met and counts the keywords, and
    // takes one thread.
    const int64_t items = history.historyCount - firstHistoryPosition;
    const auto stretches = static_cast<size_t>(
        std::clamp<int64_t>(items / std::max(threads.fewestItems, 1), 1, std::max(threads.threads, 1)));
    if (scoped || stretches < 2 || !countInStretches(symbols, source, countBytes, stretches)) {
        ReplayCursor cursor;
        replay(source, Selection{}, cursor, counter);
    }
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
