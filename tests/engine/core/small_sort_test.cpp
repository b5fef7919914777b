/*
 * Runs the insertion sort on pairs whose second number is the starting place, so a tie that
 * changes order shows up in the comparison.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/small_sort.hpp"

namespace {

using Item = std::pair<int, int>;  // key, then the place it started in

bool byKey(const Item& a, const Item& b) { return a.first < b.first; }

TEST(InsertionSort, OrdersByKeyAndKeepsTiesInTheirOrder) {
    // Key 1 starts at places 1, 4 and 7 and must come out in that order; the comparator never
    // looks at the place.
    std::vector<Item> items{{3, 0}, {1, 1}, {3, 2}, {0, 3}, {1, 4}, {3, 5}, {-2, 6}, {1, 7}};
    engine::insertionSort(items.begin(), items.end(), byKey);
    const std::vector<Item> expected{{-2, 6}, {0, 3}, {1, 1}, {1, 4}, {1, 7}, {3, 0}, {3, 2}, {3, 5}};
    EXPECT_EQ(items, expected);
}

TEST(InsertionSort, TakesEmptyAndSortedLists) {
    std::vector<Item> none;
    engine::insertionSort(none.begin(), none.end(), byKey);
    EXPECT_TRUE(none.empty());
    std::vector<Item> sorted{{0, 0}, {0, 1}, {2, 2}};
    const std::vector<Item> before = sorted;
    engine::insertionSort(sorted.begin(), sorted.end(), byKey);
    EXPECT_EQ(sorted, before);
}

}  // namespace
