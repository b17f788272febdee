// SPDX-License-Identifier: MIT
#include "processor_node.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <string_view>
#include <utility>

#include "console.h"
#include "price.h"

namespace {

// Storage for objects of one size, carved from large blocks so that objects
// made one after the other lie side by side. A released slot is reused
// before the block is extended. When the last slot in use is released,
// every block goes back to the system, so nothing outlives the last node.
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
    // which operator new aligns for any pointer.
    static_assert(SlotSize >= sizeof(FreeSlot) && SlotSize % alignof(FreeSlot) == 0);
    static_assert(SlotAlign <= alignof(FreeSlot) && SlotSize % SlotAlign == 0);

    static constexpr std::size_t blockBytes = std::size_t{64} * 1024;
    static constexpr std::size_t slotsOffset = (sizeof(Block) + SlotSize - 1) / SlotSize * SlotSize;

    bool addBlock() noexcept
    {
        void* const storage = ::operator new(blockBytes, std::nothrow);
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
            ::operator delete(blocks_);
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

constinit SlotPool<sizeof(ProcessorNode), alignof(ProcessorNode)> nodeStorage;
constinit SlotPool<ProcessorNode::nameCapacity, 1> nameStorage;

// Ordinals are counted in 32 bits; a walk that passes the largest one wraps
// around instead of overflowing.
std::int32_t nextOrdinal(std::int32_t ordinal) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ordinal) + 1U);
}

// The listing line's own texts, around its four values.
constexpr std::string_view ordinalLabel = "NO: ";
constexpr std::string_view nameLabel = " | Naziv procesora: ";
constexpr std::string_view speedLabel = " | Brzina procesora: ";
constexpr std::string_view priceLabel = " | Cena procesora: ";
// A 32-bit integer's text: a sign and up to ten digits.
constexpr std::size_t int32TextCapacity = 1 + std::numeric_limits<std::int32_t>::digits10 + 1;

// One listing line, built whole so that it reaches the output in one write.
class ListingLine {
public:
    void text(std::string_view piece) noexcept
    {
        std::memcpy(end_, piece.data(), piece.size());
        end_ += piece.size();
    }
    void number(std::int32_t value) noexcept { end_ = std::to_chars(end_, limit(), value).ptr; }
    void price(float value) noexcept { end_ = console::formatPrice(end_, value); }
    void writeTo(std::ostream& out) const
    {
        console::writeWholeLine(out, {line_, static_cast<std::size_t>(end_ - line_)});
    }

private:
    static constexpr std::size_t capacity = 128 + ProcessorNode::nameCapacity + console::priceTextCapacity;
    // So every piece fits, and to_chars always has room for a number.
    static_assert(capacity >= ordinalLabel.size() + int32TextCapacity + nameLabel.size() +
                                  (ProcessorNode::nameCapacity - 1) + speedLabel.size() + int32TextCapacity +
                                  priceLabel.size() + console::priceTextCapacity + 1);
    char* limit() noexcept { return line_ + capacity; }
    char line_[capacity];  // only up to end_ is ever written out
    char* end_ = line_;
};

void writeListingLine(const ProcessorNode& node, std::int32_t ordinal, std::ostream& out)
{
    ListingLine line;
    line.text(ordinalLabel);
    line.number(ordinal);
    line.text(nameLabel);
    const char* const nameEnd = std::find(node.name, node.name + ProcessorNode::nameCapacity, '\0');
    line.text({node.name, nameEnd});
    line.text(speedLabel);
    line.number(node.speed);
    line.text(priceLabel);
    line.price(node.price);
    line.text("\n");
    line.writeTo(out);
}

}  // namespace

ProcessorNode* ProcessorNode::create(ProcessorNode* predecessor) noexcept
{
    void* const slot = nodeStorage.take();
    if (slot == nullptr) {
        return nullptr;
    }
    char* const nameBuffer = static_cast<char*>(nameStorage.take());
    if (nameBuffer == nullptr) {
        nodeStorage.give(slot);
        return nullptr;
    }
    nameBuffer[0] = '\0';
    return ::new (slot) ProcessorNode(predecessor, nameBuffer);
}

void ProcessorNode::destroy(ProcessorNode* node) noexcept
{
    if (node == nullptr) {
        return;
    }
    nameStorage.give(node->name);
    node->~ProcessorNode();
    nodeStorage.give(node);
}

void ProcessorNode::destroyList(ProcessorNode* first) noexcept
{
    while (first != nullptr) {
        ProcessorNode* const following = first->next;
        destroy(first);
        first = following;
    }
}

ProcessorNode* ProcessorNode::append() noexcept
{
    ProcessorNode* last = this;
    while (last->next != nullptr) {
        last = last->next;
    }
    ProcessorNode* const added = create(last);
    last->next = added;
    return added;
}

void ProcessorNode::printFrom(std::int32_t ordinal, std::ostream& out) const
{
    for (const ProcessorNode* node = this; node != nullptr; node = node->next) {
        if (node->prev != nullptr) {
            writeListingLine(*node, ordinal, out);
        }
        ordinal = nextOrdinal(ordinal);
    }
}

ProcessorNode* ProcessorNode::detachAt(std::int32_t ordinal, std::int32_t target) noexcept
{
    ProcessorNode* found = this;
    while (ordinal != target) {
        found = found->next;
        if (found == nullptr) {
            return nullptr;
        }
        ordinal = nextOrdinal(ordinal);
    }
    if (found->next != nullptr) {
        found->next->prev = found->prev;
    }
    if (found->prev != nullptr) {
        found->prev->next = found->next;
    }
    return found;
}
