// Fuzz target: the agent pattern cache's reader over arbitrary bytes, held
// in a buffer of exactly their size (so that a read past the end is caught).
// It checks that whatever the reader takes writes back to the very same
// bytes (nothing of a cache is read and then lost or changed), and that
// every clause it gives names atoms of its own pattern.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "reports/agent_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = std::make_unique<char[]>(size);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    const std::optional<AgentCache> cache = decodeAgentCache(std::string_view(bytes.get(), size));
    if (!cache) return 0;
    fuzzCheck(encodeAgentCache(*cache) == std::string_view(bytes.get(), size), "a cache read writes back unchanged");
    for (const std::vector<AgentPattern>& list : cache->lists) {
        for (const AgentPattern& p : list) {
            fuzzCheck(p.atoms.empty() == p.clauses.empty(), "a pattern has clauses exactly when it has atoms");
            for (const std::vector<uint32_t>& clause : p.clauses) {
                fuzzCheck(!clause.empty(), "no clause is empty");
                for (const uint32_t atom : clause) fuzzCheck(atom < p.atoms.size(), "a clause names its own atoms");
            }
        }
    }
    return 0;
}
