# SPDX-License-Identifier: MIT
"""The checks of the Debian packages, built and tested as Debian does: in
one clean bookworm chroot, which install.debian_chroot makes and the
release's tests remove after the last that uses it, sbuild builds the
released source package and must give the released .deb byte for byte,
lintian checks it, and autopkgtest runs the package's own tests; and
debian/rules runs by itself."""
import os
import re
import shutil
import subprocess
from pathlib import Path

from release_common import SOURCE_DIR, Failure, Skipped, cores, environment, run, say, sha256, tail, tool

INSTALLED_TREE = SOURCE_DIR / "tests" / "install" / "installed_tree.py"
SESSION = SOURCE_DIR / "tests" / "sessions" / "example_one_line"


def require_subordinate_ids():
    """The unshare modes of mmdebstrap, sbuild and autopkgtest map a chroot's
    users to a subordinate id range of this user's, in /etc/subuid and
    /etc/subgid; `.ci/install-packages release` adds one for root."""
    import pwd
    user = pwd.getpwuid(os.getuid()).pw_name
    for name in ("/etc/subuid", "/etc/subgid"):
        lines = Path(name).read_text().splitlines() if Path(name).exists() else []
        if not any(re.match(r"^(%s|%d):[0-9]+:[1-9][0-9]*$" % (re.escape(user), os.getuid()), line) for line in lines):
            raise Skipped("%s has no subordinate id range in %s, which a chroot in unshare mode needs: "
                          "`.ci/install-packages release` adds one" % (user, name))
    try:
        run(["unshare", "--user", "--map-root-user", "true"])
    except Failure as failure:
        raise Skipped("no user namespace can be made here, which a chroot in unshare mode needs: %s" % failure)


def require_chroot(context):
    tarball = context.chroot / "bookworm.tar"
    if not tarball.exists():
        raise Skipped("no bookworm chroot in %s: install.debian_chroot made none, and says why" % context.chroot)
    return tarball


def make_chroot(context):
    """The clean Debian 12 (bookworm) build chroot that the Debian package's
    checks share, CHROOT/bookworm.tar, made by mmdebstrap in unshare mode
    (no root needed, nothing mounted on the machine): the buildd variant,
    build-essential and no more, so that a build that needs what its
    Build-Depends do not name fails. As Debian's build daemons set theirs
    up, dpkg there writes without syncing each file, and man-db does not
    index the pages that the build dependencies bring."""
    mmdebstrap = tool("mmdebstrap", "mmdebstrap")
    require_subordinate_ids()
    if context.chroot.exists():
        shutil.rmtree(context.chroot)
    context.chroot.mkdir(parents=True)
    made = context.scratch / "bookworm.tar"
    run([mmdebstrap, "--variant=buildd", "--mode=unshare", "--quiet",
         '--customize-hook=echo force-unsafe-io >"$1/etc/dpkg/dpkg.cfg.d/unsafe-io"',
         "--customize-hook=echo 'man-db man-db/auto-update boolean false' | chroot \"$1\" debconf-set-selections",
         "bookworm", made])
    shutil.move(made, context.chroot / "bookworm.tar")
    say("the bookworm chroot: %s, %d MiB" % (context.chroot / "bookworm.tar",
                                             (context.chroot / "bookworm.tar").stat().st_size >> 20))


def check_deb(context):
    """sbuild builds the released source package in the clean chroot, in
    unshare mode, with the build's tests, so a Build-Depends left out fails;
    its .deb must be the released .deb byte for byte, as dpkg takes the
    time from debian/changelog in both. lintian --pedantic must find no
    error and no warning in the .changes beyond the overridden tags; the
    .deb, unpacked, holds its files and no others, its program runs a
    session, and man finds each language's page."""
    sbuild = tool("sbuild", "sbuild")
    lintian = tool("lintian", "lintian")
    tool("dpkg-deb", "dpkg")
    tool("man", "man-db")
    require_subordinate_ids()
    chroot = require_chroot(context)
    dsc = context.file("procesori_%s-1.dsc" % context.version)
    released = context.file("procesori_%s-1_amd64.deb" % context.version)
    # HOME is the scratch folder's, so that no ~/.sbuildrc of the user's
    # changes the build. The .changes names the changelog's distribution.
    home, built = context.scratch / "home", context.scratch / "built"
    home.mkdir()
    built.mkdir()
    (home / ".sbuildrc").write_text("$build_environment = { 'PROCESORI_BUILDS_AT_ONCE' => '2' };\n1;\n")
    run([sbuild, "--chroot-mode=unshare", "--chroot=%s" % chroot, "--dist=unstable", "--source", "--arch-any",
         "--no-run-lintian", "--no-run-piuparts", "--no-run-autopkgtest", "--no-apt-upgrade", "--no-apt-distupgrade",
         "--jobs=%d" % cores(), "--build-dir=%s" % built, "--nolog", dsc], env=environment(HOME=home))
    say("sbuild: built in a clean bookworm chroot")
    changes = sorted(built.glob("procesori_*.changes"))
    debs = sorted(built.glob("procesori_*_amd64.deb"))
    if not changes or not debs:
        raise Failure("sbuild made no .changes and .deb")
    if sha256(debs[0]) != sha256(released):
        diffoscope = shutil.which("diffoscope")
        report = ""
        if diffoscope:
            done = subprocess.run([diffoscope, "--text", "-", "--no-progress", released, debs[0]], capture_output=True,
                                  text=True, errors="replace")
            report = tail(done.stdout + done.stderr)
        raise Failure("sbuild of the released .dsc gives another .deb than the released one%s:\n%s"
                      % (version_differences(built), report))
    say("sbuild of the released .dsc gives the released .deb byte for byte")
    said = run([lintian, "--pedantic", "--fail-on", "error,warning", "--display-level", ">=pedantic", changes[0]])
    say("lintian --pedantic on the .changes:\n" + said)
    said = run(["/usr/bin/python3", INSTALLED_TREE, context.scratch / "root", "--deb", debs[0], "--session",
                SESSION, "--seconds", context.seconds])
    say(said)


def version_differences(built):
    """Where the clean chroot built with other versions of the packages than
    this machine has: the released .deb was built here, so a machine behind
    (or ahead of) Debian's archive makes another one."""
    buildinfo = sorted(built.glob("procesori_*.buildinfo"))
    if not buildinfo:
        return ""
    field = re.search(r"^Installed-Build-Depends:\n((?: .*\n)+)", buildinfo[0].read_text(), re.M)
    chroot = dict(re.findall(r"^ ([^ (]+) \(= ([^)]+)\)", field.group(1), re.M)) if field else {}
    differing = []
    for package, version in sorted(chroot.items()):
        here = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package.split(":")[0]], capture_output=True,
                              text=True).stdout
        if here and here != version:
            differing.append("%s %s here, %s in the chroot" % (package, here, version))
    if not differing:
        return ""
    shown = "; ".join(differing[:12]) + ("; and %d more" % (len(differing) - 12) if len(differing) > 12 else "")
    return (" (this machine, which built the released one, has other versions than Debian's archive gives the "
            "clean chroot: %s; bring it up to date and make the release again)" % shown)


def check_autopkgtest(context):
    """The source package's own tests (debian/tests), every session against
    the installed /usr/bin/procesori, run by autopkgtest in the unshare
    testbed on the chroot, with the released .deb installed there: never on
    this machine. -U updates the testbed's package lists, without which the
    tests' dependencies cannot be installed."""
    autopkgtest = tool("autopkgtest", "autopkgtest")
    require_subordinate_ids()
    chroot = require_chroot(context)
    dsc = context.file("procesori_%s-1.dsc" % context.version)
    deb = context.file("procesori_%s-1_amd64.deb" % context.version)
    results = context.scratch / "results"
    done = subprocess.run([autopkgtest, "--no-built-binaries", "-U", "--output-dir", str(results), str(deb), str(dsc),
                           "--", "unshare", "--tarball", str(chroot)], env=environment(HOME=context.scratch),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    # 0: every test passed; 8: there was none to run, which fails here too.
    if done.returncode != 0:
        raise Failure("autopkgtest failed (%d):\n%s" % (done.returncode, tail(done.stdout)))
    summary = (results / "summary").read_text()
    if not re.search(r"sessions +PASS", summary):
        raise Failure('autopkgtest ran no passing "sessions" test:\n' + summary)
    say("autopkgtest, in an unshare testbed:\n" + summary)


def deb_names(package):
    listing = run(["dpkg-deb", "--contents", package])
    return sorted(re.findall(r"(\./[^\n]*[^/\n])\n", listing))


def check_debian_rules(context):
    """debian/rules run by itself, as Debian Policy wants its targets to
    work, with an empty environment but for the system's PATH: in the
    released source package, unpacked by dpkg-source, `debian/rules build`
    builds the program and runs the build's tests, `fakeroot debian/rules
    binary` makes a .deb that holds the files of the released .deb, and
    `debian/rules clean` leaves the tree as it was unpacked."""
    for name, package in (("dpkg-source", "dpkg-dev"), ("dh", "debhelper"), ("fakeroot", "fakeroot"),
                          ("dpkg-deb", "dpkg")):
        tool(name, package)
    dsc = context.file("procesori_%s-1.dsc" % context.version)
    released = context.file("procesori_%s-1_amd64.deb" % context.version)
    source = context.scratch / "source"
    run(["dpkg-source", "--extract", dsc, source])
    unpacked = sorted(str(path.relative_to(source)) for path in source.rglob("*"))

    def rules(target, *wrapper):
        run(["env", "-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin", *wrapper, "./debian/rules", target], cwd=source,
            env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
        say("debian/rules %s: done" % target)

    rules("build")
    rules("binary", "fakeroot")
    debs = sorted(context.scratch.glob("procesori_%s-1_*.deb" % context.version))
    if not debs:
        raise Failure("fakeroot debian/rules binary made no .deb")
    built, wanted = deb_names(debs[0]), deb_names(released)
    if built != wanted or not built:
        raise Failure("debian/rules binary made a package of\n  %s\nwhere the release's holds\n  %s" % (built, wanted))
    rules("clean")
    cleaned = sorted(str(path.relative_to(source)) for path in source.rglob("*"))
    if cleaned != unpacked:
        raise Failure("debian/rules clean left the tree otherwise than unpacked: left %s; gone %s"
                      % (sorted(set(cleaned) - set(unpacked)), sorted(set(unpacked) - set(cleaned))))
    say("debian/rules build, binary and clean work by themselves: the package holds %s" % " ".join(built))
