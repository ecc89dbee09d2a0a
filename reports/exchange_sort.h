// The exchange procedure that defines the order of every sorted report, and a
// faster way to the very same order for long lists.
//
// Contract
// - exchangeSort(list, count, before) leaves list[0, count) exactly as
//       for i in 0 .. count-2:  for j in i+1 .. count-1:
//           if before(list[j], list[i]): swap(list[i], list[j])
//   leaves it, ties included (the procedure is not a stable sort).
// - REQUIRES: `before` is a strict weak order.
// - Lists shorter than plainExchangeLength run the procedure as written; a
//   longer one finds each swap of it with a tree of range minima: at step i
//   the next swap is with the first j after the last one whose element goes
//   before list[i], and such a j exists in a range exactly when the range's
//   minimum goes before it. So every swap of the procedure is made, in its
//   order, each found in O(log n) instead of by a scan.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Below this length the plain procedure is the faster one.
inline constexpr size_t plainExchangeLength = 2048;

namespace exchange_detail {

template <typename T, typename Before>
class MinimumTree {
public:
    MinimumTree(const std::vector<T>& list, size_t count, Before before)
        : list_(list), before_(before), leaves_(1) {
        while (leaves_ < count) leaves_ *= 2;
        node_.assign(2 * leaves_, none);
        for (size_t i = 0; i < count; ++i) node_[leaves_ + i] = i;
        for (size_t n = leaves_ - 1; n >= 1; --n) node_[n] = better(node_[2 * n], node_[2 * n + 1]);
    }

    // Position `p` holds another element now.
    void update(size_t p) {
        for (size_t n = (leaves_ + p) / 2; n >= 1; n /= 2) node_[n] = better(node_[2 * n], node_[2 * n + 1]);
    }

    // The first position >= `from` whose element goes before `value`, or none.
    size_t firstBefore(size_t from, const T& value) const { return search(1, 0, leaves_, from, value); }

    static constexpr size_t none = static_cast<size_t>(-1);

private:
    size_t better(size_t a, size_t b) const {
        if (a == none) return b;
        if (b == none) return a;
        return before_(list_[b], list_[a]) ? b : a;
    }
    size_t search(size_t n, size_t low, size_t high, size_t from, const T& value) const {
        if (high <= from || node_[n] == none || !before_(list_[node_[n]], value)) return none;
        if (high - low == 1) return low;
        const size_t middle = (low + high) / 2;
        const size_t left = search(2 * n, low, middle, from, value);
        return left != none ? left : search(2 * n + 1, middle, high, from, value);
    }

    const std::vector<T>& list_;
    Before before_;
    size_t leaves_;
    std::vector<size_t> node_;
};

}  // namespace exchange_detail

template <typename T, typename Before>
void exchangeSort(std::vector<T>& list, size_t count, Before before) {
    if (count > list.size()) count = list.size();
    if (count < plainExchangeLength) {
        for (size_t i = 0; i + 1 < count; ++i) {
            for (size_t j = i + 1; j < count; ++j) {
                if (before(list[j], list[i])) std::swap(list[i], list[j]);
            }
        }
        return;
    }
    using Tree = exchange_detail::MinimumTree<T, Before>;
    Tree tree(list, count, before);
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = tree.firstBefore(i + 1, list[i]); j != Tree::none; j = tree.firstBefore(j + 1, list[i])) {
            std::swap(list[i], list[j]);
            tree.update(j);
            tree.update(i);
        }
    }
}
