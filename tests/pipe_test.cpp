// SPDX-License-Identifier: MIT
// The program behind pipes, as a script or another program drives it: the
// menu must arrive before the program waits for the first choice.
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "launcher.h"

namespace {

using dialogue::menu;

// Reads from `fd` until `wanted` bytes have arrived, end of file, or the
// deadline.
std::string readAtLeast(int fd, std::size_t wanted, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string received;
    while (received.size() < wanted) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        received.append(chunk, static_cast<std::size_t>(got));
    }
    return received;
}

TEST(Pipes, MenuArrivesBeforeAnyInputAndEachAnswerFollowsItsChoice)
{
    int toProgram[2];
    int fromProgram[2];
    ASSERT_EQ(pipe(toProgram), 0);
    ASSERT_EQ(pipe(fromProgram), 0);
    std::vector<std::string> command = launch::commandFor(test_config::program);
    const std::vector<char*> arguments = launch::pointersTo(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toProgram[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromProgram[1], STDOUT_FILENO);
    for (int fd : {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    // Killed, with all it started, however the test ends.
    launch::Child child(arguments.data(), actions, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toProgram[0]);
    close(fromProgram[1]);
    ASSERT_TRUE(child.started()) << std::strerror(child.spawnError());
    const std::chrono::milliseconds patience(10'000 * launch::slowdown);

    // Nothing has been sent yet, and standard input stays open: the whole
    // menu must be readable now.
    EXPECT_EQ(readAtLeast(fromProgram[0], menu.size(), patience), menu);

    // Each prompt must be visible while the program waits for its answer.
    const std::pair<std::string, std::string> steps[] = {
        {"a\n", "Unesite ime\n"},
        {"P4\n", "Unesite brzinu\n"},
        {"800\n", "Unesite cenu (ceo ili decimalan broj)\n"},
        {"199.5\n", "\n" + menu},
        {"d\n", "Nije implementirano\n"},
    };
    for (const auto& [typed, answer] : steps) {
        ASSERT_EQ(write(toProgram[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        EXPECT_EQ(readAtLeast(fromProgram[0], answer.size(), patience), answer) << "after typing " << typed;
    }

    // The program ends by itself after d, with input still open.
    EXPECT_EQ(readAtLeast(fromProgram[0], 1, patience), "");
    bool timedOut = false;
    const int status = child.wait(std::chrono::steady_clock::now() + patience, timedOut);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(toProgram[1]);
    close(fromProgram[0]);
}

}  // namespace
