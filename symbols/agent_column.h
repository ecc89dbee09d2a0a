// The user agents of a log: every distinct agent text once, and the column
// that gives each stored record its agent. The column is kept apart from the
// history store, so the history and everything counted from it stay as they
// would be without agents; like the history it holds an entry only where the
// value changes: "from this record on, the agent is n".
//
// Contract
// - Agent 0 is "no agent" (a record of a log without the agent field);
//   agents 1..count() are the texts the load met, without their quotes, in
//   the order first met. An agent never moves and is never removed.
// - The load fills the column through the agent field's action (the
//   registers hold the agent of the record being read) and the record's end
//   (appendChange); a rejected line leaves no trace because the register is
//   rolled back with the other fields'.
// - changes are ordered by position: the history position of the first
//   record's {Time} item they apply to. agentAt gives the agent of the record
//   whose time item is at `position`.
// - The classification (browser, system, robot of each agent) and the
//   filter marks of the agents are filled by the reports; the column only
//   holds them. An agent is filtered when the filter names its text.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "symbols/symbol_table.h"

struct AgentChange {
    int32_t position;  // history position of the first record's time item
    int32_t agent;
};

// The groups an agent falls in (0: none); each an index into its group list.
struct AgentGroups {
    int32_t browser = 0, system = 0, robot = 0;
};

// Case-sensitive hashing of the agent texts, by view.
struct AgentTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

inline constexpr size_t recentAgentSlots = 64;

struct AgentColumn {
    std::deque<std::string> texts{std::string()};  // by agent; 0 is the empty "no agent"
    std::unordered_map<std::string_view, int32_t, AgentTextHash, std::equal_to<>> index;
    std::vector<AgentChange> changes;
    int32_t lastStored = 0;  // the agent of the last stored record
    // The agents met last, by a few bytes of their text: most records repeat
    // one of a few recent agents, found so without hashing the whole text.
    std::array<int32_t, recentAgentSlots> recent{};

    // The classification, a cache the reports fill when first asked
    // (reports/agent_reports.h): by agent its groups, and the names of the
    // browser, system and robot groups (index 0 unused).
    mutable bool classified = false;
    mutable std::vector<AgentGroups> groups;
    mutable std::array<std::vector<std::string>, 3> groupNames;
    std::vector<uint8_t> filtered;  // by agent: 1 when the filter names it
    // The agents some stored record has: an agent with a '?' in it is met
    // first without the part from the '?' on, which is then a text of the
    // column that no record has.
    std::vector<uint8_t> carried;  // by agent: 1 when a record has it
    int32_t carriedCount = 0;

    int32_t count() const { return static_cast<int32_t>(texts.size()) - 1; }
    std::string_view text(int32_t agent) const {
        return agent > 0 && agent <= count() ? std::string_view(texts[static_cast<size_t>(agent)]) : std::string_view();
    }
    bool isFiltered(int32_t agent) const {
        return agent > 0 && static_cast<size_t>(agent) < filtered.size() && filtered[static_cast<size_t>(agent)] != 0;
    }
};

// The agent of `text`, added when new.
inline int32_t findOrAddAgent(AgentColumn& column, std::string_view text) {
    const auto found = column.index.find(text);
    if (found != column.index.end()) return found->second;
    column.texts.emplace_back(text);
    const int32_t agent = column.count();
    column.index.emplace(column.texts.back(), agent);
    return agent;
}

// The agent of `text` as findOrAddAgent gives it, asking the recent agents
// first.
inline int32_t findOrAddRecentAgent(AgentColumn& column, std::string_view text) {
    if (text.empty()) return findOrAddAgent(column, text);
    const size_t key = (text.size() * 31u + static_cast<unsigned char>(text[text.size() / 2]) * 7u +
                        static_cast<unsigned char>(text[text.size() - 1])) % recentAgentSlots;
    int32_t& slot = column.recent[key];
    if (slot != 0) {
        const std::string& known = column.texts[static_cast<size_t>(slot)];
        if (known.size() == text.size() && std::memcmp(known.data(), text.data(), text.size()) == 0) return slot;
    }
    slot = findOrAddAgent(column, text);
    return slot;
}

// The agent named `text`, or 0.
inline int32_t findAgent(const AgentColumn& column, std::string_view text) {
    const auto found = column.index.find(text);
    return found == column.index.end() ? 0 : found->second;
}

// Notes that the record whose time item is at `position` has `agent`.
inline void appendAgentChange(AgentColumn& column, int32_t position, int32_t agent) {
    if (agent == column.lastStored) return;
    column.changes.push_back({position, agent});
    column.lastStored = agent;
    if (agent <= 0) return;
    if (column.carried.size() <= static_cast<size_t>(agent)) column.carried.resize(static_cast<size_t>(agent) + 1, 0);
    if (column.carried[static_cast<size_t>(agent)] == 0) {
        column.carried[static_cast<size_t>(agent)] = 1;
        column.carriedCount += 1;
    }
}

// The agent of the record whose time item is at `position`.
inline int32_t agentAt(const AgentColumn& column, int32_t position) {
    const auto after = std::upper_bound(column.changes.begin(), column.changes.end(), position,
                                        [](int32_t p, const AgentChange& c) { return p < c.position; });
    return after == column.changes.begin() ? 0 : std::prev(after)->agent;
}

// Renews the agents' filter marks from the filter, which holds names: an
// agent is filtered when a filtered symbol has its text.
inline void markFilteredAgents(AgentColumn& column, const SymbolTable& symbols) {
    column.filtered.assign(static_cast<size_t>(column.count()) + 1, 0);
    if (!symbols.present()) return;
    for (int32_t agent = 1; agent <= column.count(); ++agent) {
        for (const int32_t s : symbolsNamed(symbols, column.text(agent))) {
            if (entry(symbols, s).count < 0) column.filtered[static_cast<size_t>(agent)] = 1;
        }
    }
}
