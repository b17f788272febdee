// SPDX-License-Identifier: MIT
#pragma once

// Starts a program of this build as its own process, as a user would, and
// reports how it ended. Whatever the program does, the test stays safe: its
// output is captured through pipes up to a bound (the program is stopped
// when it passes it), a run that outlasts its time is killed together with
// every process it started, and the files a test needs live in a scratch
// folder of its own in the build tree that is removed when the test ends,
// pass or fail. Every test that starts a process starts it here.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "test_config.h"

namespace launch {

using Clock = std::chrono::steady_clock;

// A test states each of its times as it is on a quiet native machine, and
// scaled() makes it this build's: longer under the sanitizers or an
// emulator, and on a machine that runs more tests at once than it has
// cores. Work that runs natively in any build, as a shell script does, is
// slowed by the load alone: scaledNative().
constexpr std::chrono::milliseconds scaled(std::chrono::milliseconds quiet)
{
    return quiet * test_config::slowdown;
}
constexpr std::chrono::milliseconds scaledNative(std::chrono::milliseconds quiet)
{
    return quiet * test_config::timeScale;
}

// Whether this build's programs run under an emulator (see commandFor).
inline constexpr bool emulated = !test_config::emulator.empty();

// The command that starts `program`, a program of this build: the program
// itself, or the emulator's whole command and then the program. With
// `stackBytes` set, the program gets a stack of that size: through
// prlimit, or, for an emulator that makes the stack itself and ignores the
// limit, through the option the build names for it.
std::vector<std::string> commandFor(const char* program, rlim_t stackBytes = 0);

// What to install for `tool`, one of the build's table, where the build
// did not find it; nullptr where it did. A test that needs a missing tool
// is skipped, saying so:
//   if (const char* why = launch::missing(test_config::yes)) {
//       GTEST_SKIP() << "skipped: " << why;
//   }
constexpr const char* missing(const test_config::Tool& tool)
{
    return *tool.path == '\0' ? tool.missing : nullptr;
}

// A file descriptor of the test's, closed when the object goes.
class Descriptor {
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
    // Closes it now.
    void reset() noexcept;

private:
    int fd_ = -1;
};

// The two ends of a one-way channel.
struct Ends {
    Descriptor readEnd;
    Descriptor writeEnd;
};

// A pipe. Its ends, as every descriptor opened here, close on exec: a
// process started gets only the descriptors it is given as its streams.
// Without one the test fails and both ends are invalid.
Ends makePipe();

// `path` opened with `flags` (and created 0600 with O_CREAT); an invalid
// descriptor, and a failed test, where it cannot be.
Descriptor openFile(const std::string& path, int flags);

// What readFor received.
struct Received {
    std::string text;
    bool ended = false;     // the stream reached its end, or failed
    bool timedOut = false;  // the deadline came before the end or the bound
};

// Reads `fd` as data arrives until its end, `bound` bytes or `deadline`,
// whichever comes first. Nothing past the bound is read: it stays for the
// next read. Each read takes at most `piece` bytes and is followed by
// `pause`, for a reader slower than the program.
Received readFor(int fd, Clock::time_point deadline, std::size_t bound, std::size_t piece = std::size_t{1} << 16,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(0));

// A folder of the running test's own under the build tree, made empty when
// the test starts and removed, with everything in it, when it ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `content` to a file `name` in the folder and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// The standard streams of a process to start: each a descriptor of the
// test's, which becomes the process's own; -1 for a stream left closed.
// The test's own stream (STDERR_FILENO as `error`) is shared as it is.
struct StandardStreams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// A process started in a process group of its own, with the signal
// dispositions and mask a shell gives a program, whatever the test's own
// are. When the object goes, the whole group is killed, so that nothing
// the process started outlives the test, and the process is reaped. And
// should the test's process end without that, however it ends (Ctrl-C,
// a time limit's SIGKILL), the process gets SIGKILL: it is started by
// setpriv, which sets that signal for when its parent dies and then
// becomes the program, an emulator or wine included.
class Child {
public:
    // Starts `command` with posix_spawn (a forked child of a program under
    // qemu-i386 can hang before it reaches exec), with `streams`, and with
    // the one environment of every process a test starts: PATH=/usr/bin:/bin
    // and `environment`, nothing of the test's own. A process that cannot
    // be started fails the test; check started(). The signal comes when the
    // thread that made the object ends.
    Child(std::vector<std::string> command, StandardStreams streams, std::vector<std::string> environment = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] bool started() const noexcept { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const noexcept { return pid_; }
    // Whether the process has ended by `deadline` (at once for a deadline
    // passed), with its status as a shell gives it (its exit status, or 128
    // and the signal) in `shellStatus`. It is left unreaped, and its group
    // alive, for the test to look at.
    bool endsBy(Clock::time_point deadline, int* shellStatus = nullptr) const;
    // Waits for the process to end by itself, or kills its group at `deadline`;
    // returns the wait status, with the process's own usage in `usage`.
    // Once it has ended, anything it left running in its group is killed.
    int wait(Clock::time_point deadline, bool& timedOut, rusage* usage = nullptr);
    // Kills the whole group now and reaps the process.
    int stop(rusage* usage = nullptr);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// What a standard stream of a program run by run() is connected to.
enum class Stream {
    captured,    // output only: a pipe read by the test, up to outputLimit
    file,        // input only: the file at inputPath
    closed,      // no file descriptor at all
    directory,   // input only: opened on a folder, so that every read fails
    deviceFull,  // output only: /dev/full, so that every write fails
    brokenPipe,  // output only: a pipe whose reader has closed it
};

struct Launch {
    const char* program = test_config::program;
    bool machinesOwn = false;  // `program` is one of this machine's own, run as it is, not through the emulator
    Stream input = Stream::file;
    std::string inputPath;
    Stream output = Stream::captured;
    std::vector<std::string> environment;
    rlim_t stackBytes = 0;  // 0 keeps the inherited limit
    // prlimit's options, as "--as=BYTES", for the process started: under
    // an emulator they bound the emulator too.
    std::vector<std::string> limits;
    std::chrono::milliseconds timeout = scaled(std::chrono::milliseconds(5'000));
    std::size_t outputLimit = std::size_t{1} << 20;  // per stream, in bytes
    // Measure the program's peak memory with GNU time (see peakMemoryMeasurable).
    bool measurePeak = false;
};

struct Outcome {
    bool exited = false;  // by itself, neither killed nor stopped by the test
    int status = -1;
    bool timedOut = false;
    bool outputLimitReached = false;
    std::string out;
    std::string err;
    long peakKiB = 0;  // with measurePeak: the program's, the emulator's included where there is one
    double seconds = 0;
};

// Runs a program to its end, its output and error captured, its input
// given, as `launch` says.
Outcome run(const Launch& launch);

// Whether peak memory can be measured: by GNU time (Debian package time),
// which starts the program from a process of its own. A process started
// straight from the test would count the test's memory as its own, as a
// new process begins with the memory of the one it was made from.
bool peakMemoryMeasurable();

}  // namespace launch
