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
#include <iterator>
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
// is the write end of the pipe an output stream goes to.
void connect(posix_spawn_file_actions_t& actions, Stream stream, const std::string& inputPath, int pipeEnd, int target)
{
    switch (stream) {
    case Stream::captured:
    case Stream::brokenPipe:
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
        command = {test_config::prlimit, "--stack=" + std::to_string(stackBytes)};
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

Child::Child(char* const* arguments, const posix_spawn_file_actions_t& actions, char* const* environment)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that everything it starts can be killed with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The program meets a closed pipe, a file-size limit and Ctrl-C as it
    // would from a shell, even where the test runner ignores SIGPIPE or
    // SIGXFSZ, or was started in the background by a script, which ignores
    // SIGINT and SIGQUIT there.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT}) {
        sigaddset(&signals, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> command;
    for (const char* word : diesWithItsParent) {
        command.push_back(const_cast<char*>(word));
    }
    for (char* const* word = arguments; *word != nullptr; ++word) {
        command.push_back(*word);
    }
    command.push_back(nullptr);
    pid_t pid = -1;
    spawnError_ = posix_spawn(&pid, command[0], &actions, &attributes, command.data(), environment);
    posix_spawnattr_destroy(&attributes);
    if (spawnError_ == 0) {
        pid_ = pid;
    }
}

Child::~Child()
{
    stop();
}

int Child::wait(std::chrono::steady_clock::time_point deadline, bool& timedOut, rusage* usage)
{
    // Polled without reaping, so that a hang is stopped at the deadline and
    // the group keeps its id until it has been killed.
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            break;
        }
        usleep(1000);
    }
    return stop(usage);
}

int Child::stop(rusage* usage)
{
    if (!started() || reaped_) {
        return status_;
    }
    kill(-pid_, SIGKILL);
    rusage ignored{};
    while (wait4(pid_, &status_, 0, usage != nullptr ? usage : &ignored) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status_;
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
        // It starts the program as a process of its own, which is to die
        // with it.
        command.insert(command.begin(), std::begin(diesWithItsParent), std::end(diesWithItsParent));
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
    int outputEnd = outPipe[1];
    int brokenPipe[2] = {-1, -1};
    if (launch.output == Stream::brokenPipe) {
        if (pipe2(brokenPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return outcome;
        }
        close(brokenPipe[0]);
        outputEnd = brokenPipe[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    connect(actions, launch.input, launch.inputPath, -1, STDIN_FILENO);
    connect(actions, launch.output, "", outputEnd, STDOUT_FILENO);
    connect(actions, Stream::captured, "", errPipe[1], STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    Child child(arguments.data(), actions, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    for (int end : {outPipe[1], errPipe[1], brokenPipe[1]}) {
        if (end >= 0) {
            close(end);
        }
    }
    if (!child.started()) {
        close(outPipe[0]);
        close(errPipe[0]);
        ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(child.spawnError());
        return outcome;
    }

    // Both pipes are read as output arrives, so that the program never
    // blocks on a full pipe, until both end, a bound is passed, or time is up.
    const auto deadline = start + launch.timeout;
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0 && !outcome.outputLimitReached) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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

    // With both pipes at their end the program has closed its output; it
    // still gets the rest of its time to exit.
    rusage usage{};
    const bool stopped = outcome.timedOut || outcome.outputLimitReached;
    const int status = stopped ? child.stop(&usage) : child.wait(deadline, outcome.timedOut, &usage);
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
