// The generator's profiles, one row each. The history costs about four items
// per record (the fields that change from one record to the next), and every
// client takes two symbols (its name and its reversed companion), so the
// sizes below keep each log inside the classic tables:
//   small     a quick log of the size of a small site's day
//   standard  the main benchmark log: 150,000 lines, about 11,000 symbols
//   wide      10,000 distinct files, for a summary report of 10,000 items
//   full      a history close to 1,000,000 items, for the accumulation
#include "bench/log_generator.h"

namespace bench {

namespace {

//                                                                     lines  clients  files sizes days sites phrases users seed
constexpr std::array<LogProfile, profileCount> profiles{{
    {"small",    "about 5,000 lines of a small site",                  5000,     200,   150,  100,  3,   40,   60,  10, 1},
    {"standard", "150,000 lines, 2,000 clients, 1,000 files",        150000,    2000,  1000,  600, 14,  300,  500,  50, 2},
    {"wide",     "10,000 distinct files",                             30000,     300, 10000,  300,  7,   60,  100,  10, 3},
    {"full",     "a history of nearly 1,000,000 items",              220000,    2000,  1000,  600, 30,  300,  500,  50, 4},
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
