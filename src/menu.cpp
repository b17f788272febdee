// SPDX-License-Identifier: MIT
#include "menu.h"

#include <cstdint>
#include <istream>
#include <ostream>

#include "console_input.h"
#include "console_output.h"
#include "processor_node.h"

namespace {

void writeMenu(std::ostream& out)
{
    console::writeLine(out, "Izaberite opciju (unesite slovo i pritisnite ENTER)");
    console::writeLine(out, "");
    console::writeLine(out, "(a) Unos");
    console::writeLine(out, "(b) Pregled");
    console::writeLine(out, "(c) Brisanje");
    console::writeLine(out, "(d) Pregled po brzini procesora");
    console::writeLine(out, "(e) Izlaz");
    console::writeLine(out, "");
}

// The record stays in the list whatever the reads yield: a failed read
// leaves its field at the value the node was created with.
void addRecord(ProcessorNode& head, std::istream& in, std::ostream& out)
{
    ProcessorNode* const record = head.append();
    if (record == nullptr) {
        return;
    }
    console::writeLine(out, "Unesite ime");
    console::readWord(in, {record->name, ProcessorNode::nameCapacity});
    console::writeLine(out, "Unesite brzinu");
    console::readInt32(in, record->speed);
    console::writeLine(out, "Unesite cenu (ceo ili decimalan broj)");
    console::readPrice(in, record->price);
}

void deleteRecord(ProcessorNode& head, std::istream& in, std::ostream& out)
{
    console::writeLine(out, "Unesite redni broj");
    std::int32_t ordinal = 0;
    if (!console::readInt32(in, ordinal) || ordinal == 0 || head.next == nullptr) {
        return;
    }
    ProcessorNode::destroy(head.next->detachAt(1, ordinal));
}

}  // namespace

void ProcessorNode::runMenu(std::istream& in, std::ostream& out)
{
    for (;;) {
        writeMenu(out);
        char choice = '\0';
        // Without a choice (end of input, or input failed by an earlier
        // number) the dialogue ends, as for any character that is no choice.
        // So it does once its output has failed: nobody can read the
        // dialogue any more, and going on would only use up the input.
        if (!out.good() || !console::readChoice(in, choice)) {
            return;
        }
        switch (choice) {
        case 'a':
            addRecord(*this, in, out);
            break;
        case 'b':
            printFrom(0, out);
            break;
        case 'c':
            deleteRecord(*this, in, out);
            break;
        case 'd':
            console::writeLine(out, "Nije implementirano");
            return;
        default:
            return;
        }
        console::writeLine(out, "");
    }
}

void runConsole(std::istream& in, std::ostream& out) noexcept
{
    ProcessorNode* const head = ProcessorNode::create(nullptr);
    if (head == nullptr) {
        return;
    }
    head->runMenu(in, out);
    ProcessorNode::destroyList(head);
}
