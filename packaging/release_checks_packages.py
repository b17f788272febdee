# SPDX-License-Identifier: MIT
"""The checks of the source release and of the packages that the RPM spec
and the PKGBUILD build from it, as their distributions build them."""
import os
import re
import shutil
import subprocess
import tarfile
from pathlib import Path

import release_source
from release_common import (SOURCE_DIR, Failure, Skipped, commit_time, cores, environment, project, run, say, session,
                            sha256, tool)

LINKS = SOURCE_DIR / "tests" / "checks" / "doc_links.py"
MACROS = SOURCE_DIR / "tests" / "release"
PAGES = ("man1", "sr/man1", "sr@latin/man1")


def render_pages(root):
    """Each manual page of an installed tree renders without a groff warning."""
    for folder in PAGES:
        page = Path(root) / "usr" / "share" / "man" / folder / "procesori.1.gz"
        if not page.exists():
            raise Failure("the package lacks %s" % page)
        done = subprocess.run(["/usr/bin/python3", SOURCE_DIR / "tests" / "install" / "man_page.py", page,
                               "--version", project()[0]], capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(done.stdout + done.stderr)


def check_source_tarball(context):
    """The source release, which is also the Debian source package's
    upstream tarball: the .dsc names it, with its size and sum, as
    procesori_VERSION.orig.tar.gz, which is the same file; it holds one top
    folder with the RPM spec at its top and the sources, and neither a build
    tree nor debian/; its members are 0644 and 0755; its documents' links
    resolve in it; unpacked by itself (no debian/, no git) it configures
    with the project's defaults, as a distribution does, builds, declares
    the unit tests and the sessions alone, which pass; and the README's
    program preset builds a program that runs its session."""
    version = context.version
    top = "procesori-%s" % version
    tarball = context.file(top + ".tar.gz")
    orig = context.file("procesori_%s.orig.tar.gz" % version)
    dsc = context.file("procesori_%s-1.dsc" % version)
    if sha256(orig) != sha256(tarball):
        raise Failure("procesori_%s.orig.tar.gz is another file than the release %s.tar.gz" % (version, top))
    named = "\n %s %d procesori_%s.orig.tar.gz\n" % (sha256(tarball), tarball.stat().st_size, version)
    if named not in dsc.read_text():
        raise Failure("the .dsc does not name the release, with its sum and size, as its upstream tarball:\n"
                      + dsc.read_text())
    with tarfile.open(tarball) as archive:
        members = archive.getmembers()
        names = set()
        for member in members:
            mode = member.mode & 0o7777
            wanted = (0o755,) if member.isdir() else (0o644, 0o755)
            if mode not in wanted or not (member.isdir() or member.isfile() or member.issym()):
                raise Failure("%s has the mode %o, not 0644 or 0755" % (member.name, mode))
            if not (member.name + "/").startswith(top + "/"):
                raise Failure("%s lies outside the top folder %s/" % (member.name, top))
            if re.match(r"^%s/(build[^/]*|debian)/." % re.escape(top), member.name) or \
                    re.search(r"/(CMakeCache\.txt|crash-[^/]*|compile_commands\.json)$", member.name):
                raise Failure("the source release holds %s, which is not upstream's source" % member.name)
            names.add(member.name)
        for needed in ("CMakeLists.txt", "CMakePresets.json", "LICENSE", "README.md", "src/main.cpp",
                       "tests/CMakeLists.txt", "packaging/description.txt", "doc/procesori.1", "doc/sr/procesori.1",
                       "doc/sr@latin/procesori.1", "procesori.spec"):
            if "%s/%s" % (top, needed) not in names:
                raise Failure("the source release lacks %s" % needed)
        archive.extractall(context.scratch / "unpacked")
    source = context.scratch / "unpacked" / top
    run(["/usr/bin/python3", LINKS, source])

    # As a distribution builds it: no option, its standard steps. It is one
    # build more beside the release's other checks, for its time limits.
    build = context.scratch / "build"
    env = environment(PROCESORI_BUILDS_AT_ONCE=2)
    run(["cmake", "-S", source, "-B", build], env=env)
    run(["cmake", "--build", build, "-j", cores()], env=env)
    labels = run(["ctest", "--test-dir", build, "--print-labels"], env=env)
    labels = sorted(labels.split("All Labels:")[-1].split())
    if labels != ["session", "unit"]:
        raise Failure('the release\'s own build declares tests labelled "%s", not the unit tests and the sessions alone'
                      % " ".join(labels))
    tested = run(["ctest", "--test-dir", build, "-j", cores(), "--output-on-failure"], env=env)
    passed = re.search(r"100% tests passed, 0 tests failed out of [0-9]+", tested)
    if not passed:
        raise Failure("the release's own tests did not all pass:\n" + tested)
    say("the release, unpacked by itself: " + passed.group(0))
    run(["cmake", "--preset", "program"], cwd=source)
    run(["cmake", "--build", "--preset", "program"], cwd=source)
    session(source / "build-program" / "procesori", context.scratch, seconds=context.seconds,
            who="the program built from the source release")
    say("%s.tar.gz builds the program preset, which runs its session" % top)


# The BuildRequires against what the package's build found: for each cache
# entry of the build's, the requirement that brings it in both
# distributions. Everything else the build and its %check run (sh, yes,
# head) is in every buildroot.
FOUND_BY_REQUIREMENT = (("CMAKE_CXX_COMPILER", "gcc-c++"), ("FastFloat_DIR", "cmake(FastFloat)"),
                        ("FastFloat_DIR", "fast_float-static"), ("GTest_DIR", "cmake(GTest)"), ("GZIP", "gzip"),
                        ("SETPRIV", "util-linux"), ("PRLIMIT", "util-linux"), ("PYTHON", "python3"))


def check_rpm(context):
    """The RPMs, built by `rpmbuild -ta` from the source release as Fedora's
    and openSUSE's build services build them: with the debug packages on,
    as Fedora's redhat-rpm-config turns them on for every RPM spec, and with
    Fedora's CMake macros, which Debian's rpm lacks and the RPM spec uses alone.
    Built twice: as Fedora builds it, with its %check, and again without,
    in another time zone and umask, which must give the same bytes. Then
    rpmlint finds no error and no warning; the log shows the compile
    commands with the distribution's flags and none of the build's own
    after them, in the macros' own build folder, where %ctest runs; the
    -debugsource package holds the program's sources; the binary RPM holds
    the program, which runs its session, each manual page, which renders
    cleanly, and a README whose links resolve; it requires the C and C++
    runtime libraries alone; and the RPM spec's BuildRequires are what the
    package's build found. Debian's rpm database knows none of the
    BuildRequires, so rpmbuild runs with --nodeps."""
    for name, package in (("rpmbuild", "rpm"), ("rpm2cpio", "rpm"), ("rpmlint", "rpmlint"), ("cpio", "cpio"),
                          ("find-debuginfo", "debugedit"), ("eu-strip", "elfutils"), ("unshare", "util-linux"),
                          ("groff", "groff-base")):
        tool(name, package)
    version = context.version
    tarball = context.file("procesori-%s.tar.gz" % version)
    source_rpm = context.file("procesori-%s-1.src.rpm" % version)
    flags = re.search(r"^%optflags +(.+)$", (MACROS / "rpm_flags.macros").read_text(), re.M).group(1)
    loads = [MACROS / name for name in ("rpm_flags.macros", "rpm_debug_packages.macros", "rpm_cmake.macros")]
    epoch = commit_time()

    def build(name, zone, mask, *more):
        out = context.scratch / name / "out"
        out.mkdir(parents=True)
        env = environment(TZ=zone, SOURCE_DATE_EPOCH=epoch, PROCESORI_BUILDS_AT_ONCE=2)
        os.umask(mask)
        try:
            release_source.rpmbuild(tarball, context.scratch / name / "rpmbuild", out, binary=True,
                                    extra=["--nodeps", "--define", "_smp_mflags -j%d" % cores(), *more],
                                    env=env, log=context.scratch / name / "log", loads=loads)
        finally:
            os.umask(0o022)
        return out

    out = build("fedora", "UTC", 0o022)
    again = build("again", "Pacific/Kiritimati", 0o077, "--nocheck")
    rpms = sorted(path.name for path in out.glob("*.rpm"))
    expected = sorted(["procesori-%s-1.x86_64.rpm" % version, "procesori-debuginfo-%s-1.x86_64.rpm" % version,
                       "procesori-debugsource-%s-1.x86_64.rpm" % version])
    if rpms != expected:
        raise Failure("the build made\n  %s\ninstead of\n  %s" % (rpms, expected))
    for rpm in rpms:
        if not (again / rpm).exists() or sha256(out / rpm) != sha256(again / rpm):
            raise Failure("%s differs between two builds of one commit (or the second made none)" % rpm)
    say("two builds made the same bytes: %s" % " ".join(rpms))

    log = (context.scratch / "fedora" / "log").read_text()
    sources = sorted("src/" + path.name for path in (SOURCE_DIR / "src").glob("*.cpp")
                     if path.name != "console_streams_stdio.cpp")
    for file in sources:
        compiles = [line for line in log.splitlines() if re.search(r" -c [^ ]*/%s$" % re.escape(file), line)]
        if not compiles:
            raise Failure("the build's log shows no compile command for %s" % file)
        for command in compiles:
            at = command.find(" %s " % flags)
            if at < 0:
                raise Failure("%s is compiled without the distribution's flags (%s):\n%s" % (file, flags, command))
            after = command[at:].replace(" %s " % flags, " ", 1)
            added = re.search(r" (-O[0-9sgz]?|-g[0-9]?|-DNDEBUG) ", after)
            if added:
                raise Failure("the build adds %s after the distribution's flags:\n%s" % (added.group(1), command))
    if not re.search(r'-B "?redhat-linux-build"? ', log) or not re.search(r'ctest --test-dir "?redhat-linux-build"? ', log) \
            or "100% tests passed" not in log:
        raise Failure("with Fedora's macros, the build and its tests do not run in redhat-linux-build:\n"
                      + log[-20000:])
    listed = run(["rpm", "-qlp", out / ("procesori-debugsource-%s-1.x86_64.rpm" % version)])
    for file in sources:
        if "/usr/src/debug/procesori-%s-1.x86_64/%s\n" % (version, file) not in listed:
            raise Failure("the -debugsource package lacks %s:\n%s" % (file, listed))
    listed = run(["rpm", "-qlp", out / ("procesori-debuginfo-%s-1.x86_64.rpm" % version)])
    if "/usr/lib/debug/usr/bin/procesori-%s-1.x86_64.debug\n" % version not in listed:
        raise Failure("the -debuginfo package lacks the program's debug information:\n" + listed)
    say("the build shows the distribution's flags and makes debug packages with the sources")

    release = context.scratch / "release"
    with tarfile.open(tarball) as archive:
        archive.extractall(release)
    spec = release / ("procesori-%s" % version) / "procesori.spec"
    binaries = sorted(out.glob("*.x86_64.rpm"))
    linted = run(["rpmlint", "-c", SOURCE_DIR / "packaging" / "rpm" / "rpmlint.toml", spec, source_rpm, *binaries])
    if " 0 errors, 0 warnings" not in linted:
        raise Failure("rpmlint found faults:\n" + linted)
    binary = out / ("procesori-%s-1.x86_64.rpm" % version)
    for requirement in run(["rpm", "-qp", "--requires", binary]).splitlines():
        # rpmlib() names features of rpm itself, and rtld() the dynamic loader.
        if requirement and not re.match(r"(libc|libm|libstdc\+\+|libgcc_s)\.so\.[0-9]+|rtld\(|rpmlib\(", requirement):
            raise Failure("the package requires %s, which is no C or C++ runtime library" % requirement)

    build_requires = re.findall(r"^BuildRequires: *([^ \n]+)", spec.read_text(), re.M)
    # rpmbuild removes its build when done, so the source release is
    # configured again here as the RPM spec configures it, with the defaults.
    configured = release / "configured"
    run(["cmake", "-S", release / ("procesori-%s" % version), "-B", configured])
    cache = (configured / "CMakeCache.txt").read_text()
    stated = {"cmake"}
    for entry, requirement in FOUND_BY_REQUIREMENT:
        stated.add(requirement)
        if requirement not in build_requires:
            raise Failure("the package's build uses %s, but the RPM spec does not require %s" % (entry, requirement))
        line = re.search(r"^%s:[^=]*=(.*)$" % re.escape(entry), cache, re.M)
        if not line or "NOTFOUND" in line.group(1) or not line.group(1):
            raise Failure("the RPM spec requires %s for %s, which the package's build did not find" % (requirement, entry))
    for requirement in build_requires:
        if requirement not in stated:
            raise Failure("the RPM spec requires %s, which this check does not know the build to use" % requirement)

    root = context.scratch / "root"
    root.mkdir()
    unpack = subprocess.run("rpm2cpio '%s' | cpio -idm --quiet" % binary, shell=True, cwd=root, capture_output=True,
                            text=True)
    if unpack.returncode != 0:
        raise Failure("rpm2cpio | cpio failed:\n" + unpack.stderr)
    session(root / "usr" / "bin" / "procesori", context.scratch, seconds=context.seconds,
            who="the program of the binary RPM")
    render_pages(root)
    readme = sorted(root.glob("usr/share/doc/procesori*/README.md"))
    license_file = sorted(root.glob("usr/share/licenses/procesori*/LICENSE"))
    if not readme or not license_file:
        raise Failure("the binary RPM lacks its README or its LICENSE")
    run(["/usr/bin/python3", LINKS, "--shipped", readme[0]])
    say("the RPMs pass rpmlint, rebuild byte for byte, and the program in them runs its session")


def check_pkgbuild(context):
    """Arch's package, built by makepkg (Debian's package of Arch's own) from
    the PKGBUILD, with the release beside it in a folder of their own, as
    the AUR lays them out, by an unprivileged user (as root, an ordinary
    user of a user namespace of its own, who is root outside it, and so
    reaches the build tree wherever it lies): `makepkg -f -C -c`, which
    cleans its folders before and after. It must touch nothing in the
    folder but its own; check() must run the build's tests to their end;
    the .SRCINFO must be what `makepkg --printsrcinfo` prints. pacman's
    database here knows no package, so makepkg does not check the
    dependencies (-d); Arch's linter, namcap, is not in Debian: this checks
    what it would. The package holds the program, which runs its session,
    its three manual pages, which render cleanly, and the license, and
    nothing else; its depends name Arch's runtime packages alone."""
    for name, package in (("makepkg", "makepkg"), ("pacman", "pacman-package-manager"), ("bsdtar", "libarchive-tools"),
                          ("fakeroot", "fakeroot"), ("groff", "groff-base"), ("unshare", "util-linux")):
        tool(name, package)
    version = context.version
    pkgbuild = context.file("PKGBUILD")
    srcinfo = context.file(".SRCINFO")
    tarball = context.file("procesori-%s.tar.gz" % version)
    say("namcap, Arch's linter, is not in Debian: not run")
    top = context.scratch / "arch"
    top.mkdir()
    (context.scratch / "home").mkdir()
    for each in (pkgbuild, srcinfo, tarball):
        shutil.copy(each, top)
    # The jobs as a packager's makepkg.conf sets them, MAKEFLAGS for the
    # build and CTest's own variable for check().
    env = environment(HOME=context.scratch / "home", PROCESORI_BUILDS_AT_ONCE=2, MAKEFLAGS="-j%d" % cores(),
                      CTEST_PARALLEL_LEVEL=cores())
    if os.getuid() == 0:
        try:
            run(["unshare", "--user", "--map-user=1000", "--map-group=1000", "true"])
        except Failure as failure:
            raise Skipped("makepkg refuses root, and no user namespace can be made here: %s" % failure)
    printed = run([*release_source.as_builder(), "makepkg", "--printsrcinfo"], cwd=top, env=env)
    if printed != srcinfo.read_text():
        raise Failure("the .SRCINFO among the release files is not what makepkg --printsrcinfo prints:\n" + printed)
    before = sorted(str(path.relative_to(top)) for path in top.rglob("*"))
    log = run([*release_source.as_builder(), "makepkg", "-d", "-f", "-C", "-c", "--noconfirm", "--nocolor"], cwd=top,
              env=env)
    if "Starting check()" not in log or "100% tests passed" not in log:
        raise Failure("makepkg did not run check() to its end:\n" + log[-20000:])
    packages = sorted(top.glob("procesori-%s-1-x86_64.pkg.tar.*" % version))
    if not packages:
        raise Failure("makepkg made no package:\n" + log[-20000:])
    after = sorted(str(path.relative_to(top)) for path in top.rglob("*") if path != packages[0])
    if after != before:
        raise Failure("makepkg -C -c left the folder holding\n  %s\nbeside the package, where it held\n  %s"
                      % (after, before))
    if sha256(top / tarball.name) != sha256(tarball):
        raise Failure("makepkg changed the release in its folder")
    contents = sorted(line for line in run(["bsdtar", "-tf", packages[0]]).splitlines() if not line.endswith("/"))
    wanted = sorted([".BUILDINFO", ".MTREE", ".PKGINFO", "usr/bin/procesori", "usr/share/licenses/procesori/LICENSE",
                     "usr/share/man/man1/procesori.1.gz", "usr/share/man/sr/man1/procesori.1.gz",
                     "usr/share/man/sr@latin/man1/procesori.1.gz"])
    if contents != wanted:
        raise Failure("the package holds\n  %s\ninstead of\n  %s" % (contents, wanted))
    root = context.scratch / "root"
    root.mkdir()
    run(["bsdtar", "-xf", packages[0], "-C", root])
    depends = re.findall(r"^depend = ([^<>=\n]+)", (root / ".PKGINFO").read_text(), re.M)
    if not depends or not set(depends) <= {"glibc", "gcc-libs"}:
        raise Failure("the depends in the package's .PKGINFO are %s, not Arch's runtime packages alone" % depends)
    session(root / "usr" / "bin" / "procesori", context.scratch, seconds=context.seconds,
            who="the program of the Arch package")
    render_pages(root)
    say("makepkg built the package, check() passed, and it holds: %s" % " ".join(contents))
