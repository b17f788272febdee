// SPDX-License-Identifier: MIT
// The program on standard streams that fail or do not block. An output that
// nobody can read any more ends the dialogue, however much input is left;
// a non-blocking stream is waited on, asleep, and is never taken as the end
// of input nor loses a byte.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_streams.h"
#include "dialogue_driver.h"
#include "dialogue_texts.h"
#include "launcher.h"

namespace {

using launch::Clock;
using std::chrono::milliseconds;

// A one-way channel: a pipe, or a connected pair of loopback TCP sockets
// whose buffers are as small as the kernel allows. A pipe takes a short
// line whole or not at all; such a socket takes part of a line when it has
// room for part only.
enum class ChannelKind { pipe, loopbackSocket };

launch::Ends loopbackSockets()
{
    launch::Ends ends;
    const int smallest = 1;  // the kernel raises it to its minimum
    const launch::Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* const generic = reinterpret_cast<sockaddr*>(&address);
    // The accepted socket takes its receive buffer from the listener.
    const bool listening = listener.valid() &&
                           setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest) == 0 &&
                           bind(listener.get(), generic, sizeof address) == 0 && listen(listener.get(), 1) == 0 &&
                           getsockname(listener.get(), generic, &length) == 0;
    ends.writeEnd = launch::Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const bool connected = listening && ends.writeEnd.valid() &&
                           setsockopt(ends.writeEnd.get(), SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest) == 0 &&
                           connect(ends.writeEnd.get(), generic, sizeof address) == 0;
    if (connected) {
        ends.readEnd = launch::Descriptor(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }
    EXPECT_TRUE(connected && ends.readEnd.valid()) << "no loopback connection";
    // Only the program writes, only the test reads.
    shutdown(ends.readEnd.get(), SHUT_WR);
    shutdown(ends.writeEnd.get(), SHUT_RD);
    return ends;
}

launch::Ends channel(ChannelKind kind = ChannelKind::pipe)
{
    return kind == ChannelKind::pipe ? launch::makePipe() : loopbackSockets();
}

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

void setNonBlocking(const launch::Descriptor& fd)
{
    ASSERT_EQ(fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK), 0);
}

// A program started with `input` and `output` as its standard input and
// output, each a descriptor of the test's or -1 for "closed", and standard
// error at /dev/null.
class Started {
public:
    Started(std::vector<std::string> command, int input, int output, std::vector<std::string> environment = {})
        : child_(std::move(command), {input, output, discarded_.get()}, std::move(environment))
    {
    }

    // Waits until `deadline` for the program to end by itself; returns
    // whether it did, with exit status 0, and its processor time in `cpuSeconds`.
    bool endsWithStatusZero(Clock::time_point deadline, double* cpuSeconds = nullptr)
    {
        bool timedOut = false;
        rusage usage{};
        const int status = child_.wait(deadline, timedOut, &usage);
        if (cpuSeconds != nullptr) {
            *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        }
        EXPECT_FALSE(timedOut) << "still running when its time was up";
        return child_.started() && !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    [[nodiscard]] pid_t pid() const noexcept { return child_.pid(); }
    // Whether it has ended by now; it is left for endsWithStatusZero() to reap.
    [[nodiscard]] bool ended() const { return child_.endsBy({}); }

private:
    static double seconds(timeval time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }
    launch::Descriptor discarded_ = launch::openFile("/dev/null", O_WRONLY);
    launch::Child child_;
};

std::vector<std::string> program()
{
    return launch::commandFor(test_config::program);
}

// Reads `fd` to its end, failing the test at `deadline` or past a bound of
// some MiB, in pieces of at most `piece` bytes with a `pause` after each.
std::string readAll(int fd, Clock::time_point deadline, std::size_t piece = std::size_t{1} << 16,
                    milliseconds pause = milliseconds(0))
{
    const std::size_t bound = std::size_t{1} << 22;
    launch::Received received = launch::readFor(fd, deadline, bound + 1, piece, pause);
    EXPECT_FALSE(received.timedOut) << "the output did not end in time";
    EXPECT_LE(received.text.size(), bound) << "the output passed " << bound << " bytes";
    return std::move(received.text);
}

// The state of the process `pid` as /proc tells it: 'S' while it sleeps,
// blocked in a call until its stream is ready, as neither a running nor a
// spinning program is; 'T' while it is stopped.
char stateOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in parentheses.
    const std::size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

// Waits until `pid` is in `state`; fails the test at `deadline`.
void awaitState(pid_t pid, char state, Clock::time_point deadline)
{
    while (stateOf(pid) != state) {
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the program never reached the state " << state << ", /proc says " << stateOf(pid);
            return;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

void awaitSleep(pid_t pid, Clock::time_point deadline)
{
    awaitState(pid, 'S', deadline);
}

// ---- output that nobody can read ----

// Every output into which endless input runs, checked here for every POSIX
// build; the session test unread_output checks them on Windows, which does
// not build this file, and the choices answered after the reader has gone.

TEST(UnreadOutput, EndlessInputEndsOnceTheOutputHasFailed)
{
    if (const char* why = launch::missing(test_config::yes)) {
        GTEST_SKIP() << "skipped: " << why;
    }
    enum class Output { pipeReadThenClosed, deviceFull, closed, fileAtItsSizeLimit };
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
        // As `ulimit -f 16`: the write past the limit fails with EFBIG, and
        // SIGXFSZ, which would end the program with a core dump, is ignored.
        {"records into a file at its size limit", "a P4 800 199.5", Output::fileAtItsSizeLimit},
    };
    const launch::ScratchFolder scratch;
    const std::size_t sizeLimit = 16 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch::Ends input = channel();
        const Started generator({test_config::yes.path, c.endlessLine}, -1, input.writeEnd.get());
        input.writeEnd.reset();

        launch::Ends output = channel();
        std::vector<std::string> command = program();
        const std::string outputFile = (scratch.path() / "output").string();
        launch::Descriptor programOutput;
        if (c.output == Output::pipeReadThenClosed) {
            programOutput = std::move(output.writeEnd);
        } else if (c.output == Output::deviceFull) {
            programOutput = launch::openFile("/dev/full", O_WRONLY);
            ASSERT_TRUE(programOutput.valid());
        } else if (c.output == Output::fileAtItsSizeLimit) {
            programOutput = launch::openFile(outputFile, O_WRONLY | O_CREAT | O_TRUNC);
            ASSERT_TRUE(programOutput.valid());
            command.insert(command.begin(), {test_config::prlimit.path, "--fsize=" + std::to_string(sizeLimit)});
        }
        const auto deadline = Clock::now() + launch::scaled(milliseconds(2'000));
        Started started(command, input.readEnd.get(), programOutput.get());
        input.readEnd.reset();
        programOutput.reset();
        if (c.output == Output::pipeReadThenClosed) {
            const std::string head = launch::readFor(output.readEnd.get(), deadline, c.readBeforeClosing).text;
            ASSERT_EQ(head, dialogue::menu.substr(0, c.readBeforeClosing));
            output.readEnd.reset();
        }
        EXPECT_TRUE(started.endsWithStatusZero(deadline));
        if (c.output == Output::fileAtItsSizeLimit) {
            std::ifstream written(outputFile, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
            const std::string expected =
                dialogue::outputFor(dialogue::repeated(std::string(c.endlessLine) + "\n", 200));
            ASSERT_GT(expected.size(), sizeLimit);
            EXPECT_EQ(text.size(), sizeLimit);
            EXPECT_TRUE(text == expected.substr(0, sizeLimit)) << "the file is not the dialogue up to the limit";
        }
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
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"ended by e", {"a P4 800 ", "199.5\n", "b\n", "a Athlon 1200 99\nc 1\n", "b\ne\n"}},
        // After its last wait the program meets the end of input: it must
        // end at once, not wait for more.
        {"ended by the end of input", {"a P4 800 ", "199.5\n", "a Athlon 1200 99\n", "c 1\nb\n"}},
    };
    const milliseconds pause(250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole;
        for (const std::string& piece : c.pieces) {
            whole += piece;
        }
        const std::string expected = dialogue::outputFor(whole);
        ASSERT_NE(expected.find("Naziv procesora: Athlon"), std::string::npos);

        double cpu[2] = {0, 0};
        for (const bool nonBlocking : {false, true}) {
            SCOPED_TRACE(nonBlocking ? "non-blocking standard input" : "blocking standard input");
            launch::Ends input = channel();
            launch::Ends output = channel();
            if (nonBlocking) {
                setNonBlocking(input.readEnd);
            }
            Started started(program(), input.readEnd.get(), output.writeEnd.get());
            input.readEnd.reset();
            output.writeEnd.reset();
            const PipeSignalIgnored pipeSignalIgnored;
            for (const std::string& piece : c.pieces) {
                std::this_thread::sleep_for(pause);
                EXPECT_EQ(write(input.writeEnd.get(), piece.data(), piece.size()), static_cast<ssize_t>(piece.size()))
                    << "the program no longer reads its input";
            }
            std::this_thread::sleep_for(pause);
            input.writeEnd.reset();
            const auto deadline = Clock::now() + launch::scaled(milliseconds(1'000));
            EXPECT_EQ(readAll(output.readEnd.get(), deadline), expected);
            EXPECT_TRUE(started.endsWithStatusZero(deadline, &cpu[nonBlocking ? 1 : 0]));
        }
        expectAsleepWhileWaiting(cpu[1], cpu[0], std::chrono::duration<double>(pause).count() * c.pieces.size());
    }
}

TEST(NonBlockingStreams, OutputWhoseReaderWaitsReceivesEveryByteInOrder)
{
    const launch::ScratchFolder scratch;
    // Listings of a few hundred records with names of every length up to
    // the longest: many times what a pipe or a socket holds, in lines of
    // many lengths.
    std::string session;
    for (int record = 1; record <= 300; ++record) {
        const std::string name = "P" + std::to_string(record) + std::string(record % 255, 'x');
        session += "a " + name + " " + std::to_string(record * 10) + " 199.5\n";
    }
    session += dialogue::repeated("b\n", 10) + "e\n";
    const std::string expected = dialogue::outputFor(session);
    ASSERT_GT(expected.size(), std::size_t{4} << 16);
    const std::string inputPath = scratch.write("session", session);
    const milliseconds readerWaits(1'000);

    struct Case {
        const char* name;
        ChannelKind kind;
        std::size_t readPiece;
        milliseconds readPause;
    };
    const Case cases[] = {
        {"a pipe", ChannelKind::pipe, std::size_t{1} << 16, milliseconds(0)},
        // A pipe never takes part of a line this short. A socket read
        // slowly keeps the program's writes meeting a full buffer, and
        // then takes lines in part.
        {"a loopback TCP socket with small buffers, read slowly", ChannelKind::loopbackSocket, 1024, milliseconds(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double cpu[2] = {0, 0};
        for (const bool nonBlocking : {false, true}) {
            SCOPED_TRACE(nonBlocking ? "non-blocking standard output" : "blocking standard output");
            launch::Descriptor input = launch::openFile(inputPath, O_RDONLY);
            launch::Ends output = channel(c.kind);
            ASSERT_TRUE(input.valid() && output.readEnd.valid() && output.writeEnd.valid());
            if (nonBlocking) {
                setNonBlocking(output.writeEnd);
            }
            const auto deadline = Clock::now() + readerWaits + launch::scaled(milliseconds(5'000));
            Started started(program(), input.get(), output.writeEnd.get());
            input.reset();
            output.writeEnd.reset();
            std::this_thread::sleep_for(readerWaits);
            const std::string received = readAll(output.readEnd.get(), deadline, c.readPiece, c.readPause);
            EXPECT_EQ(received.size(), expected.size());
            EXPECT_TRUE(received == expected) << "the output differs from the dialogue's";
            EXPECT_TRUE(started.endsWithStatusZero(deadline, &cpu[nonBlocking ? 1 : 0]));
        }
        expectAsleepWhileWaiting(cpu[1], cpu[0], std::chrono::duration<double>(readerWaits).count());
    }
}

// ---- what each write carries ----

// `text` cut after each newline.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// On a datagram socket every write(2) is a datagram of its own, so the
// reader sees how the output was cut: each line arrives whole, in one
// write, and no write is empty.
TEST(DatagramOutput, EveryLineIsOneDatagram)
{
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    const launch::Descriptor testsEnd(pair[0]);
    launch::Descriptor programsEnd(pair[1]);
    const launch::ScratchFolder scratch;
    // Every kind of line the dialogue writes: the menu, the prompts, the
    // listing lines and the last answer.
    const std::string session = "a P4 800 199.5\na Athlon 1200 99\nb\nc 1\nb\nd\n";
    const std::vector<std::string> expected = linesOf(dialogue::outputFor(session));
    const launch::Descriptor input = launch::openFile(scratch.write("session", session), O_RDONLY);
    ASSERT_TRUE(input.valid());
    const auto deadline = Clock::now() + launch::scaled(milliseconds(2'000));
    Started started(program(), input.get(), programsEnd.get());
    programsEnd.reset();
    // A local datagram socket queues a few datagrams only: they are read
    // as they come, until the program has ended and none is left.
    const std::size_t bound = 2 * expected.size() + 1;
    std::vector<std::string> received;
    std::string datagram(std::size_t{1} << 16, '\0');
    for (bool ended = false; !ended && received.size() <= bound;) {
        ended = started.ended();
        ssize_t got = 0;
        while (received.size() <= bound &&
               (got = recv(testsEnd.get(), datagram.data(), datagram.size(), MSG_DONTWAIT)) >= 0) {
            received.push_back(datagram.substr(0, static_cast<std::size_t>(got)));
        }
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the output did not end in time";
            break;
        }
        pollfd readable{testsEnd.get(), POLLIN, 0};
        poll(&readable, 1, 10);
    }
    EXPECT_TRUE(started.endsWithStatusZero(deadline));
    EXPECT_EQ(received, expected);
}

// The command that runs this build's program with every write of `count`
// bytes to its standard output returning 0 (see the harness's program).
std::vector<std::string> writesOfReturningZero(std::size_t count)
{
    std::vector<std::string> command = launch::commandFor(test_config::writeReturningZeroProgram);
    command.push_back(std::to_string(count));
    const std::vector<std::string> programsOwn = program();
    command.insert(command.end(), programsOwn.begin(), programsOwn.end());
    return command;
}

// Why writes cannot be made to return 0 here, as the harness's program
// says when it cannot install its filter (exit status 125); empty where
// they can.
std::string whyNoWriteCanReturnZero()
{
    // The program's streams stay open, so that no file it opens takes
    // descriptor 1 and meets the filter.
    const launch::Descriptor nothing = launch::openFile("/dev/null", O_RDWR);
    launch::Ends error = channel();
    launch::Child probe(writesOfReturningZero(1), {nothing.get(), nothing.get(), error.writeEnd.get()});
    error.writeEnd.reset();
    const auto deadline = Clock::now() + launch::scaled(milliseconds(2'000));
    std::string said = launch::readFor(error.readEnd.get(), deadline, 4096).text;
    bool timedOut = false;
    const int status = probe.wait(deadline, timedOut);
    return WIFEXITED(status) && WEXITSTATUS(status) == 125 ? said : "";
}

// A write(2) that returns 0 for bytes it was given has taken none, and a
// write made again would take none either: the output ends there, as on
// a failure, and so does the dialogue, with status 0, never spinning.
// What errno holds then was left by an earlier call; a wait on a
// non-blocking input leaves EAGAIN, which is no reason to wait for the
// output and write again.
TEST(OutputTakingNothing, EndsTheDialogueWithStatusZero)
{
    if (const std::string why = whyNoWriteCanReturnZero(); !why.empty()) {
        GTEST_SKIP() << "skipped: " << (launch::emulated ? "under qemu's user mode: " : "") << why;
    }
    const std::string session = "a P4 800 199.5\nb\ne\n";
    const std::string whole = dialogue::outputFor(session);
    struct Case {
        const char* name;
        std::string lineTakingNothing;  // every write of its length returns 0
        bool inputWaitedOn;             // non-blocking, and empty until the program waits on it
    };
    const Case cases[] = {
        {"the menu's first line, the first write", dialogue::menu.substr(0, dialogue::menu.find('\n') + 1), false},
        {"a listing line, with EAGAIN left in errno by a wait on a non-blocking input",
         "NO: 1 | Naziv procesora: P4 | Brzina procesora: 800 | Cena procesora: 199.5\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialogue up to the first line of that length.
        std::string expected;
        for (const std::string& line : linesOf(whole)) {
            if (line.size() == c.lineTakingNothing.size()) {
                break;
            }
            expected += line;
        }
        ASSERT_EQ(whole.compare(expected.size(), c.lineTakingNothing.size(), c.lineTakingNothing), 0)
            << "a line of the same length comes first";

        launch::Ends input = channel();
        launch::Ends output = channel();
        if (c.inputWaitedOn) {
            setNonBlocking(input.readEnd);
        } else {
            // The whole session waits in the pipe before the program starts:
            // a program that ends at its first write may be gone, and the
            // pipe closed, before a later write could reach it.
            ASSERT_EQ(write(input.writeEnd.get(), session.data(), session.size()),
                      static_cast<ssize_t>(session.size()));
            input.writeEnd.reset();
        }
        const auto deadline = Clock::now() + launch::scaled(milliseconds(2'000));
        Started started(writesOfReturningZero(c.lineTakingNothing.size()), input.readEnd.get(), output.writeEnd.get());
        input.readEnd.reset();
        output.writeEnd.reset();
        const PipeSignalIgnored pipeSignalIgnored;
        std::string received;
        if (c.inputWaitedOn) {
            // Once the menu is out, the program reads: it finds nothing yet
            // and waits.
            received = launch::readFor(output.readEnd.get(), deadline, dialogue::menu.size()).text;
            ASSERT_EQ(received, dialogue::menu);
            awaitSleep(started.pid(), deadline);
            // Written at once, the session is read at once: no call after
            // the wait fails, so none changes errno.
            EXPECT_EQ(write(input.writeEnd.get(), session.data(), session.size()),
                      static_cast<ssize_t>(session.size()));
            input.writeEnd.reset();
        }
        received += readAll(output.readEnd.get(), deadline);
        EXPECT_TRUE(started.endsWithStatusZero(deadline));
        EXPECT_EQ(received, expected);
    }
}

// ---- a stop while the program waits ----

// A socket with a time-out, as a server gives the connections it accepts
// (SO_RCVTIMEO, SO_SNDTIMEO): a local socket pair, whose program's end has
// both time-outs set.
struct SocketWithTimeOut {
    launch::Descriptor testsEnd;
    launch::Descriptor programsEnd;
};

SocketWithTimeOut socketWithTimeOut()
{
    int pair[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    SocketWithTimeOut ends{launch::Descriptor(pair[0]), launch::Descriptor(pair[1])};
    const timeval timeOut{10, 0};
    for (const int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
        EXPECT_EQ(setsockopt(pair[1], SOL_SOCKET, option, &timeOut, sizeof timeOut), 0);
    }
    return ends;
}

// Stops `pid` and continues it a moment later, as Ctrl-Z and fg do.
void stopAndContinue(pid_t pid, Clock::time_point deadline)
{
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    awaitState(pid, 'T', deadline);
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
}

// Linux ends a call that waits on a stream with a time-out with EINTR when
// the process is stopped and continued, though the program has no signal
// handler: the call is made again, and no byte is lost. (The Windows build
// reads and writes through its C library, and Windows has no stop signals.)
TEST(StoppedWhileWaiting, OnASocketWithATimeOutTheWholeDialogueArrives)
{
    const launch::ScratchFolder scratch;
    // Listings far longer than a socket holds, so that the program waits
    // for room in its output.
    std::string listings;
    for (int record = 1; record <= 100; ++record) {
        listings += "a P" + std::to_string(record) + std::string(200, 'x') + " " + std::to_string(record) + " 9.5\n";
    }
    listings += dialogue::repeated("b\n", 30) + "e\n";
    ASSERT_GT(dialogue::outputFor(listings).size(), std::size_t{1} << 19);
    // A record, and after the stop the rest of the session.
    const std::string firstRecord = "a P4 800 199.5\n";
    const std::string rest = "a Athlon 1200 99\nb\nc 1\nb\ne\n";

    for (const bool waitsForInput : {true, false}) {
        SCOPED_TRACE(waitsForInput ? "stopped while it waits for input from the socket"
                                   : "stopped while it waits for room in the socket");
        const std::string expected = dialogue::outputFor(waitsForInput ? firstRecord + rest : listings);
        SocketWithTimeOut socket = socketWithTimeOut();
        launch::Ends pipe = channel();
        launch::Descriptor inputFile;
        if (!waitsForInput) {
            inputFile = launch::openFile(scratch.write("listings", listings), O_RDONLY);
        }
        ASSERT_TRUE(socket.testsEnd.valid() && socket.programsEnd.valid() && pipe.readEnd.valid());
        // The socket is the program's input, its output a pipe; or its
        // input a file, its output the socket.
        const int programInput = waitsForInput ? socket.programsEnd.get() : inputFile.get();
        const int programOutput = waitsForInput ? pipe.writeEnd.get() : socket.programsEnd.get();
        const int outputRead = waitsForInput ? pipe.readEnd.get() : socket.testsEnd.get();
        const auto deadline = Clock::now() + launch::scaled(milliseconds(5'000));
        Started started(program(), programInput, programOutput);
        socket.programsEnd.reset();
        pipe.writeEnd.reset();
        inputFile.reset();
        const PipeSignalIgnored pipeSignalIgnored;
        if (waitsForInput) {
            ASSERT_EQ(write(socket.testsEnd.get(), firstRecord.data(), firstRecord.size()),
                      static_cast<ssize_t>(firstRecord.size()));
        }
        awaitSleep(started.pid(), deadline);
        stopAndContinue(started.pid(), deadline);
        if (waitsForInput) {
            EXPECT_EQ(write(socket.testsEnd.get(), rest.data(), rest.size()), static_cast<ssize_t>(rest.size()))
                << "the program no longer reads its input";
            shutdown(socket.testsEnd.get(), SHUT_WR);
        }
        const std::string received = readAll(outputRead, deadline);
        EXPECT_EQ(received.size(), expected.size());
        EXPECT_TRUE(received == expected) << "the output differs from the dialogue's";
        EXPECT_TRUE(started.endsWithStatusZero(deadline));
    }
}

// No descriptor may be opened once the limit is 0, and poll(2) then fails
// (EINVAL: more descriptors asked for than allowed) instead of waiting.
void allowNoDescriptors(pid_t pid)
{
    const rlimit none{0, 0};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &none, nullptr), 0);
}

TEST(NonBlockingStreams, StreamThatCannotBeWaitedOnEndsTheProgramWithoutSpinning)
{
    // The program waits in poll(2) for its input, or for room in its
    // output, when its limit on descriptors is lowered to none; what wakes
    // it then comes to a stream it can no longer wait on.
    enum class Waits { forInput, forOutput };
    for (const Waits waits : {Waits::forInput, Waits::forOutput}) {
        SCOPED_TRACE(waits == Waits::forInput ? "waiting for input" : "waiting for room in the output");
        const std::string listings = dialogue::repeated("b\n", 2'000);
        launch::Ends input = channel();
        launch::Ends output = channel();
        setNonBlocking(waits == Waits::forInput ? input.readEnd : output.writeEnd);
        const auto deadline = Clock::now() + launch::scaled(milliseconds(3'000));
        // LeakSanitizer's check at exit reads /proc, which a program left
        // without descriptors cannot open; the other tests check for leaks.
        Started started(program(), input.readEnd.get(), output.writeEnd.get(), {"ASAN_OPTIONS=detect_leaks=0"});
        input.readEnd.reset();
        output.writeEnd.reset();
        const PipeSignalIgnored pipeSignalIgnored;
        std::string expected;
        std::string received;
        if (waits == Waits::forInput) {
            // One listing after the menu, then no more to read.
            expected = dialogue::menu + "\n" + dialogue::menu;
            awaitSleep(started.pid(), deadline);
            allowNoDescriptors(started.pid());
            ASSERT_EQ(write(input.writeEnd.get(), "b\n", 2), 2);
        } else {
            // Listings until the output is full; a part of it read, to make room.
            expected = dialogue::outputFor(listings);
            ASSERT_EQ(write(input.writeEnd.get(), listings.data(), listings.size()),
                      static_cast<ssize_t>(listings.size()));
            awaitSleep(started.pid(), deadline);
            allowNoDescriptors(started.pid());
            received = launch::readFor(output.readEnd.get(), deadline, 4096).text;
            ASSERT_EQ(received.size(), 4096U);
        }
        double cpuSeconds = 0;
        EXPECT_TRUE(started.endsWithStatusZero(deadline, &cpuSeconds));
        received += readAll(output.readEnd.get(), deadline);
        if (waits == Waits::forInput) {
            EXPECT_EQ(received, expected);
        } else {
            EXPECT_GT(received.size(), std::size_t{1} << 16);
            EXPECT_TRUE(expected.starts_with(received)) << "the output is not the dialogue's";
        }
        // A program that retried at once would spin until it is killed.
        EXPECT_LT(cpuSeconds, std::chrono::duration<double>(launch::scaled(milliseconds(200))).count())
            << "processor time of a program that should have ended at once";
    }
}

// ---- the standard streams themselves ----

// The same, within this process, whose own coverage counters survive:
// a program without descriptors cannot write its counters when it ends.
TEST(StandardStreams, PollThatFailsEndsTheInputAndFailsTheOutput)
{
    rlimit allowed{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &allowed), 0);
    // The soft limit alone, which any process may raise again.
    const rlimit none{0, allowed.rlim_max};
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO}) {
        SCOPED_TRACE(stream == STDIN_FILENO ? "standard input" : "standard output");
        // An empty pipe to read from, or a full one to write to.
        const launch::Ends pipe = channel();
        const launch::Descriptor& end = stream == STDIN_FILENO ? pipe.readEnd : pipe.writeEnd;
        setNonBlocking(end);
        const launch::Descriptor saved(fcntl(stream, F_DUPFD_CLOEXEC, 0));
        ASSERT_TRUE(saved.valid());
        ASSERT_EQ(dup2(end.get(), stream), stream);
        // Nothing may be written to the test's own output from here until
        // it is back.
        console::StandardInput standardInput;
        console::StandardOutput standardOutput;
        // Each stream first moves a byte while descriptors are still
        // allowed: UndefinedBehaviorSanitizer checks an object's type at
        // its first use, through a pipe, which a process without
        // descriptors cannot make.
        bool warmed = false;
        if (stream == STDIN_FILENO) {
            warmed = write(pipe.writeEnd.get(), "x", 1) == 1 && standardInput.sbumpc() == 'x';
        } else {
            warmed = standardOutput.sputn("x", 1) == 1;
            const std::string filler(1 << 16, 'x');
            while (write(end.get(), filler.data(), filler.size()) > 0) {
            }
        }
        const bool lowered = setrlimit(RLIMIT_NOFILE, &none) == 0;
        const bool ended = stream == STDIN_FILENO ? standardInput.sgetc() == std::char_traits<char>::eof()
                                                  : standardOutput.sputn("x\n", 2) == 0;
        const bool raised = setrlimit(RLIMIT_NOFILE, &allowed) == 0;
        dup2(saved.get(), stream);
        ASSERT_TRUE(warmed && lowered && raised);
        EXPECT_TRUE(ended);
    }
}

}  // namespace
