// The generator's profiles, one row each. The history costs about four items
// per record (the fields that change from one record to the next), and every
// client takes two symbols (its name and its reversed companion), so the
// first four keep each log inside the classic tables:
//   small      a quick log of the size of a small site's day
//   standard   the main benchmark log: 150,000 lines, about 11,000 symbols
//   wide       10,000 distinct files, for a summary report of 10,000 items
//   full       a history close to 1,000,000 items, for the accumulation
// The last two are a busy site, where two clients in three are known only
// by their address:
//   month      a month of it: 1.5 million lines, 76,000 clients, 30,000 files
//   tenmonths  ten months of the same site (more visitors, the same files and
//              sites): 15 million lines, about 2.9 GB, past 2 GiB; generated
//              only when asked for
#include "bench/log_generator.h"

namespace bench {

namespace {

//                                                           lines  clients addr%  files sizes days sites phrases users seed onDemand
constexpr std::array<LogProfile, profileCount> profiles{{
    {"small",     "about 5,000 lines of a small site",           5000,     200,  30,   150,  100,   3,   40,    60,   10,   1, false},
    {"standard",  "150,000 lines, 2,000 clients, 1,000 files",   150000,    2000,  30,  1000,  600,  14,  300,   500,   50,   2, false},
    {"wide",      "10,000 distinct files",                        30000,     300,  30, 10000,  300,   7,   60,   100,   10,   3, false},
    {"full",      "a history of nearly 1,000,000 items",         220000,    2000,  30,  1000,  600,  30,  300,   500,   50,   4, false},
    {"month",     "a busy site's month: 1.5 million lines",     1500000,   76000,  67, 30000, 5000,  30,  400,  3000,  300,   5, false},
    {"tenmonths", "ten months of it: 15 million lines, >2 GiB", 15000000, 760000,  67, 30000, 5000, 300,  400,  3000,  300,   6, true},
}};

}  // namespace

const std::array<LogProfile, profileCount>& logProfiles() { return profiles; }

const LogProfile* findProfile(std::string_view name) {
    for (const LogProfile& profile : profiles) {
        if (profile.name == name) return &profile;
    }
    return nullptr;
}

}  // namespace bench
