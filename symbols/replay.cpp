// Replay of the history: one walk over the items that rebuilds every field
// of every record in the current-record registers and, at each record's
// closing {Time} item, counts it (hits, bytes), hands it to the history
// report, or sums it per day for the tracking report. accumulate() runs the
// counting walk and the totals pass that the general statistics and the
// names pane read; the history and tracking reports drive the other modes.
#include <cstdio>

#include "engine/engine.h"

namespace {

// The replay actions, in the numbering replayActionOf holds.
enum ReplayAction : int16_t {
    actionClient = 0,
    actionCode = 1,
    actionDns = 2,
    actionDate = 3,
    actionFile = 4,
    actionSearch = 5,
    actionSize = 6,
    actionSource = 7,
    actionTime = 8,
    actionUser = 9,
    actionHour = 10,
};

// Bits of ReplayState::filteredFields: the fields that exclude a record.
constexpr uint8_t filteredVisitor = 1;
constexpr uint8_t filteredUser = 2;
constexpr uint8_t filteredCode = 4;
constexpr uint8_t filteredFile = 8;

bool isFiltered(const EngineContext& ctx, int32_t symbol) {
    return symbol > 0 && symbol < ctx.symbols.symbolCount && ctx.symbols.entries[symbol].count < 0;
}

int32_t linkOf(const EngineContext& ctx, int32_t symbol) {
    return symbol > 0 && symbol < ctx.symbols.symbolCount ? ctx.symbols.entries[symbol].link : 0;
}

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
void countRecord(EngineContext& ctx, int64_t amount) {
    ReplayState& state = ctx.replayState;
    SymbolEntry* entries = ctx.symbols.entries.get();
    const bool filtered = state.filteredFields != 0;
    for (const auto member : countedRegisters) {
        const int32_t symbol = state.current.*member;
        if (symbol <= 0 || symbol >= ctx.symbols.symbolCount) continue;
        int32_t& count = entries[symbol].count;
        if (filtered && count >= 0) continue;
        count = saturatingAdd(count, amount);
    }
}

// The selection test of history and tracking mode; tracking leaves out the date.
bool matchesSelection(const ReplayState& state, bool testDate) {
    const Selection& sel = state.selection;
    const RecordRegisters& r = state.current;
    auto pass = [](int32_t wanted, int32_t value) { return wanted == 0 || wanted == value; };
    return (!testDate || pass(sel.selDate, r.date)) && pass(sel.selFile, r.file) &&
           pass(sel.selFileType, r.fileType) && pass(sel.selCode, r.code) &&
           pass(sel.selClient, r.client) && pass(sel.selDomain, r.domain) &&
           pass(sel.selDomainType, r.siteType) && pass(sel.selCountry, r.siteType) &&
           pass(sel.selUser, r.user) && pass(sel.selSource, r.source) &&
           pass(sel.selNewsgroup, r.sourceLink) && pass(sel.selSearch, r.search);
}

int64_t sizeValue(const EngineContext& ctx) {
    return linkOf(ctx, ctx.replayState.current.size);
}

// History mode at a record end. The record before this one is printed now,
// when the time to the next match is known. When printing it reaches the
// length limit, it stays the pending record: the next page starts at this
// record's closing item and prints it first.
void historyRecordEnd(EngineContext& ctx, int32_t timeSymbol) {
    ReplayState& state = ctx.replayState;
    if (state.filteredFields != 0 || !matchesSelection(state, true)) return;
    state.nextTime = timeSymbol;
    if (state.pendingValid) {
        printPendingRecord(ctx);
        if (state.stopRequested) return;
    }
    state.pending = state.current;
    state.pendingTime = timeSymbol;
    state.pendingValid = true;
}

void trackingRecordEnd(EngineContext& ctx) {
    ReplayState& state = ctx.replayState;
    const bool matched = state.filteredFields == 0 && matchesSelection(state, false);
    closeDay(ctx);
    if (matched) {
        const int64_t amount = ctx.settings.countBytes ? sizeValue(ctx) : 1;
        state.trackSum += amount;
    }
}

void recordEnd(EngineContext& ctx, int32_t timeSymbol) {
    switch (ctx.replayState.mode) {
    case replayHits: countRecord(ctx, 1); break;
    case replayBytes: countRecord(ctx, sizeValue(ctx)); break;
    case replayHistory: historyRecordEnd(ctx, timeSymbol); break;
    case replayTracking: trackingRecordEnd(ctx); break;
    default: break;
    }
}

void runAction(EngineContext& ctx, int16_t action, int32_t s) {
    ReplayState& state = ctx.replayState;
    RecordRegisters& r = state.current;
    const bool filterOn = ctx.settings.filterOn != 0;
    switch (action) {
    case actionClient: {
        state.filteredFields &= static_cast<uint8_t>(~filteredVisitor);
        r.client = s;
        r.domain = linkOf(ctx, s);
        r.siteType = linkOf(ctx, r.domain);
        if (r.siteType <= 0) {  // the client links straight to its type or country
            r.siteType = linkOf(ctx, s);
            r.domain = 0;
        }
        if (filterOn && (isFiltered(ctx, r.siteType) || isFiltered(ctx, r.domain) || isFiltered(ctx, s))) {
            state.filteredFields |= filteredVisitor;
        }
        break;
    }
    case actionDns:
        state.filteredFields &= static_cast<uint8_t>(~filteredVisitor);
        r.client = s;
        r.domain = 0;
        r.siteType = 0;
        if (filterOn && isFiltered(ctx, s)) state.filteredFields |= filteredVisitor;
        break;
    case actionUser:
        state.filteredFields &= static_cast<uint8_t>(~filteredUser);
        r.user = s;
        if (filterOn && isFiltered(ctx, s)) state.filteredFields |= filteredUser;
        break;
    case actionCode:
        state.filteredFields &= static_cast<uint8_t>(~filteredCode);
        r.code = s;
        if (filterOn && isFiltered(ctx, s)) state.filteredFields |= filteredCode;
        break;
    case actionFile:
        state.filteredFields &= static_cast<uint8_t>(~filteredFile);
        r.file = s;
        r.fileType = linkOf(ctx, s);
        if (filterOn && (isFiltered(ctx, s) || isFiltered(ctx, r.fileType))) {
            state.filteredFields |= filteredFile;
        }
        break;
    case actionSource:
        r.source = s;
        r.sourceLink = linkOf(ctx, s);
        break;
    case actionDate: r.date = s; break;
    case actionHour: r.hour = s; break;
    case actionSize: r.size = s; break;
    case actionSearch: r.search = s; break;
    case actionTime: recordEnd(ctx, s); break;
    default: break;
    }
}

void addLengthLimitLine(EngineContext& ctx) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "* Length limit reached at %d lines, double click here to see more ...",
                  static_cast<int>(ctx.settings.lengthLimit));
    ctx.out().addLine(line);
}

// Totals and member counters from the counts the walk left.
void totalsPass(EngineContext& ctx) {
    ReportTotals& t = ctx.totals;
    t = ReportTotals{};
    const KindNumbers& k = ctx.kindTables.kinds;
    const bool filterOn = ctx.settings.filterOn != 0;
    SymbolEntry* entries = ctx.symbols.entries.get();
    const int32_t symbolCount = ctx.symbols.symbolCount;
    for (int32_t i = grammarSymbolCount; i < symbolCount; ++i) {
        SymbolEntry& e = entries[i];
        if (e.kind >= 1 && e.kind <= dashSymbolCount &&
            ctx.kindTables.dashSymbol[static_cast<size_t>(e.kind)] == i) {
            continue;
        }
        const int32_t magnitude = countMagnitude(e.count);
        if (e.kind == k.date) ++t.days;
        // A size's count is the number of records with that size; a filtered
        // size still moved its bytes, so its magnitude counts.
        if (e.kind == k.size && e.link > 0) t.bytesTransferred += int64_t{magnitude} * e.link;

        const bool listed = magnitude != 0 && !(filterOn && e.count < 0);
        if (!listed || e.kind == 0) continue;
        if (e.kind == k.date) {
            t.countTotal += magnitude;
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
}

}  // namespace

void replay(EngineContext& ctx, int32_t startPosition) {
    ReplayState& state = ctx.replayState;
    if (!ctx.history.present() || !ctx.symbols.present()) return;
    const int32_t* items = ctx.history.items.get();
    const SymbolEntry* entries = ctx.symbols.entries.get();
    const int32_t symbolCount = ctx.symbols.symbolCount;
    const int32_t end = ctx.history.historyCount;
    const auto& actionOf = ctx.kindTables.replayActionOf;

    int32_t i = state.resumeAt != 0 ? state.resumeAt : startPosition;
    if (i < 1) i = 1;
    const int32_t first = i;
    for (; i < end; ++i) {
        const int32_t s = items[i];
        if (s < 0 || s >= symbolCount) continue;
        const int16_t kind = entries[s].kind;
        if (kind < 0 || kind >= replayActionTableLength) continue;
        runAction(ctx, actionOf[static_cast<size_t>(kind)], s);
        if (state.stopRequested) {
            state.resumeAt = i;
            addLengthLimitLine(ctx);
            break;
        }
    }
    if (state.resumeAt <= first) state.resumeAt = 0;
}

void finishReplay(EngineContext& ctx) {
    ReplayState& state = ctx.replayState;
    if (state.mode == replayHistory) {
        if (!state.stopRequested && state.pendingValid) {
            state.nextTime = 0;
            printPendingRecord(ctx);
            if (state.stopRequested) {
                // The last record itself reached the limit: the next page
                // starts past the last item and prints it alone.
                state.resumeAt = ctx.history.historyCount;
                addLengthLimitLine(ctx);
            } else {
                state.pendingValid = false;
            }
        }
        // A stopped page ends with one blank line after the "*" line; its
        // pending record waits for the next page.
        if (state.stopRequested) ctx.out().addLine(" ");
    } else if (state.mode == replayTracking) {
        state.current.date = 0;
        closeDay(ctx);
    }
}

void clearSelection(EngineContext& ctx) { ctx.replayState.selection = Selection{}; }

void closeDay(EngineContext& ctx) {
    ReplayState& state = ctx.replayState;
    if (state.trackDate != state.current.date && state.trackDate != 0) {
        // The list keeps its first dayListDays days; later days are dropped.
        if (state.days && state.dayCount < ctx.limits.dayListDays) {
            state.days[static_cast<size_t>(state.dayCount)] = {state.trackDate, state.trackSum};
            ++state.dayCount;
        }
        state.trackSum = 0;
    }
    state.trackDate = state.current.date;
}

void accumulate(EngineContext& ctx) {
    if (!ctx.symbols.present()) return;
    clearCountsForAccumulation(ctx);
    ReplayState& state = ctx.replayState;
    state.mode = ctx.settings.countBytes ? replayBytes : replayHits;
    state.stopRequested = false;
    state.resumeAt = 0;
    state.linesOnPage = 0;
    replay(ctx, ctx.history.replayStart);
    restoreFilterMarks(ctx, true);
    totalsPass(ctx);
}
