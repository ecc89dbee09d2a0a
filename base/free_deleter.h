// The owner of a block that malloc or realloc gave. Tables of trivially
// copyable items that grow use realloc, which can move a large block's pages
// instead of copying them, so a growth does not hold the old and the new
// table at once.
#pragma once

#include <cstdlib>

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
