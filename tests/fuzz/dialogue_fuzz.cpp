// SPDX-License-Identifier: MIT
// Runs the dialogue on arbitrary bytes as its input, then checks what must
// hold whatever was typed: the list's links agree in both directions, every
// name is terminated inside its storage, and the output consists only of
// the program's own lines, each listing numbered 1, 2, 3 ... in turn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue_texts.h"
#include "processor_node.h"

namespace {

[[noreturn]] void broken(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "invariant broken: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void checkList(const ProcessorNode& head)
{
    if (head.prev != nullptr) {
        broken("the head has a predecessor");
    }
    for (const ProcessorNode* node = &head; node != nullptr; node = node->next) {
        if (node->next != nullptr && node->next->prev != node) {
            broken("next and prev disagree");
        }
        if (std::memchr(node->name, '\0', ProcessorNode::nameCapacity) == nullptr) {
            broken("name not terminated in its storage");
        }
    }
}

// The lines of the dialogue's fixed texts, as the harness holds them for
// every test.
std::vector<std::string> fixedLines()
{
    std::vector<std::string> lines;
    std::istringstream texts(dialogue::menu + dialogue::recordPrompts + dialogue::ordinalPrompt +
                             dialogue::notImplemented);
    for (std::string line; std::getline(texts, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool isFixedLine(std::string_view line)
{
    static const std::vector<std::string> fixed = fixedLines();
    return std::find(fixed.begin(), fixed.end(), line) != fixed.end();
}

bool skip(std::string_view& rest, std::string_view piece)
{
    if (rest.substr(0, piece.size()) != piece) {
        return false;
    }
    rest.remove_prefix(piece.size());
    return true;
}

bool skipDigits(std::string_view& rest)
{
    std::size_t count = 0;
    while (count < rest.size() && rest[count] >= '0' && rest[count] <= '9') {
        ++count;
    }
    rest.remove_prefix(count);
    return count > 0;
}

bool skipInteger(std::string_view& rest)
{
    skip(rest, "-");
    return skipDigits(rest);
}

// [-]digits[.digits][e(+|-)ddd...] or [-]inf
bool isPrice(std::string_view rest)
{
    skip(rest, "-");
    if (rest == "inf") {
        return true;
    }
    if (!skipDigits(rest)) {
        return false;
    }
    if (skip(rest, ".") && !skipDigits(rest)) {
        return false;
    }
    if (skip(rest, "e")) {
        if (!skip(rest, "+") && !skip(rest, "-")) {
            return false;
        }
        const std::size_t before = rest.size();
        if (!skipDigits(rest) || before - rest.size() < 3) {
            return false;
        }
    }
    return rest.empty();
}

// Returns the ordinal of a listing line, or -1 if the line is not one.
long listingOrdinal(std::string_view line)
{
    std::string_view rest = line;
    if (!skip(rest, "NO: ")) {
        return -1;
    }
    const std::string_view digits = rest;
    if (!skipDigits(rest)) {
        return -1;
    }
    const long ordinal = std::strtol(std::string(digits.substr(0, digits.size() - rest.size())).c_str(), nullptr, 10);
    if (!skip(rest, " | Naziv procesora: ")) {
        return -1;
    }
    // A name holds no blanks, so the first " | " after it ends it.
    const std::size_t nameEnd = rest.find(" | Brzina procesora: ");
    if (nameEnd == std::string_view::npos || nameEnd > 255 ||
        rest.substr(0, nameEnd).find(' ') != std::string_view::npos) {
        return -1;
    }
    rest.remove_prefix(nameEnd);
    if (!skip(rest, " | Brzina procesora: ") || !skipInteger(rest) || !skip(rest, " | Cena procesora: ") ||
        !isPrice(rest)) {
        return -1;
    }
    return ordinal;
}

void checkOutput(std::string_view output)
{
    if (!output.empty() && output.back() != '\n') {
        broken("output does not end with a newline");
    }
    long expectedOrdinal = 1;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output.remove_prefix(end + 1);
        const long ordinal = listingOrdinal(line);
        if (ordinal < 0) {
            if (!isFixedLine(line)) {
                broken("a line the program does not write", line);
            }
            expectedOrdinal = 1;
            continue;
        }
        if (ordinal != expectedOrdinal) {
            broken("listing out of order", line);
        }
        ++expectedOrdinal;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    ProcessorNode* head = ProcessorNode::create(nullptr);
    if (head == nullptr) {
        return 0;
    }
    head->runMenu(in, out);
    checkList(*head);
    checkOutput(out.str());
    ProcessorNode::destroyList(head);
    return 0;
}
