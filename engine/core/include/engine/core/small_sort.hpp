#pragma once
// A stable sort for short lists that are mostly in order already (cameras by depth, canvases by
// sorting order): in place, so it allocates nothing, unlike std::stable_sort, which takes a
// buffer from the heap on every call. Linear on a sorted list, quadratic at worst.

#include <algorithm>
#include <iterator>

namespace engine {

template <class It, class Less>
void insertionSort(It first, It last, Less less) {
    if (first == last) return;
    for (It i = std::next(first); i != last; ++i)
        if (less(*i, *std::prev(i))) std::rotate(std::upper_bound(first, i, *i, less), i, std::next(i));
}

}  // namespace engine
