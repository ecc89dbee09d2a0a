// The load in chunks: the cut of the file, the chunk threads' own loads
// with their note of which lines the merge must load again, and the merge.
#include "symbols/load_chunks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "logread/fast_lines.h"
#include "logread/parser.h"
#include "logread/scanner.h"

namespace {

constexpr uint8_t lineFeed = '\n';
// Bytes looked at, at a time, for the line end after a cut.
constexpr size_t cutProbeBytes = 64 * 1024;
// History items a chunk's own history starts with (it doubles as it fills).
constexpr int32_t chunkHistoryItems = 1 << 16;
// Chunks a thread loads of a large log, about: more chunks keep less in
// memory at once, fewer leave fewer lines whose first values the merge
// looks up.
constexpr int64_t chunksPerThread = 16;
// Chunks loaded and waiting to be merged, beyond one a thread. While the
// merge loads again most lines of the log's first chunks (every value new),
// the threads load this many further ahead, and the merge finds them loaded
// when it comes to them; each waiting chunk holds its own lines' memory.
constexpr size_t aheadChunks = 4;
// The first chunk's size, in chunks (by default).
constexpr int64_t firstChunkShare = 2;
constexpr int64_t smallestChunkBytes = int64_t{1} << 20;
constexpr int64_t largestChunkBytes = int64_t{16} << 20;
// Blocks from this size on the allocator takes from the system and gives
// back when they are freed (see returnLargeBlocks).
constexpr int largeBlockBytes = 256 * 1024;

// A chunk's lists are megabytes while a chunk meets mostly new values (the
// log's first days) and a fraction of that later; the list of a chunk that
// filled less than half its room gives the room back, so that the chunks
// waiting to be merged hold what their own lines need.
template <class List>
void clearList(List& list) {
    if (list.size() < list.capacity() / 2) {
        List().swap(list);
    } else {
        list.clear();
    }
}

// The allocator takes large blocks from the system and gives them back
// when they are freed, at a fixed size rather than one that grows with
// the blocks freed: the chunks' lists and readers come and go by the
// megabyte on several threads, and the room they free inside the threads'
// heaps would otherwise stay with the process.
void returnLargeBlocks() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
#endif
}

// The registers that hold symbols, by number.
constexpr int symbolRegisterCount = 10;
using SymbolRegisters = std::array<int32_t, symbolRegisterCount>;

SymbolRegisters symbolRegisters(const FieldRegisters& r) {
    return {r.lastClient, r.lastUser,   r.lastDate,   r.lastHour,    r.lastFile,
            r.lastCode,   r.lastSize,   r.lastSource, r.lastSearch, r.currentTime};
}

void setSymbolRegisters(FieldRegisters& r, const SymbolRegisters& v) {
    r.lastClient = v[0];
    r.lastUser = v[1];
    r.lastDate = v[2];
    r.lastHour = v[3];
    r.lastFile = v[4];
    r.lastCode = v[5];
    r.lastSize = v[6];
    r.lastSource = v[7];
    r.lastSearch = v[8];
    r.currentTime = v[9];
}

// Symbols that are the same in every table and that the field actions
// never classify or link: no symbol, the hours, the dash symbols. They pair
// with themselves.
bool fixedSymbol(int32_t s) {
    return s == 0 || (s >= firstHour && s < firstHour + 24) ||
           (s >= firstLogSymbol && s < firstLogSymbol + dashSymbolCount);
}

// A line that the merge takes over by looking its new values up in the
// table, or else loads again: its items in the chunk's history, the
// registers before and after it there, the agents it added and its counts
// of symbols met again (in the chunk's lineCounts).
struct LoadedLine {
    int32_t historyStart = 0;
    int32_t historyEnd = 0;
    FieldRegisters before;
    FieldRegisters after;
    int32_t agentsBefore = 0;
    int32_t agentsAfter = 0;
    uint32_t countsFrom = 0;
    uint32_t countsTo = 0;
    uint32_t textFrom = 0;  // its text in the chunk's lineText
    uint32_t textTo = 0;
    // Not rejected, and it classified no symbol it did not add: when the
    // table holds all its values already, it did nothing the table needs.
    bool lookedUp = false;
};

// A symbol a chunk met first: what the merge needs of it to pair it with
// the table's, copied while the chunk's thread still owns its tables.
struct Key {
    int32_t symbol = 0;
    int16_t kind = 0;
    uint8_t marks = 0;      // see symbolMarks
    uint8_t role = 0;       // the register it was met in first (countedRole: a count)
    uint32_t line = 0;      // the loaded line that met it first
    uint32_t nameAt = 0;    // its name in the chunk's keyNames
    uint32_t nameLength = 0;
    // What the table's view showed for its name when the chunk was loaded
    // (-1: nothing): the first symbol stored under it, which no later
    // symbol changes.
    int32_t shown = -1;
};

// What the field actions read of a symbol besides its name and kind: its
// filter mark and, for a visitor (or a domain a visitor's field names),
// those of the symbol it links to and of that one's link (the search
// phrase's gate reads them).
uint8_t symbolMarks(const SymbolTable& table, int32_t s) {
    const SymbolEntry& e = entry(table, s);
    uint8_t marks = e.count < 0 ? 1 : 0;
    const int32_t d = e.link;
    const bool linksSymbol = e.kind == kindNumber(Kind::client) || e.kind == kindNumber(Kind::domain);
    if (linksSymbol && d > 0 && d < table.symbolCount) {
        marks |= 2;
        if (entry(table, d).count <= 0) marks |= 4;
        const int32_t t = entry(table, d).link;
        if (t > 0 && t < table.symbolCount && entry(table, t).count <= 0) marks |= 8;
    }
    return marks;
}

// One chunk: what its thread loaded and what the merge needs of it. The
// merge reads this alone, never the thread's tables, which the thread goes
// on filling with its next chunk.
struct Chunk {
    int64_t from = 0;  // its file bytes
    int64_t to = 0;
    History history;
    std::vector<AgentChange> agentChanges;
    std::vector<std::pair<int32_t, std::string>> newAgents;  // the agents it added, with their texts
    std::vector<Key> keys;            // the symbols it met first, in the order met
    std::string keyNames;
    std::string lineText;             // the text of the lines loaded again, one after another
    std::vector<LoadedLine> loaded;   // those lines, in file order
    std::vector<int32_t> carriedCounts;  // by chunk symbol: what carried lines added
    std::vector<int32_t> lineCounts;     // the counts of symbols met again of the loaded lines
    FieldRegisters lastRegisters;
    // The reader's figures of the chunk alone.
    int32_t recordCount = 0, badRecordCount = 0, emptyLines = 0, overlongLines = 0;
    int32_t firstRejectedLine = 0, lastRejectedLine = 0;
    std::string firstRejectedText;
    bool contentEnded = false;
    int64_t fastLines = 0;
    bool readWell = false;
    bool threadStarted = false;  // its thread's tables started again with it

    // What the read of the chunk counted.
    void keepReaderFigures(const LogReader& r) {
        recordCount = r.recordCount;
        badRecordCount = r.badRecordCount;
        emptyLines = r.emptyLines;
        overlongLines = r.overlongLines;
        firstRejectedLine = r.firstRejectedLine;
        firstRejectedText = r.firstRejectedText;
        lastRejectedLine = r.lastRejectedLine;
        contentEnded = r.contentEnded;
    }

    // Makes this the chunk of file bytes [start, end), keeping the room its
    // lists took for the chunk before it where that chunk used it well.
    void begin(int64_t start, int64_t end) {
        from = start;
        to = end;
        history.historyCount = firstHistoryPosition;
        history.recordMark = firstHistoryPosition;
        history.restartPosition = firstHistoryPosition;
        clearList(agentChanges);
        clearList(newAgents);
        clearList(keys);
        clearList(keyNames);
        clearList(lineText);
        clearList(loaded);
        carriedCounts.assign(carriedCounts.size(), 0);
        clearList(lineCounts);
        lastRegisters = FieldRegisters{};
        recordCount = badRecordCount = emptyLines = overlongLines = 0;
        firstRejectedLine = lastRejectedLine = 0;
        firstRejectedText.clear();
        contentEnded = false;
        fastLines = 0;
        readWell = false;
        threadStarted = false;
    }
};

// A chunk thread's tables, kept from one of its chunks to the next, so that
// what it met in one it knows in the next: a fork of the table as it stood
// before the first line, and its agents; and which symbols (by the fields
// they were met in) and agents the chunks so far met.
struct ChunkThread {
    Diagnostics diagnostics;
    SymbolTable symbols;
    KindTables kinds;
    AgentColumn agents;
    std::array<int32_t, secondsPerHourOfTimes> timeSymbols{};
    std::vector<uint16_t> seen;
    std::vector<uint8_t> seenAgents;
    bool started = false;
};

// What a chunk thread's agents take as the agent before its chunk's first
// record: none an agent has, so that the record notes its own.
constexpr int32_t noAgentYet = -1;

// The field the counts of a symbol no register holds (a keyword) are met in.
constexpr int countedRole = symbolRegisterCount;
constexpr uint16_t countedBit = 1u << countedRole;
constexpr int fileRole = 4;
constexpr int sourceRole = 7;

// How the field actions of a register (or of a keyword's count) look a
// name up.
enum class Lookup : uint8_t { plain, file, source, folded };
Lookup lookupOf(int role) {
    switch (role) {
    case fileRole: return Lookup::file;
    case sourceRole: return Lookup::source;
    case countedRole: return Lookup::folded;
    default: return Lookup::plain;
    }
}

// The field handler of a chunk's own load: the field actions into the
// thread's tables, and at each line's end the note whether it is carried.
class ChunkLines {
public:
    ChunkLines(FieldLoader& loader, LogInput& input, ChunkThread& thread, Chunk& chunk)
        : loader_(loader), input_(input), thread_(thread), chunk_(chunk) {
        loader_.countLog = &counts_;
    }
    ~ChunkLines() { loader_.countLog = nullptr; }
    ChunkLines(const ChunkLines&) = delete;
    ChunkLines& operator=(const ChunkLines&) = delete;

    bool field(FieldAction action, int production) {
        if (!inLine_) beginLine();
        const bool ok = loader_.field(action, production);
        if (action == FieldAction::endOfRecord) endLine(false);
        return ok;
    }
    void lineRejected() {
        loader_.lineRejected();
        if (inLine_) endLine(true);
    }
    // The whole load's end is the merge's.
    bool logEnded(int) { return !input_.failed(); }

private:
    void beginLine() {
        inLine_ = true;
        before_ = loader_.registers;
        symbolsBefore_ = thread_.symbols.symbolCount;
        agentsBefore_ = thread_.agents.count();
        historyBefore_ = chunk_.history.historyCount;
        counts_.clear();
        // The line's text as it was read, before the actions edit it: from
        // the line end before the current token (the line's first field) to
        // the line end after it.
        textBefore_ = chunk_.lineText.size();
        const LogReader& reader = input_.reader;
        const uint8_t* const base = reader.buffer.get();
        const uint8_t* const at = std::clamp<const uint8_t*>(input_.token.start, base, reader.contentEnd);
        const void* before = memrchr(base, lineFeed, static_cast<size_t>(at - base));
        const uint8_t* const start = before != nullptr ? static_cast<const uint8_t*>(before) + 1 : base;
        const void* after = std::memchr(at, lineFeed, static_cast<size_t>(reader.contentEnd - at));
        const uint8_t* const end = after != nullptr ? static_cast<const uint8_t*>(after) + 1 : reader.contentEnd;
        chunk_.lineText.append(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
    }

    // Marks `s` met in field `bit`; true when it was not before. A symbol
    // met for the first time in any field becomes one of the chunk's keys.
    bool firstMet(int32_t s, uint16_t bit) {
        std::vector<uint16_t>& seen = thread_.seen;
        if (static_cast<size_t>(s) >= seen.size()) seen.resize(static_cast<size_t>(thread_.symbols.symbolCount) + 1, 0);
        uint16_t& marks = seen[static_cast<size_t>(s)];
        const bool first = (marks & bit) == 0;
        if (marks == 0) {
            const SymbolEntry& e = entry(thread_.symbols, s);
            chunk_.keys.push_back({s, e.kind, symbolMarks(thread_.symbols, s),
                                   static_cast<uint8_t>(std::countr_zero(bit)), static_cast<uint32_t>(chunk_.loaded.size()),
                                   static_cast<uint32_t>(chunk_.keyNames.size()), static_cast<uint32_t>(e.length)});
            chunk_.keyNames.append(e.name, static_cast<size_t>(e.length));
        }
        marks |= bit;
        return first;
    }

    void endLine(bool rejected) {
        inLine_ = false;
        ChunkThread& thread = thread_;
        const FieldRegisters& after = loader_.registers;
        bool again = rejected || thread.symbols.symbolCount != symbolsBefore_ || thread.agents.count() != agentsBefore_;
        for (int32_t a = agentsBefore_ + 1; a <= thread.agents.count(); ++a) {
            chunk_.newAgents.emplace_back(a, std::string(thread.agents.text(a)));
        }
        const SymbolRegisters was = symbolRegisters(before_);
        const SymbolRegisters now = symbolRegisters(after);
        for (int r = 0; r < symbolRegisterCount; ++r) {
            const int32_t s = now[static_cast<size_t>(r)];
            if (s == was[static_cast<size_t>(r)]) continue;
            // A field's first value in the chunk follows the value the
            // previous chunk left, which only the merge knows.
            if (was[static_cast<size_t>(r)] == 0) again = true;
            if (!fixedSymbol(s) && firstMet(s, static_cast<uint16_t>(1u << r))) again = true;
        }
        if (after.agent != before_.agent && after.agent > 0) {
            std::vector<uint8_t>& seenAgents = thread.seenAgents;
            if (static_cast<size_t>(after.agent) >= seenAgents.size()) seenAgents.resize(static_cast<size_t>(after.agent) + 1, 0);
            if (seenAgents[static_cast<size_t>(after.agent)] == 0) {
                seenAgents[static_cast<size_t>(after.agent)] = 1;
                again = true;
            }
        }
        // A count made when a symbol is first met is a new symbol's, or a
        // symbol's the thread had unclassified.
        bool lookedUp = !rejected;
        for (const int32_t s : counts_) {
            if (s < 0) {
                again = true;
                if (firstCountMark(s) < symbolsBefore_) lookedUp = false;
            } else if (!fixedSymbol(s) && firstMet(s, countedBit)) {
                // Met first where no register holds it (a keyword).
                const uint16_t marks = thread.seen[static_cast<size_t>(s)];
                if (marks == countedBit) again = true;
            }
        }
        if (again) {
            std::vector<int32_t>& lineCounts = chunk_.lineCounts;
            const auto countsFrom = static_cast<uint32_t>(lineCounts.size());
            for (const int32_t s : counts_) {
                if (s >= 0) lineCounts.push_back(s);
            }
            chunk_.loaded.push_back({historyBefore_, chunk_.history.historyCount, before_, after, agentsBefore_,
                                     thread.agents.count(), countsFrom, static_cast<uint32_t>(lineCounts.size()),
                                     static_cast<uint32_t>(textBefore_), static_cast<uint32_t>(chunk_.lineText.size()),
                                     lookedUp});
            return;
        }
        chunk_.lineText.resize(textBefore_);
        std::vector<int32_t>& carried = chunk_.carriedCounts;
        for (const int32_t s : counts_) {
            if (static_cast<size_t>(s) >= carried.size()) carried.resize(static_cast<size_t>(thread.symbols.symbolCount), 0);
            carried[static_cast<size_t>(s)] += 1;
        }
    }

    FieldLoader& loader_;
    LogInput& input_;
    ChunkThread& thread_;
    Chunk& chunk_;
    std::vector<int32_t> counts_;
    bool inLine_ = false;
    FieldRegisters before_;
    int32_t symbolsBefore_ = 0;
    int32_t agentsBefore_ = 0;
    int32_t historyBefore_ = 0;
    size_t textBefore_ = 0;
};

// Whether the content of the log ends before the chunk's first line: its
// first token is the end (a 0x1A byte, or the end of the file, with nothing
// but bytes the scanner steps over before it). The log then ends with the
// chunk before, where one thread finds its end after a line, and a chunk
// after the first adds nothing (a parse of it would count its end as the
// rejected line of an empty log). Leaves the scanner past that token: a
// parse of the chunk resets it first.
bool endsBeforeItsFirstLine(LogInput& input) {
    resetLineScanner(input);
    return nextToken(input) == tokenEof;
}

// Loads one chunk into the thread's tables, forked from `start` for its
// first chunk.
void loadChunk(ChunkThread& thread, Chunk& chunk, const LogReader& whole, const SymbolTable& start,
               const KindTables& kinds, const EngineLimits& limits, LinePath path, const SymbolTable& table,
               const ChunkPlan& plan) {
    try {
        Diagnostics& diagnostics = thread.diagnostics;
        // A thread's tables start again once they hold many symbols, so
        // that the memory of a load stays within bounds (see ChunkPlan): the
        // chunk then meets every value anew, and the merge pairs anew.
        if (thread.started && thread.symbols.symbolCount >= plan.threadSymbols) {
            thread.started = false;
            destroySymbolTable(thread.symbols);
            thread.agents = AgentColumn{};
            thread.timeSymbols.fill(0);
            thread.seen.clear();
            thread.seenAgents.clear();
            chunk.threadStarted = true;
        }
        if (!thread.started) {
            thread.started = true;
            forkSymbolTable(thread.symbols, start, diagnostics);
            thread.kinds = kinds;
        }
        if (diagnostics.failed()) return;
        if (!chunk.history.present()) {
            EngineLimits own = limits;
            own.historyItems = chunkHistoryItems;
            allocateHistory(chunk.history, own, diagnostics);
            if (diagnostics.failed()) return;
        }
        int failure = 0;
        std::unique_ptr<ByteSource> source = openByteRange(whole.fileName, chunk.from, chunk.to - chunk.from, failure);
        if (!source) return;
        LogInput input(diagnostics, limits);
        openPartReader(input, whole, std::move(source));
        if (input.failed()) return;
        if (endsBeforeItsFirstLine(input)) {
            chunk.contentEnded = true;
            chunk.readWell = true;
            return;
        }
        resetLineScanner(input);
        // The agents the chunk's records have: the first record's always
        // (the merge keeps it only where the table's last record had
        // another).
        AgentColumn& agents = thread.agents;
        agents.changes.clear();
        agents.lastStored = noAgentYet;
        FieldLoader loader(input, thread.symbols, thread.kinds, chunk.history, limits, agents);
        loader.timeSymbols = thread.timeSymbols;
        {
            ChunkLines lines(loader, input, thread, chunk);
            chunk.fastLines = parseOnPath(input, lines, path);
        }
        thread.timeSymbols = loader.timeSymbols;
        chunk.agentChanges = std::move(agents.changes);
        agents.changes.clear();
        chunk.lastRegisters = loader.registers;
        chunk.keepReaderFigures(input.reader);
        chunk.readWell = !diagnostics.failed();
        // The merge looks the keys up in the table: what its view shows now
        // spares the merge most of those lookups.
        if (const SymbolView* view = currentView(table)) {
            for (Key& key : chunk.keys) {
                const std::string_view name = std::string_view(chunk.keyNames).substr(key.nameAt, key.nameLength);
                const Lookup how = lookupOf(key.role);
                key.shown = how == Lookup::source || how == Lookup::folded ? sharedLookupFolded(*view, name)
                                                                            : sharedLookup(*view, name);
            }
        }
    } catch (const std::bad_alloc&) {
        chunk.readWell = false;
    }
}

// The pairing of one chunk thread's symbols and agents with the table's,
// kept from one of its chunks to the next.
class Pairing {
public:
    // Not looking ahead: a key is paired now or not at all.
    static constexpr uint32_t lookingAtOnce = UINT32_MAX;

    explicit Pairing(const SymbolTable& table) : table_(table) {}

    // Forgets every pair: the thread's tables started again.
    void forget() {
        symbols_.clear();
        owners_.clear();
        agents_.clear();
        ways_.clear();
        keyAt_.clear();
        agentAt_.clear();
    }

    // Takes note of the keys and agents of the chunk about to be merged;
    // what the merge needs of a key stays in its chunk, which outlives the
    // merge.
    void learn(const Chunk& chunk) {
        chunk_ = &chunk;
        for (size_t k = 0; k < chunk.keys.size(); ++k) {
            const auto s = static_cast<size_t>(chunk.keys[k].symbol);
            if (s >= keyAt_.size()) {
                keyAt_.resize(s + 1, 0);
                ways_.resize(s + 1, 0);
            }
            keyAt_[s] = static_cast<uint32_t>(k) + 1;
            ways_[s] = static_cast<uint8_t>(static_cast<uint8_t>(lookupOf(chunk.keys[k].role)) + 1);
        }
        agentAt_.clear();
        for (size_t i = 0; i < chunk.newAgents.size(); ++i) agentAt_.emplace(chunk.newAgents[i].first, i);
    }

    // The table's symbol of chunk symbol `s`, or -1 when none is paired.
    int32_t symbol(int32_t s) const {
        if (fixedSymbol(s)) return s;
        return static_cast<size_t>(s) < symbols_.size() ? symbols_[static_cast<size_t>(s)] : -1;
    }
    int32_t agent(int32_t a) const {
        if (a == 0) return 0;
        return a > 0 && static_cast<size_t>(a) < agents_.size() ? agents_[static_cast<size_t>(a)] : -1;
    }

    // Pairs `s`, met in `role`, with what the table holds under its name,
    // as the field actions of that role look it up. False when the table
    // holds nothing there or what cannot be paired, and when `s` is paired
    // by a lookup of another way (its pair is then checked by loading the
    // line again).
    //
    // Looking ahead from loaded line `line` of the chunk, a key a line
    // before it met first, in a role looked up this way, is taken as it will
    // be paired: by that line, taken over or loaded again before this one.
    bool lookUpAndPair(int32_t s, int role, uint32_t line = lookingAtOnce) {
        if (fixedSymbol(s)) return true;
        const Lookup how = lookupOf(role);
        if (!known(s)) return false;
        if (symbol(s) >= 0) return way(s) == how;
        if (way(s) != how) return false;
        const Key* key = keyOf(s);
        if (key == nullptr) return false;
        if (line != lookingAtOnce && key->line < line) return true;
        // The first symbol stored under the name is what a lookup without a
        // kind finds, and one with a kind where that symbol is of it.
        const int32_t shown = key->shown;
        if (shown >= 0 && shown < table_.symbolCount) {
            const int16_t kind = entry(table_, shown).kind;
            const bool found = how == Lookup::plain || how == Lookup::folded ||
                               (how == Lookup::file && (kind == 0 || kind == kindNumber(Kind::file))) ||
                               (how == Lookup::source && (kind == 0 || kind == kindNumber(Kind::source)));
            if (found) return pair(s, shown);
        }
        // Looking ahead, a name the view did not show is nearly always new
        // to the table too: its line is loaded again (as it is where a chunk
        // merged since added the name) rather than looked for in vain.
        if (line != lookingAtOnce) return false;
        const std::string_view name = std::string_view(chunk_->keyNames).substr(key->nameAt, key->nameLength);
        int32_t t = -1;
        switch (how) {
        case Lookup::plain: t = lookup(table_, name); break;
        case Lookup::file: t = lookupOfKind(table_, name, kindNumber(Kind::file)); break;
        case Lookup::source: t = lookupFoldedOfKind(table_, name, kindNumber(Kind::source)); break;
        case Lookup::folded: t = lookupFolded(table_, name); break;
        }
        return t >= 0 && pair(s, t);
    }

    // Asks for the table's entry of what the view showed for key `s`.
    void prefetch(int32_t s) const {
        if (fixedSymbol(s) || symbol(s) >= 0) return;
        const Key* key = keyOf(s);
        if (key != nullptr && key->shown >= 0 && key->shown < table_.symbolCount) prefetchEntry(table_, key->shown);
    }

    // Pairs a symbol a count of the line names: a value of one of its
    // registers, paired by it, or a keyword.
    bool lookUpCount(int32_t s, uint32_t line = lookingAtOnce) {
        if (symbol(s) >= 0) return true;
        // A value of a register, or a keyword an earlier line counted.
        const Key* key = keyOf(s);
        if (line != lookingAtOnce && key != nullptr && key->line < line) return true;
        return lookUpAndPair(s, countedRole, line);
    }

    // Pairs chunk symbol `s` with the table's `t`: false when either is
    // paired otherwise, or they differ in what the field actions read of
    // them (the kind, the filter mark, a visitor's domain marks).
    bool pair(int32_t s, int32_t t) {
        if (fixedSymbol(s)) return s == t;
        if (t < 0 || t >= table_.symbolCount || s < 0) return false;
        if (static_cast<size_t>(s) >= symbols_.size()) symbols_.resize(static_cast<size_t>(s) + 1, -1);
        int32_t& paired = symbols_[static_cast<size_t>(s)];
        if (paired >= 0) return paired == t;
        const Key* key = keyOf(s);
        if (key == nullptr) return false;
        if (static_cast<size_t>(t) >= owners_.size()) owners_.resize(static_cast<size_t>(table_.symbolCount), -1);
        int32_t& owner = owners_[static_cast<size_t>(t)];
        if (owner >= 0) return false;
        if (key->kind != entry(table_, t).kind || key->marks != symbolMarks(table_, t)) return false;
        paired = t;
        owner = s;
        return true;
    }
    bool pairAgent(int32_t a, int32_t b, const AgentColumn& agents) {
        if (a <= 0) return a == b;
        if (static_cast<size_t>(a) >= agents_.size()) agents_.resize(static_cast<size_t>(a) + 1, -1);
        int32_t& paired = agents_[static_cast<size_t>(a)];
        if (paired >= 0) return paired == b;
        if (b <= 0 || agentText(a) != agents.text(b)) return false;
        paired = b;
        return true;
    }
    // Pairs agent `a`, added by the chunk, with the table's of its text.
    bool lookUpAgent(int32_t a, const AgentColumn& agents) {
        if (agent(a) >= 0) return true;
        const int32_t b = findAgent(agents, agentText(a));
        return b > 0 && pairAgent(a, b, agents);
    }

private:
    // The text of an agent the chunk added (empty: not one of them).
    std::string_view agentText(int32_t a) const {
        const auto found = agentAt_.find(a);
        return found == agentAt_.end() ? std::string_view() : std::string_view(chunk_->newAgents[found->second].second);
    }
    // Whether `s` is a key of some chunk, and how its first role looks it up.
    bool known(int32_t s) const { return static_cast<size_t>(s) < ways_.size() && ways_[static_cast<size_t>(s)] != 0; }
    Lookup way(int32_t s) const { return static_cast<Lookup>(ways_[static_cast<size_t>(s)] - 1); }
    // The key of the chunk being merged for `s`, or null.
    const Key* keyOf(int32_t s) const {
        if (chunk_ == nullptr || s < 0 || static_cast<size_t>(s) >= keyAt_.size()) return nullptr;
        const uint32_t at = keyAt_[static_cast<size_t>(s)];
        if (at == 0 || at > chunk_->keys.size()) return nullptr;
        const Key& key = chunk_->keys[at - 1];
        return key.symbol == s ? &key : nullptr;
    }

    const SymbolTable& table_;
    const Chunk* chunk_ = nullptr;  // the chunk being merged
    std::vector<int32_t> symbols_;  // by chunk symbol: the table's, -1 none
    std::vector<int32_t> owners_;   // by table symbol: the chunk's paired with it
    std::vector<int32_t> agents_;
    std::vector<uint8_t> ways_;     // by chunk symbol: 1 + how its first role looks it up, 0 no key
    std::vector<uint32_t> keyAt_;   // by chunk symbol: 1 + its index among the merged chunk's keys
    std::unordered_map<int32_t, size_t> agentAt_;  // the merged chunk's new agents, by agent
};

// The merge of one chunk. First every line the chunk loaded again is looked
// at: where the table holds every value the line met first, the line is
// taken over as it is (what it added in the chunk, its new symbols with
// their companions and classification, the table has already, and its
// items, agent and counts are those the field actions would make); a value
// the table does not hold yet makes the line one to load again. Then the
// text of those lines is parsed as a log of its own through the field
// actions on the tables (this class is its field handler), and before each
// of them the lines of the chunk up to it are copied over.
class MergeLines {
public:
    MergeLines(FieldLoader& loader, Chunk& chunk, Pairing& pairing)
        : loader_(loader), chunk_(chunk), pairing_(pairing), tableRegisters_(symbolRegisters(loader.registers)) {}

    // The text of the lines to load again, one after another, in `text`.
    void linesToLoad(std::string& text) {
        text.clear();
        takenOver_.assign(chunk_.loaded.size(), false);
        const size_t count = chunk_.loaded.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + prefetchLines < count) {
                for (const int32_t s : symbolRegisters(chunk_.loaded[i + prefetchLines].after)) pairing_.prefetch(s);
            }
            const LoadedLine& line = chunk_.loaded[i];
            takenOver_[i] = line.lookedUp && canTakeOver(line, static_cast<uint32_t>(i));
            if (!takenOver_[i]) text.append(chunk_.lineText, line.textFrom, line.textTo - line.textFrom);
        }
    }

    bool field(FieldAction action, int production) {
        if (!inLine_ && !beginLine()) return false;
        bool ok = loader_.field(action, production);
        if (action == FieldAction::endOfRecord) ok = endLine() && ok;
        return ok && !tableFailed(loader_.symbols);
    }
    void lineRejected() {
        loader_.lineRejected();
        if (inLine_) endLine();
    }
    bool logEnded(int) { return carried_; }

    // After the parse: the lines after the last one loaded again, the counts
    // of carried lines and the registers the chunk ended with.
    bool finish() {
        if (!carried_ || inLine_ || !copyTakenOver() || next_ != chunk_.loaded.size() ||
            !copyCarried(chunk_.history.historyCount)) {
            return false;
        }
        const std::vector<int32_t>& counts = chunk_.carriedCounts;
        for (size_t s = 0; s < counts.size(); ++s) {
            if (counts[s] == 0) continue;
            const int32_t t = pairing_.symbol(static_cast<int32_t>(s));
            if (t < 0) return false;
            SymbolEntry& e = entry(loader_.symbols, t);
            e.count = saturatingAdd(e.count, counts[s]);
        }
        return setRegisters(chunk_.lastRegisters);
    }
    // Whether the chunk could be carried over so far.
    bool carried() const { return carried_; }

private:
    // Whether the table holds every value loaded line `index` met first,
    // pairing them; values lines before it met first are paired by them.
    bool canTakeOver(const LoadedLine& line, uint32_t index) {
        const SymbolRegisters was = symbolRegisters(line.before);
        const SymbolRegisters now = symbolRegisters(line.after);
        for (int r = 0; r < symbolRegisterCount; ++r) {
            const int32_t s = now[static_cast<size_t>(r)];
            if (s == was[static_cast<size_t>(r)]) continue;
            if (!pairing_.lookUpAndPair(s, r, index)) return false;
            // The field's first value in the chunk (an hour and a dash
            // symbol too): the table's register may hold it already (from
            // the chunks before), and then the line would not repeat it; a
            // value paired only later cannot be told from it yet.
            if (was[static_cast<size_t>(r)] == 0) {
                const int32_t t = pairing_.symbol(s);
                if (t < 0 || t == tableRegisters_[static_cast<size_t>(r)]) return false;
            }
        }
        for (uint32_t i = line.countsFrom; i < line.countsTo; ++i) {
            if (!pairing_.lookUpCount(chunk_.lineCounts[i], index)) return false;
        }
        // The agents it added; one a line before it added is paired by it.
        const AgentColumn& agents = loader_.agents;
        for (int32_t a = line.agentsBefore + 1; a <= line.agentsAfter; ++a) {
            if (!pairing_.lookUpAgent(a, agents)) return false;
        }
        return true;
    }

    // Copies the chunk's lines over up to the next one to load again: the
    // carried ones and those taken over.
    bool copyTakenOver() {
        for (; next_ < chunk_.loaded.size() && takenOver_[next_]; ++next_) {
            const LoadedLine& line = chunk_.loaded[next_];
            if (!copyCarried(line.historyEnd)) return false;
            for (uint32_t i = line.countsFrom; i < line.countsTo; ++i) {
                const int32_t t = pairing_.symbol(chunk_.lineCounts[i]);
                if (t < 0) return false;
                SymbolEntry& e = entry(loader_.symbols, t);
                e.count = saturatingAdd(e.count, 1);
            }
        }
        return true;
    }

    bool beginLine() {
        if (!copyTakenOver() || next_ >= chunk_.loaded.size()) return carried_ = false;
        const LoadedLine& line = chunk_.loaded[next_];
        if (!copyCarried(line.historyStart) || !setRegisters(line.before)) return carried_ = false;
        inLine_ = true;
        return true;
    }

    bool endLine() {
        inLine_ = false;
        const LoadedLine& line = chunk_.loaded[next_++];
        // The chunk's agent changes of the line were made again by the line.
        const std::vector<AgentChange>& changes = chunk_.agentChanges;
        while (nextChange_ < changes.size() && changes[nextChange_].position < line.historyEnd) ++nextChange_;
        copiedTo_ = line.historyEnd;
        const SymbolRegisters mine = symbolRegisters(line.after);
        const SymbolRegisters theirs = symbolRegisters(loader_.registers);
        for (int r = 0; r < symbolRegisterCount; ++r) {
            const int32_t s = mine[static_cast<size_t>(r)];
            if (s != 0 && !pairing_.pair(s, theirs[static_cast<size_t>(r)])) return carried_ = false;
        }
        // The symbols counted that no register holds (keywords).
        for (uint32_t i = line.countsFrom; i < line.countsTo; ++i) {
            if (!pairing_.lookUpCount(chunk_.lineCounts[i])) return carried_ = false;
        }
        if (!pairing_.pairAgent(line.after.agent, loader_.registers.agent, loader_.agents)) return carried_ = false;
        return true;
    }

    // The registers as the chunk had them, in the table's symbols; a field
    // the chunk has not met yet keeps the value the lines before it left.
    bool setRegisters(const FieldRegisters& mine) {
        SymbolRegisters values = symbolRegisters(loader_.registers);
        const SymbolRegisters chunkValues = symbolRegisters(mine);
        for (int r = 0; r < symbolRegisterCount; ++r) {
            const int32_t s = chunkValues[static_cast<size_t>(r)];
            if (s == 0) continue;
            const int32_t t = pairing_.symbol(s);
            if (t < 0) return false;
            values[static_cast<size_t>(r)] = t;
        }
        setSymbolRegisters(loader_.registers, values);
        const int32_t agent = pairing_.agent(mine.agent);
        if (agent < 0) return false;
        loader_.registers.agent = agent;
        loader_.storedRegisters = loader_.registers;
        return true;
    }

    // Copies the chunk's items from where the copy stands up to `to` (a
    // record's end), with the agent changes among them.
    bool copyCarried(int32_t to) {
        const int32_t from = copiedTo_;
        if (to <= from) return true;
        History& history = loader_.history;
        const int32_t start = history.historyCount;
        const int64_t needed = int64_t{start} + (to - from);
        while (needed >= history.capacity) {
            if (!growHistory(history)) {
                loader_.input.diagnostics.report(historyMemoryMessage);
                return false;
            }
        }
        const int32_t* items = chunk_.history.items.get();
        int32_t* out = history.items.get() + start;
        for (int32_t i = from; i < to; ++i) {
            const int32_t t = pairing_.symbol(items[i]);
            if (t < 0) return false;
            *out++ = t;
        }
        const std::vector<AgentChange>& changes = chunk_.agentChanges;
        for (; nextChange_ < changes.size() && changes[nextChange_].position < to; ++nextChange_) {
            const AgentChange& c = changes[nextChange_];
            if (c.position < from) continue;
            const int32_t agent = pairing_.agent(c.agent);
            if (agent < 0) return false;
            appendAgentChange(loader_.agents, start + (c.position - from), agent);
        }
        history.historyCount = static_cast<int32_t>(needed);
        history.recordMark = history.historyCount - 1;
        history.restartPosition = history.historyCount;
        copiedTo_ = to;
        return true;
    }

    // How many lines ahead the look at them asks for the table's entries.
    static constexpr size_t prefetchLines = 8;

    FieldLoader& loader_;
    Chunk& chunk_;
    Pairing& pairing_;
    const SymbolRegisters tableRegisters_;  // the table's registers before the chunk
    std::vector<bool> takenOver_;           // by loaded line
    size_t next_ = 0;         // the next loaded line
    size_t nextChange_ = 0;   // the chunk's next agent change
    int32_t copiedTo_ = firstHistoryPosition;
    bool inLine_ = false;
    bool carried_ = true;
};

// The field handler of the first chunk: straight into the tables; the
// load's end is the merge's.
struct FirstChunkLines {
    FieldLoader& loader;
    bool field(FieldAction action, int production) { return loader.field(action, production); }
    void lineRejected() { loader.lineRejected(); }
    bool logEnded(int) { return !loader.input.failed(); }
};

// The first chunk's progress, as its part of the whole file.
class PartProgress final : public MessageSink {
public:
    PartProgress(const Diagnostics& to, int64_t from, int64_t partBytes, int64_t wholeBytes)
        : to_(to), from_(from), partBytes_(partBytes), wholeBytes_(std::max<int64_t>(wholeBytes, 1)) {}
    void addLine(std::string_view text) override { to_.line(text); }
    void setProgress(int32_t position) override {
        const int64_t done = from_ * progressScale + position * partBytes_;
        to_.progress(static_cast<int32_t>(done / wholeBytes_));
    }

private:
    const Diagnostics& to_;
    int64_t from_;
    int64_t partBytes_;
    int64_t wholeBytes_;
};

// Loads a chunk straight into the tables of `main`, going on from where it
// stands; false when the chunk could not be read or the tables failed.
bool loadStraight(Chunk& chunk, FieldLoader& main, const LogReader& whole, LinePath path,
                  const Diagnostics& diagnostics, int64_t& fastLines) {
    Diagnostics partDiagnostics;
    PartProgress progress(diagnostics, chunk.from, chunk.to - chunk.from, whole.fileSize);
    partDiagnostics.sink = diagnostics.sink != nullptr ? &progress : nullptr;
    int failure = 0;
    std::unique_ptr<ByteSource> source = openByteRange(whole.fileName, chunk.from, chunk.to - chunk.from, failure);
    if (!source) return false;
    const EngineLimits& limits = main.input.limits;
    LogInput part(partDiagnostics, limits);
    openPartReader(part, whole, std::move(source));
    if (part.failed()) return false;
    // The log's own first chunk is read however it ends, as one thread reads it.
    if (chunk.from > 0 && endsBeforeItsFirstLine(part)) {
        chunk.contentEnded = true;
        return true;
    }
    resetLineScanner(part);
    FieldLoader loader(part, main.symbols, main.kindTables, main.history, limits, main.agents);
    loader.continueFrom(main);
    FirstChunkLines lines{loader};
    fastLines += parseOnPath(part, lines, path);
    main.continueFrom(loader);
    chunk.keepReaderFigures(part.reader);
    return !partDiagnostics.failed() && !tableFailed(main.symbols);
}

// The cuts of the file: each after a line end, the first chunk about
// `firstBytes` long and the others about `chunkBytes`; the first cut is 0
// and the last the file's size.
std::vector<int64_t> cutsOf(const std::string& path, int64_t size, int64_t firstBytes, int64_t chunkBytes) {
    std::vector<int64_t> cuts{0};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {0, size};
    std::vector<char> probe(cutProbeBytes);
    int64_t at = firstBytes;
    while (at < size) {
        int64_t cut = -1;
        for (int64_t from = at; from < size && cut < 0;) {
            const ssize_t got = ::pread(fd, probe.data(), probe.size(), static_cast<off_t>(from));
            if (got <= 0) break;
            const void* end = std::memchr(probe.data(), lineFeed, static_cast<size_t>(got));
            if (end != nullptr) cut = from + (static_cast<const char*>(end) - probe.data()) + 1;
            from += got;
        }
        if (cut < 0 || cut >= size) break;
        cuts.push_back(cut);
        at = cut + chunkBytes;
    }
    ::close(fd);
    cuts.push_back(size);
    return cuts;
}

// The chunks the other threads load, in file order, each by the thread
// that was free to take it; the merge takes each once it is loaded, and a
// thread starts a chunk only while fewer than `ahead` chunks after the last
// one merged are taken.
class ChunkQueue {
public:
    ChunkQueue(size_t chunks, size_t ahead) : ahead_(ahead) {
        state_.assign(chunks, State::waiting);
        owner_.assign(chunks, 0);
    }
    // The next chunk for thread `thread` to load, or -1: whichever thread is
    // free takes the next chunk, so that a thread slow on one chunk holds up
    // none but that one; chunks the merge took over are passed over.
    int64_t take(size_t thread) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopped_ || next_ >= state_.size() || next_ < merged_ + ahead_; });
            if (stopped_ || next_ >= state_.size()) return -1;
            const size_t k = next_++;
            if (state_[k] != State::waiting) continue;
            state_[k] = State::loading;
            owner_[k] = thread;
            return static_cast<int64_t>(k);
        }
    }
    // The thread that loaded chunk `index` (once it is loaded).
    size_t ownerOf(size_t index) {
        std::lock_guard lock(mutex_);
        return owner_[index];
    }
    void loaded(size_t index) {
        {
            std::lock_guard lock(mutex_);
            state_[index] = State::loaded;
        }
        changed_.notify_all();
    }
    // True when no thread has begun chunk `index`: the merge then loads it.
    bool takeOver(size_t index) {
        {
            std::lock_guard lock(mutex_);
            if (state_[index] != State::waiting) return false;
            state_[index] = State::takenOver;
        }
        changed_.notify_all();
        return true;
    }
    // Waits until chunk `index` is loaded.
    void waitFor(size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return state_[index] == State::loaded; });
    }
    void merged(size_t index) {
        {
            std::lock_guard lock(mutex_);
            merged_ = index + 1;
        }
        changed_.notify_all();
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    enum class State : uint8_t { waiting, loading, loaded, takenOver };
    std::vector<State> state_;
    std::vector<size_t> owner_;  // by chunk: the thread that loads it
    size_t next_ = 1;            // the next chunk to take (chunk 0 is the calling thread's)
    size_t merged_ = 1;          // chunks before this one are merged
    bool stopped_ = false;
};

// Merges one loaded chunk after the ones before it, going on from where
// `main` stands and leaving it where the chunk ends; false when the chunk
// cannot be carried over (or the tables failed).
// `lines` holds the text of the lines loaded again; it keeps its room from
// one chunk to the next.
bool mergeChunk(Chunk& chunk, FieldLoader& main, Pairing& pairing, LinePath path, const LogReader& whole,
                std::string& lines) {
    pairing.learn(chunk);
    Diagnostics textDiagnostics;
    LogInput text(textDiagnostics, main.input.limits);
    FieldLoader loader(text, main.symbols, main.kindTables, main.history, main.input.limits, main.agents);
    loader.continueFrom(main);
    MergeLines merge(loader, chunk, pairing);
    merge.linesToLoad(lines);
    if (!lines.empty()) {
        openPartReader(text, whole, memoryByteSource(lines));
        if (text.failed()) return false;
        resetLineScanner(text);
        parseOnPath(text, merge, path);
        if (textDiagnostics.failed()) {
            if (merge.carried()) main.input.diagnostics.set(textDiagnostics.error());
            return false;
        }
    }
    if (tableFailed(main.symbols) || !merge.finish()) return false;
    main.continueFrom(loader);
    return true;
}

// The reader's figures of the whole read, from the chunks' own.
void addReaderFigures(LogReader& reader, const Chunk& chunk, int32_t linesBefore) {
    reader.recordCount += chunk.recordCount;
    reader.badRecordCount += chunk.badRecordCount;
    reader.emptyLines += chunk.emptyLines;
    reader.overlongLines += chunk.overlongLines;
    if (reader.firstRejectedLine == 0 && chunk.firstRejectedLine != 0) {
        reader.firstRejectedLine = chunk.firstRejectedLine + linesBefore;
        reader.firstRejectedText = chunk.firstRejectedText;
    }
    if (chunk.lastRejectedLine != 0) reader.lastRejectedLine = chunk.lastRejectedLine + linesBefore;
}

// Puts the tables back as they stood before the first line.
void rewind(FieldLoader& main, SymbolTable&& start) {
    rewindSymbolTable(main.symbols, std::move(start));
    History& history = main.history;
    history.historyCount = firstHistoryPosition;
    history.recordMark = firstHistoryPosition;
    history.restartPosition = firstHistoryPosition;
    main.agents = AgentColumn{};
    main.registers = FieldRegisters{};
    main.storedRegisters = FieldRegisters{};
    main.timeSymbols.fill(0);
}

}  // namespace

bool chunkableRead(const LogReader& reader) {
    return reader.filePaths.size() == 1 && reader.sourceKind == SourceKind::regularFile &&
           reader.compression == Compression::none && !reader.mapped && reader.lengthKnown &&
           reader.fileName != standardInputName && reader.fileSize > 0;
}

// The size of the chunks of a log of `fileBytes` on `threads` threads.
int64_t chunkBytesFor(int64_t fileBytes, int threads, const ChunkPlan& plan) {
    if (plan.chunkBytes > 0) return plan.chunkBytes;
    const int64_t part = fileBytes / (int64_t{std::max(threads, 1)} * chunksPerThread) + 1;
    return std::clamp(part, smallestChunkBytes, largestChunkBytes);
}

ChunkedLoad loadInChunks(LogInput& input, FieldLoader& main, LinePath path, int threads, const ChunkPlan& plan,
                         int64_t& fastLines) {
    const LogReader& whole = input.reader;
    const int64_t chunkBytes = chunkBytesFor(whole.fileSize, threads, plan);
    // The first chunk, loaded straight into the tables while the threads
    // load their first ones (where every value is new to them, which takes
    // them longer), is larger by default, so that the merge need not wait
    // for the second.
    const int64_t firstBytes = plan.chunkBytes > 0 ? chunkBytes : chunkBytes * firstChunkShare;
    const std::vector<int64_t> cuts = cutsOf(whole.fileName, whole.fileSize, firstBytes, chunkBytes);
    const size_t chunkCount = cuts.size() - 1;
    // The tables as they stand before the first line: every chunk thread
    // starts from them, and a load that cannot be carried over goes back to
    // them.
    SymbolTable start;
    forkSymbolTable(start, main.symbols, input.diagnostics);
    if (input.failed()) return ChunkedLoad::failed;
    const KindTables kinds = main.kindTables;
    const EngineLimits& limits = input.limits;
    // The chunk threads look their keys up in views of the table.
    shareLookups(main.symbols);
    returnLargeBlocks();

    const size_t helpers = std::min(static_cast<size_t>(std::max(threads - 1, 0)), chunkCount - 1);
    // The chunks loaded and not yet merged are at most `ahead`, each in a
    // slot of its own that the chunk `ahead` after it takes over.
    const size_t ahead = std::max<size_t>(helpers, 1) + aheadChunks;
    std::vector<std::unique_ptr<Chunk>> slots;
    for (size_t i = 0; i < ahead; ++i) slots.push_back(std::make_unique<Chunk>());
    std::vector<std::unique_ptr<ChunkThread>> chunkThreads;
    std::vector<Pairing> pairings;
    for (size_t t = 0; t < helpers; ++t) {
        chunkThreads.push_back(std::make_unique<ChunkThread>());
        pairings.emplace_back(main.symbols);
    }
    // A thread waits while its chunk would be too far ahead of the merge.
    ChunkQueue queue(chunkCount, ahead);
    std::vector<std::thread> loading;
    try {
        for (size_t t = 0; t < helpers; ++t) {
            loading.emplace_back([&, t] {
                for (int64_t k = queue.take(t); k >= 0; k = queue.take(t)) {
                    const auto index = static_cast<size_t>(k);
                    Chunk& chunk = *slots[index % ahead];
                    chunk.begin(cuts[index], cuts[index + 1]);
                    loadChunk(*chunkThreads[t], chunk, whole, start, kinds, limits, path, main.symbols, plan);
                    queue.loaded(static_cast<size_t>(k));
                }
            });
        }
    } catch (const std::system_error&) {
        // A thread that cannot be had leaves its chunks unloaded: the load
        // goes on one thread.
        queue.stop();
        for (std::thread& t : loading) t.join();
        endSharedLookups(main.symbols);
        destroySymbolTable(start);
        return ChunkedLoad::notCarried;
    }
    struct Join {
        ChunkQueue& queue;
        std::vector<std::thread>& threads;
        ~Join() {
            queue.stop();
            for (std::thread& t : threads) t.join();
        }
    };

    bool carried = true;
    LogReader figures;  // the reader's counts of the whole read
    {
        const Join join{queue, loading};
        // The first chunk, and every one no thread has begun when the merge
        // comes to it, straight into the tables.
        Chunk straight;
        std::string linesAgain;
        straight.begin(cuts[0], cuts[1]);
        fastLines = 0;
        carried = loadStraight(straight, main, whole, path, input.diagnostics, fastLines);
        figures.recordCount = 0;
        if (carried) addReaderFigures(figures, straight, 0);
        bool ended = straight.contentEnded;
        for (size_t k = 1; carried && !ended && k < chunkCount; ++k) {
            if (plan.mergeLoadsWaiting && queue.takeOver(k)) {
                straight.begin(cuts[k], cuts[k + 1]);
                carried = loadStraight(straight, main, whole, path, input.diagnostics, fastLines);
                if (carried) addReaderFigures(figures, straight, figures.recordCount);
                ended = straight.contentEnded;
                queue.merged(k);
                continue;
            }
            queue.waitFor(k);
            Chunk& chunk = *slots[k % ahead];
            Pairing& pairing = pairings[queue.ownerOf(k)];
            if (chunk.threadStarted) pairing.forget();
            carried = chunk.readWell && mergeChunk(chunk, main, pairing, path, whole, linesAgain);
            if (carried) {
                addReaderFigures(figures, chunk, figures.recordCount);
                fastLines += chunk.fastLines;
                ended = chunk.contentEnded;
                input.diagnostics.progress(static_cast<int32_t>(chunk.to * progressScale / whole.fileSize));
            }
            queue.merged(k);
        }
    }
    chunkThreads.clear();
    endSharedLookups(main.symbols);
    if (tableFailed(main.symbols) || input.failed()) {
        destroySymbolTable(start);
        return ChunkedLoad::failed;
    }
    if (!carried) {
        rewind(main, std::move(start));
        return ChunkedLoad::notCarried;
    }
    destroySymbolTable(start);
    LogReader& reader = input.reader;
    reader.recordCount = figures.recordCount;
    reader.badRecordCount = figures.badRecordCount;
    reader.emptyLines = figures.emptyLines;
    reader.overlongLines = figures.overlongLines;
    reader.firstRejectedLine = figures.firstRejectedLine;
    reader.firstRejectedText = figures.firstRejectedText;
    reader.lastRejectedLine = figures.lastRejectedLine;
    return main.logEnded(logProduction) ? ChunkedLoad::loaded : ChunkedLoad::failed;
}
