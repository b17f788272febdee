#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The static program needs no file of the system it runs on: it is copied
alone into a folder under the scratch folder, which then becomes the root
(chroot) of every end-to-end session, run by the session runner with the
way into the root as the words in front of the program. A dynamic program
finds no loader there and fails. The root is entered with unshare's
--root: as root directly, or else as the root of a user namespace of its
own (--map-root-user). Built for another machine, the program runs under
qemu, whose user mode is a static program too: the emulator alone lies in
the root beside it, run without the target's libraries that the build's
other tests give it.

Usage: empty_root_test.py --scratch DIR --session-seconds S --setpriv PATH --unshare PATH --env PATH
                          --readelf PATH [--emulator=WORD...] PROGRAM
"""
import argparse
import shutil
import subprocess
import sys
from pathlib import Path

TESTS = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TESTS))
from scratch import Tools, describe, fail, scratch, skipped, status_text  # noqa: E402


def way_in(tools, args):
    """Which way into a root is allowed here, found with one of this
    machine's own programs in its own root, so that the program under test
    never decides it."""
    refusals = ""
    for way in ([], ["--map-root-user"]):
        enter = [args.unshare, *way]
        try:
            result = tools.run_quietly([*enter, "--root=/", args.env, "true"], args.session_seconds)
        except subprocess.TimeoutExpired:
            refusal = f"no answer within {args.session_seconds} s"
        else:
            if result.returncode == 0:
                return enter
            refusal = f"({status_text(result.returncode)}) {describe(result.stderr)}"
        refusals += f"\n  unshare {' '.join(way)} --root: {refusal}"
    skipped(f"neither chroot nor a user namespace of its own is allowed here:{refusals}")


def main():
    parser = argparse.ArgumentParser()
    for option in ["--scratch", "--setpriv", "--unshare", "--env", "--readelf"]:
        parser.add_argument(option, required=True)
    parser.add_argument("--session-seconds", type=int, required=True)
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("program", type=Path)
    args = parser.parse_args()
    with scratch(args.scratch) as folder:
        check(args, folder)


def check(args, folder):
    tools = Tools(args.setpriv)
    enter = way_in(tools, args)
    root = folder / "root"
    root.mkdir()
    shutil.copy2(args.program, root)
    held = [args.program.name]
    emulator = []
    if args.emulator:
        qemu = Path(args.emulator[0])
        if "Requesting program interpreter" in tools.run([args.readelf, "--wide", "--program-headers", qemu]):
            skipped(f"the emulator {qemu} is not a static program, so it cannot run in an empty root")
        shutil.copy2(qemu, root)
        emulator = [f"/{qemu.name}"]
        held = sorted([*held, qemu.name])

    result = tools.run_quietly([sys.executable, TESTS / "run_session.py", "--seconds", str(args.session_seconds),
                                "--scratch", folder, "--all", "--", *enter, f"--root={root}", *emulator,
                                f"/{args.program.name}"], stderr=subprocess.STDOUT)
    output = describe(result.stdout)
    if result.returncode != 0:
        fail(f"the program alone in an empty root failed a session ({status_text(result.returncode)}):\n{output}")

    left = sorted(path.name for path in root.iterdir())
    if left != held:
        fail(f"the root should hold {' '.join(held)} alone, but holds: {' '.join(left)}")
    print(f"-- in a root that holds {' '.join(held)} alone: {output}")


if __name__ == "__main__":
    main()
