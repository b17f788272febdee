# SPDX-License-Identifier: MIT
"""One session of an installed or shipped program, as the install and
release checks run it: the program (behind a wrapper that runs it, an
emulator) on a session's input must exit with status 0 having written the
session's output byte for byte (with crlf, every line ending in CR LF). Its
output may grow to a bound, and it may run for a time; it runs in a process
group of its own, which goes with it."""
import os
import resource
import signal
import subprocess
from pathlib import Path

EXAMPLE = Path(__file__).resolve().parent.parent / "sessions" / "example_one_line"


class SessionFailed(Exception):
    pass


def run_session(program, scratch, wrapper=(), seconds=10, crlf=False, who="the program", limit=1 << 20,
                session=EXAMPLE):
    def bounded():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    output = Path(scratch) / "session_output"
    output.parent.mkdir(parents=True, exist_ok=True)
    with open("%s.in" % session, "rb") as given, open(output, "wb") as written:
        process = subprocess.Popen([str(word) for word in (*wrapper, program)], stdin=given, stdout=written,
                                   stderr=subprocess.DEVNULL, preexec_fn=bounded, start_new_session=True)
        try:
            status = process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise SessionFailed("%s ran its session %s.in past its %d s" % (who, session, seconds))
    actual = output.read_bytes()
    output.unlink()
    expected = Path("%s.out" % session).read_bytes()
    if crlf:
        expected = expected.replace(b"\n", b"\r\n")
    if len(actual) >= limit:
        raise SessionFailed("%s's output reached its bound of %d bytes" % (who, limit))
    if status != 0 or actual != expected:
        at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
        raise SessionFailed("%s failed its session %s.in: exit status %d; its output differs from %s.out at byte %d:"
                            "\n%r\nexpected:\n%r" % (who, session, status, session, at, actual[at:at + 120],
                                                     expected[at:at + 120]))
