// The classification of user agents: browser family and version, operating
// system family and version, and whether the agent is a robot, by the
// pattern file of Debian's uap-core (regexes.yaml: its user agent, OS and
// device parsers), read with yaml-cpp and matched with RE2.
//
// Contract
// - The patterns are read and compiled once per process, on the first call
//   of sharedAgentClassifier(): nothing is read before a user agent report
//   asks. The file is the one named by the environment variable
//   ZEMBRAT_AGENT_PATTERNS, else defaultAgentPatternsPath. They are compiled
//   for plain ASCII agents first; the forms for agents with other bytes are
//   compiled when classify() first meets one. Both give the same results.
// - With a cache folder (sharedAgentClassifier(): the one agentCacheFolder()
//   names, see reports/agent_cache.h), a cache of the pattern file that
//   matches its identity stands for the file: nothing is read with yaml-cpp
//   and a pattern is compiled only when an ASCII agent is a candidate for
//   it (the agent holds a literal of each of its clauses, or it has none),
//   the candidates tried in the list's order (classifyMany() may compile a
//   pattern again for a thread that finds it in use by another).
//   Without a cache that serves, the file is read and
//   compiled whole, and the cache written. Both give the same results; the
//   results never depend on the cache, nor on whether it could be written.
// - The work is shared among at most as many threads as the processors the
//   process may run on (its affinity mask).
// - A missing or unreadable file, or one that is no pattern file, gives a
//   classifier whose problem() is a one-line message naming the file; it
//   classifies nothing.
// - A pattern RE2 does not take (look-arounds, back-references) is counted
//   in skippedPatterns() and left out; the parsers after it still apply.
// - classify() follows the pattern file's rules: the first parser of a list
//   that matches gives the result, its replacements filled with the
//   matched groups ($1..$9); no match gives "Other". Of the device list's
//   result only whether it is "Spider" is kept.
// - classify() is const and safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view defaultAgentPatternsPath = "/usr/share/uap-core/regexes.yaml";
inline constexpr std::string_view agentPatternsVariable = "ZEMBRAT_AGENT_PATTERNS";
inline constexpr std::string_view otherFamily = "Other";

struct AgentClass {
    std::string browserFamily = std::string(otherFamily);
    std::string browserMajor;                    // empty when the agent gives none
    std::string systemFamily = std::string(otherFamily);
    std::string systemMajor, systemMinor;
    bool spider = false;                         // the device family is "Spider"
};

class AgentClassifier {
public:
    // Reads and compiles the pattern file at `path`, or takes its cache in
    // `cacheFolder` (empty: no cache).
    explicit AgentClassifier(const std::string& path, const std::string& cacheFolder = {});
    ~AgentClassifier();
    AgentClassifier(const AgentClassifier&) = delete;
    AgentClassifier& operator=(const AgentClassifier&) = delete;

    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    int32_t patternCount() const;
    int32_t skippedPatterns() const;
    // Whether the patterns came from the cache.
    bool fromCache() const;
    AgentClass classify(std::string_view agent) const;
    // classify() of each agent into `out` (sized alike), shared among worker
    // threads when there are many.
    void classifyMany(const std::vector<std::string_view>& agents, std::vector<AgentClass>& out) const;

    struct Lists;

private:
    std::string problem_;
    std::unique_ptr<Lists> lists_;
};

// The process's classifier, made on the first call; it lasts until the
// process ends.
const AgentClassifier& sharedAgentClassifier();
