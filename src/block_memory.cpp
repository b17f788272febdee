// SPDX-License-Identifier: MIT
// The C allocator, which reports failure by returning null. The nothrow
// operator new of libstdc++ calls the throwing one and catches its
// exception, and where memory ran short at start-up that exception cannot
// be allocated, so the program would abort instead of going on.
#include "block_memory.h"

#include <cstdlib>

namespace block_memory {

void* obtain(std::size_t bytes) noexcept
{
    return std::malloc(bytes);
}

void release(void* block) noexcept
{
    std::free(block);
}

}  // namespace block_memory
