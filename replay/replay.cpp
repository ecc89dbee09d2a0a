// The replay walk: rebuilds every field of every record in the cursor's
// registers, one item at a time by the replay action of the item's kind,
// and at each record's closing {Time} item hands the record to the handler
// with its filter and selection verdicts.
#include "replay/replay.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "logread/grammar.h"

namespace {

// The replay actions, in the numbering replayActionOf holds: the field
// action that stored the kind's symbols (the hour's symbols come from the
// date's second production, whose action is the parse's end).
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
static_assert(actionClient == static_cast<int16_t>(FieldAction::clientHostName));
static_assert(actionCode == static_cast<int16_t>(FieldAction::statusCode));
static_assert(actionDns == static_cast<int16_t>(FieldAction::clientAddress));
static_assert(actionDate == static_cast<int16_t>(FieldAction::dateAndTime));
static_assert(actionFile == static_cast<int16_t>(FieldAction::request));
static_assert(actionSearch == static_cast<int16_t>(FieldAction::search));
static_assert(actionSize == static_cast<int16_t>(FieldAction::size));
static_assert(actionSource == static_cast<int16_t>(FieldAction::referrer));
static_assert(actionTime == static_cast<int16_t>(FieldAction::endOfRecord));
static_assert(actionUser == static_cast<int16_t>(FieldAction::userName));
static_assert(actionHour == static_cast<int16_t>(FieldAction::finishParse));

// The register each replay action sets (the client's and the address's
// are one), -1 for the record's end.
constexpr std::array<int8_t, 11> registerOfAction = {0, 1, 0, 2, 3, 4, 5, 6, -1, 7, 8};
static_assert(registerOfAction[actionClient] == registerOfAction[actionDns]);
static_assert(registerOfAction[actionTime] < 0);
static_assert(registerOfAction[actionHour] == replayRegisterCount - 1);

// Bits of ReplayCursor::filteredFields: the fields that exclude a record.
constexpr uint8_t filteredVisitor = 1;
constexpr uint8_t filteredUser = 2;
constexpr uint8_t filteredCode = 4;
constexpr uint8_t filteredFile = 8;

bool isFiltered(const SymbolTable& symbols, int32_t symbol) {
    return symbol > 0 && symbol < symbols.symbolCount && symbols.entries[symbol].count < 0;
}

int32_t linkOf(const SymbolTable& symbols, int32_t symbol) {
    return symbol > 0 && symbol < symbols.symbolCount ? symbols.entries[symbol].link : 0;
}

AgentGroups groupsOf(const AgentColumn* agents, int32_t agent) {
    if (agents == nullptr || agent <= 0 || static_cast<size_t>(agent) >= agents->groups.size()) return {};
    return agents->groups[static_cast<size_t>(agent)];
}

bool matchesSelection(const Selection& sel, const RecordRegisters& r, const AgentColumn* agents) {
    auto pass = [](int32_t wanted, int32_t value) { return wanted == 0 || wanted == value; };
    if (sel.selAgent != 0 || sel.selBrowser != 0 || sel.selSystem != 0 || sel.selRobot != 0) {
        const AgentGroups g = groupsOf(agents, r.agent);
        if (!pass(sel.selAgent, r.agent) || !pass(sel.selBrowser, g.browser) || !pass(sel.selSystem, g.system) ||
            !pass(sel.selRobot, g.robot)) {
            return false;
        }
    }
    return pass(sel.selDate, r.date) && pass(sel.selFile, r.file) &&
           pass(sel.selFileType, r.fileType) && pass(sel.selCode, r.code) &&
           pass(sel.selClient, r.client) && pass(sel.selDomain, r.domain) &&
           pass(sel.selDomainType, r.siteType) && pass(sel.selCountry, r.siteType) &&
           pass(sel.selUser, r.user) && pass(sel.selSource, r.source) &&
           pass(sel.selNewsgroup, r.sourceLink) && pass(sel.selSearch, r.search) &&
           pass(sel.selAddressCountry, r.addressCountry);
}

int32_t addressCountryOf(const std::vector<int32_t>* countries, int32_t symbol) {
    if (countries == nullptr || symbol < 0 || static_cast<size_t>(symbol) >= countries->size()) return 0;
    return (*countries)[static_cast<size_t>(symbol)];
}

// A selection of no item: what every record passes, a record of no field.
bool selectsEveryRecord(const Selection& selection) {
    return matchesSelection(selection, RecordRegisters{}, nullptr);
}

// The register of each scope field, in ScopeField's order.
constexpr std::array<int32_t RecordRegisters::*, 12> scopeRegisters = {
    &RecordRegisters::date,   &RecordRegisters::hour,     &RecordRegisters::file,
    &RecordRegisters::fileType, &RecordRegisters::code,   &RecordRegisters::client,
    &RecordRegisters::domain, &RecordRegisters::siteType, &RecordRegisters::user,
    &RecordRegisters::source, &RecordRegisters::sourceLink, &RecordRegisters::search,
};
static_assert(scopeRegisters.size() == static_cast<size_t>(ScopeField::search) + 1);

// The selection registers with the scope field each one names.
constexpr std::array<std::pair<int32_t Selection::*, ScopeField>, 12> selectionFields = {{
    {&Selection::selDate, ScopeField::date},         {&Selection::selFile, ScopeField::file},
    {&Selection::selFileType, ScopeField::fileType}, {&Selection::selCode, ScopeField::code},
    {&Selection::selClient, ScopeField::client},     {&Selection::selDomain, ScopeField::domain},
    {&Selection::selDomainType, ScopeField::siteType}, {&Selection::selCountry, ScopeField::siteType},
    {&Selection::selUser, ScopeField::user},         {&Selection::selSource, ScopeField::source},
    {&Selection::selNewsgroup, ScopeField::sourceLink}, {&Selection::selSearch, ScopeField::search},
}};

// No symbol has this index: the date no verdict was reached for yet.
constexpr int32_t noDateChecked = -1;

struct Walk {
    const ReplaySource& source;
    const Selection& selection;
    ReplayCursor& cursor;
    RecordHandler& handler;
    bool selectsAll;  // an empty selection: every record is selected
    bool scoped;      // the history's scope leaves records out
    int32_t checkedDate = noDateChecked;  // the date of the last range verdict
    bool dateInRange = false;
    size_t nextChange = 0;  // the agent column's next entry

    // Rebuilds the registers by one item; false when the handler stopped.
    bool step(int16_t action, int32_t s, int32_t position);
    bool inScope(const RecordRegisters& r);
};

// Dates are few and a record repeats its date item only when the date
// changes, so the range verdict is kept for the date it was reached for.
bool Walk::inScope(const RecordRegisters& r) {
    const RecordScope& scope = source.history.scope;
    if (scope.hasRange()) {
        if (r.date != checkedDate) {
            checkedDate = r.date;
            const std::optional<int32_t> day = r.date > 0 && r.date < source.symbols.symbolCount
                                                   ? dayOfDateText(nameOf(source.symbols, r.date))
                                                   : std::nullopt;
            dateInRange = day && scope.containsDay(*day);
        }
        if (!dateInRange) return false;
    }
    for (const ScopeGroup& group : scope.groups) {
        const int32_t value = r.*scopeRegisters[static_cast<size_t>(group.field)];
        if (std::find(group.symbols.begin(), group.symbols.end(), value) == group.symbols.end()) return false;
    }
    return true;
}

// Inlined into the walks' item loops: called for every item, it cost a call
// and a stack frame each (the 29 MB log's counts 6.3 against 5.6 ms).
[[gnu::always_inline]] inline bool Walk::step(int16_t action, int32_t s, int32_t position) {
    ReplayCursor& state = cursor;
    RecordRegisters& r = state.current;
    const SymbolTable& symbols = source.symbols;
    const bool filterOn = source.filterOn;
    switch (action) {
    case actionClient: {
        state.filteredFields &= static_cast<uint8_t>(~filteredVisitor);
        r.client = s;
        r.addressCountry = 0;
        r.domain = linkOf(symbols, s);
        r.siteType = linkOf(symbols, r.domain);
        if (r.siteType <= 0) {  // the client links straight to its type or country
            r.siteType = linkOf(symbols, s);
            r.domain = 0;
        }
        if (filterOn && (isFiltered(symbols, r.siteType) || isFiltered(symbols, r.domain) || isFiltered(symbols, s))) {
            state.filteredFields |= filteredVisitor;
        }
        break;
    }
    case actionDns:
        state.filteredFields &= static_cast<uint8_t>(~filteredVisitor);
        r.client = s;
        r.domain = 0;
        r.siteType = 0;
        r.addressCountry = addressCountryOf(source.addressCountries, s);
        if (filterOn && isFiltered(symbols, s)) state.filteredFields |= filteredVisitor;
        break;
    case actionUser:
        state.filteredFields &= static_cast<uint8_t>(~filteredUser);
        r.user = s;
        if (filterOn && isFiltered(symbols, s)) state.filteredFields |= filteredUser;
        break;
    case actionCode:
        state.filteredFields &= static_cast<uint8_t>(~filteredCode);
        r.code = s;
        if (filterOn && isFiltered(symbols, s)) state.filteredFields |= filteredCode;
        break;
    case actionFile:
        state.filteredFields &= static_cast<uint8_t>(~filteredFile);
        r.file = s;
        r.fileType = linkOf(symbols, s);
        if (filterOn && (isFiltered(symbols, s) || isFiltered(symbols, r.fileType))) {
            state.filteredFields |= filteredFile;
        }
        break;
    case actionSource:
        r.source = s;
        r.sourceLink = linkOf(symbols, s);
        break;
    case actionDate: r.date = s; break;
    case actionHour: r.hour = s; break;
    case actionSize: r.size = s; break;
    case actionSearch: r.search = s; break;
    case actionTime: {
        bool agentFiltered = false;
        if (source.agents != nullptr) {
            const std::vector<AgentChange>& changes = source.agents->changes;
            while (nextChange < changes.size() && changes[nextChange].position <= position) {
                r.agent = changes[nextChange++].agent;
            }
            agentFiltered = filterOn && source.agents->isFiltered(r.agent);
        }
        if (scoped && !inScope(r)) return true;
        const ReplayRecord record{r, s, state.filteredFields != 0 || agentFiltered,
                                  selectsAll || matchesSelection(selection, r, source.agents)};
        return handler.record(record);
    }
    default: break;
    }
    return true;
}

}  // namespace

ScopeField scopeFieldOf(int32_t Selection::*selection) {
    for (const auto& [member, field] : selectionFields) {
        if (member == selection) return field;
    }
    return ScopeField::date;
}

namespace {

// The replay action of symbol `s`, or -1 for an item the walk passes over.
int16_t actionOfSymbol(const SymbolTable& symbols, const KindTables& kinds, int32_t s) {
    if (s < 0 || s >= symbols.symbolCount) return -1;
    const int16_t kind = symbols.entries[s].kind;
    if (kind < 0 || kind >= replayActionTableLength) return -1;
    return kinds.replayActionOf[static_cast<size_t>(kind)];
}

int16_t actionOfItem(const ReplaySource& source, int32_t s) { return actionOfSymbol(source.symbols, source.kinds, s); }

// The action of item `s` through the source's per-symbol actions, when it
// has them for every symbol (see ReplaySource::itemActions).
class ItemActions {
public:
    explicit ItemActions(const ReplaySource& source)
        : source_(source),
          actions_(source.itemActions != nullptr &&
                           source.itemActions->size() == static_cast<size_t>(std::max(source.symbols.symbolCount, 0))
                       ? source.itemActions->data()
                       : nullptr) {}
    bool fromTable() const { return actions_ != nullptr; }
    // REQUIRES: fromTable() and 0 <= s < symbolCount.
    int16_t inTable(int32_t s) const { return actions_[s]; }
    int16_t operator()(int32_t s) const {
        return actions_ != nullptr && s >= 0 && s < source_.symbols.symbolCount ? int16_t{actions_[s]}
                                                                                : actionOfItem(source_, s);
    }

private:
    const ReplaySource& source_;
    const int8_t* actions_;
};

// The walk over positions [i, end), each item's action from `actionOf`:
// true when the handler stopped it, at i.
template <class ActionOf>
bool walkItems(Walk& walk, const int32_t* items, int32_t& i, int32_t end, int32_t symbolCount, ActionOf actionOf) {
    for (; i < end; ++i) {
        const int32_t s = items[i];
        if (s < 0 || s >= symbolCount) continue;
        const int16_t action = actionOf(s);
        if (action < 0) continue;
        if (!walk.step(action, s, i)) return true;
    }
    return false;
}

int8_t registerOf(int16_t action) {
    return action >= 0 && static_cast<size_t>(action) < registerOfAction.size()
               ? registerOfAction[static_cast<size_t>(action)]
               : -1;
}

}  // namespace

bool replay(const ReplaySource& source, const Selection& selection, ReplayCursor& cursor,
            RecordHandler& handler) {
    return replayUntil(source, selection, cursor, source.history.historyCount, handler);
}

bool replayUntil(const ReplaySource& source, const Selection& selection, ReplayCursor& cursor, int32_t end,
                 RecordHandler& handler) {
    if (!source.history.present() || !source.symbols.present()) return false;
    const int32_t* items = source.history.items.get();
    const int32_t symbolCount = source.symbols.symbolCount;
    end = std::min(end, source.history.historyCount);
    Walk walk{source, selection, cursor, handler, selectsEveryRecord(selection), source.history.scope.active()};

    int32_t i = cursor.position != 0 ? cursor.position : firstHistoryPosition;
    if (i < firstHistoryPosition) i = firstHistoryPosition;
    const int32_t first = i;
    if (source.agents != nullptr) {
        // The entries before the first record walked are in the registers.
        const std::vector<AgentChange>& changes = source.agents->changes;
        walk.nextChange = static_cast<size_t>(
            std::lower_bound(changes.begin(), changes.end(), i,
                             [](const AgentChange& c, int32_t p) { return c.position < p; }) -
            changes.begin());
        cursor.current.agent = walk.nextChange == 0 ? 0 : changes[walk.nextChange - 1].agent;
    }
    const ItemActions actions(source);
    const bool stopped =
        actions.fromTable()
            ? walkItems(walk, items, i, end, symbolCount, [&](int32_t s) { return actions.inTable(s); })
            : walkItems(walk, items, i, end, symbolCount, [&](int32_t s) { return actionOfItem(source, s); });
    cursor.position = stopped && i > first ? i : 0;
    return stopped;
}

int32_t recordStartAfter(const ReplaySource& source, int32_t position) {
    const int32_t end = source.history.historyCount;
    if (!source.history.present() || !source.symbols.present()) return end;
    position = std::max(position, firstHistoryPosition);
    if (position == firstHistoryPosition) return position;
    // The record that begins here is the one after the time item before it.
    const int32_t* items = source.history.items.get();
    for (int32_t i = position - 1; i < end; ++i) {
        if (actionOfItem(source, items[i]) == actionTime) return i + 1;
    }
    return end;
}

std::vector<int8_t> replayActions(const SymbolTable& symbols, const KindTables& kinds) {
    static_assert(fieldActionCount <= INT8_MAX, "an action fits a byte");
    std::vector<int8_t> actions(static_cast<size_t>(std::max(symbols.symbolCount, 0)));
    for (int32_t s = 0; s < symbols.symbolCount; ++s) {
        actions[static_cast<size_t>(s)] = static_cast<int8_t>(actionOfSymbol(symbols, kinds, s));
    }
    return actions;
}

RegisterItems noRegisterItems() {
    RegisterItems none;
    none.fill(noRegisterItem);
    return none;
}

RegisterItems lastItems(const ReplaySource& source, int32_t from, int32_t to) {
    RegisterItems last = noRegisterItems();
    if (!source.history.present() || !source.symbols.present()) return last;
    const int32_t* items = source.history.items.get();
    to = std::min(to, source.history.historyCount);
    const ItemActions actionOf(source);
    for (int32_t i = std::max(from, firstHistoryPosition); i < to; ++i) {
        const int8_t r = registerOf(actionOf(items[i]));
        if (r >= 0) last[static_cast<size_t>(r)] = items[i];
    }
    return last;
}

void laterItems(RegisterItems& before, const RegisterItems& later) {
    for (size_t r = 0; r < before.size(); ++r) {
        if (later[r] != noRegisterItem) before[r] = later[r];
    }
}

ReplayCursor cursorAt(const ReplaySource& source, const RegisterItems& before, int32_t position) {
    ReplayCursor cursor;
    // The registers are independent of one another: each item sets its own,
    // whatever the order the walk met them in.
    struct NoRecords final : RecordHandler {
        bool record(const ReplayRecord&) override { return true; }
    } none;
    const Selection everything;
    Walk walk{source, everything, cursor, none, true, false};
    for (const int32_t s : before) {
        const int16_t action = actionOfItem(source, s);
        if (s != noRegisterItem && registerOf(action) >= 0) walk.step(action, s, position);
    }
    cursor.position = position;
    return cursor;
}
