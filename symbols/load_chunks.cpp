// The load in chunks: the cut of the file, the chunk threads' own loads
// with their note of which lines the merge must load again, and the merge.
#include "symbols/load_chunks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "logread/fast_lines.h"
#include "logread/parser.h"
#include "logread/scanner.h"

namespace {

constexpr uint8_t lineFeed = '\n';
// Bytes looked at, at a time, for the line end after a cut.
constexpr size_t cutProbeBytes = 64 * 1024;
// History items a chunk's own history starts with (it doubles as it fills).
constexpr int32_t chunkHistoryItems = 1 << 16;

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
    // Not rejected, and it classified no symbol it did not add: when the
    // table holds all its values already, it did nothing the table needs.
    bool lookedUp = false;
};

// One chunk: what its thread loaded and what the merge needs of it.
struct Chunk {
    int64_t from = 0;  // its file bytes
    int64_t to = 0;
    Diagnostics diagnostics;
    SymbolTable symbols;
    KindTables kinds;
    History history;
    AgentColumn agents;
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
};

// The field handler of a chunk's own load: the field actions into the
// chunk's tables, and at each line's end the note whether it is carried.
class ChunkLines {
public:
    ChunkLines(FieldLoader& loader, LogInput& input, Chunk& chunk) : loader_(loader), input_(input), chunk_(chunk) {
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
        symbolsBefore_ = chunk_.symbols.symbolCount;
        agentsBefore_ = chunk_.agents.count();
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

    // Marks `s` met in field `bit`; true when it was not before.
    bool firstMet(int32_t s, uint16_t bit) {
        if (static_cast<size_t>(s) >= seen_.size()) seen_.resize(static_cast<size_t>(chunk_.symbols.symbolCount) + 1, 0);
        uint16_t& marks = seen_[static_cast<size_t>(s)];
        const bool first = (marks & bit) == 0;
        marks |= bit;
        return first;
    }

    void endLine(bool rejected) {
        inLine_ = false;
        const FieldRegisters& after = loader_.registers;
        bool again = rejected || chunk_.symbols.symbolCount != symbolsBefore_ || chunk_.agents.count() != agentsBefore_;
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
            if (static_cast<size_t>(after.agent) >= seenAgents_.size()) seenAgents_.resize(static_cast<size_t>(after.agent) + 1, 0);
            if (seenAgents_[static_cast<size_t>(after.agent)] == 0) {
                seenAgents_[static_cast<size_t>(after.agent)] = 1;
                again = true;
            }
        }
        // A count made when a symbol is first met is a new symbol's, or a
        // symbol's the chunk had unclassified.
        bool lookedUp = !rejected;
        for (const int32_t s : counts_) {
            if (s < 0) {
                again = true;
                if (firstCountMark(s) < symbolsBefore_) lookedUp = false;
            } else if (!fixedSymbol(s) && (static_cast<size_t>(s) >= seen_.size() || seen_[static_cast<size_t>(s)] == 0)) {
                again = true;
            }
        }
        if (again) {
            std::vector<int32_t>& lineCounts = chunk_.lineCounts;
            const auto countsFrom = static_cast<uint32_t>(lineCounts.size());
            for (const int32_t s : counts_) {
                if (s >= 0) lineCounts.push_back(s);
            }
            chunk_.loaded.push_back({historyBefore_, chunk_.history.historyCount, before_, after, agentsBefore_,
                                     chunk_.agents.count(), countsFrom, static_cast<uint32_t>(lineCounts.size()),
                                     lookedUp});
            return;
        }
        chunk_.lineText.resize(textBefore_);
        std::vector<int32_t>& carried = chunk_.carriedCounts;
        for (const int32_t s : counts_) {
            if (static_cast<size_t>(s) >= carried.size()) carried.resize(static_cast<size_t>(chunk_.symbols.symbolCount), 0);
            carried[static_cast<size_t>(s)] += 1;
        }
    }

    FieldLoader& loader_;
    LogInput& input_;
    Chunk& chunk_;
    std::vector<int32_t> counts_;
    std::vector<uint16_t> seen_;      // by chunk symbol: the fields it was met in
    std::vector<uint8_t> seenAgents_;
    bool inLine_ = false;
    FieldRegisters before_;
    int32_t symbolsBefore_ = 0;
    int32_t agentsBefore_ = 0;
    int32_t historyBefore_ = 0;
    size_t textBefore_ = 0;
};

// Loads one chunk into tables of its own, forked from `start`.
void loadChunk(Chunk& chunk, const LogReader& whole, const SymbolTable& start, const KindTables& kinds,
               const EngineLimits& limits, LinePath path) {
    try {
        forkSymbolTable(chunk.symbols, start, chunk.diagnostics);
        if (chunk.diagnostics.failed()) return;
        chunk.kinds = kinds;
        EngineLimits own = limits;
        own.historyItems = chunkHistoryItems;
        allocateHistory(chunk.history, own, chunk.diagnostics);
        if (chunk.diagnostics.failed()) return;
        int failure = 0;
        std::unique_ptr<ByteSource> source = openByteRange(whole.fileName, chunk.from, chunk.to - chunk.from, failure);
        if (!source) return;
        LogInput input(chunk.diagnostics, limits);
        openPartReader(input, whole, std::move(source));
        if (input.failed()) return;
        resetLineScanner(input);
        FieldLoader loader(input, chunk.symbols, chunk.kinds, chunk.history, limits, chunk.agents);
        {
            ChunkLines lines(loader, input, chunk);
            chunk.fastLines = parseOnPath(input, lines, path);
        }
        chunk.lastRegisters = loader.registers;
        const LogReader& r = input.reader;
        chunk.recordCount = r.recordCount;
        chunk.badRecordCount = r.badRecordCount;
        chunk.emptyLines = r.emptyLines;
        chunk.overlongLines = r.overlongLines;
        chunk.firstRejectedLine = r.firstRejectedLine;
        chunk.firstRejectedText = r.firstRejectedText;
        chunk.lastRejectedLine = r.lastRejectedLine;
        chunk.contentEnded = r.contentEnded;
        chunk.readWell = !chunk.diagnostics.failed();
    } catch (const std::bad_alloc&) {
        chunk.readWell = false;
    }
}

// The pairing of one chunk's symbols and agents with the table's.
class Pairing {
public:
    Pairing(const Chunk& chunk, const SymbolTable& table)
        : chunk_(chunk), table_(table), symbols_(static_cast<size_t>(chunk.symbols.symbolCount), -1),
          agents_(static_cast<size_t>(chunk.agents.count()) + 1, -1) {
        agents_[0] = 0;
    }

    // The table's symbol of chunk symbol `s`, or -1 when none is paired.
    int32_t symbol(int32_t s) const {
        if (fixedSymbol(s)) return s;
        return static_cast<size_t>(s) < symbols_.size() ? symbols_[static_cast<size_t>(s)] : -1;
    }
    int32_t agent(int32_t a) const {
        return a >= 0 && static_cast<size_t>(a) < agents_.size() ? agents_[static_cast<size_t>(a)] : -1;
    }

    // Pairs chunk symbol `s` with the table's `t`: false when either is
    // paired otherwise, or they differ in what the field actions read of
    // them (the kind, the filter mark, a client's domain marks).
    bool pair(int32_t s, int32_t t, bool client) {
        if (fixedSymbol(s)) return s == t;
        if (static_cast<size_t>(s) >= symbols_.size() || t < 0 || t >= table_.symbolCount) return false;
        int32_t& paired = symbols_[static_cast<size_t>(s)];
        if (paired >= 0) return paired == t;
        if (static_cast<size_t>(t) >= owners_.size()) owners_.resize(static_cast<size_t>(table_.symbolCount), -1);
        int32_t& owner = owners_[static_cast<size_t>(t)];
        if (owner >= 0) return false;
        const SymbolEntry& mine = entry(chunk_.symbols, s);
        const SymbolEntry& theirs = entry(table_, t);
        if (mine.kind != theirs.kind || (mine.count < 0) != (theirs.count < 0)) return false;
        if (client && clientMarks(chunk_.symbols, s) != clientMarks(table_, t)) return false;
        paired = t;
        owner = s;
        return true;
    }
    bool pairAgent(int32_t a, int32_t b, const AgentColumn& agents) {
        if (a <= 0) return true;
        if (static_cast<size_t>(a) >= agents_.size()) return false;
        int32_t& paired = agents_[static_cast<size_t>(a)];
        if (paired >= 0) return paired == b;
        if (chunk_.agents.text(a) != agents.text(b)) return false;
        paired = b;
        return true;
    }

private:
    // The filter marks of a client's domain and its type, as the search
    // phrase's gate reads them.
    static int clientMarks(const SymbolTable& table, int32_t client) {
        const int32_t d = entry(table, client).link;
        if (d <= 0 || d >= table.symbolCount) return 0;
        const int32_t t = entry(table, d).link;
        const bool typeMark = t > 0 && t < table.symbolCount && entry(table, t).count <= 0;
        return 1 + (entry(table, d).count <= 0 ? 2 : 0) + (typeMark ? 4 : 0);
    }

    const Chunk& chunk_;
    const SymbolTable& table_;
    std::vector<int32_t> symbols_;  // by chunk symbol: the table's, -1 none
    std::vector<int32_t> owners_;   // by table symbol: the chunk's paired with it
    std::vector<int32_t> agents_;
};

// The field handler of a chunk's merge: the parse of the text of the lines
// the chunk loads again, through the field actions on the tables; before
// each such line the carried lines before it are copied over.
class MergeLines {
public:
    MergeLines(FieldLoader& loader, Chunk& chunk, Pairing& pairing)
        : loader_(loader), chunk_(chunk), pairing_(pairing) {}

    bool field(FieldAction action, int production) {
        if (!inLine_ && !beginLine()) return false;
        if (takenOver_) {
            // The line's values were looked up: its text is read past, with
            // the one edit that changes how the rest of it is read.
            if (action == FieldAction::clientAddress || action == FieldAction::clientHostName) {
                openUserField(loader_.input);
            }
            if (action == FieldAction::endOfRecord) {
                inLine_ = false;
                takenOver_ = false;
            }
            return true;
        }
        bool ok = loader_.field(action, production);
        if (action == FieldAction::endOfRecord) ok = endLine() && ok;
        return ok && !tableFailed(loader_.symbols);
    }
    void lineRejected() {
        if (takenOver_) {
            // Its text reads otherwise than it did in the chunk.
            carried_ = false;
            return;
        }
        loader_.lineRejected();
        if (inLine_) endLine();
    }
    bool logEnded(int) { return carried_; }

    // After the parse: the carried lines after the last line loaded again,
    // the counts of carried lines and the registers the chunk ended with.
    bool finish() {
        if (!carried_ || inLine_ || next_ != chunk_.loaded.size()) return false;
        if (!copyCarried(chunk_.history.historyCount)) return false;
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
    bool beginLine() {
        if (next_ >= chunk_.loaded.size()) return carried_ = false;
        const LoadedLine& line = chunk_.loaded[next_];
        if (!copyCarried(line.historyStart) || !setRegisters(line.before)) return carried_ = false;
        inLine_ = true;
        if (line.lookedUp && takeOver(line)) {
            takenOver_ = true;
            ++next_;
            const std::vector<AgentChange>& changes = chunk_.agents.changes;
            while (nextChange_ < changes.size() && changes[nextChange_].position < line.historyEnd) ++nextChange_;
        }
        return true;
    }

    // The table's symbol for chunk symbol `s`: the one the field actions
    // would find for its name, or -1 where they would add one.
    int32_t lookUp(int32_t s) const {
        const SymbolEntry& e = entry(chunk_.symbols, s);
        const std::string_view name(e.name, static_cast<size_t>(e.length));
        const SymbolTable& table = loader_.symbols;
        switch (static_cast<Kind>(e.kind)) {
        case Kind::file: return lookupOfKind(table, name, e.kind);
        case Kind::source: return lookupFoldedOfKind(table, name, e.kind);
        case Kind::keyword: return lookupFolded(table, name);
        case Kind::unclassified: return -1;
        default: return lookup(table, name);
        }
    }

    // Pairs `s` with what the table holds under its name; false when it
    // holds nothing there or what cannot be paired.
    bool lookUpAndPair(int32_t s, bool client) {
        if (pairing_.symbol(s) >= 0) return true;
        const int32_t t = lookUp(s);
        return t >= 0 && pairing_.pair(s, t, client);
    }

    // Takes a loaded line over without loading it again, where the table
    // holds every value it met first: what it added in the chunk (its new
    // symbols, their companions and classification) the table has already,
    // and its items, agent and counts are those the field actions would make.
    // The registers are those before the line. False, with nothing copied,
    // where the line must be loaded again.
    bool takeOver(const LoadedLine& line) {
        const SymbolRegisters was = symbolRegisters(line.before);
        const SymbolRegisters now = symbolRegisters(line.after);
        const SymbolRegisters table = symbolRegisters(loader_.registers);
        for (int r = 0; r < symbolRegisterCount; ++r) {
            const int32_t s = now[static_cast<size_t>(r)];
            if (s == was[static_cast<size_t>(r)] || fixedSymbol(s)) continue;
            if (!lookUpAndPair(s, r == 0)) return false;
            // The field's first value in the chunk: the table's register may
            // hold it already, and then the line would not repeat it.
            if (was[static_cast<size_t>(r)] == 0 && pairing_.symbol(s) == table[static_cast<size_t>(r)]) return false;
        }
        const std::vector<int32_t>& counts = chunk_.lineCounts;
        for (uint32_t i = line.countsFrom; i < line.countsTo; ++i) {
            if (!lookUpAndPair(counts[i], false)) return false;
        }
        const AgentColumn& agents = loader_.agents;
        for (int32_t a = line.agentsBefore + 1; a <= line.agentsAfter; ++a) {
            const int32_t b = findAgent(agents, chunk_.agents.text(a));
            if (b == 0 || !pairing_.pairAgent(a, b, agents)) return false;
        }
        if (line.after.agent != line.before.agent && pairing_.agent(line.after.agent) < 0) {
            const int32_t b = findAgent(agents, chunk_.agents.text(line.after.agent));
            if (b == 0 || !pairing_.pairAgent(line.after.agent, b, agents)) return false;
        }
        for (int32_t i = line.historyStart; i < line.historyEnd; ++i) {
            if (pairing_.symbol(chunk_.history.items[i]) < 0) return false;
        }
        if (!copyCarried(line.historyEnd)) return false;
        for (uint32_t i = line.countsFrom; i < line.countsTo; ++i) {
            SymbolEntry& e = entry(loader_.symbols, pairing_.symbol(counts[i]));
            e.count = saturatingAdd(e.count, 1);
        }
        return true;
    }

    bool endLine() {
        inLine_ = false;
        const LoadedLine& line = chunk_.loaded[next_++];
        copiedTo_ = line.historyEnd;
        // The chunk's agent changes of the line were made again by the line.
        const std::vector<AgentChange>& changes = chunk_.agents.changes;
        while (nextChange_ < changes.size() && changes[nextChange_].position < line.historyEnd) ++nextChange_;
        const SymbolRegisters mine = symbolRegisters(line.after);
        const SymbolRegisters theirs = symbolRegisters(loader_.registers);
        for (int r = 0; r < symbolRegisterCount; ++r) {
            const int32_t s = mine[static_cast<size_t>(r)];
            if (s == 0) continue;
            if (!pairing_.pair(s, theirs[static_cast<size_t>(r)], r == 0)) return carried_ = false;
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
        const std::vector<AgentChange>& changes = chunk_.agents.changes;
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

    FieldLoader& loader_;
    Chunk& chunk_;
    Pairing& pairing_;
    size_t next_ = 0;         // the next line loaded again
    size_t nextChange_ = 0;   // the chunk's next agent change
    int32_t copiedTo_ = firstHistoryPosition;
    bool inLine_ = false;
    bool takenOver_ = false;  // the line being read was taken over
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
    PartProgress(const Diagnostics& to, int64_t partBytes, int64_t wholeBytes)
        : to_(to), partBytes_(partBytes), wholeBytes_(std::max<int64_t>(wholeBytes, 1)) {}
    void addLine(std::string_view text) override { to_.line(text); }
    void setProgress(int32_t position) override {
        to_.progress(static_cast<int32_t>(position * partBytes_ / wholeBytes_));
    }

private:
    const Diagnostics& to_;
    int64_t partBytes_;
    int64_t wholeBytes_;
};

// The cuts of the file: each after a line end, about `chunkBytes` apart;
// the first is 0 and the last the file's size.
std::vector<int64_t> cutsOf(const std::string& path, int64_t size, int64_t chunkBytes) {
    std::vector<int64_t> cuts{0};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {0, size};
    std::vector<char> probe(cutProbeBytes);
    int64_t at = chunkBytes;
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

// The chunks the other threads load, in order; the merge takes each once
// it is loaded, and a thread starts a chunk only while fewer than `ahead`
// wait to be merged.
class ChunkQueue {
public:
    ChunkQueue(std::vector<std::unique_ptr<Chunk>>& chunks, size_t ahead) : chunks_(chunks), ahead_(ahead) {
        done_.assign(chunks.size(), false);
    }
    // The next chunk to load, or -1.
    int64_t take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || next_ >= chunks_.size() || next_ < merged_ + ahead_; });
        if (stopped_ || next_ >= chunks_.size()) return -1;
        return static_cast<int64_t>(next_++);
    }
    void loaded(size_t index) {
        {
            std::lock_guard lock(mutex_);
            done_[index] = true;
        }
        changed_.notify_all();
    }
    // Waits until chunk `index` is loaded.
    void waitFor(size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_[index]; });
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
    std::vector<std::unique_ptr<Chunk>>& chunks_;
    size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;
    size_t next_ = 1;    // chunk 0 is the calling thread's
    size_t merged_ = 1;  // chunks before this one are merged
    bool stopped_ = false;
};

// Merges one loaded chunk after the ones before it, going on from where
// `main` stands and leaving it where the chunk ends; false when the chunk
// cannot be carried over (or the tables failed).
bool mergeChunk(Chunk& chunk, FieldLoader& main, LinePath path, const LogReader& whole) {
    Pairing pairing(chunk, main.symbols);
    Diagnostics textDiagnostics;
    LogInput text(textDiagnostics, main.input.limits);
    FieldLoader loader(text, main.symbols, main.kindTables, main.history, main.input.limits, main.agents);
    loader.continueFrom(main);
    MergeLines merge(loader, chunk, pairing);
    if (!chunk.lineText.empty()) {
        // The text of the lines loaded again is read as a log of its own.
        openPartReader(text, whole, memoryByteSource(chunk.lineText));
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

int64_t chunkBytesFor(int64_t fileBytes, int threads) {
    if (const char* value = std::getenv(std::string(chunkBytesVariable).c_str())) {
        int64_t bytes = 0;
        const char* end = value + std::strlen(value);
        const auto [stop, code] = std::from_chars(value, end, bytes);
        if (code == std::errc() && stop == end && bytes > 0) return bytes;
    }
    const int64_t part = fileBytes / std::max(threads, 1) + 1;
    return std::max(part, smallestChunkBytes);
}

ChunkedLoad loadInChunks(LogInput& input, FieldLoader& main, LinePath path, int threads, int64_t chunkBytes,
                         int64_t& fastLines) {
    const LogReader& whole = input.reader;
    const std::vector<int64_t> cuts = cutsOf(whole.fileName, whole.fileSize, chunkBytes);
    std::vector<std::unique_ptr<Chunk>> chunks;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        chunks.push_back(std::make_unique<Chunk>());
        chunks.back()->from = cuts[k];
        chunks.back()->to = cuts[k + 1];
    }
    // The tables as they stand before the first line: every chunk after the
    // first starts from them, and a load that cannot be carried over goes
    // back to them.
    SymbolTable start;
    forkSymbolTable(start, main.symbols, input.diagnostics);
    if (input.failed()) return ChunkedLoad::failed;
    const KindTables kinds = main.kindTables;
    const EngineLimits& limits = input.limits;

    const size_t helpers = std::min(static_cast<size_t>(std::max(threads - 1, 0)), chunks.size() - 1);
    ChunkQueue queue(chunks, std::max<size_t>(helpers, 1));
    std::vector<std::thread> loading;
    try {
        for (size_t i = 0; i < helpers; ++i) {
            loading.emplace_back([&] {
                for (int64_t k = queue.take(); k >= 0; k = queue.take()) {
                    Chunk& chunk = *chunks[static_cast<size_t>(k)];
                    loadChunk(chunk, whole, start, kinds, limits, path);
                    queue.loaded(static_cast<size_t>(k));
                }
            });
        }
    } catch (const std::system_error&) {
        // Fewer threads: the chunks are loaded all the same.
        if (loading.empty()) {
            rewind(main, std::move(start));
            return ChunkedLoad::notCarried;
        }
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
        // The first chunk, straight into the tables.
        Chunk& first = *chunks[0];
        Diagnostics firstDiagnostics;
        PartProgress progress(input.diagnostics, first.to, whole.fileSize);
        firstDiagnostics.sink = input.diagnostics.sink != nullptr ? &progress : nullptr;
        {
            int failure = 0;
            std::unique_ptr<ByteSource> source = openByteRange(whole.fileName, first.from, first.to - first.from, failure);
            carried = source != nullptr;
            if (carried) {
                LogInput part(firstDiagnostics, limits);
                openPartReader(part, whole, std::move(source));
                carried = !part.failed();
                if (carried) {
                    resetLineScanner(part);
                    FieldLoader loader(part, main.symbols, main.kindTables, main.history, limits, main.agents);
                    FirstChunkLines lines{loader};
                    fastLines = parseOnPath(part, lines, path);
                    main.continueFrom(loader);
                    carried = !firstDiagnostics.failed() && !tableFailed(main.symbols);
                    first.recordCount = part.reader.recordCount;
                    first.badRecordCount = part.reader.badRecordCount;
                    first.emptyLines = part.reader.emptyLines;
                    first.overlongLines = part.reader.overlongLines;
                    first.firstRejectedLine = part.reader.firstRejectedLine;
                    first.firstRejectedText = part.reader.firstRejectedText;
                    first.lastRejectedLine = part.reader.lastRejectedLine;
                    first.contentEnded = part.reader.contentEnded;
                }
            }
        }
        figures.recordCount = 0;
        if (carried) addReaderFigures(figures, first, 0);
        bool ended = first.contentEnded;
        for (size_t k = 1; carried && !ended && k < chunks.size(); ++k) {
            queue.waitFor(k);
            Chunk& chunk = *chunks[k];
            carried = chunk.readWell && mergeChunk(chunk, main, path, whole);
            if (carried) {
                addReaderFigures(figures, chunk, figures.recordCount);
                fastLines += chunk.fastLines;
                ended = chunk.contentEnded;
                input.diagnostics.progress(static_cast<int32_t>(chunk.to * progressScale / whole.fileSize));
            }
            chunks[k].reset();
            queue.merged(k);
        }
    }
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
