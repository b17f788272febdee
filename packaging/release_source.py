# SPDX-License-Identifier: MIT
"""The source kind's release files, from the commit checked out: the source
release procesori-VERSION.tar.gz (also the Debian source package's upstream
tarball), the Debian source package and the .deb built from it, Arch's
PKGBUILD and its .SRCINFO, and the source RPM."""
import os
import re
import shutil
import subprocess
import tarfile
from pathlib import Path

from release_common import (SOURCE_DIR, Failure, commit_time, copy, cores, environment, fresh, run, say, sha256,
                            write)

PACKAGING = SOURCE_DIR / "packaging"


def description(source=SOURCE_DIR):
    """The package's text, stated upstream, without white space at its ends."""
    text = (Path(source) / "packaging" / "description.txt").read_text().strip()
    if not text:
        raise Failure("packaging/description.txt holds no text")
    return text


def rpm_changelog(changelog, version):
    """The Debian changelog as rpm's %changelog, entry for entry, with the
    same versions and releases, dates and words. Its newest upstream
    version must be the project's."""
    entries, newest, lines = [], None, ""
    entry_version = entry_release = ""
    for line in changelog.splitlines():
        head = re.match(r"^procesori \(([^)-]+)(-([^)]+))?\)", line)
        item = re.match(r"^  \* (.*)$", line)
        more = re.match(r"^    (.*)$", line)
        end = re.match(r"^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9]+) ", line)
        if head:
            # Debian's VERSION-REVISION is rpm's Version-Release.
            entry_version, entry_release = head.group(1), head.group(3) or "1"
            newest = newest or entry_version
            lines = ""
        elif item:
            # A % in the words would start an rpm macro.
            lines += "- %s\n" % item.group(1).replace("%", "%%")
        elif more:
            lines += "  %s\n" % more.group(1).replace("%", "%%")
        elif end:
            # Debian's "Mon, 21 Dec 2026 00:00:00 +0000" is rpm's "Mon Dec 21 2026".
            who, weekday, day, month, year = end.groups()
            entries.append("* %s %s %02d %s %s - %s-%s\n%s" % (weekday, month, int(day), year, who, entry_version,
                                                              entry_release, lines))
    if newest != version:
        raise Failure("debian/changelog's newest entry is for %s, the project is %s" % (newest, version))
    return "\n".join(entries).strip()


def configure(template, values):
    """TEMPLATE with each @NAME@ of VALUES replaced, as CMake's @ONLY does."""
    text = Path(template).read_text()
    return re.sub(r"@([A-Za-z_][A-Za-z0-9_]*)@", lambda m: values.get(m.group(1), ""), text)


def rpm_spec(version, summary, source=SOURCE_DIR):
    changelog = (Path(source) / "debian" / "changelog").read_text()
    return configure(PACKAGING / "rpm" / "procesori.spec.in", {
        "PROJECT_VERSION": version,
        # rpm wants its summary to start with a capital; Debian's starts lower case.
        "PROCESORI_RPM_SUMMARY": summary[:1].upper() + summary[1:],
        "PROCESORI_RPM_DESCRIPTION": description(source).replace("%", "%%"),
        "PROCESORI_RPM_CHANGELOG": rpm_changelog(changelog, version),
    })


def pkgbuild(version, summary, tarball):
    return configure(PACKAGING / "arch" / "PKGBUILD.in", {
        "VERSION": version,
        "ARCH_SUMMARY": summary.replace("'", "'\\''"),
        "TARBALL_SHA256": sha256(tarball),
    })


def source_tarball(out, work, version, spec):
    """procesori-VERSION.tar.gz: `git archive` of the commit under one top
    folder, with the RPM spec at its top, so that `rpmbuild -ta` builds from
    it, and without debian/ (.gitattributes), which the Debian source
    package brings on its own; every member carries the commit's time and
    the modes 0644 and 0755, and git's header keeps the commit's id
    (`git get-tar-commit-id`). The whole commit, debian/ among it, is
    unpacked into WORK: the folder dpkg-source makes the source package
    from, which gives its files the commit's time."""
    top = "procesori-%s" % version
    tar = work / (top + ".tar")
    archive_options = ["git", "-C", SOURCE_DIR, "-c", "tar.umask=0022", "archive", "--format=tar"]
    run([*archive_options, "--prefix=%s/" % top, "--add-file=%s" % spec, "-o", tar, "HEAD"])
    debian = work / "debian.tar"
    run([*archive_options, "--prefix=%s/debian/" % top, "-o", debian, "HEAD:debian"])
    for each in (tar, debian):
        with tarfile.open(each) as archive:
            archive.extractall(work)
    debian.unlink()
    # gzip writes no name or time of its own.
    tarball = out / (top + ".tar.gz")
    with open(tarball, "wb") as output:
        done = subprocess.run(["gzip", "-9", "-n", "-c", str(tar)], stdout=output)
    if done.returncode != 0:
        raise Failure("gzip failed on the source release (%d)" % done.returncode)
    tar.unlink()
    # Its mode, whatever the umask: a source RPM records it.
    tarball.chmod(0o644)
    return tarball


def debian_packages(out, work, version, epoch, binary=True, host_arch=None):
    """The source package, whose upstream tarball is the release itself and
    debian/ the commit's, and the .deb built from it as Debian builds it.
    dpkg-buildpackage takes its time from debian/changelog, as sbuild does,
    and builds its debug symbols' package as sbuild does, which leaves its
    link in the program, so that a rebuild of the released .dsc gives the
    released .deb; that package is not a release file."""
    orig = work / ("procesori_%s.orig.tar.gz" % version)
    shutil.copyfile(out / ("procesori-%s.tar.gz" % version), orig)
    orig.chmod(0o644)
    run(["dpkg-source", "--build", "procesori-%s" % version], cwd=work, env=environment(SOURCE_DATE_EPOCH=epoch))
    dscs = sorted(work.glob("procesori_%s-*.dsc" % version))
    if not dscs:
        raise Failure("dpkg-source made no .dsc")
    for made in [*dscs, *work.glob("procesori_%s-*.debian.tar.*" % version), orig]:
        copy(made, out / made.name)
    if not binary:
        return
    shutil.rmtree(work / ("procesori-%s" % version))
    run(["dpkg-source", "--extract", dscs[0], "unpacked"], cwd=work, env=environment(SOURCE_DATE_EPOCH=epoch))
    host = ["--host-arch", host_arch] if host_arch else []
    run(["dpkg-buildpackage", "--build=binary", "--no-sign", "--build-profiles=nocheck", *host], cwd=work / "unpacked",
        env=environment(SOURCE_DATE_EPOCH=None, DEB_BUILD_OPTIONS="nocheck parallel=%d" % cores()))
    debs = sorted(work.glob("procesori_*.deb"))
    if not debs:
        raise Failure("dpkg-buildpackage made no .deb")
    for deb in debs:
        copy(deb, out / deb.name)


def as_builder():
    """The words that run makepkg, which refuses root, as an ordinary user
    of a user namespace of its own when this runs as root."""
    return ["unshare", "--user", "--map-user=1000", "--map-group=1000"] if os.getuid() == 0 else []


def srcinfo(out, work):
    arch = fresh(work / "arch")
    shutil.copyfile(out / "PKGBUILD", arch / "PKGBUILD")
    printed = run([*as_builder(), "makepkg", "--printsrcinfo"], cwd=arch, env=environment())
    if not printed:
        raise Failure("makepkg --printsrcinfo printed nothing")
    write(out / ".SRCINFO", printed)


RPMBUILD_SCRIPT = r"""
set -e
mount -t tmpfs -o mode=1777 procesori-rpmbuild /tmp
fixed=$1 made=$2 tarball=$3
shift 3
mkdir -p "$fixed/SOURCES" "$fixed/tmp"
cp -p "in/$tarball" "$fixed/SOURCES/"
umask 022
status=0
TMPDIR=$fixed/tmp LC_ALL=C "$@" "$fixed/SOURCES/$tarball" || status=$?
if [ "$status" -eq 0 ]; then
  find "$fixed/$made" -name '*.rpm' -exec cp {} made/ \;
fi
exit "$status"
"""


def rpmbuild(tarball, work, output, binary=False, extra=(), env=None, log=None, loads=()):
    """rpmbuild on the source release TARBALL, what it made copied into
    OUTPUT: the source RPM (`-ts`), or the binary RPMs (`-ta`, EXTRA after
    it, and each macros file of LOADS loaded). A source RPM records its RPM spec with every path expanded, so
    rpmbuild works in one fixed folder, /tmp/procesori-rpmbuild, as the
    build services do, in a private mount namespace of its own with a fresh
    tmpfs at /tmp, which no other process sees and which goes with the
    namespace: builds side by side never meet, and nothing is left behind.
    rpmbuild reaches its inputs and outputs through WORK, the folder it
    starts in, which the mount does not hide. The build time, the files'
    times and the changelog's cutoff come from SOURCE_DATE_EPOCH, and the
    build host's name is fixed."""
    work = fresh(work)
    (work / "in").mkdir()
    (work / "made").mkdir()
    copy(tarball, work / "in" / Path(tarball).name)
    extra = list(extra)
    for macros in loads:
        copy(macros, work / "in" / Path(macros).name)
        extra += ["--load", "in/" + Path(macros).name]
    # Root needs a mount namespace alone; anyone else a user namespace too.
    namespace = ["unshare", "--mount"] if os.getuid() == 0 else ["unshare", "--user", "--map-root-user", "--mount"]
    mode, made = (["-ta", *extra], "RPMS") if binary else (["-ts", *extra], "SRPMS")
    fixed = "/tmp/procesori-rpmbuild"
    said = run([*namespace, "sh", "-c", RPMBUILD_SCRIPT, "sh", fixed, made, Path(tarball).name, "rpmbuild", *mode,
                "--define", "_topdir " + fixed, "--define", "_tmppath %s/tmp" % fixed,
                "--define", "_buildhost reproducible", "--define", "use_source_date_epoch_as_buildtime 1",
                "--define", "clamp_mtime_to_source_date_epoch 1"], cwd=work, env=env)
    if log:
        write(log, said)
    packages = sorted((work / "made").glob("*.rpm"))
    if not packages:
        raise Failure("rpmbuild %s made no package:\n%s" % (mode[0], said))
    for package in packages:
        copy(package, Path(output) / package.name)
    shutil.rmtree(work)
    return [Path(output) / package.name for package in packages]


def make(out, work, version, summary, host_arch=None):
    """Every release file of the source kind, into OUT; their names."""
    epoch = commit_time()
    if not (SOURCE_DIR / ".git").exists():
        raise Failure("the release files are made from the commit checked out, and %s is not a git checkout"
                      % SOURCE_DIR)
    spec = work / "procesori.spec"
    write(spec, rpm_spec(version, summary))
    tarball = source_tarball(out, work, version, spec)
    debian_packages(out, work, version, epoch, host_arch=host_arch)
    write(out / "PKGBUILD", pkgbuild(version, summary, tarball))
    srcinfo(out, work)
    rpmbuild(tarball, work / "rpm", out, env=environment(SOURCE_DATE_EPOCH=epoch))
    say("made the source release, the Debian packages, the PKGBUILD and the source RPM")
