// The user agent classifier: reads the pattern file with yaml-cpp and
// matches each list of parsers through RE2's FilteredRE2. Each list is cut
// into chunks; a chunk's filter knows the literal strings ("atoms") each of
// its patterns needs, and one RE2::Set of the literals of all the list's
// chunks finds the atoms of an agent in one pass, so that only the patterns
// whose atoms are all there are run, in the list's order. (A set per chunk
// cost an agent one pass per chunk, and each pass over a new agent builds
// states of its own: the passes took more than a third of the first
// classification.) The chunks are compiled by worker threads,
// as compiling a thousand patterns one after the other takes longer than the
// reports that need them.
//
// Nearly every agent is plain ASCII, and on ASCII text a pattern compiled
// for Latin-1 matches exactly where its UTF-8 form matches, with the same
// groups (RE2's \w, \d and \b are ASCII in both; a non-ASCII literal or
// class member matches no ASCII byte in either). Parsing a pattern for
// Latin-1 costs about two thirds of the UTF-8 parse, and the parse is most
// of what a pattern costs, so the chunks are compiled for Latin-1 first and
// serve every ASCII agent. The UTF-8 chunks are compiled only when an agent
// with another byte comes, once per process.
//
// Compiling every pattern is most of the first classification, yet the
// agents of a log need only a few hundred of the thousand. So when the
// classifier is given a cache folder, the whole compile also notes what
// literals each pattern needs, as clauses (a filter of the pattern alone
// tells: wherever the pattern matches, the lower-cased agent holds an atom
// of each clause), and writes the lists to the cache. A later process takes
// the lists from the cache and makes only RE2::Sets of the three lists'
// literals (each literal once, the sets compiled and run side by side); the
// candidates of an ASCII agent (every clause of theirs held, or no clause)
// are tried in the list's order, each compiled for Latin-1 on its first try. The literals only narrow which patterns are tried: the first that
// matches decides, as in the filters. A file with a pattern that only the
// UTF-8 form takes is never cached. A match is asked only for the groups
// that the fields kept of its entry name (none for a device entry whose
// replacement names no group), and those come from one anchored search of
// the pattern behind a lazy skip (see LazyPattern).
#include "reports/agent_classes.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>
#include <re2/set.h>
#include <yaml-cpp/yaml.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "reports/agent_cache.h"

namespace {

// The file's three lists and the fields of their entries.
constexpr const char* browserListKey = "user_agent_parsers";
constexpr const char* systemListKey = "os_parsers";
constexpr const char* deviceListKey = "device_parsers";
constexpr const char* patternKey = "regex";
constexpr const char* flagKey = "regex_flag";
constexpr const char* caseInsensitiveFlag = "i";
constexpr std::array<const char*, 3> browserReplacementKeys = {"family_replacement", "v1_replacement", "v2_replacement"};
constexpr std::array<const char*, 3> systemReplacementKeys = {"os_replacement", "os_v1_replacement", "os_v2_replacement"};
constexpr std::array<const char*, 3> deviceReplacementKeys = {"device_replacement", nullptr, nullptr};
// The fields of an entry's result that the classification keeps, by list:
// the browser's family and major version, the system's family, major and
// minor version, the device's family. Field f is replacement f, or group
// f + 1 without one.
constexpr std::array<size_t, 3> fieldsKept = {2, 3, 1};
constexpr std::string_view spiderFamily = "Spider";
// The lists, in the order of the file.
constexpr size_t browserList = 0, systemList = 1, deviceList = 2, listCount = 3;
static_assert(fieldsKept.size() == listCount);

// Parsers per chunk: fewer make more filters to run per agent, more leave
// fewer chunks to share among the threads.
constexpr size_t parsersPerChunk = 128;
constexpr unsigned maxWorkerThreads = 8;
// Agents below this many are classified by the calling thread alone.
constexpr size_t agentsPerWorker = 64;
// The agents a thread takes at a time to find their candidates and to
// fill in their groups.
constexpr size_t agentsPerChunk = 16;
// The agents a pass of a pattern that costs most per agent tries, when such
// passes go first and more than costlyCutThreads threads share them (see
// classifyCached): on eight threads the spider entry's 300 agents of the
// benchmark in one pass took one thread 12 to 19 ms, after every other pass
// had ended, and passes of 64 cost more in copies than they gained; on two
// threads the other thread has the other passes to run meanwhile, and the
// copies only made the classification slower.
constexpr size_t agentsPerCostlyPass = 128;
constexpr size_t costlyCutThreads = 2;
// The shortest literal the filters look for.
constexpr int shortestAtom = 3;
// Groups a replacement can name ($1..$9), and the whole match before them.
constexpr int maxGroups = 9;
// What RE2 searches with before a pattern to find it anywhere: any bytes,
// as few as will do (a Latin-1 '.' with the s flag is any byte).
constexpr std::string_view lazySkip = "(?s:.*?)";
// How a pattern anchored behind a bounded run of any bytes begins, and the
// length from which a pattern counts as long (the longest tenth or so of
// uap-core's are a few hundred bytes to a few thousand).
constexpr std::string_view boundedPrefix = "^.{0,";
constexpr size_t longPattern = 300;

// An entry of a list; its literals are noted only when a cache is to be
// written, or read from one.
using Parser = AgentPattern;

// A pattern compiled for Latin-1 when an agent first needs it, in up to
// two forms: the pattern itself, which says whether an agent holds a match
// (RE2 then runs only its forward DFA, which stops at the first match), and
// the pattern behind a lazy skip of any bytes, "(?s:.*?)(?:pattern)",
// which gives the groups from one search anchored at the agent's start.
// The skip is what RE2 puts before a pattern to search anywhere, so both
// find the same match with the same groups; yet for the groups of an
// unanchored search RE2 runs the forward DFA to the match's end, compiles
// the pattern a second time backwards and runs that DFA to the match's
// start, and only then the search for the groups, which was nearly half of
// what classifying the 500 agents of a log cost.
struct LazyPattern {
    std::once_flag built;
    std::unique_ptr<RE2> re;        // null when RE2 does not take it
    std::once_flag skipBuilt;
    std::unique_ptr<RE2> skipping;  // null when RE2 does not take it alike
    // For the pattern-major pass (see classifyCached): whether a thread is
    // running the pass form now, and further copies of it for threads that
    // find it taken (a pass of another classifyMany() at the same time).
    // RE2 builds a pattern's DFA states under one lock, so threads that
    // search new agents with one object take turns.
    std::atomic<bool> taken{false};
    std::mutex sparesGuard;
    std::vector<std::unique_ptr<RE2>> spares;
};

// The literals of the three lists read from a cache, each once, cut into
// sets of about as many literals each, one for each thread that may run
// them: a set is compiled and run over the agents by one thread, and the
// sets side by side (one set per list left the other threads idle while
// the set of the device list, the largest, was compiled and run).
struct LiteralSets {
    std::vector<std::string> literals;  // lower case, by literal index
    std::vector<size_t> firsts;         // by set, its first literal; then the count of literals
    std::vector<std::unique_ptr<RE2::Set>> sets;  // by set; null: each literal of it counts as found
    size_t count() const { return sets.size(); }
};

// What a list read from a cache matches with: the parsers that each literal
// of the lists' sets lets through, and each pattern compiled only when an
// agent is a candidate for it.
struct Candidates {
    std::vector<std::vector<size_t>> users;  // by literal of the lists, the parsers whose first clause names it
    std::vector<size_t> unfiltered;          // usable parsers that name none
    std::vector<std::vector<std::vector<size_t>>> clauses;  // by parser, its clauses by literal of the lists
    std::vector<bool> guarded;               // by parser: it has clauses
    std::unique_ptr<LazyPattern[]> compiled; // by parser
};

struct Chunk {
    size_t first = 0, count = 0;       // the parsers it covers
    std::vector<size_t> members;       // by filter index, the parser
    std::unique_ptr<re2::FilteredRE2> filter;
    std::vector<std::string> literals; // by the filter's atom index
    std::vector<int> atomOfLiteral;    // by the list's literal index, the filter's atom or -1
};

// The chunks of a list compiled for one encoding, and the set of all their
// literals, each once. Without the set (it did not compile) every atom
// counts as found: the filters then let every pattern through to RE2.
struct Filters {
    std::vector<Chunk> chunks;
    std::unique_ptr<RE2::Set> literals;
    size_t literalCount = 0;
};

constexpr int noAtom = -1;

// The two compiled forms of every list.
enum class Encoding { latin1, utf8 };

struct ParserList {
    std::vector<Parser> parsers;
    std::vector<int> groupsKept;  // by parser, the highest group the kept fields name (0: none)
    Filters latin1;  // for ASCII agents
    Filters utf8;    // for every other agent, made when one comes
    Candidates candidates;  // for ASCII agents, in place of latin1, when read from a cache
    // By parser, a filter of its pattern alone, while its literals are noted.
    std::vector<std::unique_ptr<re2::FilteredRE2>> alone;
    Filters& filters(Encoding e) { return e == Encoding::latin1 ? latin1 : utf8; }
    const Filters& filters(Encoding e) const { return e == Encoding::latin1 ? latin1 : utf8; }
};

// A parser's result: the groups of its match.
struct Match {
    const Parser* parser = nullptr;
    std::array<std::string, maxGroups + 1> groups;
};

std::string trimmed(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A replacement with $1..$9 filled in, or group `group` without one.
std::string fieldOf(const Match& m, size_t replacement, size_t group) {
    const std::optional<std::string>& r = m.parser->replacements[replacement];
    if (!r) return trimmed(m.groups[group]);
    std::string out;
    for (size_t i = 0; i < r->size(); ++i) {
        const char next = i + 1 < r->size() ? (*r)[i + 1] : '\0';
        if ((*r)[i] == '$' && next >= '1' && next <= '9') {
            out += m.groups[static_cast<size_t>(next - '0')];
            ++i;
        } else {
            out += (*r)[i];
        }
    }
    return trimmed(out);
}

RE2::Options patternOptions(const Parser& p, Encoding encoding) {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_case_sensitive(!p.folded);
    if (encoding == Encoding::latin1) o.set_encoding(RE2::Options::EncodingLatin1);
    return o;
}

// The highest group that the fields a list keeps of entry `p` name: a
// replacement's $1..$9, or the field's own group where it has none.
int groupsKeptOf(const Parser& p, size_t fields) {
    int highest = 0;
    for (size_t f = 0; f < fields; ++f) {
        const std::optional<std::string>& r = p.replacements[f];
        if (!r) {
            highest = std::max(highest, static_cast<int>(f + 1));
            continue;
        }
        for (size_t i = 0; i + 1 < r->size(); ++i) {
            const char next = (*r)[i + 1];
            if ((*r)[i] == '$' && next >= '1' && next <= '9') highest = std::max(highest, next - '0');
        }
    }
    return highest;
}

void noteGroupsKept(ParserList& list, size_t fields) {
    list.groupsKept.clear();
    for (const Parser& p : list.parsers) list.groupsKept.push_back(groupsKeptOf(p, fields));
}

// Whether `re` matches `agent` (searched from `anchor`), with groups
// 1..`groups` of its match in `out`; with no group asked, RE2 only tells
// whether it matches.
bool tryMatch(const Parser& p, const RE2& re, std::string_view agent, Match& out, int groups,
              RE2::Anchor anchor = RE2::UNANCHORED) {
    const int n = groups == 0 ? 0 : 1 + std::min({re.NumberOfCapturingGroups(), groups, maxGroups});
    std::array<re2::StringPiece, maxGroups + 1> pieces;
    if (!re.Match(agent, 0, agent.size(), anchor, pieces.data(), n)) return false;
    out = Match{};
    out.parser = &p;
    for (int i = 1; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        if (pieces[k].data() != nullptr) out.groups[k].assign(pieces[k].data(), pieces[k].size());
    }
    return true;
}

// Whether `p` is one of the patterns that cost most per agent: one that RE2
// builds new DFA states for at nearly every byte of every new agent (a
// pattern anchored at the start behind a bounded run of any bytes,
// "^.{0,N}...", whose states count how far into that run they are), or a
// long one (mostly a long alternation, whose states hold many threads).
bool costsPerByte(const Parser& p) {
    return p.pattern.starts_with(boundedPrefix) || p.pattern.size() >= longPattern;
}

// The two forms of candidate `i` of a list read from a cache, each
// compiled on its first use; null when RE2 does not take it.
const RE2* plainForm(const ParserList& list, size_t i) {
    const Parser& p = list.parsers[i];
    LazyPattern& lazy = list.candidates.compiled[i];
    std::call_once(lazy.built, [&] {
        auto re = std::make_unique<RE2>(p.pattern, patternOptions(p, Encoding::latin1));
        if (re->ok()) lazy.re = std::move(re);
    });
    return lazy.re.get();
}

std::string skippingPattern(const Parser& p) { return std::string(lazySkip) + "(?:" + p.pattern + ")"; }

const RE2* skippingForm(const ParserList& list, size_t i) {
    const Parser& p = list.parsers[i];
    LazyPattern& lazy = list.candidates.compiled[i];
    std::call_once(lazy.skipBuilt, [&] {
        // The pattern compiles alone (the cache marks those that do not),
        // so the group takes it exactly when it holds all of it: a pattern
        // ending in an open \Q quote would swallow the group's ")" and
        // leave it unclosed.
        auto re = std::make_unique<RE2>(skippingPattern(p), patternOptions(p, Encoding::latin1));
        if (re->ok()) lazy.skipping = std::move(re);
    });
    return lazy.skipping.get();
}

// A candidate that needs no group, or one that has no literal (it is tried
// on every agent that gets that far, and mostly fails, which the pattern's
// DFA answers fastest once warm), is first asked whether it matches by its
// plain form; a candidate its literals chose is mostly the match, and its
// skipping form alone answers both.
bool testsBySkipping(const ParserList& list, size_t i) {
    return list.groupsKept[i] != 0 && list.candidates.guarded[i];
}

// The groups of candidate `i`, known to match `agent`, into `out`.
void groupsOf(const ParserList& list, size_t i, std::string_view agent, Match& out) {
    const Parser& p = list.parsers[i];
    const int groups = list.groupsKept[i];
    out = Match{};
    out.parser = &p;
    if (groups == 0) return;
    if (const RE2* re = skippingForm(list, i)) {
        tryMatch(p, *re, agent, out, groups, RE2::ANCHOR_START);
    } else if (const RE2* plain = plainForm(list, i)) {
        tryMatch(p, *plain, agent, out, groups);
    }
    out.parser = &p;
}

// Whether candidate `i` of a list read from a cache matches the ASCII
// `agent`, with the groups its kept fields name in `out`.
bool tryCandidate(const ParserList& list, size_t i, std::string_view agent, Match& out) {
    const Parser& p = list.parsers[i];
    if (!testsBySkipping(list, i)) {
        const RE2* re = plainForm(list, i);
        if (re == nullptr || !tryMatch(p, *re, agent, out, 0)) return false;
        groupsOf(list, i, agent, out);
        return true;
    }
    if (const RE2* re = skippingForm(list, i)) return tryMatch(p, *re, agent, out, list.groupsKept[i], RE2::ANCHOR_START);
    const RE2* re = plainForm(list, i);
    return re != nullptr && tryMatch(p, *re, agent, out, list.groupsKept[i]);
}

// Whether candidate `i` matches the ASCII `agent`, by the form
// tryCandidate() tests it with, run by no other thread at the same time:
// the shared one when it is free, else a copy of it kept for later passes.
bool candidateMatches(const ParserList& list, size_t i, std::string_view agent) {
    const Parser& p = list.parsers[i];
    LazyPattern& lazy = list.candidates.compiled[i];
    const RE2* shared = testsBySkipping(list, i) ? skippingForm(list, i) : nullptr;
    const bool skipping = shared != nullptr;
    if (!skipping) shared = plainForm(list, i);
    if (shared == nullptr) return false;
    const RE2::Anchor anchor = skipping ? RE2::ANCHOR_START : RE2::UNANCHORED;
    const auto matches = [&](const RE2& re) { return re.Match(agent, 0, agent.size(), anchor, nullptr, 0); };
    if (!lazy.taken.exchange(true, std::memory_order_acquire)) {
        const bool hit = matches(*shared);
        lazy.taken.store(false, std::memory_order_release);
        return hit;
    }
    std::unique_ptr<RE2> copy;
    {
        const std::lock_guard lock(lazy.sparesGuard);
        if (!lazy.spares.empty()) {
            copy = std::move(lazy.spares.back());
            lazy.spares.pop_back();
        }
    }
    if (!copy) copy = std::make_unique<RE2>(skipping ? skippingPattern(p) : p.pattern, patternOptions(p, Encoding::latin1));
    const bool hit = matches(*copy);
    const std::lock_guard lock(lazy.sparesGuard);
    lazy.spares.push_back(std::move(copy));
    return hit;
}

// The literals of set number `set` that the ASCII agent `folded` (lower
// case) holds, appended to `found`: every literal of the set when the set
// is missing or gives up (it ran out of memory).
void literalsHeld(const LiteralSets& sets, size_t set, std::string_view folded, std::vector<uint32_t>& found) {
    std::vector<int> hits;
    RE2::Set::ErrorInfo error{};
    const RE2::Set* literals = sets.sets[set].get();
    if (literals != nullptr && (literals->Match(folded, &hits, &error) || error.kind == RE2::Set::kNoError)) {
        for (const int hit : hits) found.push_back(static_cast<uint32_t>(sets.firsts[set] + static_cast<size_t>(hit)));
        return;
    }
    for (size_t literal = sets.firsts[set]; literal < sets.firsts[set + 1]; ++literal) {
        found.push_back(static_cast<uint32_t>(literal));
    }
}

// The literals of every set that `folded` holds.
std::vector<uint32_t> literalsHeld(const LiteralSets& sets, std::string_view folded) {
    std::vector<uint32_t> found;
    for (size_t set = 0; set < sets.count(); ++set) literalsHeld(sets, set, folded, found);
    return found;
}

// The candidates of a list read from a cache for an ASCII agent that holds
// the literals `found` (by index into the lists' sets, each once) into
// `out`, in the list's order: those that have no clause and those of which
// the agent holds a literal of every clause.
void candidatesOf(const ParserList& list, const std::vector<uint32_t>& found, size_t literalCount,
                  std::vector<size_t>& out) {
    const Candidates& c = list.candidates;
    out = c.unfiltered;
    std::vector<bool> held(literalCount);
    for (const uint32_t literal : found) {
        const std::vector<size_t>& users = c.users[literal];
        out.insert(out.end(), users.begin(), users.end());
        held[literal] = true;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    const auto holdsEveryClause = [&](size_t parser) {
        return std::all_of(c.clauses[parser].begin(), c.clauses[parser].end(), [&](const std::vector<size_t>& clause) {
            return std::any_of(clause.begin(), clause.end(), [&](size_t literal) { return held[literal]; });
        });
    };
    out.erase(std::remove_if(out.begin(), out.end(), [&](size_t i) { return !holdsEveryClause(i); }), out.end());
}

// The first parser of a list read from a cache that matches the ASCII
// `agent`: the candidates (a literal of every clause of theirs is in
// `folded`, or they have none) are tried in the list's order, each compiled
// on its first try.
std::optional<Match> firstCandidateMatch(const ParserList& list, const LiteralSets& sets, std::string_view agent,
                                         std::string_view folded) {
    std::vector<size_t> candidates;
    candidatesOf(list, literalsHeld(sets, folded), sets.literals.size(), candidates);
    for (const size_t i : candidates) {
        Match m;
        if (tryCandidate(list, i, agent, m)) return m;
    }
    return std::nullopt;
}

// The first parser of the list that matches `agent` (`folded`: the agent in
// lower case, which the atoms are matched in).
std::optional<Match> firstMatch(const ParserList& list, Encoding encoding, std::string_view agent,
                                std::string_view folded) {
    const Filters& filters = list.filters(encoding);
    std::vector<int> found;
    RE2::Set::ErrorInfo error{};
    const bool setAnswered = filters.literals && (filters.literals->Match(folded, &found, &error) ||
                                                  error.kind == RE2::Set::kNoError);
    if (!setAnswered) {
        found.resize(filters.literalCount);
        for (size_t i = 0; i < found.size(); ++i) found[i] = static_cast<int>(i);
    }
    std::vector<int> atoms;
    for (const Chunk& chunk : filters.chunks) {
        if (!chunk.filter) continue;
        atoms.clear();
        for (const int literal : found) {
            const int atom = chunk.atomOfLiteral[static_cast<size_t>(literal)];
            if (atom != noAtom) atoms.push_back(atom);
        }
        const int hit = chunk.filter->FirstMatch(agent, atoms);
        if (hit < 0) continue;
        Match m;
        const size_t parser = chunk.members[static_cast<size_t>(hit)];
        const Parser& p = list.parsers[parser];
        // FirstMatch has matched it.
        if (!tryMatch(p, chunk.filter->GetRE2(hit), agent, m, list.groupsKept[parser])) m.parser = &p;
        return m;
    }
    return std::nullopt;
}

void readList(const YAML::Node& root, const char* key, const std::array<const char*, 3>& replacementKeys,
              ParserList& list) {
    const YAML::Node entries = root[key];
    if (!entries || !entries.IsSequence()) throw YAML::Exception(YAML::Mark::null_mark(), std::string("no list ") + key);
    for (const YAML::Node& e : entries) {
        Parser p;
        p.pattern = e[patternKey].as<std::string>();
        p.folded = e[flagKey] && e[flagKey].as<std::string>() == caseInsensitiveFlag;
        for (size_t i = 0; i < replacementKeys.size(); ++i) {
            if (replacementKeys[i] != nullptr && e[replacementKeys[i]]) p.replacements[i] = e[replacementKeys[i]].as<std::string>();
        }
        list.parsers.push_back(std::move(p));
    }
}

void cutIntoChunks(ParserList& list, Encoding encoding) {
    for (size_t first = 0; first < list.parsers.size(); first += parsersPerChunk) {
        Chunk c;
        c.first = first;
        c.count = std::min(parsersPerChunk, list.parsers.size() - first);
        list.filters(encoding).chunks.push_back(std::move(c));
    }
}

// The set of the literals of every chunk of `filters`, and each chunk's
// translation from the set's literals to its own atoms. The set reads the
// literals in the filters' encoding (a Latin-1 filter's literal may hold a
// byte that is no UTF-8); a literal it does not take leaves no set.
void compileLiterals(Filters& filters, Encoding encoding) {
    std::unordered_map<std::string, int> index;
    std::vector<const std::string*> literals;
    for (Chunk& chunk : filters.chunks) {
        for (const std::string& literal : chunk.literals) {
            if (index.emplace(literal, static_cast<int>(literals.size())).second) literals.push_back(&literal);
        }
    }
    filters.literalCount = literals.size();
    for (Chunk& chunk : filters.chunks) {
        chunk.atomOfLiteral.assign(literals.size(), noAtom);
        for (size_t atom = 0; atom < chunk.literals.size(); ++atom) {
            chunk.atomOfLiteral[static_cast<size_t>(index.at(chunk.literals[atom]))] = static_cast<int>(atom);
        }
    }
    if (literals.empty()) return;
    RE2::Options o;
    o.set_literal(true);
    o.set_log_errors(false);
    if (encoding == Encoding::latin1) o.set_encoding(RE2::Options::EncodingLatin1);
    auto set = std::make_unique<RE2::Set>(o, RE2::UNANCHORED);
    for (size_t i = 0; i < literals.size(); ++i) {
        if (set->Add(*literals[i], nullptr) != static_cast<int>(i)) return;
    }
    if (set->Compile()) filters.literals = std::move(set);
}

// A filter of pattern `p` alone, and in p.atoms the literals it knows: of
// which an agent holds at least one wherever the pattern matches, as the
// filter's tree needs some of them. A pattern the filter
// lets through without any is left without literals, and without a filter.
std::unique_ptr<re2::FilteredRE2> filterAlone(Parser& p, Encoding encoding) {
    p.atoms.clear();
    auto alone = std::make_unique<re2::FilteredRE2>(shortestAtom);
    int id = 0;
    if (alone->Add(p.pattern, patternOptions(p, encoding), &id) != RE2::NoError) return nullptr;
    alone->Compile(&p.atoms);
    std::vector<int> unguarded;
    alone->AllPotentials({}, &unguarded);
    if (!unguarded.empty()) p.atoms.clear();
    return p.atoms.empty() ? nullptr : std::move(alone);
}

// The clauses of pattern `p` (see AgentPattern::clauses), found by asking its
// filter which sets of atoms let it through. Up to exactAtoms atoms, every
// set is asked: the clauses are then the complements of the largest sets
// that do not let it through, and say exactly what the filter says. With
// more, one clause is found: an atom is dropped from it when the filter
// still stops an agent holding it and every atom dropped before, the atoms
// most patterns name first (an agent likely holds them). Atoms no clause
// names are dropped.
constexpr size_t exactAtoms = 10;

void noteClauses(Parser& p, const re2::FilteredRE2& alone, const std::unordered_map<std::string, size_t>& namedBy) {
    const size_t n = p.atoms.size();
    std::vector<int> found, through;
    const auto letsThrough = [&](const std::vector<bool>& held) {
        found.clear();
        for (size_t i = 0; i < n; ++i) {
            if (held[i]) found.push_back(static_cast<int>(i));
        }
        through.clear();
        alone.AllPotentials(found, &through);
        return !through.empty();
    };
    std::vector<std::vector<uint32_t>> clauses;
    std::vector<bool> held(n);
    if (n <= exactAtoms) {
        const size_t sets = size_t{1} << n;
        std::vector<bool> passes(sets);
        for (size_t set = 0; set < sets; ++set) {
            for (size_t i = 0; i < n; ++i) held[i] = ((set >> i) & 1u) != 0;
            passes[set] = letsThrough(held);
        }
        for (size_t set = 0; set < sets; ++set) {
            if (passes[set]) continue;
            bool largest = true;
            for (size_t i = 0; i < n && largest; ++i) {
                if (((set >> i) & 1u) == 0 && !passes[set | (size_t{1} << i)]) largest = false;
            }
            if (!largest) continue;
            std::vector<uint32_t> clause;
            for (size_t i = 0; i < n; ++i) {
                if (((set >> i) & 1u) == 0) clause.push_back(static_cast<uint32_t>(i));
            }
            clauses.push_back(std::move(clause));
        }
    } else {
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return namedBy.at(p.atoms[a]) > namedBy.at(p.atoms[b]); });
        for (const size_t atom : order) {
            held[atom] = true;
            if (letsThrough(held)) held[atom] = false;
        }
        std::vector<uint32_t> clause;
        for (size_t i = 0; i < n; ++i) {
            if (!held[i]) clause.push_back(static_cast<uint32_t>(i));
        }
        clauses.push_back(std::move(clause));
    }
    // Only the atoms the clauses name, renumbered.
    std::vector<int64_t> renumbered(n, -1);
    std::vector<std::string> atoms;
    for (std::vector<uint32_t>& clause : clauses) {
        for (uint32_t& atom : clause) {
            if (renumbered[atom] < 0) {
                renumbered[atom] = static_cast<int64_t>(atoms.size());
                atoms.push_back(p.atoms[atom]);
            }
            atom = static_cast<uint32_t>(renumbered[atom]);
        }
    }
    p.atoms = std::move(atoms);
    p.clauses = std::move(clauses);
}

// Compiles a chunk's filter and notes its literals (with `noteAtoms`, also
// a filter of each pattern alone); a pattern RE2 does not take is marked
// unusable. A pattern that RE2 takes for UTF-8 but not for Latin-1 clears
// `latin1Serves`: the Latin-1 chunks would then miss it.
void compileChunk(ParserList& list, Chunk& chunk, Encoding encoding, std::atomic<bool>& latin1Serves,
                  bool noteAtoms) {
    auto filter = std::make_unique<re2::FilteredRE2>(shortestAtom);
    for (size_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
        Parser& p = list.parsers[i];
        int id = 0;
        if (filter->Add(p.pattern, patternOptions(p, encoding), &id) != RE2::NoError) {
            if (encoding == Encoding::latin1 && RE2(p.pattern, patternOptions(p, Encoding::utf8)).ok()) {
                latin1Serves = false;
            } else {
                p.usable = false;
            }
            continue;
        }
        chunk.members.push_back(i);
        if (noteAtoms) list.alone[i] = filterAlone(p, encoding);
    }
    if (chunk.members.empty()) return;
    filter->Compile(&chunk.literals);
    chunk.filter = std::move(filter);
}

// Which parsers of a list read from a cache each literal lets through, the
// literals numbered in `index` (each once, over the three lists) and listed
// in `literals` in the order they were first named.
void prepareCandidates(ParserList& list, std::unordered_map<std::string, size_t>& index,
                       std::vector<std::string>& literals) {
    Candidates& c = list.candidates;
    c.compiled = std::make_unique<LazyPattern[]>(list.parsers.size());
    c.clauses.resize(list.parsers.size());
    c.guarded.assign(list.parsers.size(), false);
    for (size_t i = 0; i < list.parsers.size(); ++i) {
        const Parser& p = list.parsers[i];
        if (!p.usable) continue;
        if (p.clauses.empty()) c.unfiltered.push_back(i);
        c.guarded[i] = !p.clauses.empty();
        std::vector<size_t> literalOfAtom;
        for (const std::string& atom : p.atoms) {
            const auto [at, added] = index.emplace(atom, literals.size());
            if (added) literals.push_back(atom);
            literalOfAtom.push_back(at->second);
        }
        for (const std::vector<uint32_t>& clause : p.clauses) {
            std::vector<size_t> byLiteral;
            for (const uint32_t atom : clause) byLiteral.push_back(literalOfAtom[atom]);
            c.clauses[i].push_back(std::move(byLiteral));
        }
        if (!p.clauses.empty()) {
            if (c.users.size() < literals.size()) c.users.resize(literals.size());
            for (const size_t literal : c.clauses[i].front()) c.users[literal].push_back(i);
        }
    }
}

// Cuts the literals into `count` sets of about as many literals each (no
// set when there are none).
void cutLiteralSets(LiteralSets& sets, size_t count) {
    const size_t literals = sets.literals.size();
    count = literals == 0 ? 0 : std::min(count, literals);
    sets.sets.resize(count);
    sets.firsts.clear();
    for (size_t set = 0; set <= count; ++set) sets.firsts.push_back(count == 0 ? 0 : literals * set / count);
}

// Compiles set number `set`; one that does not compile is left null.
void compileLiteralSet(LiteralSets& sets, size_t set) {
    RE2::Options o;
    o.set_literal(true);
    o.set_log_errors(false);
    o.set_encoding(RE2::Options::EncodingLatin1);
    auto compiled = std::make_unique<RE2::Set>(o, RE2::UNANCHORED);
    for (size_t literal = sets.firsts[set]; literal < sets.firsts[set + 1]; ++literal) {
        if (compiled->Add(sets.literals[literal], nullptr) != static_cast<int>(literal - sets.firsts[set])) return;
    }
    if (compiled->Compile()) sets.sets[set] = std::move(compiled);
}

// The processors this process may run on: those of its affinity mask (a
// process started by taskset, or in a container, has fewer than the
// machine), else all the machine's.
size_t usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<size_t>(CPU_COUNT(&set));
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// The threads that share work meant for `workers`.
size_t threadsFor(size_t workers) {
    static const size_t processors = usableProcessors();
    return std::min<size_t>({processors, maxWorkerThreads, std::max<size_t>(workers, 1)});
}

// Runs job(0) .. job(count - 1) on up to `workers` threads, this one among
// them; the jobs are taken one at a time, so a slow one holds up no other.
template <typename Job>
// A job that throws (out of memory) stops the others from taking more; the
// first exception is thrown again on the calling thread once every thread
// has ended.
void shareOut(size_t count, size_t workers, const Job& job) {
    std::atomic<size_t> next{0};
    std::mutex failureGuard;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (size_t j; (j = next.fetch_add(1)) < count;) job(j);
        } catch (...) {
            next = count;
            const std::lock_guard lock(failureGuard);
            if (!failure) failure = std::current_exception();
        }
    };
    const size_t threads = threadsFor(workers);
    std::vector<std::thread> started;
    started.reserve(threads);
    try {
        for (size_t t = 1; t < threads; ++t) started.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: those started and this one share the rest.
    } catch (const std::bad_alloc&) {
        // Likewise when a thread's own memory cannot be had.
    }
    work();
    for (std::thread& t : started) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

struct AgentClassifier::Lists {
    ParserList browsers, systems, devices;
    std::atomic<bool> latin1Serves{true};  // every pattern RE2 takes compiled for Latin-1 too
    std::once_flag utf8Compiled;
    bool fromCache = false;    // ASCII agents are matched by the lists' candidates
    LiteralSets literalSets;   // the literals of the lists' candidates
    bool noteAtoms = false;    // the compile notes each pattern's literals for a cache

    std::array<ParserList*, 3> all() { return {&browsers, &systems, &devices}; }

    // The compiled form that serves `agent`, compiled now if it is the first
    // agent of its kind.
    Encoding encodingFor(std::string_view agent) {
        const bool plain = std::all_of(agent.begin(), agent.end(), [](char ch) { return ascii::isAscii(ch); });
        if (plain && latin1Serves) return Encoding::latin1;
        std::call_once(utf8Compiled, [this] { compile(Encoding::utf8); });
        return Encoding::utf8;
    }

    std::optional<Match> first(const ParserList& list, Encoding e, std::string_view agent, std::string_view folded) {
        if (fromCache && e == Encoding::latin1) return firstCandidateMatch(list, literalSets, agent, folded);
        return firstMatch(list, e, agent, folded);
    }

    // Fills the part of `c` that list number `list` gives.
    void classifyBy(size_t list, std::string_view agent, AgentClass& c) {
        std::string folded(agent);
        for (char& ch : folded) ch = ascii::toLower(ch);
        const Encoding e = encodingFor(agent);
        if (const std::optional<Match> m = first(*all()[list], e, agent, folded)) take(list, *m, c);
    }

    // The part of `c` that list number `list` gives when `m` is its match.
    static void take(size_t list, const Match& m, AgentClass& c) {
        switch (list) {
            case browserList: {
                const std::string family = fieldOf(m, 0, 1);
                if (!family.empty()) c.browserFamily = family;
                c.browserMajor = fieldOf(m, 1, 2);
                break;
            }
            case systemList: {
                const std::string family = fieldOf(m, 0, 1);
                if (!family.empty()) c.systemFamily = family;
                c.systemMajor = fieldOf(m, 1, 2);
                c.systemMinor = fieldOf(m, 2, 3);
                break;
            }
            case deviceList:
                c.spider = fieldOf(m, 0, 1) == spiderFamily;
                break;
        }
    }

    // classifyMany() with the lists of a cache, pattern by pattern rather
    // than agent by agent, in three steps shared among worker threads:
    // every ASCII agent's candidates in each list (other agents are
    // classified whole there); then, for each candidate in the lists' order,
    // whether it matches each agent that holds it, unless the agent has
    // already matched an earlier one; then the groups of each agent's first
    // match. Which candidates match does not depend on the order they are
    // tried in, so the first that matches is the one agent by agent; but a
    // pattern is now compiled once and searched by one thread at a time,
    // where threads that each took a slice of the agents waited for each
    // other to compile it and to add its DFA states (on 15 processors the
    // classification took only 2.6 times less than on one).
    void classifyCached(const std::vector<std::string_view>& agents, std::vector<AgentClass>& out) {
        const std::array<ParserList*, 3> lists = all();
        const size_t count = agents.size();
        const size_t workers = count / agentsPerWorker + 1;
        const size_t chunks = (count + agentsPerChunk - 1) / agentsPerChunk;
        std::vector<uint8_t> plain(count, 0);  // by agent: it is ASCII
        std::vector<std::string> folded(count);
        for (size_t a = 0; a < count; ++a) {
            if (std::any_of(agents[a].begin(), agents[a].end(), [](char ch) { return !ascii::isAscii(ch); })) continue;
            plain[a] = 1;
            folded[a].assign(agents[a]);
            for (char& ch : folded[a]) ch = ascii::toLower(ch);
        }
        // Each set of literals is run by one thread: threads that share a
        // set take turns at its lock for every state they add, and every new
        // agent adds some.
        const size_t sets = literalSets.count();
        std::vector<std::vector<std::vector<uint32_t>>> found(sets);  // by set and agent, the literals held
        for (auto& f : found) f.resize(count);
        shareOut(sets + chunks, workers, [&](size_t job) {
            if (job < sets) {
                for (size_t a = 0; a < count; ++a) {
                    if (plain[a] != 0) literalsHeld(literalSets, job, folded[a], found[job][a]);
                }
                return;
            }
            const size_t chunk = job - sets;
            for (size_t a = chunk * agentsPerChunk; a < std::min(count, (chunk + 1) * agentsPerChunk); ++a) {
                if (plain[a] != 0) continue;
                for (size_t list = 0; list < listCount; ++list) classifyBy(list, agents[a], out[a]);
            }
        });
        std::array<std::vector<std::vector<uint32_t>>, listCount> held;  // by list and agent, its candidates
        for (auto& h : held) h.resize(count);
        shareOut(chunks, workers, [&](size_t chunk) {
            std::vector<uint32_t> literals;
            std::vector<size_t> candidates;
            for (size_t a = chunk * agentsPerChunk; a < std::min(count, (chunk + 1) * agentsPerChunk); ++a) {
                if (plain[a] == 0) continue;
                literals.clear();
                for (size_t set = 0; set < sets; ++set) literals.insert(literals.end(), found[set][a].begin(), found[set][a].end());
                for (size_t list = 0; list < listCount; ++list) {
                    candidatesOf(*lists[list], literals, literalSets.literals.size(), candidates);
                    held[list][a].assign(candidates.begin(), candidates.end());
                }
            }
        });

        // The passes: a candidate and every agent that holds it, in the
        // lists' order. A pass is run by one thread, with the pattern's own
        // compiled form: passes of 64 agents, tried by several threads at
        // once, each with a copy of the pattern (which compiles it and
        // builds its states anew), cost a fifth more processor time and
        // were slower on two processors, no faster on eight. Only the
        // patterns that cost most per agent are cut (agentsPerCostlyPass),
        // when they go first on more than two threads.
        struct Pass {
            uint32_t parser;
            size_t list;
            std::vector<uint32_t> agents;
        };
        std::vector<Pass> passes;
        const bool costlyFirst = threadsFor(workers) > 1;
        const bool cutCostly = threadsFor(workers) > costlyCutThreads;
        for (size_t list = 0; list < listCount; ++list) {
            std::vector<std::vector<uint32_t>> holders(lists[list]->parsers.size());
            for (size_t a = 0; a < count; ++a) {
                for (const uint32_t parser : held[list][a]) holders[parser].push_back(static_cast<uint32_t>(a));
            }
            for (size_t parser = 0; parser < holders.size(); ++parser) {
                const std::vector<uint32_t>& all = holders[parser];
                const size_t step = cutCostly && costsPerByte(lists[list]->parsers[parser]) ? agentsPerCostlyPass : all.size();
                for (size_t from = 0; from < all.size(); from += step) {
                    const auto begin = all.begin() + static_cast<std::ptrdiff_t>(from);
                    const auto end = all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + step));
                    passes.push_back({static_cast<uint32_t>(parser), list, std::vector<uint32_t>(begin, end)});
                }
            }
        }
        // With more than one thread, the passes of the patterns that cost
        // most per agent are started first, so that they run beside the
        // others rather than after them (the spider entry near the end of
        // the device list, tried last, kept its threads busy for 10 ms after
        // every other pass had ended); they may then try agents that an
        // earlier entry would have taken.
        const auto early = [&](const Pass& p) { return costlyFirst && costsPerByte(lists[p.list]->parsers[p.parser]); };
        std::stable_sort(passes.begin(), passes.end(), [&](const Pass& a, const Pass& b) {
            const bool earlyA = early(a), earlyB = early(b);
            return earlyA != earlyB ? earlyA : a.parser < b.parser;
        });
        constexpr uint32_t noMatch = std::numeric_limits<uint32_t>::max();
        std::array<std::vector<std::atomic<uint32_t>>, listCount> first;  // by list and agent
        for (auto& f : first) {
            f = std::vector<std::atomic<uint32_t>>(count);
            for (std::atomic<uint32_t>& parser : f) parser.store(noMatch, std::memory_order_relaxed);
        }
        shareOut(passes.size(), workers, [&](size_t j) {
            const Pass& pass = passes[j];
            for (const uint32_t a : pass.agents) {
                std::atomic<uint32_t>& best = first[pass.list][a];
                uint32_t now = best.load(std::memory_order_relaxed);
                if (now < pass.parser || !candidateMatches(*lists[pass.list], pass.parser, agents[a])) continue;
                while (pass.parser < now && !best.compare_exchange_weak(now, pass.parser, std::memory_order_relaxed)) {
                }
            }
        });

        shareOut(chunks, workers, [&](size_t chunk) {
            for (size_t a = chunk * agentsPerChunk; a < std::min(count, (chunk + 1) * agentsPerChunk); ++a) {
                if (plain[a] == 0) continue;
                for (size_t list = 0; list < listCount; ++list) {
                    const uint32_t parser = first[list][a].load(std::memory_order_relaxed);
                    if (parser == noMatch) continue;
                    Match m;
                    groupsOf(*lists[list], parser, agents[a], m);
                    take(list, m, out[a]);
                }
            }
        });
    }

    // Compiles every list's chunks for `encoding`, then each list's set of
    // literals, shared among worker threads.
    void compile(Encoding encoding) {
        const std::array<ParserList*, 3> lists = all();
        std::vector<std::pair<ParserList*, Chunk*>> jobs;
        for (ParserList* list : lists) {
            if (noteAtoms && encoding == Encoding::latin1) list->alone.resize(list->parsers.size());
            cutIntoChunks(*list, encoding);
            for (Chunk& c : list->filters(encoding).chunks) jobs.emplace_back(list, &c);
        }
        shareOut(jobs.size(), jobs.size(), [&](size_t j) {
            compileChunk(*jobs[j].first, *jobs[j].second, encoding, latin1Serves,
                         noteAtoms && encoding == Encoding::latin1);
        });
        shareOut(lists.size(), lists.size(), [&](size_t j) { compileLiterals(lists[j]->filters(encoding), encoding); });
    }

    // Takes the lists of a cache and makes each list's set of literals, in
    // place of the compile.
    void takeCache(AgentCache&& cache) {
        const std::array<ParserList*, 3> lists = all();
        for (size_t i = 0; i < lists.size(); ++i) {
            lists[i]->parsers = std::move(cache.lists[i]);
            noteGroupsKept(*lists[i], fieldsKept[i]);
        }
        std::unordered_map<std::string, size_t> index;
        for (ParserList* list : lists) prepareCandidates(*list, index, literalSets.literals);
        for (ParserList* list : lists) list->candidates.users.resize(literalSets.literals.size());
        const size_t sets = threadsFor(maxWorkerThreads);
        cutLiteralSets(literalSets, sets);
        shareOut(literalSets.count(), sets, [&](size_t set) { compileLiteralSet(literalSets, set); });
        fromCache = true;
    }

    // Turns the literals noted by the compile into clauses, shared among
    // worker threads, and lets the filters of single patterns go.
    void noteEveryClause() {
        std::unordered_map<std::string, size_t> namedBy;
        for (const ParserList* list : all()) {
            for (const Parser& p : list->parsers) {
                for (const std::string& atom : p.atoms) ++namedBy[atom];
            }
        }
        std::vector<std::pair<ParserList*, size_t>> jobs;
        for (ParserList* list : all()) {
            for (size_t i = 0; i < list->alone.size(); ++i) {
                if (list->alone[i]) jobs.emplace_back(list, i);
            }
        }
        shareOut(jobs.size(), jobs.size() / parsersPerChunk + 1, [&](size_t j) {
            ParserList& list = *jobs[j].first;
            noteClauses(list.parsers[jobs[j].second], *list.alone[jobs[j].second], namedBy);
            list.alone[jobs[j].second].reset();
        });
    }

    AgentCache toCache(const AgentPatternsIdentity& identity) const {
        AgentCache cache;
        cache.identity = identity;
        cache.lists = {browsers.parsers, systems.parsers, devices.parsers};
        return cache;
    }
};

AgentClassifier::AgentClassifier(const std::string& path, const std::string& cacheFolder)
    : lists_(std::make_unique<Lists>()) {
    const std::optional<AgentPatternsIdentity> identity = agentPatternsIdentity(path);
    if (!identity) {
        problem_ = "User agent patterns not found: " + path + " (install uap-core, or name the file in " +
                   std::string(agentPatternsVariable) + ").";
        return;
    }
    if (std::optional<AgentCache> cache = readAgentCache(cacheFolder, *identity)) {
        lists_->takeCache(std::move(*cache));
        return;
    }
    try {
        const YAML::Node root = YAML::LoadFile(path);
        readList(root, browserListKey, browserReplacementKeys, lists_->browsers);
        readList(root, systemListKey, systemReplacementKeys, lists_->systems);
        readList(root, deviceListKey, deviceReplacementKeys, lists_->devices);
        const std::array<ParserList*, 3> lists = lists_->all();
        for (size_t i = 0; i < lists.size(); ++i) noteGroupsKept(*lists[i], fieldsKept[i]);
    } catch (const std::bad_alloc&) {
        throw;  // no fault of the file: the step that asked runs out of memory
    } catch (const std::exception& e) {
        problem_ = "User agent patterns unreadable: " + path + ": " + e.what();
        lists_ = std::make_unique<Lists>();
        return;
    }
    lists_->noteAtoms = !cacheFolder.empty();
    lists_->compile(Encoding::latin1);
    // A pattern only the UTF-8 form takes would be missed by the candidates,
    // which are compiled for Latin-1: such a file is never cached.
    if (lists_->noteAtoms && lists_->latin1Serves) {
        lists_->noteEveryClause();
        writeAgentCache(cacheFolder, lists_->toCache(*identity));
    }
}

bool AgentClassifier::fromCache() const { return lists_->fromCache; }

// Each list is matched by threads of its own, each over a slice of the
// agents: two threads that match an agent against the same pattern at once
// wait for each other's additions to its cache of states (with a thread per
// agent, two threads spent a seventh more time than one alone).
void AgentClassifier::classifyMany(const std::vector<std::string_view>& agents, std::vector<AgentClass>& out) const {
    out.assign(agents.size(), AgentClass{});
    if (!ok()) return;
    if (lists_->fromCache) {
        lists_->classifyCached(agents, out);
        return;
    }
    const size_t threads = threadsFor(agents.size() / agentsPerWorker + 1);
    const size_t slices = (threads + listCount - 1) / listCount;
    shareOut(listCount * slices, threads, [&](size_t job) {
        const size_t slice = job / listCount;
        for (size_t i = agents.size() * slice / slices; i < agents.size() * (slice + 1) / slices; ++i) {
            lists_->classifyBy(job % listCount, agents[i], out[i]);
        }
    });
}

AgentClassifier::~AgentClassifier() = default;

int32_t AgentClassifier::patternCount() const {
    return static_cast<int32_t>(lists_->browsers.parsers.size() + lists_->systems.parsers.size() +
                                lists_->devices.parsers.size());
}

int32_t AgentClassifier::skippedPatterns() const {
    int32_t skipped = 0;
    for (const ParserList* list : {&lists_->browsers, &lists_->systems, &lists_->devices}) {
        for (const Parser& p : list->parsers) skipped += p.usable ? 0 : 1;
    }
    return skipped;
}

AgentClass AgentClassifier::classify(std::string_view agent) const {
    AgentClass c;
    if (!ok()) return c;
    for (size_t list = 0; list < listCount; ++list) lists_->classifyBy(list, agent, c);
    return c;
}

// The process's classifier lives until the process ends and is never taken
// apart: freeing its thousand compiled patterns and their caches took the
// console program about 14 ms at its exit, after its output was written.
const AgentClassifier& sharedAgentClassifier() {
    static const AgentClassifier* const classifier = new AgentClassifier(
        [] {
            const char* named = std::getenv(std::string(agentPatternsVariable).c_str());
            return std::string(named != nullptr && *named != '\0' ? named : defaultAgentPatternsPath);
        }(),
        agentCacheFolder());
    return *classifier;
}
