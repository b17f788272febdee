// SPDX-License-Identifier: MIT
#pragma once

// Starts a program of this build as its own process, as a user would, and
// reports how it ended. Whatever the program does, the test stays safe: its
// output is captured through pipes up to a bound (the program is stopped
// when it passes it), a run that outlasts its time is killed together with
// every process it started, and the files a test needs live in a scratch
// folder of its own in the build tree that is removed when the test ends,
// pass or fail.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "test_config.h"

namespace launch {

// How much slower than natively the program runs in this build: under the
// sanitizers, or under an emulator.
inline constexpr int slowdown = test_config::slowdown;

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

// What a standard stream of the program is connected to.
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
    bool throughEmulator = true;  // false: `program` is one of this machine's own
    Stream input = Stream::file;
    std::string inputPath;
    Stream output = Stream::captured;
    std::vector<std::string> environment;
    rlim_t stackBytes = 0;  // 0 keeps the inherited limit
    std::chrono::milliseconds timeout{5'000 * slowdown};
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

Outcome run(const Launch& launch);

// Whether peak memory can be measured: by GNU time (Debian package time),
// which starts the program from a process of its own. A process started
// straight from the test would count the test's memory as its own, as a
// new process begins with the memory of the one it was made from.
bool peakMemoryMeasurable();

// The command that starts `program`, a program of this build: the program
// itself, or the emulator and then the program. With `stackBytes` set, the
// program gets a stack of that size: through prlimit, or by telling the
// emulator, which makes the stack itself and ignores the limit.
std::vector<std::string> commandFor(const char* program, rlim_t stackBytes = 0);

// The null-terminated array of pointers to `words` that exec and
// posix_spawn take; valid while `words` is.
std::vector<char*> pointersTo(std::vector<std::string>& words);

// The words that, put in front of a command, make the program it starts
// get SIGKILL when the process that started it ends.
inline constexpr const char* diesWithItsParent[] = {test_config::setpriv, "--pdeathsig", "KILL"};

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
    // Starts `arguments[0]` with posix_spawn (a forked child of a program
    // under qemu-i386 can hang before it reaches exec); check started().
    // The signal comes when the thread that made the object ends.
    Child(char* const* arguments, const posix_spawn_file_actions_t& actions, char* const* environment);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] bool started() const noexcept { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const noexcept { return pid_; }
    [[nodiscard]] int spawnError() const noexcept { return spawnError_; }
    // Waits for the process to end by itself, or kills its group at `deadline`;
    // returns the wait status, with the process's own usage in `usage`.
    // Once it has ended, anything it left running in its group is killed.
    int wait(std::chrono::steady_clock::time_point deadline, bool& timedOut, rusage* usage = nullptr);
    // Kills the whole group now and reaps the process.
    int stop(rusage* usage = nullptr);

private:
    pid_t pid_ = -1;
    int spawnError_ = 0;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace launch
