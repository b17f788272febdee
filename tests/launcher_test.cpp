// SPDX-License-Identifier: MIT
// The launcher's own promises, which every test that starts a program
// relies on: output stops at its bound, nothing a program started outlives
// it, and no program outlives what started it, however that ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher.h"

namespace {

using launch::Launch;
using launch::Outcome;

TEST(Launcher, OutputWithoutEndStopsAtItsBound)
{
    if (const char* why = launch::missing(test_config::yes)) {
        GTEST_SKIP() << "skipped: " << why;
    }
    // `yes` writes without end, as a broken program might; stopped at the
    // bound, it is stopped long before its time is up.
    Launch launch;
    launch.program = test_config::yes.path;
    launch.machinesOwn = true;
    launch.input = launch::Stream::closed;
    launch.outputLimit = 1 << 16;
    launch.timeout = launch::scaledNative(std::chrono::milliseconds(10'000));
    const Outcome outcome = run(launch);
    EXPECT_TRUE(outcome.outputLimitReached);
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.out.size(), launch.outputLimit);
    EXPECT_LT(outcome.seconds, std::chrono::duration<double>(launch.timeout).count() / 2);
}

// Whether process `pid` is gone: ended, and reaped or at least a zombie.
bool gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const std::size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && line.compare(nameEnd, 3, ") Z") == 0;
}

// Whether process `pid` is gone within a few seconds: a process left
// behind is reaped by init, which takes its time. One still running is
// killed, as a broken launcher left it: not for long.
bool goneSoon(pid_t pid)
{
    const auto patience = std::chrono::steady_clock::now() + launch::scaledNative(std::chrono::seconds(5));
    while (!gone(pid) && std::chrono::steady_clock::now() < patience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (gone(pid)) {
        return true;
    }
    kill(pid, SIGKILL);
    return false;
}

TEST(Launcher, NothingTheProgramStartedOutlivesIt)
{
    // Each script starts a `sleep` that would outlast the test by far and
    // writes down its process id.
    struct Case {
        const char* name;
        const char* script;
        bool exits;  // by itself, as seen by the test
    };
    const Case cases[] = {
        {"stopped at its time limit", "sleep 300 &\necho $! >\"$1\"\nexec sleep 300\n", false},
        {"ended, its child holding the output open", "sleep 300 &\necho $! >\"$1\"\n", false},
        {"ended, its child away from the output", "sleep 300 </dev/null >/dev/null 2>&1 &\necho $! >\"$1\"\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const launch::ScratchFolder scratch;
        const std::string pidFile = (scratch.path() / "pid").string();
        // Launch passes no arguments, so the script sets its own.
        const std::string program =
            scratch.write("program", std::string("#!/bin/sh\nset -- '") + pidFile + "'\n" + c.script);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        Launch launch;
        launch.program = program.c_str();
        launch.machinesOwn = true;
        launch.input = launch::Stream::closed;
        launch.timeout = launch::scaledNative(std::chrono::milliseconds(1'000));
        const Outcome outcome = run(launch);
        EXPECT_EQ(outcome.exited, c.exits);

        pid_t started = 0;
        std::ifstream(pidFile) >> started;
        ASSERT_GT(started, 0) << "the script wrote no process id";
        EXPECT_TRUE(goneSoon(started)) << "process " << started << " was still running";
    }
}

// ---- what started a program may end any way: the program ends with it ----

// Set for the looping program: the file it writes its process id to. Set
// for this test program, it tells the test below to play the test that is
// stopped from outside while its program runs.
constexpr const char* loopingPidFile = "PROCESORI_LOOPING_PID_FILE";

// What starts a program of this build: this test program through the
// launcher, the model, or the session runner. Each is started
// here with the looping program as its program.
struct Starter {
    const char* name;
    std::vector<std::string> (*command)(const launch::ScratchFolder& scratch);
    std::vector<int> endings;  // the signals that end it while its program runs
};

std::vector<std::string> thisTestPlayingTheStoppedOne(const launch::ScratchFolder&)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> command = launch::commandFor(test_config::testProgram);
    command.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    return command;
}

// The model and the session runner are given the emulator and the tools as
// CTest gives them.
std::vector<std::string> theModel(const launch::ScratchFolder&)
{
    std::vector<std::string> command = {test_config::python.path,
                                        test_config::model,
                                        test_config::loopingProgram,
                                        "1",
                                        "1",
                                        "--setpriv",
                                        test_config::setpriv.path,
                                        "--seconds",
                                        "600",
                                        "--emulator"};
    command.insert(command.end(), test_config::emulator.begin(), test_config::emulator.end());
    return command;
}

std::vector<std::string> theSessionRunner(const launch::ScratchFolder& scratch)
{
    std::vector<std::string> command = {test_config::python.path,
                                        test_config::sessionRunner,
                                        "--seconds",
                                        "600",
                                        "--scratch",
                                        scratch.path().string(),
                                        "exit_at_once",
                                        "--"};
    command.insert(command.end(), test_config::emulator.begin(), test_config::emulator.end());
    command.push_back(test_config::loopingProgram);
    return command;
}

// Starts the looping program through `starter`, ends the starter with each
// of its endings in turn, and checks that the program ends with it.
void checkNoProgramOutlives(const Starter& starter)
{
    for (const int ending : starter.endings) {
        SCOPED_TRACE(std::string(starter.name) + " ended by " + strsignal(ending));
        const launch::ScratchFolder scratch;
        const std::string pidFile = (scratch.path() / "pid").string();
        const std::string log = (scratch.path() / "log").string();
        const launch::Descriptor nothing = launch::openFile("/dev/null", O_RDONLY);
        const launch::Descriptor logFile = launch::openFile(log, O_WRONLY | O_CREAT);
        ASSERT_TRUE(nothing.valid() && logFile.valid());
        const launch::Child started(starter.command(scratch), {nothing.get(), logFile.get(), logFile.get()},
                                    {std::string(loopingPidFile) + "=" + pidFile});
        ASSERT_TRUE(started.started());
        const auto logText = [&log] {
            std::ostringstream text;
            text << std::ifstream(log).rdbuf();
            return text.str().substr(0, 4000);
        };

        // Its program runs once it has written its process id.
        const auto deadline = launch::Clock::now() + launch::scaled(std::chrono::seconds(20));
        pid_t program = 0;
        int status = -1;
        while (!(std::ifstream(pidFile) >> program) && !started.endsBy({}, &status) &&
               launch::Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(program, 0) << "the looping program did not start; its starter wrote:\n" << logText();
        ASSERT_FALSE(gone(program));

        // Only the starter is signalled, not its group, as anything that
        // ends it would; it is not reaped before the program is looked at,
        // so that nothing else kills the program meanwhile.
        ASSERT_EQ(kill(started.pid(), ending), 0);
        EXPECT_TRUE(started.endsBy(deadline, &status)) << "the starter did not end";
        EXPECT_TRUE(goneSoon(program)) << "the looping program, process " << program
                                       << ", was still running after its starter ended with status " << status
                                       << "; the starter wrote:\n"
                                       << logText();
    }
}

TEST(Launcher, NoProgramOutlivesWhatStartedIt)
{
    if (const char* pidFile = std::getenv(loopingPidFile)) {
        // The stopped test: its program runs until this process is stopped.
        Launch launch;
        launch.program = test_config::loopingProgram;
        launch.input = launch::Stream::closed;
        launch.environment = {std::string(loopingPidFile) + "=" + pidFile};
        launch.timeout = launch::scaled(std::chrono::milliseconds(60'000));
        run(launch);
        FAIL() << "the looping program was not stopped";
    }
    checkNoProgramOutlives({"this test program", thisTestPlayingTheStoppedOne, {SIGINT, SIGKILL}});
}

// The model and the session runner are starters of their own, so that
// they can be skipped, saying so, where there is no Python.
TEST(Launcher, NoProgramOutlivesTheModel)
{
    if (const char* why = launch::missing(test_config::python)) {
        GTEST_SKIP() << "skipped: " << why;
    }
    checkNoProgramOutlives({"the model", theModel, {SIGINT, SIGKILL}});
}

TEST(Launcher, NoProgramOutlivesTheSessionRunner)
{
    if (const char* why = launch::missing(test_config::python)) {
        GTEST_SKIP() << "skipped: " << why;
    }
    checkNoProgramOutlives({"the session runner", theSessionRunner, {SIGINT, SIGTERM, SIGKILL}});
}

}  // namespace
