// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "block_memory.h"

// Storage for objects of one size, carved from large blocks so that objects
// made one after the other lie side by side. A released slot is reused
// before the block is extended. When the last slot in use is released,
// every block goes back to the system, so nothing outlives the last object.
// Blocks come from block_memory, which never throws.
template <std::size_t SlotSize, std::size_t SlotAlign>
class SlotPool {
public:
    // Returns uninitialised storage for one object, or nullptr when no block
    // can be obtained; a failure changes nothing.
    void* take() noexcept
    {
        void* slot = nullptr;
        if (freed_ != nullptr) {
            slot = std::exchange(freed_, freed_->next);
        } else {
            if (unused_ == blockEnd_ && !addBlock()) {
                return nullptr;
            }
            slot = std::exchange(unused_, unused_ + SlotSize);
        }
        ++inUse_;
        return slot;
    }

    // Takes back a slot that take() returned and whose object is destroyed.
    void give(void* slot) noexcept
    {
        freed_ = ::new (slot) FreeSlot{freed_};
        if (--inUse_ == 0) {
            releaseAll();
        }
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Block {
        Block* previous;
    };
    // Every slot starts at a multiple of SlotSize from the block's start,
    // which block_memory aligns for any object.
    static_assert(SlotSize >= sizeof(FreeSlot) && SlotSize % alignof(FreeSlot) == 0);
    static_assert(SlotAlign <= alignof(FreeSlot) && SlotSize % SlotAlign == 0);

    static constexpr std::size_t blockBytes = std::size_t{64} * 1024;
    static constexpr std::size_t slotsOffset = (sizeof(Block) + SlotSize - 1) / SlotSize * SlotSize;

    bool addBlock() noexcept
    {
        void* const storage = block_memory::obtain(blockBytes);
        if (storage == nullptr) {
            return false;
        }
        blocks_ = ::new (storage) Block{blocks_};
        auto* const first = static_cast<std::byte*>(storage);
        unused_ = first + slotsOffset;
        blockEnd_ = first + slotsOffset + (blockBytes - slotsOffset) / SlotSize * SlotSize;
        return true;
    }

    void releaseAll() noexcept
    {
        while (blocks_ != nullptr) {
            Block* const previous = blocks_->previous;
            block_memory::release(blocks_);
            blocks_ = previous;
        }
        freed_ = nullptr;
        unused_ = nullptr;
        blockEnd_ = nullptr;
    }

    Block* blocks_ = nullptr;      // the newest block, linked to the older ones
    FreeSlot* freed_ = nullptr;    // released slots, the latest first
    std::byte* unused_ = nullptr;  // the newest block's first slot never taken
    std::byte* blockEnd_ = nullptr;
    std::size_t inUse_ = 0;
};
