// SPDX-License-Identifier: MIT
// The standard streams on POSIX systems: read(2) and write(2) on file
// descriptors 0 and 1, with no stdio layer in between. A terminal in its
// usual mode hands read(2) one line at a time.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console_streams.h"

namespace console {
namespace {

// POSIX lets a call on a non-blocking stream that is not ready fail with
// EAGAIN or with EWOULDBLOCK; where the two differ, wouldBlock() must test both.
static_assert(EAGAIN == EWOULDBLOCK, "wouldBlock() takes EAGAIN for both codes");

// Whether a call failed only because the stream is non-blocking and not
// ready: another program that shares the terminal or the pipe may have left
// O_NONBLOCK set on it. Such a stream is neither ended nor broken.
bool wouldBlock() noexcept
{
    return errno == EAGAIN;
}

// Whether a call was cut short before it did anything and is to be made
// again. The program installs no signal handler, yet Linux still returns
// EINTR when the process is stopped and continued (Ctrl-Z and fg, or a
// debugger attaching) while it waits on a stream with a time-out, such as
// a socket that a server gave SO_RCVTIMEO or SO_SNDTIMEO: the stream is
// neither ended nor broken.
bool interrupted() noexcept
{
    return errno == EINTR;
}

// Sleeps until `fd` is ready for `events`, or until it never will be (hung
// up, or in error), which the retried call then tells as it fails. Returns
// false when poll itself fails (no memory, or no more descriptors allowed):
// the stream can then be waited on no longer, and retrying at once would
// only spin, so it counts as ended or failed for good.
bool waitUntilReady(int fd, short events) noexcept
{
    pollfd stream{fd, events, 0};
    int ready = ::poll(&stream, 1, -1);
    while (ready < 0 && interrupted()) {  // GCOVR_EXCL_BR_LINE: Linux restarts a poll that a stop cut short
        ready = ::poll(&stream, 1, -1);   // GCOVR_EXCL_LINE: as above; other systems may not
    }
    return ready > 0;
}

// Whether a failed call is to be made again: it was interrupted, or its
// stream was not ready and now is.
bool retryable(int fd, short events) noexcept
{
    return interrupted() || (wouldBlock() && waitUntilReady(fd, events));
}

}  // namespace

StandardInput::StandardInput() noexcept = default;

// A failure other than an interruption or "not ready yet" is the stream's end.
StandardInput::int_type StandardInput::underflow()
{
    ssize_t got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
    while (got < 0 && retryable(STDIN_FILENO, POLLIN)) {
        got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
    }
    if (got <= 0) {
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(buffer_[0]);
}

// A reader that goes away, or a file that reaches its size limit, is a
// write error like any other, such as a full disk: the write fails with
// EPIPE or EFBIG instead of the signal ending the program (SIGXFSZ with a
// core dump), whose exit status is always 0.
StandardOutput::StandardOutput() noexcept
{
    // Either can fail only for a signal number that does not exist.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
}

// Returns fewer bytes than `count` only when the output has failed for good.
std::streamsize StandardOutput::xsputn(const char_type* text, std::streamsize count)
{
    std::streamsize written = 0;
    while (written < count) {
        const ssize_t result = ::write(STDOUT_FILENO, text + written, static_cast<std::size_t>(count - written));
        if (result < 0 && retryable(STDOUT_FILENO, POLLOUT)) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        written += result;
    }
    return written;
}

}  // namespace console
