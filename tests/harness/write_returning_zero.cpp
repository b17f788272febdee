// SPDX-License-Identifier: MIT
// Runs a command whose every write(2) of COUNT bytes to standard output
// returns 0: the output takes nothing, though it has neither failed nor is
// it full, as no ordinary file or pipe does, yet as the interface allows.
// Writes of any other length, and to any other descriptor, go through as
// they are. The tests start the program with it:
//   procesori_write_returning_zero COUNT PROGRAM [ARGUMENT...]
// A seccomp filter makes the call return 0 without making it, and the
// process keeps the filter across execve. Where no filter can be installed
// (a kernel without seccomp, or an emulator that passes none on), it says
// why on standard error and exits with cannotFilter, before running anything.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr int cannotFilter = 125;
constexpr int badUsage = 2;

// Where the lower and the upper 32 bits of a system call's argument lie
// in seccomp_data, whose arguments are 64 bits in the machine's order.
constexpr std::uint32_t lowHalfOf(std::size_t argument)
{
    const std::size_t at = offsetof(seccomp_data, args) + argument * sizeof(std::uint64_t);
    return static_cast<std::uint32_t>(std::endian::native == std::endian::little ? at : at + 4);
}
constexpr std::uint32_t highHalfOf(std::size_t argument)
{
    const std::size_t at = offsetof(seccomp_data, args) + argument * sizeof(std::uint64_t);
    return static_cast<std::uint32_t>(std::endian::native == std::endian::little ? at + 4 : at);
}

// The architecture the call was made for is not checked: the program makes
// its calls only in its own, and a call of another that matched would at
// worst return 0 instead of being made.
bool installFilter(std::uint32_t count)
{
    // Each comparison that fails jumps to the last instruction, which lets
    // the call through.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalfOf(0)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, STDOUT_FILENO, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalfOf(2)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, count, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, highHalfOf(2)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        // An error numbered 0 makes the call's result 0.
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0U),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // Without privileges a filter may be installed only by a process that
    // can gain none by execve.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long count = argc < 3 ? 0 : std::strtoul(argv[1], &end, 10);
    if (argc < 3 || end == argv[1] || *end != '\0' || count == 0 || count > UINT32_MAX) {
        std::fputs("usage: procesori_write_returning_zero COUNT PROGRAM [ARGUMENT...]\n", stderr);
        return badUsage;
    }
    if (!installFilter(static_cast<std::uint32_t>(count))) {
        std::fprintf(stderr, "no seccomp filter could be installed: %s\n", std::strerror(errno));
        return cannotFilter;
    }
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
