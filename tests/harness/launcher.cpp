// SPDX-License-Identifier: MIT
#include "launcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace launch {
namespace {

// The words that, put in front of a command, make the program it starts
// get SIGKILL when the process that started it ends.
constexpr const char* diesWithItsParent[] = {test_config::setpriv.path, "--pdeathsig", "KILL"};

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

// The null-terminated array of pointers to `words` that posix_spawn takes;
// valid while `words` is.
std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A stream read into `text` up to `bound` bytes, until it ends.
struct Capture {
    Capture(int stream, std::size_t limit) : fd(stream), bound(limit) {}
    int fd;
    std::size_t bound;
    std::string text;
    bool ended = false;
};

// Reads each of `captures` as data arrives, in reads of at most `piece`
// bytes each followed by `pause`, until every one has ended, one has
// reached its bound, or `deadline`; returns false at the deadline. All are
// read at once, so that a program writing to several never blocks on one
// that is full.
bool readEach(std::span<Capture> captures, Clock::time_point deadline, std::size_t piece,
              std::chrono::microseconds pause)
{
    std::vector<pollfd> streams;
    for (Capture& capture : captures) {
        capture.ended = capture.ended || capture.fd < 0;
        streams.push_back({capture.ended ? -1 : capture.fd, POLLIN, 0});
    }
    std::string chunk(piece, '\0');
    for (;;) {
        const auto reading = [](const Capture& capture) {
            return !capture.ended;
        };
        const auto full = [](const Capture& capture) {
            return capture.text.size() >= capture.bound;
        };
        if (std::none_of(captures.begin(), captures.end(), reading) ||
            std::any_of(captures.begin(), captures.end(), full)) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        if (poll(streams.data(), streams.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            return false;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || (streams[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
                continue;
            }
            Capture& capture = captures[i];
            const ssize_t got =
                read(capture.fd, chunk.data(), std::min(chunk.size(), capture.bound - capture.text.size()));
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (got <= 0) {
                capture.ended = true;
                streams[i].fd = -1;
                continue;
            }
            capture.text.append(chunk, 0, static_cast<std::size_t>(got));
            std::this_thread::sleep_for(pause);
        }
    }
}

// ---- the steps of run() ----

// The command that `launch` runs: the program, through the emulator unless
// it is one of this machine's own, under its resource limits, and under GNU
// time when its peak is measured.
std::vector<std::string> commandOf(const Launch& launch)
{
    std::vector<std::string> command =
        launch.machinesOwn ? std::vector<std::string>{launch.program} : commandFor(launch.program, launch.stackBytes);
    if (!launch.limits.empty()) {
        command.insert(command.begin(), launch.limits.begin(), launch.limits.end());
        command.insert(command.begin(), test_config::prlimit.path);
    }
    if (launch.measurePeak) {
        // Its report, the peak in KiB, is the last line of standard error.
        // It starts the program as a process of its own, which is to die
        // with it.
        command.insert(command.begin(), std::begin(diesWithItsParent), std::end(diesWithItsParent));
        command.insert(command.begin(), {test_config::gnuTime.path, "--format=%M"});
    }
    return command;
}

// The program's standard streams, and the test's ends of the pipes that its
// output and error are captured through.
struct Wiring {
    Descriptor input;
    Descriptor output;
    Descriptor error;
    Descriptor outputCaptured;
    Descriptor errorCaptured;
};

// The descriptor for a standard stream that is not captured, as `stream`
// says; none for a stream closed.
Descriptor opened(Stream stream, const std::string& inputPath)
{
    switch (stream) {
    case Stream::file:
        return openFile(inputPath, O_RDONLY);
    case Stream::directory:
        return openFile("/", O_RDONLY | O_DIRECTORY);
    case Stream::deviceFull:
        return openFile("/dev/full", O_WRONLY);
    case Stream::brokenPipe:
        // The read end goes here.
        return makePipe().writeEnd;
    case Stream::captured:
    case Stream::closed:
        break;
    }
    return {};
}

// Opens the streams that `launch` asks for; false, the test failed, where
// one cannot be opened. Whatever was opened is closed with `wiring`.
bool wire(const Launch& launch, Wiring& wiring)
{
    wiring.input = opened(launch.input, launch.inputPath);
    if (launch.output == Stream::captured) {
        Ends output = makePipe();
        wiring.output = std::move(output.writeEnd);
        wiring.outputCaptured = std::move(output.readEnd);
    } else {
        wiring.output = opened(launch.output, "");
    }
    Ends error = makePipe();
    wiring.error = std::move(error.writeEnd);
    wiring.errorCaptured = std::move(error.readEnd);
    return (launch.input == Stream::closed || wiring.input.valid()) &&
           (launch.output == Stream::closed || wiring.output.valid()) && wiring.error.valid();
}

// Reads the program's output and error until both end, one passes the
// limit or the deadline comes, and closes them.
void capture(Wiring& wiring, Clock::time_point deadline, std::size_t limit, Outcome& outcome)
{
    // A byte more than the limit tells that the program passed it.
    Capture streams[] = {{wiring.outputCaptured.get(), limit + 1}, {wiring.errorCaptured.get(), limit + 1}};
    // The program writes each line by itself, and a reader woken for each
    // one spends as long in poll and read as the program in its writes. A
    // short pause after each read lets a few hundred lines gather in the
    // pipe: the tests of thousands of records take a third less processor
    // time, and a short dialogue ends under a millisecond later.
    outcome.timedOut = !readEach(streams, deadline, std::size_t{1} << 16, std::chrono::microseconds(250));
    wiring.outputCaptured.reset();
    wiring.errorCaptured.reset();
    for (Capture& stream : streams) {
        if (stream.text.size() > limit) {
            outcome.outputLimitReached = true;
            stream.text.resize(limit);
        }
    }
    outcome.out = std::move(streams[0].text);
    outcome.err = std::move(streams[1].text);
}

// Stops a program that has been stopped, timed out or passed its limit,
// and waits for any other until the deadline: with its output at its end,
// it still has the rest of its time to exit.
void finish(Child& child, Clock::time_point start, Clock::time_point deadline, Outcome& outcome)
{
    const bool stopped = outcome.timedOut || outcome.outputLimitReached;
    const int status = stopped ? child.stop() : child.wait(deadline, outcome.timedOut);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.exited = !stopped && !outcome.timedOut && WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
}

// Takes GNU time's report, the last line of standard error, out of it into
// peakKiB; what comes before is the program's.
void takePeak(Outcome& outcome)
{
    const std::string_view err = outcome.err;
    const std::size_t lineEnd = err.ends_with('\n') ? err.size() - 1 : err.size();
    const std::size_t previousEnd = err.substr(0, lineEnd).rfind('\n');
    const std::size_t reportAt = previousEnd == std::string_view::npos ? 0 : previousEnd + 1;
    outcome.peakKiB = std::atol(outcome.err.c_str() + reportAt);
    outcome.err.erase(reportAt);
    EXPECT_GT(outcome.peakKiB, 0) << "no peak memory reported";
}

}  // namespace

std::vector<std::string> commandFor(const char* program, rlim_t stackBytes)
{
    const bool emulatorSetsStack = *test_config::emulatorStackOption != '\0';
    std::vector<std::string> command;
    if (stackBytes != 0 && !emulatorSetsStack) {
        command = {test_config::prlimit.path, "--stack=" + std::to_string(stackBytes)};
    }
    command.insert(command.end(), test_config::emulator.begin(), test_config::emulator.end());
    if (stackBytes != 0 && emulatorSetsStack) {
        command.insert(command.end(), {test_config::emulatorStackOption, std::to_string(stackBytes)});
    }
    command.emplace_back(program);
    return command;
}

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void Descriptor::reset() noexcept
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

Ends makePipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

Descriptor openFile(const std::string& path, int flags)
{
    Descriptor file(open(path.c_str(), flags | O_CLOEXEC, 0600));
    if (!file.valid()) {
        ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    }
    return file;
}

Received readFor(int fd, Clock::time_point deadline, std::size_t bound, std::size_t piece,
                 std::chrono::milliseconds pause)
{
    Capture capture{fd, bound};
    Received received;
    received.timedOut = !readEach({&capture, 1}, deadline, piece, pause);
    received.text = std::move(capture.text);
    received.ended = capture.ended;
    return received;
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

Child::Child(std::vector<std::string> command, StandardStreams streams, std::vector<std::string> environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, target] :
         {std::pair{streams.input, STDIN_FILENO}, {streams.output, STDOUT_FILENO}, {streams.error, STDERR_FILENO}}) {
        if (fd < 0) {
            posix_spawn_file_actions_addclose(&actions, target);
        } else if (fd != target) {
            posix_spawn_file_actions_adddup2(&actions, fd, target);
        }
    }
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
    command.insert(command.begin(), std::begin(diesWithItsParent), std::end(diesWithItsParent));
    // The same for every process a test starts, so that no test depends on
    // the environment the tests were started in.
    environment.emplace_back("PATH=/usr/bin:/bin");
    const std::vector<char*> arguments = pointersTo(command);
    const std::vector<char*> variables = pointersTo(environment);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), variables.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << command[std::size(diesWithItsParent)] << ": " << std::strerror(error);
        return;
    }
    pid_ = pid;
}

Child::~Child()
{
    stop();
}

bool Child::endsBy(Clock::time_point deadline, int* shellStatus) const
{
    if (!started() || reaped_) {
        return true;
    }
    // Polled without reaping, so that a hang is stopped at the deadline and
    // the group keeps its id until it has been killed.
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
            if (shellStatus != nullptr) {
                *shellStatus = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            }
            return true;
        }
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Child::wait(Clock::time_point deadline, bool& timedOut, rusage* usage)
{
    if (!endsBy(deadline)) {
        timedOut = true;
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
    Outcome outcome;
    Wiring wiring;
    if (!wire(launch, wiring)) {
        return outcome;
    }
    const auto start = Clock::now();
    Child child(commandOf(launch), {wiring.input.get(), wiring.output.get(), wiring.error.get()}, launch.environment);
    // The program alone holds its ends now, so that its pipes end with it.
    wiring.input.reset();
    wiring.output.reset();
    wiring.error.reset();
    if (!child.started()) {
        return outcome;
    }
    const auto deadline = start + launch.timeout;
    capture(wiring, deadline, launch.outputLimit, outcome);
    finish(child, start, deadline, outcome);
    if (launch.measurePeak && outcome.exited) {
        takePeak(outcome);
    }
    return outcome;
}

bool peakMemoryMeasurable()
{
    return missing(test_config::gnuTime) == nullptr && access(test_config::gnuTime.path, X_OK) == 0;
}

}  // namespace launch
