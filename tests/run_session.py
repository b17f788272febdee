#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs end-to-end sessions: NAME.in is fed to a program as its standard
input, and the program must exit with status 0, within its time, having
written NAME.out byte for byte.

Usage: run_session.py --seconds S [--windows] [--bound BYTES]
                      [--sessions FOLDER] [--scratch FOLDER]
                      (--all | NAME...) -- COMMAND...

COMMAND is the program, after the words of whatever runs it: an emulator
(qemu, wine, node), valgrind, or unshare into an empty root.

  --seconds S       each session's time; past it the program is stopped
  --windows         every line expected ends in CR LF, as the console's
                    text mode writes it, and NAME.windows.out, where there
                    is one, is expected instead of NAME.out
  --bound BYTES     the most the program may write, to its standard output
                    and its error output each (1 MiB); it is stopped there
  --sessions        where NAME.in and NAME.out are (sessions/ beside this file)
  --scratch         where the output is kept while it is compared (the
                    temporary folder); it is never left behind
  --all             every NAME.in in the sessions' folder

The sessions run in turn, up to the first that fails, which is described
with the first byte where the output differs; exit status 0 when all pass,
1 when one fails, 2 when the command line is wrong.

The program runs in a session of its own (process group), which is killed
whole once it has ended or been stopped, and it gets SIGKILL when this
runner ends, however it ends (a parent-death signal, which lasts through
exec): nothing it started is left running.
"""
import argparse
import ctypes
import os
import resource
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SESSIONS = Path(__file__).resolve().parent / "sessions"
PR_SET_PDEATHSIG = 1
# Bytes of the output shown on each side of the first difference, and of
# the program's error output shown at most.
CONTEXT = 40
ERROR_OUTPUT_SHOWN = 4096


def parse(arguments):
    parser = argparse.ArgumentParser(prog="run_session.py")
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--bound", type=int, default=1 << 20)
    parser.add_argument("--sessions", type=Path, default=SESSIONS)
    parser.add_argument("--scratch", type=Path, default=Path(tempfile.gettempdir()))
    parser.add_argument("--all", action="store_true")
    parser.add_argument("names", nargs="*")
    if "--" not in arguments or arguments[-1] == "--":
        parser.error("the command to run comes after --")
    split = arguments.index("--")
    command = arguments[split + 1:]
    options = parser.parse_args(arguments[:split])
    if options.all == bool(options.names):
        parser.error("name the sessions, or give --all")
    if options.all:
        options.names = sorted(path.stem for path in options.sessions.glob("*.in"))
        if not options.names:
            parser.error(f"no sessions in {options.sessions}")
    for name in options.names:
        for path in (options.sessions / f"{name}.in", expected_file(options, name)):
            if not path.is_file():
                parser.error(f"no such session file: {path}")
    return options, command


def expected_file(options, name):
    if options.windows and (options.sessions / f"{name}.windows.out").exists():
        return options.sessions / f"{name}.windows.out"
    return options.sessions / f"{name}.out"


LIBC = ctypes.CDLL(None, use_errno=True)


def die_with(parent):
    """Done in a child before it runs its command: it gets SIGKILL when
    parent, the process that started it, ends."""
    if LIBC.prctl(PR_SET_PDEATHSIG, int(signal.SIGKILL), 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_PDEATHSIG)")
    # The parent may have ended before the signal was asked for.
    if os.getppid() != parent:
        os._exit(127)


def started_with_limits(bound, runner):
    """What the program's child process does before it runs the command."""
    def limits():
        die_with(runner)
        # A write past the bound ends the program with SIGXFSZ, which
        # leaves no core file behind.
        resource.setrlimit(resource.RLIMIT_FSIZE, (bound, bound))
        resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))

    return limits


def wait(process, seconds):
    """The process's exit status, or None once seconds have passed. Its end
    wakes the runner (through a pidfd), where Popen.wait() would look for
    it at intervals of up to 50 ms."""
    try:
        pidfd = os.pidfd_open(process.pid)
    except (AttributeError, OSError):
        try:
            return process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None
    try:
        return process.wait() if select.select([pidfd], [], [], seconds)[0] else None
    finally:
        os.close(pidfd)


def run(command, input_path, options):
    """The program's exit status (None when it was stopped at its time),
    its output and its error output, each read up to the bound."""
    with open(input_path, "rb") as stdin, \
            tempfile.TemporaryFile(dir=options.scratch) as stdout, \
            tempfile.TemporaryFile(dir=options.scratch) as stderr:
        process = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=stderr, start_new_session=True,
                                   preexec_fn=started_with_limits(options.bound, os.getpid()))
        status = None
        try:
            status = wait(process, options.seconds)
        finally:
            # Stopped at its time, the runner by Ctrl-C, or ended: its whole
            # group goes, with whatever it left running.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        outputs = []
        for stream in (stdout, stderr):
            stream.seek(0)
            outputs.append(stream.read(options.bound + 1))
        return status, outputs[0], outputs[1]


def first_difference(expected, actual):
    """Where the two differ first, with a little of each around it."""
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b), min(len(expected), len(actual)))
    line = expected.count(b"\n", 0, at) + 1

    def byte(data):
        return f"0x{data[at]:02x} {bytes([data[at]])!r}" if at < len(data) else "the end of the output"

    start = max(0, at - CONTEXT)
    return (f"the first difference is at byte {at} (line {line}): expected {byte(expected)}, got {byte(actual)}\n"
            f"  expected, from byte {start}: {expected[start:at + CONTEXT]!r}\n"
            f"  got,      from byte {start}: {actual[start:at + CONTEXT]!r}\n"
            f"  ({len(expected)} bytes expected, {len(actual)} written)")


def problem(status, output, errors, expected, options):
    if len(output) >= options.bound or len(errors) >= options.bound:
        return f"the output reached its bound of {options.bound} bytes and the program was stopped"
    if status is None:
        return f"it did not end within its {options.seconds:g} s and was stopped"
    if status < 0:
        return f"it was ended by signal {-status} ({signal.strsignal(-status)}), expected exit status 0"
    if status != 0:
        return f"exit status {status}, expected 0"
    if output != expected:
        return first_difference(expected, output)
    return None


def main():
    options, command = parse(sys.argv[1:])
    options.scratch.mkdir(parents=True, exist_ok=True)
    line_ends = "CR LF" if options.windows else "LF"
    started = time.monotonic()
    for name in options.names:
        input_path = options.sessions / f"{name}.in"
        expected_path = expected_file(options, name)
        expected = expected_path.read_bytes()
        if options.windows:
            expected = expected.replace(b"\n", b"\r\n")
        try:
            status, output, errors = run(command, input_path, options)
        except (OSError, subprocess.SubprocessError) as error:
            print(f"session {name}: {shlex.join(command)} could not start: {error}", file=sys.stderr)
            return 1
        found = problem(status, output, errors, expected, options)
        if errors:
            shown = errors[:ERROR_OUTPUT_SHOWN].decode("utf-8", "replace")
            print(f"session {name}: the program's error output:\n{shown}", file=sys.stderr)
        if found:
            print(f"session {name} failed, {input_path} into {shlex.join(command)}, against {expected_path}"
                  f" with {line_ends} line ends: {found}", file=sys.stderr)
            return 1
    count = len(options.names)
    print(f"{count} session{'s' if count > 1 else ''} byte for byte ({line_ends} line ends), {time.monotonic() - started:.1f} s:"
          f" {shlex.join(command)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
