// Replay of the history: one walk over the items that rebuilds every field
// of every record and hands each record, at its closing {Time} item, to a
// handler, the way a write batch is iterated into its handler. Counting
// (replay/counts.h), the history printer and the day tracker (reports/) are
// such handlers; the replay itself writes nothing.
//
// Contract
// - A walk goes from the cursor's position (0: the first record) to the end
//   of the history, or until the handler asks to stop. A stopped walk
//   leaves the cursor on the stopping record's time item, its registers as
//   they were there, so that the next walk on the same cursor hands the
//   same record over again first. A walk that stopped at the very item it
//   started from leaves the cursor at 0.
// - `filtered` says that the filter (when on) excludes the record: its
//   visitor, user, code or file (or their domain, type or country), or its
//   user agent, is in the filter. The agent comes from the log's agent
//   column (none when the source names no column). `selected` says that the record carries every item of the
//   selection (an empty selection selects every record).
// - Only the records of the history's scope (symbols/record_scope.h) are
//   handed over: a record outside it is passed over as if the log did not
//   have it, by every walk alike.
// - Items that name no symbol, or a symbol of a kind without a replay
//   action, are passed over.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "symbols/agent_column.h"
#include "symbols/history.h"
#include "symbols/symbol_table.h"
#include "symbols/vocabulary.h"

// Registers of one record as the replay reconstructs it.
struct RecordRegisters {
    int32_t date = 0, hour = 0, file = 0, fileType = 0, code = 0, client = 0, domain = 0,
            siteType = 0, user = 0, source = 0, sourceLink = 0, search = 0, size = 0;
    // The country symbol of a visitor known only by address, when the walk
    // was given the countries of the addresses (else 0).
    int32_t addressCountry = 0;
    int32_t agent = 0;  // symbols/agent_column.h
};

// The items a record must carry (0: any).
struct Selection {
    int32_t selDate = 0, selFile = 0, selFileType = 0, selCode = 0, selClient = 0, selDomain = 0,
            selDomainType = 0, selCountry = 0, selUser = 0, selSource = 0, selNewsgroup = 0,
            selSearch = 0;
    // The country an address is registered in: it stands for all its
    // addresses (the walk needs the source's addressCountries for it).
    int32_t selAddressCountry = 0;
    // An agent, or a browser, system or robot group of agents (their numbers
    // in the agent column).
    int32_t selAgent = 0, selBrowser = 0, selSystem = 0, selRobot = 0;
};

// The record field a scope group of a selection register names (a domain
// type and a country both name the site's type).
ScopeField scopeFieldOf(int32_t Selection::*selection);

// Where a walk stands: the next item and what the items before it built.
struct ReplayCursor {
    int32_t position = 0;        // 0: start at the first record
    RecordRegisters current;
    uint8_t filteredFields = 0;  // 1 visitor, 2 user, 4 code, 8 file
};

// One record as the handler sees it.
struct ReplayRecord {
    const RecordRegisters& fields;
    int32_t timeSymbol;
    bool filtered;
    bool selected;
};

class RecordHandler {
public:
    virtual ~RecordHandler() = default;
    // False stops the walk at this record.
    virtual bool record(const ReplayRecord& record) = 0;
};

// The loaded log a walk reads.
struct ReplaySource {
    const SymbolTable& symbols;
    const KindTables& kinds;
    const History& history;
    bool filterOn;
    const AgentColumn* agents = nullptr;  // nullptr: the records have no agent
    // Per symbol, the country of a visitor known only by address
    // (symbols/address_countries.h); nullptr: the walk knows none.
    const std::vector<int32_t>* addressCountries = nullptr;
    // Per symbol, its replay action as replayActions gives it: a walk reads
    // a byte for each item where it would read the item's entry. Read only
    // while it holds one action for every symbol of the table; else (and
    // when nullptr) the walk reads the entries.
    const std::vector<int8_t>* itemActions = nullptr;
};

// The replay action of every symbol of the table, by index, for
// ReplaySource::itemActions (-1: a symbol the walks pass over). Throws
// std::bad_alloc when there is no memory for it.
std::vector<int8_t> replayActions(const SymbolTable& symbols, const KindTables& kinds);

// Walks the history from `cursor` into `handler`. Returns true when the
// handler stopped the walk.
bool replay(const ReplaySource& source, const Selection& selection, ReplayCursor& cursor,
            RecordHandler& handler);

// Stretches of one history walked on their own, side by side, each record
// handed over with exactly the fields and verdicts one walk gives it:
// - recordStartAfter(source, position): the first item of the first
//   record that begins at or after `position` (the history's end if none).
// - lastItems(source, from, to): the last item of each register among the
//   positions [from, to), noRegisterItem where none is: what a walk over
//   them leaves in its registers. laterItems lays the items of a later
//   stretch over those of the stretches before it.
// - cursorAt(source, before, position): the cursor of a walk from the first
//   record as it comes to `position`, the first item of a record, given the
//   last items of the history before it.
// - replayUntil: replay, ending before position `end`.
inline constexpr int replayRegisterCount = 9;
inline constexpr int32_t noRegisterItem = -1;
using RegisterItems = std::array<int32_t, replayRegisterCount>;
RegisterItems noRegisterItems();
int32_t recordStartAfter(const ReplaySource& source, int32_t position);
RegisterItems lastItems(const ReplaySource& source, int32_t from, int32_t to);
void laterItems(RegisterItems& before, const RegisterItems& later);
ReplayCursor cursorAt(const ReplaySource& source, const RegisterItems& before, int32_t position);
bool replayUntil(const ReplaySource& source, const Selection& selection, ReplayCursor& cursor, int32_t end,
                 RecordHandler& handler);
