// The cache of a user agent pattern file: what reading it yields (the
// patterns of its three lists in order, with their flags, replacements and
// the literals each needs), kept beside the user's data so that a later
// process need neither read the file with yaml-cpp nor compile every pattern.
//
// Contract
// - One cache file per pattern file, in the cache folder, named from the
//   pattern file's absolute path (agentCacheFile()).
// - A cache holds the pattern file's identity: its absolute path, size and
//   modification time in nanoseconds, and the format version. It serves only
//   a file of the same identity, read by the same format version.
// - decodeAgentCache() takes any bytes: an empty, truncated, foreign or
//   damaged cache gives nullopt, never a partial result. Every clause it
//   gives is non-empty and names atoms of its pattern, and a pattern has
//   clauses exactly when it has atoms.
// - writeAgentCache() replaces the file atomically (a temporary file in the
//   same folder, then a rename) and creates the folder; it fails silently,
//   as nothing depends on the cache but speed.
// - The cache folder: the environment variable ZEMBRAT_CACHE_DIR when it is
//   set (empty: no cache), else $XDG_CACHE_HOME/zembrat, else
//   $HOME/.cache/zembrat.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view agentCacheVariable = "ZEMBRAT_CACHE_DIR";

// One entry of a list of the pattern file.
struct AgentPattern {
    std::string pattern;
    bool folded = false;  // matched without regard to letter case
    std::array<std::optional<std::string>, 3> replacements;
    bool usable = true;   // RE2 takes the pattern
    // Literals (lower case) the pattern needs, and how: wherever it matches,
    // the lower-cased agent holds at least one atom of every clause (each a
    // list of indices into atoms). No atoms and no clauses: the pattern may
    // match any agent.
    std::vector<std::string> atoms;
    std::vector<std::vector<uint32_t>> clauses;
};

// Which pattern file a cache was made from.
struct AgentPatternsIdentity {
    std::string path;  // absolute
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const AgentPatternsIdentity&) const = default;
};

struct AgentCache {
    AgentPatternsIdentity identity;
    std::array<std::vector<AgentPattern>, 3> lists;  // browsers, systems, devices
};

// The identity of the pattern file at `path`, or nullopt when it is no
// regular file.
std::optional<AgentPatternsIdentity> agentPatternsIdentity(const std::string& path);
// The cache folder the environment names, empty for none.
std::string agentCacheFolder();
// The cache file of the pattern file at absolute path `patternPath`.
std::string agentCacheFile(const std::string& folder, const std::string& patternPath);

std::string encodeAgentCache(const AgentCache& cache);
std::optional<AgentCache> decodeAgentCache(std::string_view bytes);

// The cache of `identity` in `folder`, or nullopt when there is none that
// serves it.
std::optional<AgentCache> readAgentCache(const std::string& folder, const AgentPatternsIdentity& identity);
void writeAgentCache(const std::string& folder, const AgentCache& cache);
