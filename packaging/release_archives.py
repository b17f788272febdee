# SPDX-License-Identifier: MIT
"""The release files of the builds that ship a program: the Windows zip, the
web page's zip and the static Linux downloads. Each is one folder, named as
the file is, whose members carry the commit's time and fixed modes, so that
every build of one commit packs the same bytes."""
import re
import subprocess
from pathlib import Path

from release_common import SOURCE_DIR, Failure, commit_time, copy, environment, fresh, notices, run, write
from release_kinds import STATIC_PAGES


def cache(build, entry):
    """ENTRY of the build's CMakeCache.txt, or ""."""
    text = (Path(build) / "CMakeCache.txt").read_text()
    found = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(entry), text, re.M)
    return found.group(1) if found else ""


def zip_folder(output, work, folder, members, epoch):
    """OUTPUT, a zip of WORK/FOLDER's MEMBERS in their order. CMake's
    archives give every member all its times (modified, accessed, changed)
    from SOURCE_DATE_EPOCH; a zip records them in local time too, so it is
    made in UTC."""
    output = Path(output)
    if output.exists():
        output.unlink()
    run(["cmake", "-E", "tar", "cf", output.resolve(), "--format=zip", *("%s/%s" % (folder, m) for m in members)],
        cwd=work, env=environment(SOURCE_DATE_EPOCH=epoch))
    output.chmod(0o644)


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


def web_zip(kind, output, work, version, page):
    """The page, the license and the notices of what the page carries
    besides the program: xterm.js, and what the module is linked with."""
    stem = kind.stem.format(version=version)
    folder = fresh(Path(work) / stem)
    copy(page, folder / "index.html")
    copy(SOURCE_DIR / "LICENSE", folder / "LICENSE")
    write(folder / "NOTICES", notices(kind, version))
    zip_folder(output, work, stem, kind.members, commit_time())


def static_archive(kind, out, work, version, build):
    """The program, stripped, the build's manual pages, the README, the
    license and the notices, packed by GNU tar: owned by root, the
    program and the folders 0755 and the rest 0644, in the order of their
    names; gzip writes no name or time of its own."""
    stem = kind.stem.format(version=version)
    folder = fresh(work / stem)
    run([cache(build, "CMAKE_STRIP"), "--strip-all", "-o", folder / kind.program, Path(build) / kind.program])
    (folder / kind.program).chmod(0o755)
    for page, member in STATIC_PAGES:
        copy(Path(build) / page, folder / member)
    copy(Path(build) / "shipped" / "README.md", folder / "README.md")
    copy(SOURCE_DIR / "LICENSE", folder / "LICENSE")
    write(folder / "NOTICES", notices(kind, version))
    for each in [folder, *folder.rglob("*")]:
        if each.is_dir():
            each.chmod(0o755)
    tar = work / (stem + ".tar")
    run(["tar", "--create", "--file=%s" % tar, "--format=gnu", "--sort=name", "--owner=0", "--group=0",
         "--numeric-owner", "--mtime=@%d" % commit_time(), stem], cwd=work)
    archive = out / (stem + ".tar.gz")
    with open(archive, "wb") as output:
        if subprocess.run(["gzip", "-9", "-n", "-c", str(tar)], stdout=output).returncode != 0:
            raise Failure("gzip failed on %s" % tar)
    archive.chmod(0o644)
