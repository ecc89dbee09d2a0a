// The benchmark's generator of realistic combined-format access logs. A
// profile fixes every size (lines, distinct clients, files, sizes, days ...)
// and the seed, so a profile always yields the same bytes. The small profiles
// stay within the engine's classic tables (20,000 symbols, 1,000,000 history
// items); the month and ten-month profiles are a busy site's logs, far past
// them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace bench {

struct LogProfile {
    std::string_view name;
    std::string_view purpose;
    int32_t lines;
    int32_t clients;         // distinct visitors: host names and addresses
    int32_t addressPercent;  // share of the clients known only by their address
    int32_t files;           // distinct files; every one is requested at least once
    int32_t sizes;           // distinct response sizes
    int32_t days;
    int32_t referringSites;  // distinct external sites that link to the site
    int32_t searchPhrases;   // distinct search phrases
    int32_t userNames;
    uint64_t seed;
    bool onDemand;           // too large for every run: generated only when asked for
};

inline constexpr int profileCount = 6;
const std::array<LogProfile, profileCount>& logProfiles();
// nullptr when no profile has the name.
const LogProfile* findProfile(std::string_view name);

// Writes the log of `profile` to `out`; returns the number of bytes written,
// or -1 when writing failed.
int64_t generateLog(const LogProfile& profile, FILE* out);

}  // namespace bench
