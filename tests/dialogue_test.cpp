// SPDX-License-Identifier: MIT
// The dialogue on an output that fails: once a line cannot be written,
// nothing more is written and nothing more is read, not even the rest of
// the action in progress, so a dialogue that nobody can read does not go on
// for as long as its input lasts, nor waits for answers to prompts that
// nobody saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "dialogue_driver.h"
#include "dialogue_texts.h"
#include "menu.h"

namespace {

// An output with room for `room` bytes, like a pipe whose reader leaves
// after reading them or a disk that fills up; or one that takes every byte
// but fails to flush them, like a buffered file on a full disk.
class FailingOutput : public std::streambuf {
public:
    FailingOutput(std::size_t room, bool flushFails) : room_(room), flushFails_(flushFails) {}

    std::string taken;
    std::size_t putsAfterFailure = 0;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        if (failed_) {
            ++putsAfterFailure;
        }
        const std::size_t kept = std::min(room_ - taken.size(), static_cast<std::size_t>(count));
        taken.append(text, kept);
        failed_ = failed_ || kept < static_cast<std::size_t>(count);
        return static_cast<std::streamsize>(kept);
    }
    int sync() override
    {
        failed_ = failed_ || flushFails_;
        return flushFails_ ? -1 : 0;
    }

private:
    std::size_t room_;
    bool flushFails_;
    bool failed_ = false;
};

TEST(FailingOutput, TheDialogueEndsBeforeItsNextChoiceAndWritesNothingMore)
{
    const std::string listings = dialogue::repeated("b\n", 1000);
    const std::string recordLine = "a P4 800 199.5\n";
    const std::string records = dialogue::repeated(recordLine, 1000);
    const std::string deletions = dialogue::repeated(recordLine + "c 1\n", 500);
    const std::size_t menuSize = dialogue::menu.size();
    const std::size_t nameLine = std::string_view("Unesite ime\n").size();
    const std::size_t speedLine = std::string_view("Unesite brzinu\n").size();
    // A whole first pass that adds a record, its empty line included.
    const std::size_t recordDialogue = menuSize + dialogue::recordPrompts.size() + 1;
    struct Case {
        const char* name;
        const std::string& input;
        std::size_t room;
        bool flushFails;
        std::size_t consumed;  // of the input, when the dialogue has ended
    };
    const Case cases[] = {
        {"no room at all: no choice is read", listings, 0, false, 0},
        {"the first menu cut short", listings, 10, false, 0},
        {"the second menu cut short, after one listing", listings, menuSize + 1 + 10, false, 1},
        {"the empty line after an action", listings, menuSize, false, 1},
        // Once a prompt fails, the action reads nothing more: the record
        // keeps the fields read so far, and no ordinal is taken.
        {"the name's prompt cut short: nothing of the record is read", records, menuSize + 5, false, 1},
        {"the speed's prompt cut short: the name alone is read", records, menuSize + nameLine + 5, false, 4},
        {"the price's prompt cut short: name and speed are read", records, menuSize + nameLine + speedLine + 5, false,
         8},
        {"the ordinal's prompt cut short: no ordinal is read", deletions, recordDialogue + menuSize + 5, false,
         recordLine.size() + 1},
        {"every write taken but no flush succeeds", listings, listings.size() * 100, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        FailingOutput output(c.room, c.flushFails);
        std::ostream out(&output);
        in.tie(&out);
        runConsole(in, out);

        const std::size_t firstLine = dialogue::menu.find('\n') + 1;
        const std::size_t written = c.flushFails ? firstLine : c.room;
        EXPECT_EQ(output.taken, dialogue::outputFor(c.input).substr(0, written));
        EXPECT_EQ(output.putsAfterFailure, 0U);
        EXPECT_TRUE(out.bad());
        const std::string rest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(c.input.size() - rest.size(), c.consumed) << "characters of the input read";
        EXPECT_TRUE(c.input.ends_with(rest));
    }
}

}  // namespace
