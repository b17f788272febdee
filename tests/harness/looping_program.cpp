// SPDX-License-Identifier: MIT
// A program that never ends by itself, as a build whose dialogue loops
// would not: it reads nothing, writes its process id to the file that
// PROCESORI_LOOPING_PID_FILE names, and waits until a signal kills it. The
// tests start it to see that it dies with whatever started it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    const char* pidFile = std::getenv("PROCESORI_LOOPING_PID_FILE");
    if (pidFile == nullptr) {
        std::fputs("PROCESORI_LOOPING_PID_FILE names no file\n", stderr);
        return 2;
    }
    // Written aside and renamed, so that a reader finds the whole number or none.
    const std::string partial = std::string(pidFile) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr || std::fprintf(file, "%ld\n", static_cast<long>(getpid())) < 0 || std::fclose(file) != 0 ||
        std::rename(partial.c_str(), pidFile) != 0) {
        std::perror(pidFile);
        return 2;
    }
    for (;;) {
        pause();
    }
}
