#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Shows that the session runner (run_session.py) fails each kind of broken
program, and says why: small programs in sh stand in for the program, on a
session written into SCRATCH (removed afterwards, pass or fail).

Usage: run_session_test.py SCRATCH [CASE...]   (every case when none is named)
"""
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

# The runner is imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
import run_session  # noqa: E402

RUNNER = Path(run_session.__file__).resolve()
# The time a case's runner gives its program: long, so that a program that
# a bound should have stopped runs into it, and short for the one that
# hangs. Every case must end within the short time and a few seconds more.
SECONDS = 20
HANG_SECONDS = 2
WITHIN = HANG_SECONDS + 3

# The sessions the cases run, written into SCRATCH: each file and its bytes.
# with_variant has a Windows variant, which differs from its .out.
SESSION_FILES = {
    "plain.in": b"a\nb\n",
    "plain.out": b"one\ntwo\n",
    "echoed.in": b"a\nb\n",
    "echoed.out": b"a\nb\n",
    "with_variant.in": b"a\nb\n",
    "with_variant.out": b"one\ntwo\n",
    "with_variant.windows.out": b"one\nthree\n",
}
# name: (session, runner's options, the program in sh, whether it passes,
# what the runner must say, one text or several). $PIDS names a file where a program writes the
# process ids that must be gone once the runner has returned.
CASES = {
    "expected_output_passes": ("plain", [], "printf 'one\\ntwo\\n'", True, "1 session byte for byte"),
    "program_reads_the_session_input": ("echoed", [], "exec cat", True, "1 session byte for byte"),
    "mismatch_shows_first_byte": ("plain", [], "printf 'one\\ntwX\\n'", False,
                                  ("at byte 6 (line 2): expected 0x6f b'o', got 0x58 b'X'",
                                   "expected, from byte 0: b'one\\ntwo\\n'", "got,      from byte 0: b'one\\ntwX\\n'")),
    "short_output_shows_its_end": ("plain", [], "printf 'one\\n'", False,
                                   "at byte 4 (line 2): expected 0x74 b't', got the end of the output"),
    "longer_output_fails": ("plain", [], "printf 'one\\ntwo\\n\\n'", False,
                            "at byte 8 (line 3): expected the end of the output, got 0x0a"),
    "exit_status_fails": ("plain", [], "printf 'one\\ntwo\\n'; exit 3", False, "exit status 3, expected 0"),
    "signal_fails": ("plain", [], "printf 'one\\ntwo\\n'; kill -TERM $$", False, "ended by signal 15"),
    "hang_stops_in_time_leaving_nothing": ("plain", [], "sleep 300 & echo $$ $! >\"$PIDS\"; wait", False,
                                           f"did not end within its {HANG_SECONDS} s"),
    "nothing_left_behind": ("plain", [], "sleep 300 </dev/null >/dev/null 2>&1 & echo $! >\"$PIDS\"; printf 'one\\ntwo\\n'",
                            True, "1 session byte for byte"),
    "output_past_its_bound": ("plain", ["--bound", "65536"], "exec yes", False,
                              "reached its bound of 65536 bytes"),
    "error_output_past_its_bound": ("plain", ["--bound", "65536"], "printf 'one\\ntwo\\n'; yes >&2", False,
                                    "reached its bound of 65536 bytes"),
    "windows_crlf_met": ("plain", ["--windows"], "printf 'one\\r\\ntwo\\r\\n'", True, "CR LF line ends"),
    "windows_bare_lf_fails": ("plain", ["--windows"], "printf 'one\\ntwo\\n'", False,
                              "at byte 3 (line 1): expected 0x0d b'\\r', got 0x0a b'\\n'"),
    "windows_variant_expected": ("with_variant", ["--windows"], "printf 'one\\r\\nthree\\r\\n'", True,
                                 "1 session byte for byte"),
    "windows_variant_not_its_out": ("with_variant", ["--windows"], "printf 'one\\r\\ntwo\\r\\n'", False,
                                    "at byte 6 (line 2): expected 0x68 b'h', got 0x77 b'w'"),
    "variant_only_on_windows": ("with_variant", [], "printf 'one\\nthree\\n'", False,
                                "at byte 5 (line 2): expected 0x77 b'w', got 0x68 b'h'"),
}


def gone(pid):
    """Whether process pid has ended (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def run_case(name, scratch, shell):
    session, options, program, passes, said = CASES[name]
    sessions = scratch / "sessions"
    pids = scratch / "pids"
    pids.unlink(missing_ok=True)
    runs = scratch / "runs"
    runs.mkdir(exist_ok=True)
    seconds = HANG_SECONDS if name.startswith("hang") else SECONDS
    command = [sys.executable, str(RUNNER), "--seconds", str(seconds), "--sessions", str(sessions),
               "--scratch", str(runs), *options, session, "--", shell, "-c", program]
    started = time.monotonic()
    faults = []
    try:
        me = os.getpid()
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                preexec_fn=lambda: run_session.die_with(me),
                                env={**os.environ, "PIDS": str(pids)}, timeout=seconds + WITHIN)
        said_all = (result.stdout + result.stderr).decode("utf-8", "replace")
        if result.returncode != (0 if passes else 1):
            faults.append(f"exit status {result.returncode}, expected {0 if passes else 1}")
    except subprocess.TimeoutExpired as stopped:
        said_all = ((stopped.stdout or b"") + (stopped.stderr or b"")).decode("utf-8", "replace")
        faults.append(f"the runner itself did not end within {seconds + WITHIN} s")
    took = time.monotonic() - started
    for text in (said,) if isinstance(said, str) else said:
        if text not in said_all:
            faults.append(f"it did not say {text!r}")
    if took > WITHIN:
        faults.append(f"it took {took:.1f} s")
    left = [path.name for path in runs.iterdir()]
    if left:
        faults.append(f"it left {left} in its scratch folder")
    if pids.exists():
        for pid in pids.read_text().split():
            deadline = time.monotonic() + WITHIN
            while not gone(pid) and time.monotonic() < deadline:
                time.sleep(0.01)
            if not gone(pid):
                os.kill(int(pid), signal.SIGKILL)
                faults.append(f"process {pid} was still running")
    elif "PIDS" in program:
        faults.append("the program wrote no process ids")
    if faults:
        print(f"FAIL {name}: " + "; ".join(faults) + f"\n  the runner said:\n{said_all[:4000]}")
        return False
    print(f"ok   {name} ({took:.1f} s)")
    return True


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    scratch = Path(sys.argv[1])
    names = sys.argv[2:] or list(CASES)
    unknown = [name for name in names if name not in CASES]
    if unknown:
        sys.exit(f"no such case: {', '.join(unknown)}; there are: {', '.join(CASES)}")
    shell = shutil.which("sh")
    if not shell or not shutil.which("yes") or not shutil.which("sleep"):
        print("skipped: sh, yes and sleep are needed (Debian packages dash and coreutils)")
        return 0
    shutil.rmtree(scratch, ignore_errors=True)
    try:
        sessions = scratch / "sessions"
        sessions.mkdir(parents=True)
        for name, data in SESSION_FILES.items():
            (sessions / name).write_bytes(data)
        failed = [name for name in names if not run_case(name, scratch, shell)]
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        print(f"{len(failed)} of {len(names)} cases failed: {', '.join(failed)}")
        return 1
    print(f"{len(names)} cases, each as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
