// SPDX-License-Identifier: MIT
// The program end to end under hostile conditions: allocation failing at
// every point, huge items, binary bytes, input cut off anywhere. Each run
// is checked for its exit status, its output, its time and its memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_driver.h"
#include "dialogue_texts.h"
#include "launcher.h"

namespace {

using dialogue::menu;
using launch::Launch;
using launch::Outcome;
const std::string& prompts = dialogue::recordPrompts;
constexpr bool sanitized = test_config::sanitized;
constexpr bool emulated = launch::emulated;

void expectCleanExit(const Outcome& outcome)
{
    EXPECT_FALSE(outcome.timedOut) << "the program was still running when its time was up";
    EXPECT_FALSE(outcome.outputLimitReached) << "the program's output passed its bound and the program was stopped";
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

std::string scriptedSession(int records = scriptedRecords)
{
    std::string session;
    for (int i = 1; i <= records; ++i) {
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
    const launch::ScratchFolder scratch;
    Launch launch;
    launch.program = test_config::failingAllocProgram;
    launch.inputPath = scratch.write("session", scriptedSession());
    launch.outputLimit = std::size_t{4} << 20;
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
}

// ---- memory limits ----

// Whether `outcome` is the dialogue of `normal` as a shortage of storage
// leaves it: whole, or with a record that could not be created (and the
// rest read as choices), or without a word when not even the head could
// be created.
bool isTheDialogueShortOfStorage(const std::string& out, const std::string& normal)
{
    return out.empty() || out == normal || out == outputFailingAfter(countOf(out, "Unesite ime\n"));
}

// The dynamic loader's own end, when it cannot map the program's libraries
// or find storage of its own: status 127 and its reason on standard error,
// before any of the program's code has run, so without a word of the
// dialogue. The program itself always exits with 0. A static program has
// no loader, and glibc's start inside it ends so when it cannot make its
// TLS block; short of memory before that, the kernel kills the program
// with SIGSEGV inside execve, where the whole program must be mapped, and
// short of it just after, glibc's start follows a null pointer (SIGSEGV,
// in the set-up of the search paths it keeps for dlopen) before main:
// without a word on either stream.
bool loaderFailed(const Outcome& outcome)
{
    const bool saidWhy = outcome.exited && outcome.status == 127 && outcome.out.empty() && !outcome.err.empty();
    const bool killedAtStart = !outcome.exited && !outcome.timedOut && outcome.out.empty() && outcome.err.empty();
    return saidWhy || (test_config::staticProgram && killedAtStart);
}

// A limit on memory at any height, from one too low for the loader to one
// that holds every record, ends the dialogue with status 0, or with the
// loader's 127 before the program's code runs: never with a signal (only
// the loader and the kernel end it so, lower still: see floorKiB). Just
// above what the loader needs, the C++ runtime starts without the reserve
// it makes exceptions from, so storage that reported failure by throwing
// would end the program with SIGABRT there, in a window some 50 KiB wide.
TEST(MemoryLimits, AnyAddressSpaceOrDataLimitEndsTheDialogueWithoutASignal)
{
    if (sanitized) {
        GTEST_SKIP() << "skipped: the sanitizers reserve their shadow memory at start, far beyond the limits swept";
    }
    if (test_config::coverageCounted) {
        GTEST_SKIP() << "skipped: the coverage counters' runtime, which writes them out at exit, "
                        "follows a null pointer when memory is short (gcov_do_dump)";
    }
    if (emulated) {
        GTEST_SKIP() << "skipped: under qemu the limit bounds the emulator, which maps far more than the program "
                        "and fails by itself, now with status 1 or 255, now with a signal, now spinning without "
                        "end, up to limits at which the program's storage is never short";
    }
    const launch::ScratchFolder scratch;
    Launch launch;
    launch.inputPath = scratch.write("session", scriptedSession(2'000));
    const Outcome normal = run(launch);
    expectCleanExit(normal);

    // A C++ program that does nothing, for where the loader and the C++
    // runtime alone start: the looping program, which without its file
    // returns 2 from main at once.
    Launch minimal;
    minimal.program = test_config::loopingProgram;
    minimal.input = launch::Stream::closed;
    const auto limited = [](Launch limitedLaunch, const char* option, std::size_t kib) {
        limitedLaunch.limits = {std::string("--") + option + "=" + std::to_string(kib * 1024)};
        return run(limitedLaunch);
    };
    // The lowest limit in KiB, to the next step, at which `holds` does.
    constexpr std::size_t step = 16;
    const auto lowest = [](const auto& holds) {
        std::size_t fails = 0;
        std::size_t holdsAt = std::size_t{1} << 20;
        while (holdsAt - fails > step) {
            const std::size_t middle = (fails + holdsAt) / 2;
            (holds(middle) ? holdsAt : fails) = middle;
        }
        return holdsAt;
    };

    struct Limit {
        const char* option;
        // Below this, well under the limit at which a program that does
        // nothing starts, the program's own data, its 64 KiB of stream
        // buffers among it, leaves the dynamic loader no room: the loader
        // crashes with SIGSEGV when its first mmap fails (at 88 and 92 KiB
        // of data here), and lower still execve fails and the kernel kills
        // the process with SIGSEGV. Either comes before any of the
        // program's code runs, as it would for any dynamically linked
        // program, and that range is left out. An address-space limit
        // meets it only far below where its sweep starts.
        std::size_t floorKiB;
    };
    for (const Limit& limit : {Limit{"as", 0}, Limit{"data", 128}}) {
        SCOPED_TRACE(limit.option);
        const std::size_t started = lowest([&](std::size_t kib) {
            const Outcome outcome = limited(minimal, limit.option, kib);
            return outcome.exited && outcome.status == 2;
        });
        const std::size_t enough =
            lowest([&](std::size_t kib) { return limited(launch, limit.option, kib).out == normal.out; });
        ASSERT_GT(enough, started + 256) << "the records need storage beyond what the start needs";
        const std::size_t from = std::max(limit.floorKiB, started > 512 ? started - 512 : 0);
        std::size_t ran = 0;
        std::size_t shortened = 0;
        for (std::size_t kib = from; kib <= enough + 512; kib += step) {
            SCOPED_TRACE(std::to_string(kib) + " KiB");
            const Outcome outcome = limited(launch, limit.option, kib);
            EXPECT_FALSE(outcome.timedOut);
            if (loaderFailed(outcome)) {
                EXPECT_LT(kib, enough) << "the loader failed where the whole dialogue had room";
                continue;
            }
            EXPECT_TRUE(outcome.exited) << "ended by a signal: " << outcome.err;
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_TRUE(isTheDialogueShortOfStorage(outcome.out, normal.out)) << "not the dialogue";
            ++ran;
            shortened += outcome.out != normal.out ? 1 : 0;
        }
        EXPECT_GT(shortened, 4U) << "the sweep never made storage short";
        EXPECT_GT(ran, shortened) << "the sweep never reached the whole dialogue";
    }
}

// ---- huge and hostile input ----

// Under an emulator the peak memory measured includes the emulator's own.
// A second, smaller run of the same kind measures that part as well, and
// the difference between the two is the program's own growth, a measure
// that holds under emulation too.
#define SKIP_UNLESS_PEAK_MEMORY_MEASURABLE()                                                               \
    if (!launch::peakMemoryMeasurable()) {                                                                 \
        GTEST_SKIP() << "skipped: measuring peak memory needs GNU time: " << test_config::gnuTime.missing; \
    }

std::string nameSession(std::size_t nameSize)
{
    std::string name;
    name.reserve(nameSize);
    for (std::size_t i = 0; i < nameSize; ++i) {
        name += static_cast<char>('A' + i % 26);
    }
    return "a " + name + " 800 199.5\nb\ne\n";
}

TEST(HugeInput, SixtyFourMebibyteNameKeepsItsFirstBytesInLittleMemory)
{
    SKIP_UNLESS_PEAK_MEMORY_MEASURABLE();
    const launch::ScratchFolder scratch;
    Launch launch;
    launch.measurePeak = true;
    launch.inputPath = scratch.write("small_name", nameSession(1000));
    const Outcome baseline = run(launch);
    expectCleanExit(baseline);
    launch.inputPath = scratch.write("huge_name", nameSession(std::size_t{64} << 20));
    launch.timeout = launch::scaled(std::chrono::milliseconds(20'000));
    const Outcome outcome = run(launch);
    expectCleanExit(outcome);
    const std::string first255 = nameSession(255).substr(2, 255);
    EXPECT_EQ(outcome.out, menu + prompts + "\n" + menu + "NO: 1 | Naziv procesora: " + first255 +
                               " | Brzina procesora: 800 | Cena procesora: 199.5\n\n" + menu);
    std::printf("64 MiB name: %.2f s, peak %ld KiB; with a 1000-byte name %ld KiB\n", outcome.seconds, outcome.peakKiB,
                baseline.peakKiB);
    // The word is read through and dropped, never held.
    EXPECT_LT(outcome.peakKiB - baseline.peakKiB, sanitized ? 16 * 1024 : 2 * 1024) << "growth in KiB";
    if (!emulated) {
        EXPECT_LT(outcome.peakKiB, sanitized ? 48 * 1024 : 16 * 1024) << "peak memory in KiB";
    }
}

// `records` records added, each followed by a deletion: of ordinal 1,
// the record just added, or of ordinal 0, which keeps it. Either way the
// program makes the same reads and writes, so that what an emulator
// running it holds per system call is the same in both.
std::string recordsSession(int records, bool keep)
{
    std::ostringstream session;
    for (int i = 0; i < records; ++i) {
        session << "a p" << i << ' ' << i << ' ' << i << ".5\nc " << (keep ? 0 : 1) << '\n';
    }
    session << "e\n";
    return session.str();
}

TEST(HugeInput, FiftyThousandRecordsAreDestroyedOnASmallStack)
{
    constexpr int records = 50'000;
    SKIP_UNLESS_PEAK_MEMORY_MEASURABLE();
    const launch::ScratchFolder scratch;
    Launch launch;
    launch.measurePeak = true;
    launch.stackBytes = 256 * 1024;
    launch.timeout = launch::scaled(std::chrono::milliseconds(20'000));
    launch.outputLimit = std::size_t{32} << 20;
    // The baseline holds one record at a time.
    launch.inputPath = scratch.write("one_record_at_a_time", recordsSession(records, false));
    const Outcome baseline = run(launch);
    expectCleanExit(baseline);
    launch.inputPath = scratch.write("many_records", recordsSession(records, true));
    const Outcome outcome = run(launch);
    expectCleanExit(outcome);
    const std::string pass = menu + prompts + "\n" + menu + "Unesite redni broj\n\n";
    ASSERT_EQ(outcome.out.size(), pass.size() * records + menu.size());
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - pass.size() - menu.size()), pass + menu);
    EXPECT_EQ(baseline.out, outcome.out);
    const double bytesPerRecord = static_cast<double>(outcome.peakKiB - baseline.peakKiB) * 1024 / (records - 1);
    std::printf(
        "50,000 records on a 256 KiB stack: %.2f s, peak %ld KiB; %.1f bytes per record beyond one "
        "record at a time (%ld KiB)\n",
        outcome.seconds, outcome.peakKiB, bytesPerRecord, baseline.peakKiB);
    if (!sanitized) {
        // A record is its node and its 256-byte name: 288 bytes on 64-bit
        // machines, 276 on 32-bit ones.
        EXPECT_LE(bytesPerRecord, 300.0);
        if (!emulated) {
            // And the program needs little without any.
            constexpr long withoutRecordsKiB = 3584;
            EXPECT_LE(outcome.peakKiB, withoutRecordsKiB + records * 300L / 1024);
        }
    }
}

TEST(HugeInput, MillionBlankLinesAndLongDigitRuns)
{
    const launch::ScratchFolder scratch;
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
        launch.inputPath = scratch.write(c.name, c.input);
        launch.timeout = launch::scaled(std::chrono::milliseconds(5'000));
        const Outcome outcome = run(launch);
        expectCleanExit(outcome);
        EXPECT_EQ(outcome.out, c.output);
    }
}

TEST(HostileInput, RandomBytesWithNulAndHighBytesNeverBreakTheProgram)
{
    const launch::ScratchFolder scratch;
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
        launch.inputPath = scratch.write("random", "a \x80\xfe\xff 1 1 " + bytes);
        launch.timeout = launch::scaled(std::chrono::milliseconds(1'000));
        const Outcome outcome = run(launch);
        expectCleanExit(outcome);
        EXPECT_EQ(outcome.out.compare(0, menu.size() + prompts.size(), menu + prompts), 0);
    }
}

TEST(HostileInput, InputEndingAtAnyByteGivesTheWholeDialogueUpToThere)
{
    const launch::ScratchFolder scratch;
    const std::string head = "a i3 3000 150\r\na i5 -3500 2.5e2\nb\nc 1\nb\nc 9\na long";
    const std::string session = head + std::string(300, 'x') + " +7 .5\nb\nd\n";
    // Under an emulator, where each start costs a tenth of a second, the
    // cuts inside the long name are taken every tenth byte and around where
    // the name's storage ends (its 255th byte); everywhere else, every byte.
    const std::size_t nameStart = head.size() - 4;
    const std::size_t storageEnd = nameStart + 255;
    const auto cutHere = [&](std::size_t length) {
        const bool insideTheName = length > head.size() + 2 && length < head.size() + 298;
        return !emulated || !insideTheName || length % 10 == 0 ||
               (length + 2 >= storageEnd && length <= storageEnd + 2);
    };
    for (std::size_t length = 0; length <= session.size(); ++length) {
        if (!cutHere(length)) {
            continue;
        }
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        const std::string input = session.substr(0, length);
        Launch launch;
        launch.inputPath = scratch.write("prefix", input);
        launch.timeout = launch::scaled(std::chrono::milliseconds(1'000));
        const Outcome outcome = run(launch);
        expectCleanExit(outcome);
        EXPECT_EQ(outcome.out, dialogue::outputFor(input));
    }
}

// ---- failing standard streams ----

TEST(FailingStreams, ReadAndWriteErrorsEndTheProgramWithStatusZero)
{
    const launch::ScratchFolder scratch;
    // Enough input to keep a dialogue going for a while, should the
    // program carry on past the error instead of ending.
    const std::string session = scratch.write("session", "a P4 800 199.5\nb\nc 1\nb\ne\n");
    struct Case {
        const char* name;
        launch::Stream input;
        launch::Stream output;
        bool menuOnly;  // the dialogue ends at its first read
    };
    const Case cases[] = {
        {"standard input closed", launch::Stream::closed, launch::Stream::captured, true},
        {"standard input a folder", launch::Stream::directory, launch::Stream::captured, true},
        {"standard output closed", launch::Stream::file, launch::Stream::closed, false},
        {"standard output full", launch::Stream::file, launch::Stream::deviceFull, false},
        {"standard output a pipe its reader has closed", launch::Stream::file, launch::Stream::brokenPipe, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        launch.input = c.input;
        launch.inputPath = session;
        launch.output = c.output;
        launch.timeout = launch::scaled(std::chrono::milliseconds(2'000));
        const Outcome outcome = run(launch);
        expectCleanExit(outcome);
        EXPECT_EQ(outcome.out, c.menuOnly ? menu : "");
        EXPECT_EQ(outcome.err, "");
    }
}

}  // namespace
