// SPDX-License-Identifier: MIT
#include "launcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

namespace launch {
namespace {

std::filesystem::path scratchPathForCurrentTest()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test == nullptr ? "outside_a_test" : std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return std::filesystem::path(test_config::scratchRoot) / name;
}

// Connects the child's standard stream `target` as `stream` says; `pipeEnd`
// is the write end of the pipe a captured stream goes to.
void connect(posix_spawn_file_actions_t& actions, Stream stream, const std::string& inputPath, int pipeEnd,
             int target)
{
    switch (stream) {
    case Stream::captured:
        posix_spawn_file_actions_adddup2(&actions, pipeEnd, target);
        break;
    case Stream::file:
        posix_spawn_file_actions_addopen(&actions, target, inputPath.c_str(), O_RDONLY, 0);
        break;
    case Stream::directory:
        posix_spawn_file_actions_addopen(&actions, target, "/", O_RDONLY | O_DIRECTORY, 0);
        break;
    case Stream::deviceFull:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/full", O_WRONLY, 0);
        break;
    case Stream::closed:
        posix_spawn_file_actions_addclose(&actions, target);
        break;
    }
}

// Reads what is ready on `fd` into `text`, up to `limit` bytes; returns
// false once the stream has ended.
bool drain(int fd, std::string& text, std::size_t limit, bool& limitReached)
{
    char chunk[1 << 16];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    if (got == 0) {
        return false;
    }
    const std::size_t room = limit - text.size();
    const std::size_t kept = std::min(room, static_cast<std::size_t>(got));
    text.append(chunk, kept);
    if (kept < static_cast<std::size_t>(got)) {
        limitReached = true;
    }
    return true;
}

constexpr const char* gnuTime = "/usr/bin/time";

}  // namespace

bool peakMemoryMeasurable()
{
    return access(gnuTime, X_OK) == 0;
}

ScratchFolder::ScratchFolder() : path_(scratchPathForCurrentTest())
{
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::string& content) const
{
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
}

std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> commandFor(const char* program, rlim_t stackBytes)
{
    std::vector<std::string> command;
    if (test_config::emulator[0] == nullptr && stackBytes != 0) {
        command = {"/usr/bin/prlimit", "--stack=" + std::to_string(stackBytes)};
    }
    for (const char* const* word = test_config::emulator; *word != nullptr; ++word) {
        command.emplace_back(*word);
        // qemu's user mode makes the program's stack itself and ignores
        // RLIMIT_STACK; its -s option sets the size.
        if (word == test_config::emulator && stackBytes != 0) {
            command.emplace_back("-s");
            command.push_back(std::to_string(stackBytes));
        }
    }
    command.emplace_back(program);
    return command;
}

Outcome run(const Launch& launch)
{
    std::vector<std::string> environmentText = launch.environment;
    environmentText.emplace_back("PATH=/usr/bin:/bin");
    const std::vector<char*> environment = pointersTo(environmentText);
    std::vector<std::string> command = launch.throughEmulator ? commandFor(launch.program, launch.stackBytes)
                                                              : std::vector<std::string>{launch.program};
    if (launch.measurePeak) {
        // Its report, the peak in KiB, is the last line of standard error.
        command.insert(command.begin(), {gnuTime, "--format=%M"});
    }
    const std::vector<char*> arguments = pointersTo(command);

    Outcome outcome;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return outcome;
    }
    // Started with posix_spawn rather than fork and exec: a forked child
    // of a program under qemu-i386 can hang before it reaches exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    connect(actions, launch.input, launch.inputPath, -1, STDIN_FILENO);
    connect(actions, launch.output, "", outPipe[1], STDOUT_FILENO);
    connect(actions, Stream::captured, "", errPipe[1], STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(spawned);
        return outcome;
    }

    // Both pipes are read as output arrives, so that the program never
    // blocks on a full pipe, until both end, a bound is passed, or time is up.
    const auto deadline = start + launch.timeout;
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0 && !outcome.outputLimitReached) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timedOut = true;
            break;
        }
        if (poll(streams, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd >= 0 && (streams[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                !drain(streams[i].fd, *texts[i], launch.outputLimit, outcome.outputLimitReached)) {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }

    int status = 0;
    rusage usage{};
    const bool stopped = outcome.timedOut || outcome.outputLimitReached;
    if (stopped) {
        kill(child, SIGKILL);
    }
    // With both pipes at their end the program has closed its output; it
    // still gets the rest of its time to exit.
    while (!stopped && wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            outcome.timedOut = true;
            break;
        }
        usleep(1000);
    }
    if (stopped || outcome.timedOut) {
        wait4(child, &status, 0, &usage);
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.exited = !stopped && !outcome.timedOut && WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    if (launch.measurePeak && outcome.exited) {
        // GNU time's report is the last line; what comes before is the program's.
        const std::string_view err = outcome.err;
        const std::size_t lineEnd = err.ends_with('\n') ? err.size() - 1 : err.size();
        const std::size_t previousEnd = err.substr(0, lineEnd).rfind('\n');
        const std::size_t reportAt = previousEnd == std::string_view::npos ? 0 : previousEnd + 1;
        outcome.peakKiB = std::atol(outcome.err.c_str() + reportAt);
        outcome.err.erase(reportAt);
        EXPECT_GT(outcome.peakKiB, 0) << "no peak memory reported";
    }
    return outcome;
}

}  // namespace launch
