# SPDX-License-Identifier: MIT
"""The checks of the release files, which the release workflow runs as
tests (tests/release/CMakeLists.txt), each by its name:

  release.py check NAME --files DIR --scratch DIR [--chroot DIR]

Each works in its scratch folder, made anew and removed after it, pass or
fail. One that cannot run here (a tool, a privilege, a user namespace
missing) prints "skipped: " and why, and passes as skipped."""
import functools
import os
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path

import release_checks_archives
import release_checks_debian
import release_checks_packages
from release_common import (SOURCE_DIR, Failure, Skipped, commit_time, fresh, project, run, say, sha256, tail,
                            tool)
from release_kinds import KINDS

SESSION = SOURCE_DIR / "tests" / "sessions" / "example_one_line"


@dataclass
class Context:
    files: Path
    scratch: Path
    version: str
    summary: str
    chroot: Path
    seconds: int

    def file(self, name):
        """The release file NAME; a check of it is skipped where the release made none."""
        path = self.files / name
        if not path.exists():
            raise Skipped("no %s in %s: the release files were not made, or not all of them" % (name, self.files))
        return path


def source_kind_files(version):
    return [".SRCINFO", "PKGBUILD", "procesori-%s.tar.gz" % version, "procesori-%s-1.src.rpm" % version,
            "procesori_%s.orig.tar.gz" % version, "procesori_%s-1.dsc" % version,
            "procesori_%s-1.debian.tar.xz" % version, "procesori_%s-1_amd64.deb" % version]


def kind_files(kind, version, files):
    """The files a kind's release holds in the folder FILES, without its
    checksum file."""
    if kind.archive == "source":
        return source_kind_files(version)
    extension = ".zip" if kind.archive == "zip" else ".tar.gz"
    names = [kind.stem.format(version=version) + extension]
    if kind.glibc_source:
        names += release_checks_archives.glibc_source_files(kind, files)
    return names


def check_files(context):
    """Every kind's release files are there, and no other; each is 0644; its
    kind's checksum file lists them, each with its sum, as `sha256sum -c`
    reads it."""
    expected = set()
    for kind in KINDS:
        names = kind_files(kind, context.version, context.files)
        sums = kind.sums.format(version=context.version)
        expected |= {*names, sums}
        if not (context.files / sums).exists():
            raise Failure("no checksum file %s among the release files" % sums)
        listed = []
        for line in (context.files / sums).read_text().splitlines():
            parts = line.split("  ", 1)
            if len(parts) != 2 or len(parts[0]) != 64:
                raise Failure('%s holds a line that sha256sum -c cannot read: "%s"' % (sums, line))
            if not (context.files / parts[1]).exists() or sha256(context.files / parts[1]) != parts[0]:
                raise Failure("%s lists %s with another sum than its own" % (sums, parts[1]))
            listed.append(parts[1])
        if listed != sorted(names):
            raise Failure("%s lists\n  %s\nand not its release files\n  %s" % (sums, listed, sorted(names)))
    made = set(os.listdir(context.files))
    if made != expected:
        raise Failure("the release made\n  %s\ninstead of\n  %s" % ("\n  ".join(sorted(made)),
                                                                  "\n  ".join(sorted(expected))))
    for name in sorted(made):
        mode = (context.files / name).stat().st_mode & 0o7777
        if mode != 0o644:
            raise Failure("%s has the mode %o, not 644" % (name, mode))
    say("the release files, each 0644 and listed with its sum in its kind's checksum file:\n  "
        + "\n  ".join(sorted(made)))


def check_reproducible(context):
    """A second release of the commit, made in a clone elsewhere, under
    another umask (077), time zone and locale, with SOURCE_DATE_EPOCH set to
    the commit's time and the clock 400 days on (faketime's), gives every
    release file byte for byte, each 0644 still; where one differs,
    diffoscope shows how."""
    faketime = tool("faketime", "faketime")
    diffoscope = tool("diffoscope", "diffoscope-minimal")
    first = sorted(os.listdir(context.files))
    if not first:
        raise Skipped("no release files in %s" % context.files)
    clone = context.scratch / "elsewhere" / "procesori-src"
    run(["git", "clone", "--quiet", SOURCE_DIR, clone])
    second = context.scratch / "elsewhere" / "out" / "files"
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(commit_time()), TZ="Pacific/Chatham", LC_ALL="C.UTF-8",
               LANG="sr_RS.UTF-8@latin")
    run([faketime, "-f", "+400d", "sh", "-c", 'umask 077 && exec "$@"', "sh", "/usr/bin/python3",
         clone / "packaging" / "release.py", "make", "--out", second], env=env)
    made = sorted(os.listdir(second))
    if made != first:
        raise Failure("the releases made different files:\n  %s\n  %s" % (first, made))
    for name in made:
        mode = (second / name).stat().st_mode & 0o7777
        if mode != 0o644:
            raise Failure("%s of the release made under the umask 077 has the mode %o, not 644" % (name, mode))
    report = ""
    for name in first:
        say("%s  %s" % (sha256(context.files / name), name))
        if sha256(context.files / name) != sha256(second / name):
            done = subprocess.run([diffoscope, "--text", "-", "--max-text-report-size", "65536", "--no-progress",
                                   context.files / name, second / name], capture_output=True, text=True,
                                  errors="replace")
            report += "\n%s:\n%s" % (name, tail(done.stdout + done.stderr))
    if report:
        raise Failure("not the same bytes from both releases:%s" % report)
    say("both releases made the same bytes")


CHECKS = {
    "install.release_files": check_files,
    "reproducible.release_files": check_reproducible,
    "reproducible.source_tarball_builds": release_checks_packages.check_source_tarball,
    "install.rpm": release_checks_packages.check_rpm,
    "install.pkgbuild": release_checks_packages.check_pkgbuild,
    "install.debian_chroot": release_checks_debian.make_chroot,
    "install.deb": release_checks_debian.check_deb,
    "install.autopkgtest": release_checks_debian.check_autopkgtest,
    "install.debian_rules": release_checks_debian.check_debian_rules,
    "install.zip": release_checks_archives.check_windows_zip,
    "install.web_zip": release_checks_archives.check_web_zip,
    **{"install.static_archive." + kind.name: functools.partial(release_checks_archives.check_static_archive, kind)
       for kind in KINDS if kind.archive == "tar.gz"},
    **{"install.notices." + kind.name: functools.partial(release_checks_archives.check_notices_against_link, kind)
       for kind in KINDS if kind.program},
}


def run_check(name, files, scratch, arguments):
    if name not in CHECKS:
        raise Failure("no check named %s; there are: %s" % (name, " ".join(CHECKS)))
    version, summary = project()
    chroot = Path(arguments.chroot).resolve() if getattr(arguments, "chroot", None) else scratch.parent / "debian-chroot"
    context = Context(files=files, scratch=fresh(scratch), version=version, summary=summary, chroot=chroot,
                      seconds=arguments.seconds)
    # The tools the check runs keep their temporary files in its folder too.
    os.environ["TMPDIR"] = str(fresh(scratch / "tmp"))
    try:
        CHECKS[name](context)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
