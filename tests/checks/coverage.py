#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The coverage fixture of a build with g++'s coverage counters.

  coverage.py reset BUILD_DIR
      removes the counters under BUILD_DIR, so that a run counts only itself
  coverage.py report SOURCE_DIR BUILD_DIR GCOVR
      gcovr's line and branch coverage of SOURCE_DIR/src, written to
      BUILD_DIR/coverage.txt and shown; fails unless every line and branch
      is reached or excluded in place. Branches that only the compiler's
      exception handling or dead code make are not counted.
"""
import subprocess
import sys
from pathlib import Path


def main():
    if sys.argv[1] == "reset":
        for counter in Path(sys.argv[2]).rglob("*.gcda"):
            counter.unlink()
        return
    source, build, gcovr = sys.argv[2], sys.argv[3], sys.argv[4]
    # The counters are looked for in BUILD_DIR alone: gcovr would otherwise
    # search all of SOURCE_DIR, the other builds' folders too, where a wine
    # prefix links to the root of the file system.
    common = [gcovr, "--root", source, "--object-directory", build, "--filter", source + "/src/",
              "--exclude-throw-branches", "--exclude-unreachable-branches"]
    report, failed = "", []
    for flag in ([], ["--branches"]):
        done = subprocess.run([*common, *flag, "--fail-under-line", "100", "--fail-under-branch", "100", build],
                              capture_output=True, text=True)
        report += done.stdout
        if done.returncode != 0:
            failed.append("%d %s" % (done.returncode, done.stderr))
    (Path(build) / "coverage.txt").write_text(report)
    print(report)
    if failed:
        sys.exit("coverage of src/ is not complete (gcovr: %s); see the tables above" % "; ".join(failed))


if __name__ == "__main__":
    main()
