// SPDX-License-Identifier: MIT
// The program end to end under hostile conditions: allocation failing at
// every point, huge items, binary bytes, input cut off anywhere. Each run
// is checked for its exit status, its output, its time and its memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"

namespace {

// The sanitizers make the program several times slower and bigger; the
// behaviour checked stays the same.
constexpr bool sanitized = PROCESORI_SANITIZED;
constexpr int slowdown = sanitized ? 5 : 1;

using dialogue::menu;
const std::string& prompts = dialogue::recordPrompts;

struct Launch {
    const char* program = PROCESORI_EXE;
    std::string input;  // path of the file given as standard input
    std::vector<std::string> environment;
    rlim_t stackBytes = 0;  // 0 keeps the inherited limit
    std::chrono::milliseconds timeout{10'000 * slowdown};
};

struct Outcome {
    bool exited = false;
    int status = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
    long peakKiB = 0;  // an upper bound: it includes what the test process had
    double seconds = 0;
};

std::string temporaryPath(const std::string& name)
{
    return ::testing::TempDir() + "procesori_" + std::to_string(getpid()) + "_" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string writeInput(const std::string& name, const std::string& content)
{
    const std::string path = temporaryPath(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

Outcome run(const Launch& launch)
{
    const std::string outPath = temporaryPath("stdout");
    const std::string errPath = temporaryPath("stderr");
    std::vector<std::string> environmentText = launch.environment;
    environmentText.emplace_back("PATH=/usr/bin:/bin");
    std::vector<char*> environment;
    for (std::string& entry : environmentText) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(launch.program), nullptr};

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(launch.input.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) {
            _exit(126);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (launch.stackBytes != 0) {
            const rlimit stack{launch.stackBytes, launch.stackBytes};
            setrlimit(RLIMIT_STACK, &stack);
        }
        execve(launch.program, arguments, environment.data());
        _exit(127);
    }
    Outcome outcome;
    if (child < 0) {
        return outcome;
    }
    int status = 0;
    rusage usage{};
    const auto deadline = start + launch.timeout;
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            outcome.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.exited = !outcome.timedOut && WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.peakKiB = usage.ru_maxrss;
    outcome.out = readFile(outPath);
    outcome.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return outcome;
}

void expectCleanExit(const Outcome& outcome)
{
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
}

// ---- allocation failure at every point ----

struct AllocationReport {
    std::size_t allocations = 0;
    std::size_t live = 0;
};

AllocationReport allocationReport(const std::string& err)
{
    AllocationReport report;
    const auto at = err.rfind("allocations=");
    EXPECT_NE(at, std::string::npos) << err;
    if (at != std::string::npos) {
        std::sscanf(err.c_str() + at, "allocations=%zu live=%zu", &report.allocations, &report.live);
    }
    return report;
}

std::size_t countOf(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// Records whose names start with a letter that is no choice: when a record
// cannot be created, its name is read as the next choice and ends the
// dialogue, so every failure point gives a different, checkable run. Nodes
// and names come from storage obtained in large blocks; thousands of records
// make the session obtain many of them, for nodes and for names, and the
// deletion in the middle makes a later record reuse the storage released.
constexpr int scriptedRecords = 5000;

std::string scriptedSession()
{
    std::string session;
    for (int i = 1; i <= scriptedRecords; ++i) {
        session += "a X" + std::to_string(i) + " " + std::to_string(i) + " 1.5\n";
    }
    return session + "b\nc 2\nb\na Xlast 4 4\nb\ne\n";
}

// The output when creating record number `made + 1` fails: the records
// before it were added, then the failed one skipped its prompts.
std::string outputFailingAfter(std::size_t made)
{
    std::string out = menu;
    for (std::size_t i = 0; i < made; ++i) {
        out += prompts + "\n" + menu;
    }
    return out + "\n" + menu;
}

TEST(AllocationFailure, EveryPointFailingOnceOrFromThereOnEndsCleanly)
{
    const std::string input = writeInput("alloc_session", scriptedSession());
    Launch launch;
    launch.program = PROCESORI_FAILING_ALLOC_EXE;
    launch.input = input;
    const Outcome normal = run(launch);
    expectCleanExit(normal);
    const AllocationReport all = allocationReport(normal.err);
    EXPECT_EQ(all.live, 0U);
    ASSERT_GE(all.allocations, 4U) << "storage for the head's node and name, and more for the records";
    EXPECT_EQ(countOf(normal.out, "Unesite ime\n"), scriptedRecords + 1U);

    for (const char* mode : {"PROCESORI_FAIL_AT=", "PROCESORI_FAIL_FROM="}) {
        bool headCreated = false;
        std::size_t previousMade = 0;
        std::size_t recordFailures = 0;
        for (std::size_t point = 1; point <= all.allocations + 1; ++point) {
            SCOPED_TRACE(mode + std::to_string(point));
            launch.environment = {mode + std::to_string(point)};
            const Outcome failing = run(launch);
            expectCleanExit(failing);
            const AllocationReport report = allocationReport(failing.err);
            EXPECT_EQ(report.live, 0U) << "leaked";
            if (point > all.allocations) {
                EXPECT_EQ(failing.out, normal.out);
                continue;
            }
            if (failing.out.empty()) {
                // Only the head's own storage comes before any output.
                EXPECT_FALSE(headCreated) << "no head, no output; yet an earlier point had a head";
                continue;
            }
            headCreated = true;
            const std::size_t made = countOf(failing.out, "Unesite ime\n");
            EXPECT_EQ(failing.out, outputFailingAfter(made));
            if (recordFailures > 0) {
                EXPECT_GT(made, previousMade) << "each point fails a later record";
            }
            EXPECT_LT(made, static_cast<std::size_t>(scriptedRecords));
            previousMade = made;
            ++recordFailures;
        }
        EXPECT_TRUE(headCreated);
        EXPECT_GE(recordFailures, 2U) << "a record's node and a record's name both failed somewhere";
    }
    std::remove(input.c_str());
}

// ---- huge and hostile input ----

TEST(HugeInput, SixtyFourMebibyteNameKeepsItsFirstBytesInLittleMemory)
{
    constexpr std::size_t wordSize = 64U << 20;
    const std::string path = temporaryPath("huge_name");
    {
        std::ofstream file(path, std::ios::binary);
        file << "a ";
        std::string chunk;
        for (int i = 0; i < 1 << 16; ++i) {
            chunk += static_cast<char>('A' + i % 26);
        }
        for (std::size_t written = 0; written < wordSize; written += chunk.size()) {
            file << chunk;
        }
        file << " 800 199.5\nb\ne\n";
    }
    Launch launch;
    launch.input = path;
    const Outcome outcome = run(launch);
    std::remove(path.c_str());
    expectCleanExit(outcome);
    std::string first255;
    for (int i = 0; i < 255; ++i) {
        first255 += static_cast<char>('A' + i % 26);
    }
    EXPECT_EQ(outcome.out, menu + prompts + "\n" + menu + "NO: 1 | Naziv procesora: " + first255 +
                               " | Brzina procesora: 800 | Cena procesora: 199.5\n\n" + menu);
    const long limitKiB = sanitized ? 48 * 1024 : 16 * 1024;
    EXPECT_LT(outcome.peakKiB, limitKiB) << "peak memory in KiB";
    EXPECT_LT(outcome.seconds, 20.0 * slowdown);
    RecordProperty("peak_kib", static_cast<int>(outcome.peakKiB));
    std::printf("64 MiB name: %.2f s, peak %ld KiB\n", outcome.seconds, outcome.peakKiB);
}

TEST(HugeInput, FiftyThousandRecordsAreDestroyedOnASmallStack)
{
    constexpr int records = 50'000;
    const std::string path = temporaryPath("many_records");
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < records; ++i) {
            file << "a p" << i << ' ' << i << ' ' << i << ".5\n";
        }
        file << "e\n";
    }
    Launch launch;
    launch.input = path;
    launch.stackBytes = 256 * 1024;
    launch.timeout = std::chrono::milliseconds(120'000 * slowdown);
    const Outcome outcome = run(launch);
    std::remove(path.c_str());
    expectCleanExit(outcome);
    const std::string pass = menu + prompts + "\n";
    ASSERT_EQ(outcome.out.size(), pass.size() * records + menu.size());
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - pass.size() - menu.size()), pass + menu);
    std::printf("50,000 records on a 256 KiB stack: %.2f s, peak %ld KiB\n", outcome.seconds, outcome.peakKiB);
    if (!sanitized) {
        // At most 300 bytes per record beyond what the program needs without
        // any; the peak measured is an upper bound of the program's own.
        constexpr long withoutRecordsKiB = 3584;
        EXPECT_LE(outcome.peakKiB, withoutRecordsKiB + records * 300L / 1024);
    }
}

TEST(HugeInput, MillionBlankLinesAndLongDigitRuns)
{
    const std::string zeros(10'000, '0');
    const std::string nines(10'000, '9');
    struct Case {
        std::string name;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"blank_lines", std::string(1'000'000, '\n') + "\r\n\t b" + std::string(1'000'000, '\n') + "e",
         menu + "\n" + menu},
        {"leading_zeros", "a P " + zeros + "800 " + zeros + "199.5" + zeros + " b e",
         menu + prompts + "\n" + menu +
             "NO: 1 | Naziv procesora: P | Brzina procesora: 800 | Cena procesora: 199.5\n\n" + menu},
        {"long_price", "a P 1 0." + nines + " b e",
         menu + prompts + "\n" + menu + "NO: 1 | Naziv procesora: P | Brzina procesora: 1 | Cena procesora: 1\n\n" +
             menu},
        {"price_too_large", "a P 1 " + nines + " b e", menu + prompts + "\n" + menu},
        {"speed_too_large", "a P " + nines + " 5 b e", menu + prompts + "\n" + menu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.input = writeInput(c.name, c.input);
        launch.timeout = std::chrono::milliseconds(5'000 * slowdown);
        const Outcome outcome = run(launch);
        std::remove(launch.input.c_str());
        expectCleanExit(outcome);
        EXPECT_EQ(outcome.out, c.output);
    }
}

TEST(HostileInput, RandomBytesWithNulAndHighBytesNeverBreakTheProgram)
{
    // Biased towards the menu letters, digits and blanks so that runs go
    // deep into the dialogue rather than ending at the first byte.
    const std::string likely = "aaaabbcccde 0123456789+-.eE\n\t\r";
    std::mt19937 random(4711);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string bytes;
        for (int i = 0; i < 4096; ++i) {
            const auto pick = random() % 4;
            bytes += pick == 0 ? static_cast<char>(random() % 256) : likely[random() % likely.size()];
        }
        bytes[random() % bytes.size()] = '\0';
        Launch launch;
        launch.input = writeInput("random", "a \x80\xfe\xff 1 1 " + bytes);
        launch.timeout = std::chrono::milliseconds(1'000 * slowdown);
        const Outcome outcome = run(launch);
        std::remove(launch.input.c_str());
        expectCleanExit(outcome);
        EXPECT_EQ(outcome.out.compare(0, menu.size() + prompts.size(), menu + prompts), 0);
    }
}

TEST(HostileInput, InputEndingAtAnyByteEndsTheProgramCleanly)
{
    const std::string session =
        "a i3 3000 150\r\na i5 -3500 2.5e2\nb\nc 1\nb\nc 9\na long" + std::string(300, 'x') + " +7 .5\nb\nd\n";
    for (std::size_t length = 0; length <= session.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        Launch launch;
        launch.input = writeInput("prefix", session.substr(0, length));
        launch.timeout = std::chrono::milliseconds(1'000 * slowdown);
        const Outcome outcome = run(launch);
        std::remove(launch.input.c_str());
        expectCleanExit(outcome);
        EXPECT_LT(outcome.seconds, 1.0 * slowdown);
        EXPECT_EQ(outcome.out.compare(0, menu.size(), menu), 0);
    }
}

}  // namespace
