# SPDX-License-Identifier: MIT
"""The release files of the builds that ship a program: the Windows zip, the
web page's zip and the static Linux downloads. Each is one folder, named as
the file is, whose members carry the commit's time and fixed modes, so that
every build of one commit packs the same bytes."""
import datetime
import os
import re
import struct
import subprocess
import tarfile
import zlib
from pathlib import Path

import glibc_source
from release_common import SOURCE_DIR, Failure, commit_time, copy, environment, fresh, notices, run, write
from release_kinds import STATIC_PAGES


def cache(build, entry):
    """ENTRY of the build's CMakeCache.txt, or ""."""
    text = (Path(build) / "CMakeCache.txt").read_text()
    found = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(entry), text, re.M)
    return found.group(1) if found else ""


def zip_folder(output, work, folder, members, epoch):
    """OUTPUT, a zip of WORK/FOLDER's MEMBERS in their order, as libarchive
    writes one (CMake's and CPack's zips, whose bytes these are): each
    member deflated, its sizes and checksum in a data descriptor after it,
    its time the commit's, in the DOS fields in UTC and in the extended
    time stamp (modified, accessed, changed), owned by root (Info-ZIP's
    Unix owner field), its mode 0644, or 0755 for a program. So the bytes
    depend on neither the user, the umask, nor the time zone."""
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    dos_time = (when.hour << 11) | (when.minute << 5) | (when.second // 2)
    dos_date = ((when.year - 1980) << 9) | (when.month << 5) | when.day
    extra = (struct.pack("<HHBIII", 0x5455, 13, 7, epoch, epoch, epoch)
             + struct.pack("<HHBBIBI", 0x7875, 11, 1, 4, 0, 4, 0))
    body, central = b"", b""
    for member in members:
        path = Path(work) / folder / member
        data = path.read_bytes()
        mode = 0o755 if path.stat().st_mode & 0o100 else 0o644
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        packed = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        name = ("%s/%s" % (folder, member)).encode()
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 8, 8, dos_time, dos_date, 0, 0, len(data), len(name),
                            len(extra)) + name + extra + packed
        body += struct.pack("<IIII", 0x08074B50, crc, len(packed), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x314, 20, 8, 8, dos_time, dos_date, crc, len(packed),
                               len(data), len(name), len(extra), 0, 0, 0, (0o100000 | mode) << 16, offset) + name + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), len(body), 0)
    write(output, body + central + end)


def windows_zip(kind, out, work, version, build):
    """The program, stripped as Debian's own packaging strips (debug
    information and the compiler's notes go; strip's time stamp in the
    header is 0, as the linker left it), the README as the packages carry
    it, the license and the notices."""
    stem = kind.stem.format(version=version)
    folder = fresh(work / stem)
    program = folder / kind.program
    copy(Path(build) / kind.program, program, 0o755)
    run([cache(build, "CMAKE_STRIP"), "--remove-section=.comment", "--remove-section=.note", program],
        env=environment(SOURCE_DATE_EPOCH=0))
    copy(Path(build) / "shipped" / "README.md", folder / "README.md")
    copy(SOURCE_DIR / "LICENSE", folder / "LICENSE")
    write(folder / "NOTICES", notices(kind, version))
    zip_folder(out / (stem + ".zip"), work, stem, kind.members, commit_time())


def web_zip(kind, output, work, version, build):
    """The build's page, the README as the packages carry it, the license
    and the notices of what the page carries besides the program: xterm.js,
    and what the module is linked with."""
    stem = kind.stem.format(version=version)
    folder = fresh(Path(work) / stem)
    copy(Path(build) / "web" / "index.html", folder / "index.html")
    copy(Path(build) / "shipped" / "README.md", folder / "README.md")
    copy(SOURCE_DIR / "LICENSE", folder / "LICENSE")
    write(folder / "NOTICES", notices(kind, version))
    zip_folder(output, work, stem, kind.members, commit_time())


def add_to_tar(packed, work, name, epoch, program):
    """WORK/NAME into the tar PACKED, as GNU tar packs it with
    --sort=name --owner=0 --group=0 --numeric-owner --mtime: a folder
    before what it holds, in the order of their names, each owned by root
    with no owner's name, carrying EPOCH, the program and the folders 0755
    and the rest 0644."""
    path = Path(work) / name
    info = packed.gettarinfo(str(path), arcname=name)
    info.uid = info.gid = 0
    info.uname = info.gname = ""
    info.mtime = epoch
    info.mode = 0o755 if info.isdir() or path.name == program else 0o644
    if info.isdir():
        packed.addfile(info)
        for each in sorted(os.listdir(path)):
            add_to_tar(packed, work, "%s/%s" % (name, each), epoch, program)
    else:
        with open(path, "rb") as data:
            packed.addfile(info, data)


def linked_glibc_source(machine, out):
    """Fetches the Debian source packages of the glibc linked for MACHINE
    into OUT, among the release files, each 0644; the NOTICES paragraph
    that names them. A release without them is no release: it fails."""
    try:
        sources = glibc_source.linked_sources(machine)
        files = glibc_source.fetch(machine, sources, out)
    except glibc_source.SourceError as error:
        raise Failure("the static download for %s cannot be made without its glibc's source: %s" % (machine, error))
    for name in files:
        (Path(out) / name).chmod(0o644)
    return glibc_source.notice(machine, sources, files)


def static_archive(kind, out, work, version, build):
    """The program, stripped, the build's manual pages, the README, the
    license and the notices, in a tar as GNU tar packs one (add_to_tar());
    gzip writes no name or time of its own."""
    stem = kind.stem.format(version=version)
    folder = fresh(work / stem)
    run([cache(build, "CMAKE_STRIP"), "--strip-all", "-o", folder / kind.program, Path(build) / kind.program])
    (folder / kind.program).chmod(0o755)
    for page, member in STATIC_PAGES:
        copy(Path(build) / page, folder / member)
    copy(Path(build) / "shipped" / "README.md", folder / "README.md")
    copy(SOURCE_DIR / "LICENSE", folder / "LICENSE")
    text = notices(kind, version)
    if kind.glibc_source:
        text += kind.separator.replace("{name}", "glibc-source") + linked_glibc_source(kind.glibc_source, out)
    write(folder / "NOTICES", text)
    tar = work / (stem + ".tar")
    with tarfile.open(tar, "w", format=tarfile.GNU_FORMAT) as packed:
        add_to_tar(packed, work, stem, commit_time(), kind.program)
    archive = out / (stem + ".tar.gz")
    with open(archive, "wb") as output:
        if subprocess.run(["gzip", "-9", "-n", "-c", str(tar)], stdout=output).returncode != 0:
            raise Failure("gzip failed on %s" % tar)
    archive.chmod(0o644)
