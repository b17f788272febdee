// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Where the slot pools' blocks come from. Failure is told by the result
// alone: nothing here builds an exception, which, with memory that short,
// could not itself be made and would end the program.
namespace block_memory {

// Returns `bytes` of storage aligned for any object, or nullptr when the
// system has none to give.
void* obtain(std::size_t bytes) noexcept;

// Gives back storage that obtain() returned; nullptr is ignored.
void release(void* block) noexcept;

}  // namespace block_memory
