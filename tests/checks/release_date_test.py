#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The manual pages carry the release's date, the commit's, whatever
SOURCE_DATE_EPOCH a build sets.

    release_date_test.py CMAKE SOURCE_DIR SCRATCH

From the commit checked out in SOURCE_DIR, the source release as `git
archive` makes it: its packaging/release_time.txt must hold the commit's
time; configured with no SOURCE_DATE_EPOCH and with one in another month,
and the checkout itself with that other month, all give the same pages,
whose .TH line has the commit's month and year. The same tree with the
time not filled in, and no git, must fail to configure, saying why.
SCRATCH is removed afterwards, pass or fail.
"""
import io
import os
import shutil
import subprocess
import sys
import tarfile
import time

PAGES = ("doc/procesori.1", "doc/sr/procesori.1", "doc/sr@latin/procesori.1")
MONTHS = ("January February March April May June July August September October November December").split()


def configure(cmake, source, build, epoch):
    environment = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    if epoch is not None:
        environment["SOURCE_DATE_EPOCH"] = str(epoch)
    return subprocess.run([cmake, "-S", source, "-B", build, "-DBUILD_TESTING=OFF"], env=environment,
                          capture_output=True, text=True, timeout=120, check=False)


def pages(build):
    found = {}
    for page in PAGES:
        with open(os.path.join(build, page), "rb") as file:
            found[page] = file.read()
    return found


def check(cmake, source_dir, scratch):
    git = shutil.which("git")
    if not git or not os.path.exists(os.path.join(source_dir, ".git")):
        print("skipped: the source release is made from a git checkout, and this is none (or git is missing)")
        return []
    failures = []
    epoch = int(subprocess.run([git, "-C", source_dir, "log", "-1", "--format=%ct"], capture_output=True,
                               text=True, check=True).stdout)
    when = time.gmtime(epoch)
    title = f'.TH PROCESORI 1 "{MONTHS[when.tm_mon - 1]} {when.tm_year}"'
    # Forty days on is always another month.
    other = epoch + 40 * 86400

    archive = subprocess.run([git, "-C", source_dir, "archive", "--format=tar", "--prefix=procesori/", "HEAD"],
                             capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        tar.extractall(os.path.join(scratch, "unpacked"))
    unpacked = os.path.join(scratch, "unpacked", "procesori")
    with open(os.path.join(unpacked, "packaging", "release_time.txt"), encoding="utf-8") as file:
        written = file.read().strip()
    if written != str(epoch):
        failures.append(f"the source release's packaging/release_time.txt holds \"{written}\", not the commit's "
                        f"time {epoch}")

    builds = [("the source release", unpacked, None), ("the source release, SOURCE_DATE_EPOCH another month",
                                                       unpacked, other),
              ("the checkout, SOURCE_DATE_EPOCH another month", source_dir, other)]
    made = {}
    for number, (what, source, build_epoch) in enumerate(builds):
        build = os.path.join(scratch, f"build{number}")
        done = configure(cmake, source, build, build_epoch)
        if done.returncode != 0:
            failures.append(f"{what}: configuring fails:\n{done.stderr[-2000:]}")
            continue
        made[what] = pages(build)
        english = made[what]["doc/procesori.1"].decode("utf-8")
        if not english.startswith(title + " "):
            failures.append(f"{what}: the English page begins \"{english.splitlines()[0]}\", not \"{title} ...\"")
    first = builds[0][0]
    for what, found in made.items():
        if first in made and found != made[first]:
            differing = [page for page in PAGES if found[page] != made[first][page]]
            failures.append(f"{what}: the pages {', '.join(differing)} differ from those of {first}")

    # Neither the time filled in nor git: no date to give, and it says so.
    with open(os.path.join(unpacked, "packaging", "release_time.txt"), "w", encoding="utf-8") as file:
        file.write("$Format:%ct$\n")
    done = configure(cmake, unpacked, os.path.join(scratch, "build-undated"), other)
    if done.returncode == 0 or "release's date" not in done.stderr:
        failures.append(f"a tree with no release time and no git configures ({done.returncode}), or does not say "
                        f"why not:\n{done.stderr[-2000:]}")
    return failures


def main(arguments):
    if len(arguments) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, source_dir, scratch = arguments
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    try:
        failures = check(cmake, source_dir, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    if not failures:
        print("every build gives the same pages, dated as the commit")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
