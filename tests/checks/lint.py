#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The code's lint: fails, showing what the tool found, unless it ends with
status 0 and finds nothing.

  lint.py format SOURCE_DIR CLANG_FORMAT
      the style: any C++ file of src/, tests/ and bench/ that clang-format
      would change
  lint.py tidy SOURCE_DIR BUILD_DIR CLANG_TIDY
      the static analysis: any finding of clang-tidy in src/ (checks in
      .clang-tidy), compiled as BUILD_DIR's compile_commands.json says
"""
import shutil
import subprocess
import sys
from pathlib import Path


def dies_with_this():
    """The words that stop the tool with this script, however it ends."""
    setpriv = shutil.which("setpriv")
    return [setpriv, "--pdeathsig", "KILL"] if setpriv else []


def main():
    kind, source = sys.argv[1], Path(sys.argv[2])
    if kind == "format":
        tool = sys.argv[3]
        files = sorted(str(path) for folder in ("src", "tests", "bench") for pattern in ("*.cpp", "*.h")
                       for path in (source / folder).rglob(pattern))
        done = subprocess.run([*dies_with_this(), tool, "--dry-run", "--Werror", *files], capture_output=True,
                              text=True)
        findings = done.stderr
    elif kind == "tidy":
        build, tool = sys.argv[3], sys.argv[4]
        files = sorted(str(path) for path in (source / "src").glob("*.cpp"))
        done = subprocess.run([*dies_with_this(), tool, "-p", build, "--quiet", *files], capture_output=True,
                              text=True)
        findings = done.stdout or (done.stderr if done.returncode != 0 else "")
    else:
        sys.exit("lint.py format|tidy ...")
    name = Path(tool).name
    if done.returncode != 0 or findings:
        sys.exit("%s on %d files: status %d\n%s" % (name, len(files), done.returncode, findings[:20000]))
    print("%s: nothing to report on %d files" % (name, len(files)))


if __name__ == "__main__":
    main()
