// The first slot of a probe sequence: h mod slots by multiplications, which
// must agree with the division for every hash and every slot count a table
// can have, at the ends of both ranges and across them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "base/limits.h"

namespace {

TEST(FirstProbeSlot, EqualsTheRemainderAtTheEndsAndAcrossTheRanges) {
    const uint32_t slotCounts[] = {1, 2, 3, 600, 40000, 65536, 65537, 320000, 1u << 30, (1u << 31) - 1};
    const uint32_t hashes[] = {0, 1, 39999, 40000, 40001, 65535, 65536, UINT32_MAX - 1, UINT32_MAX};
    for (const uint32_t slots : slotCounts) {
        const uint64_t multiplier = slotMultiplierFor(static_cast<int32_t>(slots));
        for (const uint32_t h : hashes) {
            EXPECT_EQ(firstProbeSlot(h, multiplier, slots), h % slots) << h << " mod " << slots;
        }
        std::mt19937 random(slots);  // the same draws every run
        for (int i = 0; i < 100000; ++i) {
            const auto h = static_cast<uint32_t>(random());
            ASSERT_EQ(firstProbeSlot(h, multiplier, slots), h % slots) << h << " mod " << slots;
        }
    }
}

}  // namespace
