// The exchange procedure's order, ties included, from the fast path for long
// lists: compared with the procedure as written on lists with many ties, just
// below, at and above the length where the fast path starts.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "reports/exchange_sort.h"

namespace {

struct Item {
    int key;
    int serial;  // tells equal keys apart: the order of ties is the point
    bool operator==(const Item&) const = default;
};

std::vector<Item> asWritten(std::vector<Item> list, bool (*before)(const Item&, const Item&)) {
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (before(list[j], list[i])) std::swap(list[i], list[j]);
        }
    }
    return list;
}

bool larger(const Item& a, const Item& b) { return a.key > b.key; }
bool smaller(const Item& a, const Item& b) { return a.key < b.key; }

TEST(ExchangeSort, TheFastPathMakesTheProceduresOrder) {
    std::mt19937 random(20261224);
    struct Row {
        size_t length;
        int distinctKeys;
    };
    const Row rows[] = {
        {plainExchangeLength - 1, 7}, {plainExchangeLength, 7}, {plainExchangeLength + 1, 7},
        {3000, 3}, {3000, 100}, {3000, 1000000}, {2500, 1},
    };
    for (const Row& row : rows) {
        for (const auto before : {larger, smaller}) {
            SCOPED_TRACE(testing::Message() << row.length << " items, " << row.distinctKeys << " keys");
            std::vector<Item> list;
            std::uniform_int_distribution<int> key(0, row.distinctKeys - 1);
            for (size_t i = 0; i < row.length; ++i) list.push_back({key(random), static_cast<int>(i)});
            const std::vector<Item> expected = asWritten(list, before);
            exchangeSort(list, list.size(), before);
            EXPECT_TRUE(list == expected);
        }
    }
}

TEST(ExchangeSort, OnlyTheFirstCountEntriesAreSorted) {
    std::vector<Item> list;
    for (int i = 0; i < 5000; ++i) list.push_back({i % 13, i});
    std::vector<Item> head(list.begin(), list.begin() + 4000);
    head = asWritten(head, larger);
    exchangeSort(list, 4000, larger);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), list.begin()));
    for (int i = 4000; i < 5000; ++i) EXPECT_EQ(list[static_cast<size_t>(i)].serial, i);
}

}  // namespace
