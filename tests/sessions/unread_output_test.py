#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program must end by itself, with status 0, once its standard output
has failed, however much input there is still to read:
  yes b | procesori | head -c 10
  yes b | procesori >/dev/full
  yes b | procesori >&-
and, fed one answer per prompt (as from a terminal) after its reader has
gone, it must read nothing past the choice whose output failed: not the
fields of a record, nor an ordinal to delete. The outputs into which
endless input runs are checked here for Windows and WASI alone: a POSIX
build checks them, with records and listings, the file at its size limit
and what it holds, in streams_test.cpp (UnreadOutput), which those do not
build. The choices answered after the reader has gone are checked here
in every build.

Usage: unread_output_test.py --scratch DIR --seconds S --setpriv PATH --yes PATH --head PATH --sh PATH
                             [--windows | --wasi] [--emulator=WORD...] PROGRAM

The program runs as this build runs its programs (behind the emulator's
words), with `yes` as the endless input; the runs together may take S.
"""
import argparse
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from scratch import Tools, fail, program_environment, scratch, status_text  # noqa: E402

CHOICES = ["b", "a", "c"]
# The feeder waits for the reader to go, answers with a choice, and once
# the program has ended, or after a pause if it has not, with the rest of
# a record.
FEEDER = """while [ ! -e "$1" ]; do sleep 0.05; done; echo "$2"; ticks=0
while [ ! -e "$4" ] && [ $ticks -lt "$3" ]; do sleep 0.05; ticks=$((ticks + 1)); done
echo 'P4 800 199.5'"""
# The shell that runs the program closes its own copy of the input and
# leaves a mark once the program has ended, and passes on its status.
MARKER = 'mark=$1; shift; "$@"; status=$?; exec 0<&-; : >"$mark"; exit $status'


class Pipeline:
    """Commands whose outputs feed the next one's input, each dying with the
    test; wait() gives their statuses, or None where the time ran out, when
    every one of them is killed."""

    def __init__(self, tools, commands, last_output=None, environments=None):
        self.processes = []
        previous = None
        for at, command in enumerate(commands):
            last = at == len(commands) - 1
            stdout = last_output if last and last_output is not None else subprocess.PIPE
            environment = environments[at] if environments else None
            process = tools.started(command, stdin=previous.stdout if previous else subprocess.DEVNULL,
                                    stdout=stdout, env=environment)
            if previous:
                previous.stdout.close()
            self.processes.append(process)
            previous = process
        self.output = b""

    def wait(self, seconds):
        deadline = time.monotonic() + seconds
        last = self.processes[-1]
        try:
            if last.stdout:
                self.output, _ = last.communicate(timeout=seconds)
            for process in self.processes:
                process.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            for process in self.processes:
                process.kill()
            for process in self.processes:
                process.wait()
            return None
        return [process.returncode for process in self.processes]


def program_status(statuses, seconds):
    """The program's status, the pipeline's second, as text; on its time
    limit, the reason for the whole pipeline."""
    if statuses is None:
        return f"stopped after {seconds} s"
    return status_text(statuses[1])


def main():
    parser = argparse.ArgumentParser()
    for option in ["--scratch", "--setpriv", "--yes", "--head", "--sh"]:
        parser.add_argument(option, required=True)
    parser.add_argument("--seconds", type=int, required=True)
    platform = parser.add_mutually_exclusive_group()
    platform.add_argument("--windows", action="store_true")
    platform.add_argument("--wasi", action="store_true")
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("program")
    args = parser.parse_args()
    with scratch(args.scratch) as folder:
        check(args, folder)


def check(args, folder):
    tools = Tools(args.setpriv)
    # Behind the shells too, the program dies with whatever started it; it
    # keeps the run's TMPDIR.
    program = [*tools.prefix, *args.emulator, args.program]
    under_test = program_environment()
    endless_input = [args.yes, "b"]
    outputs = []
    if args.windows or args.wasi:
        outputs = [("a pipe whose reader leaves after 10 bytes", [endless_input, program, [args.head, "-c", "10"]],
                    None),
                   ("/dev/full", [endless_input, program], "/dev/full")]
    # node, which runs the WASI build's module here, opens /dev/null in
    # place of a standard stream that is closed when it starts: the module
    # never sees a closed output.
    if args.windows:
        outputs.append(("a closed standard output",
                        [endless_input, [args.sh, "-c", 'exec "$@" >&-', "sh", *program]], subprocess.DEVNULL))
    elif args.wasi:
        print("-- into a closed standard output: not run, as node gives the module /dev/null in its place")
    # Each is a run of its own, and the runs share the seconds.
    run_seconds = args.seconds // (len(outputs) + len(CHOICES))

    for output, commands, into in outputs:
        environments = [None, under_test, None]
        if into == "/dev/full":
            with open("/dev/full", "wb") as full:
                statuses = Pipeline(tools, commands, full, environments).wait(run_seconds)
        else:
            pipeline = Pipeline(tools, commands, into, environments)
            statuses = pipeline.wait(run_seconds)
            if into is None and statuses is not None and pipeline.output != b"Izaberite ":
                fail(f"the reader got {pipeline.output!r}, not the menu's first 10 bytes")
        status = program_status(statuses, run_seconds)
        if status != "0":
            fail(f"into {output}, endless input: the program ended with \"{status}\", not with status 0 "
                 f"within {run_seconds} s")

    # A program that has ended by the feeder's second answer has closed its
    # input, and that answer ends the feeder with SIGPIPE; one still running
    # takes it. The pause is as long as a run may take, but a program that
    # ends is not waited for.
    pause = run_seconds // 2
    reader_gone = folder / "reader_gone"
    program_ended = folder / "program_ended"
    for choice in CHOICES:
        for mark in (reader_gone, program_ended):
            mark.unlink(missing_ok=True)
        statuses = Pipeline(tools, [
            [args.sh, "-c", FEEDER, "sh", str(reader_gone), choice, str(pause * 20), str(program_ended)],
            [args.sh, "-c", MARKER, "sh", str(program_ended), *program],
            [args.sh, "-c", f'{args.head} -c 10 >/dev/null; exec 0<&-; : >"$1"', "sh", str(reader_gone)],
        ], subprocess.DEVNULL, [None, under_test, None]).wait(run_seconds)
        status = program_status(statuses, run_seconds)
        if status != "0":
            fail(f"choice {choice} after the reader had gone: the program ended with \"{status}\", not with "
                 f"status 0 within {run_seconds} s")
        feeder = status_text(statuses[0])
        if feeder != signal.Signals.SIGPIPE.name:
            fail(f"choice {choice} after the reader had gone: the program was still reading its input {pause} s "
                 f"later (the feeder ended with \"{feeder}\")")
    print(f"{len(outputs)} outputs into which endless input runs, {len(CHOICES)} choices answered after the "
          "reader had gone: the program ended by itself, with status 0")


if __name__ == "__main__":
    main()
