// SPDX-License-Identifier: MIT
// The program behind pipes, as a script or another program drives it: the
// menu must arrive before the program waits for the first choice.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "dialogue_texts.h"
#include "launcher.h"

namespace {

using dialogue::menu;

TEST(Pipes, MenuArrivesBeforeAnyInputAndEachAnswerFollowsItsChoice)
{
    launch::Ends toProgram = launch::makePipe();
    launch::Ends fromProgram = launch::makePipe();
    ASSERT_TRUE(toProgram.writeEnd.valid() && fromProgram.readEnd.valid());
    // Killed, with all it started, however the test ends.
    launch::Child child(launch::commandFor(test_config::program),
                        {toProgram.readEnd.get(), fromProgram.writeEnd.get(), STDERR_FILENO});
    toProgram.readEnd.reset();
    fromProgram.writeEnd.reset();
    ASSERT_TRUE(child.started());
    const std::chrono::milliseconds patience = launch::scaled(std::chrono::milliseconds(10'000));
    // Exactly `wanted` bytes, or fewer at the end or when time is up: any
    // byte more stays for the next read.
    const auto received = [&](std::size_t wanted) {
        return launch::readFor(fromProgram.readEnd.get(), launch::Clock::now() + patience, wanted).text;
    };

    // Nothing has been sent yet, and standard input stays open: the whole
    // menu must be readable now.
    EXPECT_EQ(received(menu.size()), menu);

    // Each prompt must be visible while the program waits for its answer.
    const std::pair<std::string, std::string> steps[] = {
        {"a\n", "Unesite ime\n"},
        {"P4\n", "Unesite brzinu\n"},
        {"800\n", "Unesite cenu (ceo ili decimalan broj)\n"},
        {"199.5\n", "\n" + menu},
        {"d\n", "Nije implementirano\n"},
    };
    for (const auto& [typed, answer] : steps) {
        ASSERT_EQ(write(toProgram.writeEnd.get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        EXPECT_EQ(received(answer.size()), answer) << "after typing " << typed;
    }

    // The program ends by itself after d, with input still open.
    const launch::Received rest = launch::readFor(fromProgram.readEnd.get(), launch::Clock::now() + patience, 1);
    EXPECT_EQ(rest.text, "");
    EXPECT_TRUE(rest.ended) << "the program's output did not end";
    bool timedOut = false;
    const int status = child.wait(launch::Clock::now() + patience, timedOut);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
