// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "console_output.h"

// One processor record that is at the same time a link of a doubly linked
// list. The list is anchored by a head: a node without predecessor whose own
// name, speed and price are never filled in or shown. There is no container:
// the list is the chain of nodes reachable from the head, and every operation
// walks forward from the node it is called on.
class ProcessorNode {
public:
    // A name is one word of at most 255 bytes plus its terminator, as much
    // as the listing line has room for, so that a whole name is listed.
    static constexpr std::size_t nameCapacity = console::listedNameCapacity;

    ProcessorNode* prev;
    ProcessorNode* next = nullptr;
    // nameCapacity bytes of the node's own, obtained when it is created.
    // Keeping them out of the node keeps the chain that every walk follows
    // compact.
    char* name;
    std::int32_t speed = 0;
    float price = 0.0F;

    ProcessorNode(const ProcessorNode&) = delete;
    ProcessorNode& operator=(const ProcessorNode&) = delete;
    ~ProcessorNode() = default;

    // Returns a new unlinked node whose prev is `predecessor` (nullptr makes
    // a head), with an empty name, or nullptr when memory is exhausted.
    [[nodiscard]] static ProcessorNode* create(ProcessorNode* predecessor) noexcept;

    // Destroys this one node and releases its name; its links are not
    // followed. nullptr is a no-op.
    static void destroy(ProcessorNode* node) noexcept;

    // Destroys `first` and every node after it, without recursion.
    // nullptr is a no-op.
    static void destroyList(ProcessorNode* first) noexcept;

    // Links a new node behind the last node of the chain and returns it.
    // Returns nullptr, and leaves the chain unchanged, when memory is exhausted.
    ProcessorNode* append() noexcept;

    // Writes the listing line of every node from this one on that has a
    // predecessor; `ordinal` is the ordinal this node carries. A head writes
    // nothing for itself but still counts one.
    void printFrom(std::int32_t ordinal, std::ostream& out) const;

    // Unlinks the first node from this one on whose ordinal equals `target`,
    // `ordinal` being this node's own, and returns it with its own links left
    // as they were. Returns nullptr, changing nothing, when no ordinal matches.
    [[nodiscard]] ProcessorNode* detachAt(std::int32_t ordinal, std::int32_t target) noexcept;

    // The menu dialogue, run on a head: menu, choice, action, until the user
    // leaves, no choice can be read, or the output has failed. Defined with
    // the dialogue.
    void runMenu(std::istream& in, std::ostream& out);

private:
    ProcessorNode(ProcessorNode* predecessor, char* nameBuffer) noexcept : prev(predecessor), name(nameBuffer) {}
};
