// SPDX-License-Identifier: MIT
// Linked into a copy of the program in place of its block memory, and
// replacing the global allocation functions too, so that chosen
// allocations of either kind fail; reports at exit how many allocations
// were asked for and how many are still alive.
//
//   PROCESORI_FAIL_AT=N    the N-th allocation (counting from 1) fails
//   PROCESORI_FAIL_FROM=N  the N-th and every later allocation fails
//
// The report goes to standard error as "allocations=A live=L".
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "block_memory.h"

namespace {

std::size_t requested = 0;
std::size_t live = 0;

std::size_t setting(const char* name)
{
    const char* text = std::getenv(name);
    return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
}

bool nextAllocationFails()
{
    static const std::size_t failAt = setting("PROCESORI_FAIL_AT");
    static const std::size_t failFrom = setting("PROCESORI_FAIL_FROM");
    ++requested;
    return requested == failAt || (failFrom != 0 && requested >= failFrom);
}

void* allocate(std::size_t size) noexcept
{
    if (nextAllocationFails()) {
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        ++live;
    }
    return block;
}

void giveBack(void* block) noexcept
{
    if (block != nullptr) {
        --live;
        std::free(block);
    }
}

struct Report {
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    ~Report() { std::fprintf(stderr, "allocations=%zu live=%zu\n", requested, live); }
} report;

}  // namespace

void* block_memory::obtain(std::size_t bytes) noexcept
{
    return allocate(bytes);
}

void block_memory::release(void* block) noexcept
{
    giveBack(block);
}

void* operator new(std::size_t size)
{
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
// clang-format off
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { giveBack(block); }
void operator delete[](void* block) noexcept { giveBack(block); }
void operator delete(void* block, std::size_t) noexcept { giveBack(block); }
void operator delete[](void* block, std::size_t) noexcept { giveBack(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { giveBack(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { giveBack(block); }
// clang-format on
