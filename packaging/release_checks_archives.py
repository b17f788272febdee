# SPDX-License-Identifier: MIT
"""The checks of the release files that ship a program: the Windows zip,
the web page's zip and the static Linux downloads. Each is unpacked into
the check's scratch folder and must hold its kind's members (the table's),
with their modes, owner and the commit's time, and every notice its kind
names, whole; its program must run a session."""
import datetime
import os
import platform
import re
import shutil
import struct
import subprocess
import tarfile
import zipfile
from pathlib import Path

import glibc_source
from release_common import NOTICES_DIR, SOURCE_DIR, Failure, Skipped, commit_time, run, say, session, sha256, tool
from release_kinds import STATIC_PAGES, kind

LINKS = SOURCE_DIR / "tests" / "checks" / "doc_links.py"
MAN_PAGE = SOURCE_DIR / "tests" / "install" / "man_page.py"
WINDOWS_PROGRAM = SOURCE_DIR / "packaging" / "windows_program_check.py"
# The months of a manual page's date, in each page's language: an account of
# its own, so that a page left unconfigured, or dated otherwise, fails.
MONTHS = {
    "doc/procesori.1": "January February March April May June July August September October November December",
    "doc/sr/procesori.1": "јануар фебруар март април мај јун јул август септембар октобар новембар децембар",
    "doc/sr@latin/procesori.1": "januar februar mart april maj jun jul avgust septembar oktobar novembar decembar",
}
# A text that each component's license asks to be given, or, for the GCC
# runtime, the exception that frees the program, beside the notice whole.
LICENSE_TEXTS = {
    "winpthreads": ("The above copyright notice and this permission notice shall be",
                    "Redistributions in binary form must reproduce the above copyright"),
    "gcc-runtime-mingw-w64": ("GCC RUNTIME LIBRARY EXCEPTION",),
    "gcc-runtime": ("GCC RUNTIME LIBRARY EXCEPTION",),
    "fast_float": ("The above copyright notice and this permission notice", "Apache License"),
}


def check_notices(each, text):
    """NOTICES holds each notice its kind names whole, in the table's order."""
    at = 0
    for name in each.notices:
        notice = (NOTICES_DIR / (name + ".txt")).read_text()
        found = text.find(notice, at)
        if found < 0:
            raise Failure("NOTICES lacks the notice of %s (packaging/notices/%s.txt), or has it out of order"
                          % (name, name))
        for wanted in LICENSE_TEXTS.get(name, ()):
            if wanted not in notice:
                raise Failure('the notice of %s lacks "%s"' % (name, wanted))
        at = found + len(notice)


def zip_members(each, context, path):
    """The zip's members, which must be its kind's in its one folder, in
    their order, each with the commit's time, its mode and root as its
    owner; unpacked."""
    stem = each.stem.format(version=context.version)
    when = datetime.datetime.fromtimestamp(commit_time(), datetime.timezone.utc)
    with zipfile.ZipFile(path) as archive:
        names = [info.filename for info in archive.infolist()]
        wanted = ["%s/%s" % (stem, member) for member in each.members]
        if names != wanted:
            raise Failure("%s holds\n  %s\ninstead of\n  %s" % (path.name, names, wanted))
        for info in archive.infolist():
            mode = (info.external_attr >> 16) & 0o7777
            wanted_mode = 0o755 if info.filename.endswith((".exe",)) else 0o644
            # A zip keeps its times to two seconds.
            if mode != wanted_mode or info.date_time != (when.year, when.month, when.day, when.hour, when.minute,
                                                         when.second - when.second % 2):
                raise Failure("%s in %s has the mode %o and time %s, not %o and the commit's, %s"
                              % (info.filename, path.name, mode, info.date_time, wanted_mode, when))
            if zip_owner(info.extra) != (0, 0):
                raise Failure("%s in %s is owned by %s, not by root" % (info.filename, path.name,
                                                                      zip_owner(info.extra)))
        archive.extractall(context.scratch / "unpacked")
    return context.scratch / "unpacked" / stem


def zip_owner(extra):
    """The owner's user and group ids that a member's Info-ZIP Unix field
    (0x7875) records, or None."""
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack("<HH", extra[at:at + 4])
        field = extra[at + 4:at + 4 + size]
        if tag == 0x7875 and len(field) >= 3:
            uid_size = field[1]
            uid = int.from_bytes(field[2:2 + uid_size], "little")
            gid_size = field[2 + uid_size]
            gid = int.from_bytes(field[3 + uid_size:3 + uid_size + gid_size], "little")
            return uid, gid
        at += 4 + size
    return None


def check_windows_zip(context):
    """The Windows zip: one folder with the program, the README, the license
    and the notices; the README's links resolve in it; the program imports
    no DLL but Windows' own, is stripped, carries no time stamp and has its
    version resource (pefile's reading), and runs its session under wine,
    with CR LF line ends."""
    objdump = tool("x86_64-w64-mingw32-objdump", "binutils-mingw-w64-x86-64")
    wine = tool("wine", "wine")
    each = kind("windows")
    path = context.file(each.stem.format(version=context.version) + ".zip")
    folder = zip_members(each, context, path)
    check_notices(each, (folder / "NOTICES").read_text())
    run(["/usr/bin/python3", LINKS, "--shipped", folder / "README.md"])
    program = folder / each.program
    imports = sorted(name.lower() for name in re.findall(r"DLL Name: (\S+)", run([objdump, "-p", program])))
    if not imports or not set(imports) <= {"kernel32.dll", "msvcrt.dll"}:
        raise Failure("procesori.exe imports %s, not Windows' own libraries alone (kernel32.dll, msvcrt.dll)"
                      % imports)
    checked = subprocess.run(["/usr/bin/python3", "-c", "import pefile"], capture_output=True)
    if checked.returncode != 0:
        raise Skipped("python3's pefile module is not installed (Debian package python3-pefile)")
    say(run(["/usr/bin/python3", WINDOWS_PROGRAM, program, context.version, context.summary]))
    # Without address randomization: now and then wine fails to map its
    # shared user data at the address Windows has it.
    wrapper = ["env", "WINEPREFIX=%s" % (context.scratch / "wine"), "WINEDEBUG=-all", wine]
    if shutil.which("setarch"):
        wrapper = ["setarch", "-R", *wrapper]
    run([*wrapper, "wineboot", "--init"], timeout=300)
    session(program, context.scratch, wrapper=wrapper, seconds=max(60, context.seconds), crlf=True,
            who="the program from the zip")
    subprocess.run(["env", "WINEPREFIX=%s" % (context.scratch / "wine"), "wineserver", "-k"], capture_output=True)
    say("%s: its members, notices and a program that runs its session" % path.name)


def check_web_zip(context):
    """The web page's zip: one folder with the page, the README, the license
    and the notices of what the page carries; the README's links resolve in
    it; the page says that it is in Serbian, in Latin script, and that it
    fetches nothing."""
    each = kind("web")
    path = context.file(each.stem.format(version=context.version) + ".zip")
    folder = zip_members(each, context, path)
    check_notices(each, (folder / "NOTICES").read_text())
    run(["/usr/bin/python3", LINKS, "--shipped", folder / "README.md"])
    page = (folder / "index.html").read_text()
    if '<html lang="sr-Latn">' not in page or "default-src 'none'" not in page:
        raise Failure("the page does not say that it is in Serbian, in Latin script, and that it fetches nothing")
    say("%s: %d bytes, its members and notices" % (path.name, path.stat().st_size))


def glibc_source_files(each, files):
    """The files of the Debian source packages of the glibc linked into
    EACH's program, which must lie in FILES whole: each .dsc of the
    packages dpkg has installed, and every file it names, with the sum it
    states."""
    try:
        sources = glibc_source.linked_sources(each.glibc_source)
    except glibc_source.SourceError as error:
        raise Failure("which glibc %s links is not known: %s" % (each.name, error))
    names = []
    for _, _, source, version in sources:
        dsc = Path(files) / ("%s_%s.dsc" % (source, re.sub(r"^[0-9]+:", "", version)))
        if not dsc.exists():
            raise Failure("%s's glibc source %s %s is not among the release files: no %s" % (each.name, source, version,
                                                                                         dsc.name))
        stated = re.search(r"^Checksums-Sha256:\s*\n((?:[ \t]+\S.*\n?)+)", dsc.read_text(errors="replace"),
                           re.MULTILINE)
        if not stated:
            raise Failure("%s states no SHA-256 sums" % dsc.name)
        names.append(dsc.name)
        for line in stated.group(1).splitlines():
            sum_stated, _, name = line.split()
            if not (Path(files) / name).exists() or sha256(Path(files) / name) != sum_stated:
                raise Failure("%s, which %s names, is missing among the release files or not the file it names"
                              % (name, dsc.name))
            names.append(name)
    return names


def check_static_archive(each, context):
    """A static download: its members, in GNU tar's order of their names,
    with their modes, owned by root and carrying the commit's time; its
    manual pages the build's configured ones, each rendering cleanly with
    the version and the commit's month in its title line; LICENSE and the
    README the build's; NOTICES with every notice of what is linked in,
    naming the source release and, where the kind has it, the Debian
    source of the glibc linked, which lies whole among the release files; the README's links resolving in it; and the
    program static, with no loader named and no library needed, running
    its session (under qemu on another machine)."""
    readelf = tool("readelf", "binutils")
    tool("groff", "groff-base")
    stem = each.stem.format(version=context.version)
    path = context.file(stem + ".tar.gz")
    epoch = commit_time()
    members = sorted({"", *each.members, *(os.path.dirname(m) for m in each.members),
                      *(os.path.dirname(os.path.dirname(m)) for m in each.members if m.count("/") > 1)})
    wanted = [("%s/%s" % (stem, m)).rstrip("/") for m in members]
    with tarfile.open(path) as archive:
        found = archive.getmembers()
        if [member.name.rstrip("/") for member in found] != wanted:
            raise Failure("%s holds\n  %s\ninstead of\n  %s" % (path.name, [m.name for m in found], wanted))
        for member in found:
            mode = 0o755 if member.isdir() or member.name.endswith("/" + each.program) else 0o644
            if (member.mode, member.uid, member.gid, member.mtime) != (mode, 0, 0, epoch):
                raise Failure("%s is mode %o, owned by %d/%d, of time %d: not %o, root's, and the commit's %d"
                              % (member.name, member.mode, member.uid, member.gid, member.mtime, mode, epoch))
        archive.extractall(context.scratch / "unpacked")
    unpacked = context.scratch / "unpacked" / stem
    build = context.files.parent / "builds" / each.preset
    copies = [("LICENSE", SOURCE_DIR / "LICENSE"), ("README.md", build / "shipped" / "README.md")]
    for member, original in copies:
        if original.exists() and sha256(unpacked / member) != sha256(original):
            raise Failure("%s in %s is not %s" % (member, path.name, original))
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    for page, member in STATIC_PAGES:
        date = "%s %d" % (MONTHS[page].split()[when.month - 1], when.year)
        run(["/usr/bin/python3", MAN_PAGE, unpacked / member, "--version", context.version, "--date", date])
    notices = (unpacked / "NOTICES").read_text()
    check_notices(each, notices)
    if each.glibc_source:
        sources = glibc_source.linked_sources(each.glibc_source)
        stated = glibc_source.notice(each.glibc_source, sources, glibc_source_files(each, context.files))
        if not notices.endswith(stated):
            raise Failure("NOTICES does not end naming the glibc linked and its source beside the archive:\n%s"
                          % stated)
    if "the source release procesori-%s.tar.gz" % context.version not in notices:
        raise Failure("NOTICES does not name the source release procesori-%s.tar.gz, by which glibc's terms are met"
                      % context.version)
    run(["/usr/bin/python3", LINKS, "--shipped", unpacked / "README.md"])
    program = unpacked / each.program
    headers = run([readelf, "--wide", "--program-headers", "--dynamic", program])
    if "Requesting program interpreter" in headers or "(NEEDED)" in headers or "LOAD" not in headers:
        raise Failure("the program in %s is not static, or has no program header:\n%s" % (path.name, headers))
    wrapper = []
    machine = each.made_by["processor"]
    if platform.machine() != machine:
        wrapper = [tool("qemu-%s-static" % machine, "qemu-user-static")]
    session(program, context.scratch, wrapper=wrapper, seconds=context.seconds * (4 if wrapper else 1),
            who="the program from %s" % path.name)
    say("%s: its members, modes, owner and time, its configured pages, its notices, and a static program that runs "
        "its session" % path.name)


NOTICES_CHECK = SOURCE_DIR / "tests" / "checks" / "notices_check_test.py"
# The components that each kind's maps must show, so that a map of another
# program, or one that stops showing them, fails.
EXPECTED_COMPONENTS = {
    "windows": ("mingw-w64-runtime", "gdtoa", "ryu", "winpthreads"),
    "web": ("vscode", "xterm.js", "wasi-libc", "libc++"),
    "linux-x86_64": ("glibc", "ryu"),
    "linux-arm64": ("glibc", "ryu"),
}


def check_notices_against_link(each, context):
    """The NOTICES of the kind's release file covers every component whose
    objects the link of its program took in, as the linker's map of the
    release's build of the program shows them (and, for the web page,
    xterm.js's source map), and the NOTICES made of the kind's notices
    without any one of them fails, naming it (tests/checks/
    notices_check_test.py, on packaging/notices_check.py)."""
    stem = each.stem.format(version=context.version)
    build = context.files.parent / "builds" / each.preset
    link_map = build / (each.program + ".map")
    if not link_map.exists():
        raise Skipped("no link map %s: the release's build of %s made none (PROCESORI_LINK_MAP)" % (link_map,
                                                                                                  each.preset))
    shipped = context.scratch / "NOTICES"
    if each.archive == "zip":
        with zipfile.ZipFile(context.file(stem + ".zip")) as archive:
            shipped.write_bytes(archive.read(stem + "/NOTICES"))
    else:
        with tarfile.open(context.file(stem + ".tar.gz")) as archive:
            shipped.write_bytes(archive.extractfile(stem + "/NOTICES").read())
    maps = ["--link-map", link_map]
    if each.name == "web":
        maps += ["--source-map", build / "web" / "npm" / "node_modules" / "@xterm" / "xterm" / "lib" / "xterm.js.map"]
    expected = [word for name in EXPECTED_COMPONENTS[each.name] for word in ("--expect", name)]
    say(run(["/usr/bin/python3", NOTICES_CHECK, "--scratch", context.scratch / "check", "--notices", *each.notices,
             "--shipped", shipped, *maps, *expected]))
