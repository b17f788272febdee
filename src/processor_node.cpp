// SPDX-License-Identifier: MIT
#include "processor_node.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <ostream>
#include <string_view>

#include "console.h"

namespace {

// Ordinals are counted in 32 bits; a walk that passes the largest one wraps
// around instead of overflowing.
std::int32_t nextOrdinal(std::int32_t ordinal) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ordinal) + 1U);
}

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
    char* limit() noexcept { return line_ + capacity; }
    char line_[capacity];  // only up to end_ is ever written out
    char* end_ = line_;
};

void writeListingLine(const ProcessorNode& node, std::int32_t ordinal, std::ostream& out)
{
    ListingLine line;
    line.text("NO: ");
    line.number(ordinal);
    line.text(" | Naziv procesora: ");
    const char* const nameEnd = std::find(node.name, node.name + ProcessorNode::nameCapacity, '\0');
    line.text({node.name, nameEnd});
    line.text(" | Brzina procesora: ");
    line.number(node.speed);
    line.text(" | Cena procesora: ");
    line.price(node.price);
    line.text("\n");
    line.writeTo(out);
}

}  // namespace

ProcessorNode* ProcessorNode::create(ProcessorNode* predecessor) noexcept
{
    return new (std::nothrow) ProcessorNode(predecessor);
}

void ProcessorNode::destroy(ProcessorNode* node) noexcept
{
    delete node;
}

void ProcessorNode::destroyList(ProcessorNode* first) noexcept
{
    while (first != nullptr) {
        ProcessorNode* const following = first->next;
        delete first;
        first = following;
    }
}

void ProcessorNode::runConsole(std::istream& in, std::ostream& out) noexcept
{
    ProcessorNode* const head = create(nullptr);
    if (head == nullptr) {
        return;
    }
    head->runMenu(in, out);
    destroyList(head);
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
