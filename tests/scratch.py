# SPDX-License-Identifier: MIT
"""What a Python test shares: its scratch folder in the build tree, made
anew and removed however the test ends, the tools' temporary folder in it,
and the way it runs a tool, failing or skipping.

Every program started through run() or started() gets SIGKILL when the
test's process ends, however it ends (setpriv's parent-death signal,
which lasts through exec): a test stopped by Ctrl-C or by CTest's time
limit leaves nothing running."""
import contextlib
import os
import pathlib
import shutil
import signal
import subprocess
import sys

# The run's own temporary folder, before the test's replaces it: a program
# under test keeps it (wine finds its server through it).
RUN_TMPDIR = os.environ.get("TMPDIR")


def fail(text):
    print(f"FAILED: {text}", flush=True)
    sys.exit(1)


def skipped(text):
    """Ends the test as skipped, saying why; CTest counts it so."""
    print(f"skipped: {text}", flush=True)
    sys.exit(0)


@contextlib.contextmanager
def scratch(folder):
    """The test's folder, made anew, with the tools' temporary folder in it
    (lintian, for one, leaves a file behind in it on every run); removed
    at the end, pass or fail, and on SIGTERM too."""
    folder = pathlib.Path(folder)
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "tmp").mkdir(parents=True)
    os.environ["TMPDIR"] = str(folder / "tmp")
    signal.signal(signal.SIGTERM, lambda number, frame: fail("stopped by SIGTERM"))
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def program_environment():
    """The environment of a program under test: the run's TMPDIR."""
    environment = dict(os.environ)
    environment.pop("TMPDIR", None)
    if RUN_TMPDIR is not None:
        environment["TMPDIR"] = RUN_TMPDIR
    return environment


class Tools:
    """setpriv, in front of every command, so that it dies with the test."""

    def __init__(self, setpriv):
        self.prefix = [setpriv, "--pdeathsig", "KILL"]

    def started(self, command, **options):
        return subprocess.Popen([*self.prefix, *command], **options)

    def run_quietly(self, command, seconds=None, stderr=subprocess.PIPE):
        """Runs command, with nothing on its input; its result, whatever its
        status."""
        return subprocess.run([*self.prefix, *map(str, command)], stdout=subprocess.PIPE, stderr=stderr,
                              stdin=subprocess.DEVNULL, timeout=seconds, check=False)

    def run(self, command, environment=None):
        """Runs command, which must succeed; its output and error output
        together."""
        result = subprocess.run([*self.prefix, *map(str, command)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, env=environment, check=False)
        output = describe(result.stdout)
        if result.returncode != 0:
            fail(f"{' '.join(map(str, command))} failed ({status_text(result.returncode)}):\n{output}")
        return output


def describe(output):
    return (output or b"").decode("utf-8", "replace")


def status_text(returncode):
    """A status as CMake gives it: the number, or the signal's name."""
    if returncode is not None and returncode < 0:
        return signal.Signals(-returncode).name
    return str(returncode)
