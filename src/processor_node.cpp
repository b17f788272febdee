// SPDX-License-Identifier: MIT
#include "processor_node.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "console_output.h"
#include "slot_pool.h"

namespace {

// Every node that create() returns holds one slot from each pool until destroy() gives both back.
constinit SlotPool<sizeof(ProcessorNode), alignof(ProcessorNode)> nodeSlots;
constinit SlotPool<ProcessorNode::nameCapacity, 1> nameSlots;

// Ordinals are counted in 32 bits; a walk that passes the largest one wraps
// around instead of overflowing.
std::int32_t nextOrdinal(std::int32_t ordinal) noexcept
{
    // Unsigned addition wraps where signed would be undefined: 2147483647 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ordinal) + 1U);
}

}  // namespace

ProcessorNode* ProcessorNode::create(ProcessorNode* predecessor) noexcept
{
    void* const slot = nodeSlots.take();
    if (slot == nullptr) {
        return nullptr;
    }
    char* const nameBuffer = static_cast<char*>(nameSlots.take());
    if (nameBuffer == nullptr) {
        // Without a name the node is never built, so its slot goes back here or would stay taken.
        nodeSlots.give(slot);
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
    // The name pointer is read while the node still exists; after the destructor it must not be.
    nameSlots.give(node->name);
    node->~ProcessorNode();
    nodeSlots.give(node);
}

void ProcessorNode::destroyList(ProcessorNode* first) noexcept
{
    while (first != nullptr) {
        // Saved first, because destroy() ends the node that holds the link.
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
    // When create() fails, this stores the null that was already there, so the chain stays as it
    // was.
    last->next = added;
    return added;
}

void ProcessorNode::printFrom(std::int32_t ordinal, std::ostream& out) const
{
    for (const ProcessorNode* node = this; node != nullptr; node = node->next) {
        if (node->prev != nullptr) {
            // The name ends at its terminator, or at the end of its storage
            // should a caller have filled all of it.
            const char* const nameEnd = std::find(node->name, node->name + nameCapacity, '\0');
            console::writeListingLine(
                out, {.ordinal = ordinal, .name = {node->name, nameEnd}, .speed = node->speed, .price = node->price});
        }
        // Counted for a head too: started on it with 0, the first record is listed as 1.
        ordinal = nextOrdinal(ordinal);
    }
}

ProcessorNode* ProcessorNode::detachAt(std::int32_t ordinal, std::int32_t target) noexcept
{
    ProcessorNode* found = this;
    // Tested before stepping, so this node itself can match. From 1 with target 3 the walk takes
    // two steps; a target past the end runs into null.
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
    // A first record's predecessor is the head, so removing it needs no special case.
    if (found->prev != nullptr) {
        found->prev->next = found->next;
    }
    return found;
}
