// The owner of a block that malloc or realloc gave, and the doubling of such
// a block. Tables of trivially copyable items that grow use realloc, which
// can move a large block's pages instead of copying them, so a growth does
// not hold the old and the new table at once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using MallocArray = std::unique_ptr<T[], FreeDeleter>;

// Doubles the block of `capacity` items. False, leaving block and capacity
// as they were, when the capacity would pass INT32_MAX or no memory is left.
template <typename T>
bool doubleCapacity(MallocArray<T>& block, int32_t& capacity) {
    static_assert(std::is_trivially_copyable_v<T>);
    const int64_t doubled = int64_t{capacity} * 2;
    if (doubled > INT32_MAX) return false;
    void* grown = std::realloc(block.get(), sizeof(T) * static_cast<size_t>(doubled));
    if (grown == nullptr) return false;
    (void)block.release();
    block.reset(static_cast<T*>(grown));
    capacity = static_cast<int32_t>(doubled);
    return true;
}
