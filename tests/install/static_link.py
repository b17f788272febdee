#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The static program's link (the compiler CXX with the link's options)
fails on glibc's warning that a static program calls what needs its shared
libraries at run time, here getpwnam's NSS, and links the same program
without that call: so the program that links is one that needs nothing of
the system.

Usage: static_link.py SCRATCH CXX OPTION...
"""
import shutil
import subprocess
import sys
from pathlib import Path

# Each case: its name, what main() returns, and whether it links.
CASES = (("no call", "argc == 0", True),
         ("getpwnam", "getpwnam(argv[0]) != nullptr", False))


def main():
    scratch, compiler, options = Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    if scratch.exists():
        shutil.rmtree(scratch)
    scratch.mkdir(parents=True)
    try:
        for name, returned, links in CASES:
            source = scratch / ("case%d.cpp" % CASES.index((name, returned, links)))
            source.write_text("#include <pwd.h>\nint main(int argc, char** argv)\n{\n    (void)argv;\n"
                              "    return %s;\n}\n" % returned)
            done = subprocess.run([compiler, *options, str(source), "-o", str(source.with_suffix(""))],
                                  capture_output=True, text=True, timeout=120)
            said = done.stdout + done.stderr
            if links and done.returncode != 0:
                sys.exit("%s: the static link failed (%d):\n%s" % (name, done.returncode, said))
            if not links and done.returncode == 0:
                sys.exit("%s: the static link passed over glibc's warning:\n%s" % (name, said))
            if not links and "statically linked applications requires at runtime" not in said:
                sys.exit("%s: the static link failed, but not on glibc's warning (%d):\n%s"
                         % (name, done.returncode, said))
    finally:
        shutil.rmtree(scratch)
    print("the static link fails on glibc's warning and passes without it (%s %s)" % (compiler, " ".join(options)))


if __name__ == "__main__":
    main()
