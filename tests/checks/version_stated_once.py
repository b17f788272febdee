#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The version is written by hand in two places only: project() in
CMakeLists.txt and debian/changelog. Every other file takes it from the
build (${PROJECT_VERSION}, @PROJECT_VERSION@) or writes VERSION in its
place, as in procesori-VERSION.tar.gz. Fails on any line of a file that git
tracks, other than those two, that names a version by hand: a release
file's name with a version (procesori-X.Y.Z, procesori_X.Y.Z), a manual
page's .TH line with one, or the project's own version anywhere. So a
version raised in the two places leaves no older one behind.

  version_stated_once.py SOURCE_DIR VERSION
  version_stated_once.py --self-test SCRATCH VERSION
      shows instead that the check finds each kind of mention and lets the
      right ones be, on a table of files in scratch checkouts
"""
import re
import shutil
import subprocess
import sys
from pathlib import Path


def version_mentions(source, version):
    """The lines, as git grep prints them (FILE:LINE:TEXT), of the files
    tracked in SOURCE that name a version by hand, VERSION being the
    project's."""
    own = re.escape(version)
    number = r"[0-9]+\.[0-9]+(\.[0-9]+)?"
    done = subprocess.run(["git", "-C", str(source), "grep", "-n", "-I", "-E", "-e", "procesori[-_ ]" + number,
                           "-e", r"^\.TH .*" + number, "-e", "(^|[^0-9.])%s([^0-9]|$)" % own, "--", ".",
                           ":(exclude)debian/changelog"], capture_output=True, text=True)
    # git grep ends with 1 when no line matched.
    if done.returncode == 1 and not done.stderr:
        return []
    if done.returncode != 0:
        sys.exit("git grep in %s failed (%d):\n%s" % (source, done.returncode, done.stderr))
    # project()'s line is where the version is stated.
    return [line for line in done.stdout.splitlines()
            if not re.match(r"CMakeLists\.txt:[0-9]+:project\(procesori VERSION %s[ )]" % own, line)]


def self_test(scratch, version):
    """The version raised from VERSION to a newer one in both places, and
    VERSION, the older one, left in a single file. The versions are made
    here from their parts, so that this file names none by hand."""
    new, old = "%d.0.0" % (int(version.split(".")[0]) + 1), version
    changelog = ("procesori (%s-1) unstable; urgency=medium\n\n  * Raised.\n\n"
                 " -- m <m@example.org>  Mon, 01 Mar 2027 00:00:00 +0000\n\n"
                 "procesori (%s-1) unstable; urgency=medium\n\n  * First.\n\n"
                 " -- m <m@example.org>  Mon, 21 Dec 2026 00:00:00 +0000\n" % (new, old))
    # Each case: a file, its one line, and whether the check must find it.
    cases = (
        ("README.md", "the source release, `procesori-%s.tar.gz`, carries" % old, True),
        ("README.md", "and `apt-get install ../procesori_%s-1_amd64.deb` installs it" % old, True),
        ("doc/releasing.md", "`procesori-%s-win64.zip`, which holds" % old, True),
        ("doc/procesori.1", '.TH PROCESORI 1 "December 2026" "procesori %s" "User Commands"' % old, True),
        ("doc/sr/procesori.1", '.TH PROCESORI 1 "март 2027" "%s"' % old, True),
        ("doc/releasing.md", "The current release is %s." % new, True),
        ("packaging/release_kinds.py", 'stem="procesori-%s-win64"' % old, True),
        ("README.md", "the source release, `procesori-VERSION.tar.gz`, carries", False),
        ("README.md", "dpkg-source -x procesori_VERSION-1.dsc && cd procesori-VERSION", False),
        ("doc/procesori.1", '.TH PROCESORI 1 "@PROCESORI_MONTH@ @PROCESORI_YEAR@" "procesori @PROJECT_VERSION@"', False),
        ("packaging/release_kinds.py", 'stem="procesori-{version}-win64"', False),
        ("CMakeLists.txt", "cmake_minimum_required(VERSION 3.20)", False),
        ("doc/platforms.md", "g++ 12 with libstdc++, clang 14 with libc++ 14", False),
    )
    scratch = Path(scratch)
    try:
        for number, (name, line, found) in enumerate(cases, 1):
            checkout = scratch / ("case-%d" % number)
            (checkout / "debian").mkdir(parents=True)
            (checkout / "CMakeLists.txt").write_text("project(procesori VERSION %s LANGUAGES CXX)\n" % new)
            (checkout / "debian" / "changelog").write_text(changelog)
            (checkout / name).parent.mkdir(parents=True, exist_ok=True)
            with open(checkout / name, "a") as file:
                file.write(line + "\n")
            subprocess.run(["git", "-C", str(checkout), "init", "-q"], check=True)
            subprocess.run(["git", "-C", str(checkout), "add", "."], check=True)
            mentions = version_mentions(checkout, new)
            if found and not (len(mentions) == 1 and re.match(r"%s:[0-9]+:" % re.escape(name), mentions[0])):
                sys.exit("case %d: the check should find the line of %s alone, but found %s:\n%s"
                         % (number, name, mentions, line))
            if not found and mentions:
                sys.exit("case %d: the check should find nothing, but found:\n%s" % (number, "\n".join(mentions)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("the version check finds each of the %d cases as it should" % len(cases))


def main():
    if sys.argv[1] == "--self-test":
        self_test(sys.argv[2], sys.argv[3])
        return
    source, version = Path(sys.argv[1]), sys.argv[2]
    if not (source / ".git").exists():
        print("skipped: the files checked are those git tracks, and %s is not a git checkout" % source)
        return
    mentions = version_mentions(source, version)
    if mentions:
        sys.exit("these lines name a version by hand; write VERSION, or take the project's (%s) from the build:\n%s"
                 % (version, "\n".join(mentions)[:8000]))
    print("no file but project() and debian/changelog names a version by hand")


if __name__ == "__main__":
    main()
