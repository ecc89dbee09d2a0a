// Reports 17 to 20 and their items. The agents are classified once per load
// into the column's cache; each report then replays the history once to give
// every agent its hits or bytes under the filter, adds the agents up into
// the report's items, sorts them and writes one line per item with its
// count and a bar, closed by a footer, as the other summary reports do.
#include "reports/agent_reports.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "reports/agent_classes.h"
#include "reports/catalog.h"
#include "reports/report_support.h"
#include "replay/replay.h"
#include "symbols/filter_file.h"
#include "symbols/kind_index.h"

namespace {

constexpr int64_t barLength = 30;
constexpr int32_t narrowestNameColumn = 10;
constexpr std::string_view robotsFile = "/robots.txt";
// The group lists of the column, by report.
constexpr size_t browserList = 0, systemList = 1, robotList = 2;

// Which list a report's items are: -1 for the agents themselves.
int listOf(int16_t number) {
    switch (number) {
    case reportBrowsersNumber: return static_cast<int>(browserList);
    case reportSystemsNumber: return static_cast<int>(systemList);
    case reportRobotsNumber: return static_cast<int>(robotList);
    default: return -1;
    }
}

// Any list other than the first two reads the robot number, so callers turn away the -1 of
// listOf() before they cast it to size_t and ask here.
int32_t groupOf(const AgentGroups& g, size_t list) {
    return list == browserList ? g.browser : list == systemList ? g.system : g.robot;
}

// The agents whose records fetched /robots.txt.
class RobotsFileReaders : public RecordHandler {
public:
    // `readers` is held by reference and indexed by agent number; it must be sized before the
    // replay and outlive this handler.
    RobotsFileReaders(int32_t file, std::vector<uint8_t>& readers) : file_(file), readers_(readers) {}
    bool record(const ReplayRecord& record) override {
        const auto agent = static_cast<size_t>(record.fields.agent);
        // The size test also drops a negative agent number, which the cast has turned into a huge
        // index.
        if (record.fields.file == file_ && agent < readers_.size()) readers_[agent] = 1;
        return true;
    }

private:
    int32_t file_;
    std::vector<uint8_t>& readers_;
};

// Per agent, its hits or bytes in the records the filter lets through, and
// whether it has any record at all.
class AgentCounter : public RecordHandler {
public:
    AgentCounter(const SymbolTable& symbols, bool countBytes, size_t agents)
        : symbols_(symbols), countBytes_(countBytes), counts(agents, 0), present(agents, 0) {}
    bool record(const ReplayRecord& record) override {
        const auto agent = static_cast<size_t>(record.fields.agent);
        if (agent >= counts.size()) return true;
        // Set before the filter test, so an agent whose records are all filtered out is still
        // known to occur. With five hits of which two are filtered, present is 1 and the count is
        // 3.
        present[agent] = 1;
        if (record.filtered) return true;
        counts[agent] = saturatingAdd(counts[agent], countBytes_ ? sizeBytes(symbols_, record.fields.size) : 1);
        return true;
    }

private:
    const SymbolTable& symbols_;
    bool countBytes_;

public:
    std::vector<int64_t> counts;
    std::vector<uint8_t> present;
};

// A robot's name: its browser family, or the agent's first word when the
// patterns know no family for it.
std::string robotName(const AgentClass& c, std::string_view agent) {
    if (c.browserFamily != otherFamily) return c.browserFamily;
    // "curl/8.1" gives "curl", and a text with no separator is kept whole, since substr() accepts
    // npos. A text that begins with a separator, such as "(compatible)", gives an empty word, and
    // the whole text is used instead.
    const size_t end = agent.find_first_of("/ ;(");
    const std::string_view word = agent.substr(0, end);
    return std::string(word.empty() ? agent : word);
}

// Numbers a name by its place in `names`, giving a repeated name the number it got first.
// classifyAgents() has already put an empty string in slot 0, so the first real name gets 1 and 0
// stays free for "no group". `names` and `index` must grow together.
int32_t groupNumber(std::vector<std::string>& names, std::unordered_map<std::string, int32_t>& index,
                    const std::string& name) {
    const auto [at, added] = index.emplace(name, static_cast<int32_t>(names.size()));
    if (added) names.push_back(name);
    return at->second;
}

struct Item {
    int32_t number;
    int64_t count;
    std::string_view name;
};

// 'a'..'z' compare as 'A'..'Z', as in the other summary reports.
bool nameBefore(const Item& a, const Item& b) {
    const size_t common = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ca = ascii::toUpper(static_cast<unsigned char>(a.name[i]));
        const auto cb = ascii::toUpper(static_cast<unsigned char>(b.name[i]));
        if (ca != cb) return ca < cb;
    }
    // With one name the start of the other, the shorter goes first: "Opera" before "Opera Mini".
    // Names that differ only in case compare equal, and the stable sort then leaves them in count
    // order.
    return a.name.size() < b.name.size();
}

// Sorts, cuts and prints the items, reordering and shrinking the caller's vector as it goes. An
// empty vector still gets its opening call and its footer, with zero totals.
void writeItems(const ReportRequest& ctx, std::vector<Item>& items, int16_t sortMode) {
    const ReportSettings& settings = ctx.settings;
    const auto byCount = [](const Item& a, const Item& b) { return a.count > b.count; };
    // Zero or a negative setting means no limit.
    const size_t top = settings.topItems > 0 ? static_cast<size_t>(settings.topItems) : 0;
    const size_t listed = items.size();
    int64_t allTotal = 0;
    // Taken before the cut below, so the total covers the items that a top list drops as well.
    for (const Item& item : items) allTotal = saturatingAdd(allTotal, item.count);
    // The count sort must come before the cut and the name sort after it, so the top items are
    // chosen by count whatever the order shown. With a top of 2, B 5, C 9 and a 7 are cut to C and
    // a, then listed by name as a, C. Equal counts keep the order in which agentReport() added
    // them, by ascending number.
    std::stable_sort(items.begin(), items.end(), byCount);
    if (top != 0 && items.size() > top) items.resize(top);
    if (sortMode != sortByCount) std::stable_sort(items.begin(), items.end(), nameBefore);

    // Raised to at least 1 so that a negative setting cannot become a huge size_t.
    const size_t columnWidth = static_cast<size_t>(std::max<int16_t>(settings.columnWidth, 1));
    size_t width = 0;
    int64_t largest = 0;
    for (const Item& item : items) {
        width = std::max(width, item.name.size());
        largest = std::max(largest, item.count);
    }
    // With a column width of 40, a longest name of 6 gives a column of 10, one of 25 gives 25 and
    // one of 60 gives 40.
    width = settings.variableWidth ? std::max(std::min(width, columnWidth), static_cast<size_t>(narrowestNameColumn))
                                   : columnWidth;
    // When all counts are zero, the scale passed on to the bars and the count width is still above
    // zero.
    if (largest == 0) largest = 1;
    const size_t counts = countWidth(largest);

    ReportSink& out = ctx.out;
    out.beginItems(allTotal);
    out.addLine(" ");
    int64_t sum = 0;
    LineBuffer line;
    for (const Item& item : items) {
        sum = saturatingAdd(sum, item.count);
        // The sink gets the whole name; only the printed line below is cut to the column width.
        out.addItem({item.name, {}, item.count});
        const bool cut = item.name.size() > columnWidth;
        line.clear().append(" ").append(item.name.substr(0, std::min(item.name.size(), columnWidth)));
        if (!cut) line.appendRepeated(' ', width > item.name.size() ? width - item.name.size() : 0);
        line.append(" ");
        appendCount(line, item.count, settings.countBytes != 0, counts);
        line.append("  |").appendRepeated(']', barOf(item.count, largest, barLength));
        // Every line is tagged with its item: an agent's text may hold the
        // double space that ends an item's text on a report line.
        out.addTaggedLine(line.view(), item.number);
    }
    if (sum != 0) out.addLine(" ");
    // True only if items were really dropped: a top of 10 with 7 items prints "7 items", not "Top
    // 7 items".
    const bool cutToTop = top != 0 && items.size() < listed;
    out.endItems({static_cast<int64_t>(items.size()), sum, allTotal, cutToTop, true});
    const CountText sumText = formatCount(sum);
    line.clear().appendFormat(" %s%d items, %s %s, filter is %s.", cutToTop ? "Top " : "",
                              static_cast<int>(items.size()), sumText.data(), countWord(settings).data(),
                              settings.filterOn ? "on" : "off");
    out.addLine(line.view());
    out.addLine(" ");
}

// Shared body of the four reports. The plain agent list needs no patterns and so works without a
// pattern file; the group reports stop with the classifier's message when it has none. Without
// symbols or history the report is written with no items.
void agentReport(const ReportRequest& ctx, int16_t number, int16_t sortMode) {
    const EngineContext& log = ctx.log;
    const AgentColumn& column = log.agents;
    const int list = listOf(number);
    if (list >= 0) {
        const AgentClassifier& classifier = sharedAgentClassifier();
        if (!classifier.ok()) {
            ctx.out.addLine(" ");
            ctx.out.addLine(" " + classifier.problem());
            ctx.out.addNotice(classifier.problem());
            return;
        }
        // Must come before the sums below, which read the groups and names it fills in.
        classifyAgents(log);
    }
    std::vector<Item> items;
    if (log.symbols.present() && log.history.present()) {
        // One slot more than there are agents, because agents are numbered from 1 and index the
        // vectors directly. Slot 0 is never listed.
        AgentCounter counter(log.symbols, ctx.settings.countBytes != 0, static_cast<size_t>(column.count()) + 1);
        ReplayCursor cursor;
        replay({log.symbols, log.kindTables, log.history, ctx.settings.filterOn != 0, &column}, Selection{}, cursor,
               counter);
        const bool filterOn = ctx.settings.filterOn != 0;
        if (list < 0) {
            for (int32_t agent = 1; agent <= column.count(); ++agent) {
                const auto a = static_cast<size_t>(agent);
                // With the filter off, an agent that occurs is listed even at a count of 0, as
                // when its records carry no bytes. With the filter on it needs at least 1.
                if (counter.present[a] == 0 || (filterOn && counter.counts[a] < 1)) continue;
                items.push_back({agent, counter.counts[a], column.text(agent)});
            }
        } else {
            const auto l = static_cast<size_t>(list);
            const std::vector<std::string>& names = column.groupNames[l];
            std::vector<int64_t> sums(names.size(), 0);
            std::vector<uint8_t> present(names.size(), 0);
            for (int32_t agent = 1; agent <= column.count(); ++agent) {
                const auto a = static_cast<size_t>(agent);
                const auto g = static_cast<size_t>(groupOf(column.groups[a], l));
                // Group 0 means the agent belongs to no item of this list, as for agents that are
                // not robots.
                if (g == 0 || counter.present[a] == 0) continue;
                present[g] = 1;
                sums[g] = saturatingAdd(sums[g], counter.counts[a]);
            }
            for (size_t g = 1; g < names.size(); ++g) {
                if (present[g] == 0 || (filterOn && sums[g] < 1)) continue;
                // The item only views the name, so the column's group names must not change until
                // writeItems() is done.
                items.push_back({static_cast<int32_t>(g), sums[g], names[g]});
            }
        }
    }
    writeItems(ctx, items, sortMode);
}

// The agents an item stands for.
std::vector<int32_t> agentsOfItem(const EngineContext& log, int16_t number, int32_t item) {
    std::vector<int32_t> agents;
    const int list = listOf(number);
    if (list < 0) {
        if (item > 0 && item <= log.agents.count()) agents.push_back(item);
        return agents;
    }
    // A negative item stands for every agent with a group in the list, which is how
    // editAgentFilter() asks for all robots. For the plain agent list above, a negative item gives
    // nothing.
    for (int32_t agent = 1; agent <= log.agents.count(); ++agent) {
        const int32_t g = groupOf(log.agents.groups[static_cast<size_t>(agent)], static_cast<size_t>(list));
        if (g != 0 && (g == item || item < 0)) agents.push_back(agent);
    }
    return agents;
}

}  // namespace

// Relies on the four report numbers being consecutive, with agents first and robots last.
bool isAgentReport(int16_t number) { return number >= reportAgentsNumber && number <= reportRobotsNumber; }

void reportAgents(const ReportRequest& r, int16_t sortMode) { agentReport(r, reportAgentsNumber, sortMode); }
void reportBrowsers(const ReportRequest& r, int16_t sortMode) { agentReport(r, reportBrowsersNumber, sortMode); }
void reportSystems(const ReportRequest& r, int16_t sortMode) { agentReport(r, reportSystemsNumber, sortMode); }
void reportRobots(const ReportRequest& r, int16_t sortMode) { agentReport(r, reportRobotsNumber, sortMode); }

void classifyAgents(const EngineContext& log) { classifyAgents(log, sharedAgentClassifier()); }

void classifyAgents(const EngineContext& log, const AgentClassifier& classifier) {
    const AgentColumn& column = log.agents;
    if (column.classified) return;
    // Set before the work, so a failed classifier or an absent symbol table also counts as done:
    // later calls return at once, with every group 0 and only the empty slot 0 in each name list.
    column.classified = true;
    const auto agents = static_cast<size_t>(column.count()) + 1;
    column.groups.assign(agents, AgentGroups{});
    for (std::vector<std::string>& names : column.groupNames) names.assign(1, std::string());
    if (!classifier.ok() || !log.symbols.present()) return;

    std::vector<uint8_t> readsRobotsFile(agents, 0);
    const int32_t file = itemOfReport(log, reportWebFilesNumber, robotsFile);
    if (file > 0 && log.history.present()) {
        RobotsFileReaders readers(file, readsRobotsFile);
        ReplayCursor cursor;
        // Replayed with the filter off, since the groups are kept for later reports and must not
        // depend on the filter in force now.
        replay({log.symbols, log.kindTables, log.history, false, &column}, Selection{}, cursor, readers);
    }
    std::vector<std::string_view> texts;
    texts.reserve(agents);
    // `texts` has no slot 0, unlike `groups`: agent 1 is classes[0] but groups[1], hence the agent
    // - 1 below.
    for (int32_t agent = 1; agent <= column.count(); ++agent) texts.push_back(column.text(agent));
    std::vector<AgentClass> classes;
    classifier.classifyMany(texts, classes);
    std::array<std::unordered_map<std::string, int32_t>, 3> index;
    for (int32_t agent = 1; agent <= column.count(); ++agent) {
        const std::string_view text = column.text(agent);
        const AgentClass& c = classes[static_cast<size_t>(agent - 1)];
        AgentGroups& g = column.groups[static_cast<size_t>(agent)];
        const std::string browser = c.browserMajor.empty() ? c.browserFamily : c.browserFamily + " " + c.browserMajor;
        std::string system = c.systemFamily;
        // Family "Mac OS X" with 10 and 15 becomes "Mac OS X 10.15"; without a major number the
        // minor one is left out too. Agents that yield the same text share one group.
        if (!c.systemMajor.empty()) system += " " + c.systemMajor + (c.systemMinor.empty() ? "" : "." + c.systemMinor);
        g.browser = groupNumber(column.groupNames[browserList], index[browserList], browser);
        g.system = groupNumber(column.groupNames[systemList], index[systemList], system);
        // Either sign is enough: the patterns call it a spider, or it fetched the robots file.
        // Other agents keep robot group 0.
        if (c.spider || readsRobotsFile[static_cast<size_t>(agent)] != 0) {
            g.robot = groupNumber(column.groupNames[robotList], index[robotList], robotName(c, text));
        }
    }
}

// Finds an item's number by its text, and takes `fallback` only if the text is unknown and the
// number is in range. Returns 0 when neither serves.
int32_t agentItemOf(const EngineContext& log, int16_t number, std::string_view text, int32_t fallback) {
    const int list = listOf(number);
    int32_t found = 0;
    if (list < 0) {
        found = findAgent(log.agents, text);
        if (found == 0 && fallback > 0 && fallback <= log.agents.count()) found = fallback;
        return found;
    }
    classifyAgents(log);
    const std::vector<std::string>& names = log.agents.groupNames[static_cast<size_t>(list)];
    for (size_t g = 1; g < names.size() && found == 0; ++g) {
        if (names[g] == text) found = static_cast<int32_t>(g);
    }
    if (found == 0 && fallback > 0 && static_cast<size_t>(fallback) < names.size()) found = fallback;
    return found;
}

// Adds or removes the names of all agents behind one item. Returns the number of those agents,
// which may be 0, or -1 for another report, an absent symbol table or an unknown item, or
// agentFilterFull when a fixed table lacks room.
int32_t editAgentFilter(EngineContext& log, int16_t number, std::string_view text, int32_t fallback, bool add) {
    if (!isAgentReport(number) || !log.symbols.present()) return -1;
    int32_t item = -1;
    if (!(number == reportRobotsNumber && text == allRobotsItem)) {
        item = agentItemOf(log, number, text, fallback);
        if (item == 0) return -1;
    } else {
        // The other branch classifies through agentItemOf(); here it must be done directly, or
        // agentsOfItem() would find no groups to read.
        classifyAgents(log);
    }
    const std::vector<int32_t> agents = agentsOfItem(log, number, item);
    if (add && log.symbols.fixed) {
        // The names the table does not hold yet must all fit: all or none.
        int64_t symbols = 0, bytes = 0;
        for (const int32_t agent : agents) {
            const std::string_view name = log.agents.text(agent);
            // A name already in the table takes no new room. Two new names of 40 and 60 bytes need
            // 2 symbols and 102 bytes.
            if (name.empty() || lookup(log.symbols, name) >= 0) continue;
            symbols += 1;
            bytes += static_cast<int64_t>(name.size()) + 1;
        }
        if (log.symbols.symbolCount + symbols > log.symbols.maxSymbols || bytes > log.symbols.blockRoom) {
            return agentFilterFull;
        }
    }
    const int32_t symbolsBefore = log.symbols.symbolCount;
    for (const int32_t agent : agents) {
        const std::string_view name = log.agents.text(agent);
        if (name.empty()) continue;  // the filter holds no empty name
        if (add) {
            const int32_t s = findOrInsert(log.symbols, name);
            if (s <= 0) break;  // a full table, reported through its diagnostics
            addToFilter(log.symbols, name, s);
        } else {
            removeFromFilter(log.symbols, name, -1);
        }
    }
    // The agents' names are new symbols of no kind: the index of the kinds
    // is made again for the table's new count.
    if (log.symbols.symbolCount != symbolsBefore) buildKindIndex(log.symbols, log.kindIndex);
    // Runs after the loop, for additions and removals alike, so that it works from the filter as
    // edited.
    markFilteredAgents(log.agents, log.symbols);
    return static_cast<int32_t>(agents.size());
}
