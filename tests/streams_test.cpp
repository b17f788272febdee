// SPDX-License-Identifier: MIT
// The program on standard streams that fail or do not block. An output that
// nobody can read any more ends the dialogue, however much input is left;
// a non-blocking stream is waited on, asleep, and is never taken as the end
// of input nor loses a byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "launcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using launch::slowdown;
using std::chrono::milliseconds;

// A pipe whose ends are closed with it, or before by hand.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0); }
    ~Pipe()
    {
        closeReadEnd();
        closeWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    [[nodiscard]] int readEnd() const noexcept { return ends_[0]; }
    [[nodiscard]] int writeEnd() const noexcept { return ends_[1]; }
    void closeReadEnd() noexcept { closeEnd(ends_[0]); }
    void closeWriteEnd() noexcept { closeEnd(ends_[1]); }

private:
    static void closeEnd(int& end) noexcept
    {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }
    int ends_[2] = {-1, -1};
};

// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the test.
class PipeSignalIgnored {
public:
    PipeSignalIgnored() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~PipeSignalIgnored() { std::signal(SIGPIPE, previous_); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    void (*previous_)(int);
};

void setNonBlocking(int fd)
{
    ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// What the program's standard streams are; each is an open file
// descriptor of the test's, or -1 for "closed".
struct Streams {
    int input = -1;
    int output = -1;
};

// Starts a program with `streams` as its standard input and output and
// standard error at /dev/null.
class Started {
public:
    Started(std::vector<std::string> command, Streams streams)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const auto& [fd, target] : {std::pair{streams.input, STDIN_FILENO}, {streams.output, STDOUT_FILENO}}) {
            if (fd >= 0) {
                posix_spawn_file_actions_adddup2(&actions, fd, target);
            } else {
                posix_spawn_file_actions_addclose(&actions, target);
            }
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> environmentText{"PATH=/usr/bin:/bin"};
        const std::vector<char*> environment = launch::pointersTo(environmentText);
        const std::vector<char*> arguments = launch::pointersTo(command);
        child_ = std::make_unique<launch::Child>(arguments.data(), actions, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_TRUE(child_->started()) << "cannot start " << command[0];
    }

    // Waits until `deadline` for the program to end by itself; returns
    // whether it did, with exit status 0, and its processor time in `cpuSeconds`.
    bool endsWithStatusZero(Clock::time_point deadline, double* cpuSeconds = nullptr)
    {
        bool timedOut = false;
        rusage usage{};
        const int status = child_->wait(deadline, timedOut, &usage);
        if (cpuSeconds != nullptr) {
            *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        }
        EXPECT_FALSE(timedOut) << "still running when its time was up";
        return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static double seconds(timeval time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }
    std::unique_ptr<launch::Child> child_;
};

std::vector<std::string> program()
{
    return launch::commandFor(test_config::program);
}

// Reads `fd` to its end, or until `limit` bytes or the deadline.
std::string readAll(int fd, Clock::time_point deadline, std::size_t limit = std::size_t{1} << 22)
{
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
            ADD_FAILURE() << "the output did not end in time";
            return text;
        }
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
        if (text.size() > limit) {
            ADD_FAILURE() << "the output passed " << limit << " bytes";
            return text;
        }
    }
}

// ---- output that nobody can read ----

TEST(UnreadOutput, EndlessInputEndsOnceTheOutputHasFailed)
{
    enum class Output { pipeReadThenClosed, deviceFull, closed };
    struct Case {
        const char* name;
        const char* endlessLine;  // repeated without end by `yes`
        Output output;
        std::size_t readBeforeClosing = 0;
    };
    const Case cases[] = {
        {"listings into a pipe whose reader leaves after 10 bytes", "b", Output::pipeReadThenClosed, 10},
        {"listings into a pipe whose reader has left", "b", Output::pipeReadThenClosed, 0},
        {"listings into /dev/full", "b", Output::deviceFull},
        {"listings into a closed standard output", "b", Output::closed},
        {"records into a pipe whose reader leaves after 10 bytes", "a P4 800 199.5", Output::pipeReadThenClosed, 10},
        {"records into /dev/full", "a P4 800 199.5", Output::deviceFull},
        {"records into a closed standard output", "a P4 800 199.5", Output::closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe input;
        const Started generator({"/usr/bin/yes", c.endlessLine}, {-1, input.writeEnd()});
        input.closeWriteEnd();

        Pipe output;
        int programOutput = -1;
        if (c.output == Output::pipeReadThenClosed) {
            programOutput = output.writeEnd();
        } else if (c.output == Output::deviceFull) {
            programOutput = open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(programOutput, 0);
        }
        const auto deadline = Clock::now() + milliseconds(2'000 * slowdown);
        Started started(program(), {input.readEnd(), programOutput});
        input.closeReadEnd();
        output.closeWriteEnd();
        if (c.output == Output::deviceFull) {
            close(programOutput);
        }
        if (c.output == Output::pipeReadThenClosed) {
            std::string head(c.readBeforeClosing, '\0');
            std::size_t got = 0;
            while (got < head.size()) {
                const ssize_t part = read(output.readEnd(), head.data() + got, head.size() - got);
                ASSERT_GT(part, 0);
                got += static_cast<std::size_t>(part);
            }
            EXPECT_EQ(head, dialogue::menu.substr(0, head.size()));
            output.closeReadEnd();
        }
        EXPECT_TRUE(started.endsWithStatusZero(deadline));
    }
}

// ---- non-blocking streams ----

// The program's processor time when it has to wait for its streams is
// compared with a run on blocking streams that waits as long: a program that
// waited by trying again and again would spend most of the wait in it.
void expectAsleepWhileWaiting(double nonBlockingCpu, double blockingCpu, double waitedSeconds)
{
    EXPECT_LT(nonBlockingCpu - blockingCpu, waitedSeconds / 4)
        << "the program used " << nonBlockingCpu << " s of processor time with non-blocking streams and " << blockingCpu
        << " s with blocking ones, waiting for " << waitedSeconds << " s";
}

TEST(NonBlockingStreams, InputArrivingInPiecesGivesTheWholeDialogue)
{
    const std::vector<std::string> pieces = {"a P4 800 ", "199.5\n", "b\n", "a Athlon 1200 99\nc 1\n", "b\ne\n"};
    std::string whole;
    for (const std::string& piece : pieces) {
        whole += piece;
    }
    const std::string expected = dialogue::outputFor(whole);
    ASSERT_NE(expected.find("Naziv procesora: Athlon"), std::string::npos);
    const milliseconds pause(250);

    double cpu[2] = {0, 0};
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking standard input" : "blocking standard input");
        Pipe input;
        Pipe output;
        if (nonBlocking) {
            setNonBlocking(input.readEnd());
        }
        const auto deadline = Clock::now() + milliseconds(5'000 * slowdown);
        Started started(program(), {input.readEnd(), output.writeEnd()});
        input.closeReadEnd();
        output.closeWriteEnd();
        const PipeSignalIgnored pipeSignalIgnored;
        for (const std::string& piece : pieces) {
            std::this_thread::sleep_for(pause);
            EXPECT_EQ(write(input.writeEnd(), piece.data(), piece.size()), static_cast<ssize_t>(piece.size()))
                << "the program no longer reads its input";
        }
        input.closeWriteEnd();
        EXPECT_EQ(readAll(output.readEnd(), deadline), expected);
        EXPECT_TRUE(started.endsWithStatusZero(deadline, &cpu[nonBlocking ? 1 : 0]));
    }
    expectAsleepWhileWaiting(cpu[1], cpu[0], std::chrono::duration<double>(pause).count() * pieces.size());
}

TEST(NonBlockingStreams, OutputWhoseReaderWaitsReceivesEveryByteInOrder)
{
    const launch::ScratchFolder scratch;
    // Listings of a few hundred records: many times what a pipe holds.
    std::string session;
    for (int record = 1; record <= 300; ++record) {
        session += "a P" + std::to_string(record) + " " + std::to_string(record * 10) + " 199.5\n";
    }
    for (int listing = 0; listing < 10; ++listing) {
        session += "b\n";
    }
    session += "e\n";
    const std::string expected = dialogue::outputFor(session);
    ASSERT_GT(expected.size(), std::size_t{4} << 16);
    const std::string inputPath = scratch.write("session", session);
    const milliseconds readerWaits(1'000);

    double cpu[2] = {0, 0};
    for (const bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking standard output" : "blocking standard output");
        const int input = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        Pipe output;
        if (nonBlocking) {
            setNonBlocking(output.writeEnd());
        }
        const auto deadline = Clock::now() + readerWaits + milliseconds(5'000 * slowdown);
        Started started(program(), {input, output.writeEnd()});
        close(input);
        output.closeWriteEnd();
        std::this_thread::sleep_for(readerWaits);
        const std::string received = readAll(output.readEnd(), deadline);
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected) << "the output differs from the dialogue's";
        EXPECT_TRUE(started.endsWithStatusZero(deadline, &cpu[nonBlocking ? 1 : 0]));
    }
    expectAsleepWhileWaiting(cpu[1], cpu[0], std::chrono::duration<double>(readerWaits).count());
}

}  // namespace
