#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fetches the Debian source of the glibc that a static program links, for
the release files beside the static download, and writes the paragraph of
its NOTICES that names it.

    glibc_source.py --machine x86_64|arm64 --output DIR [--notice FILE]
    glibc_source.py --machine x86_64|arm64 --query

The glibc linked is the one dpkg has installed for the machine: libc6-dev
for this machine's own build (x86_64), libc6-dev-arm64-cross for arm64's
cross build. The first is built from the source package glibc; the second
from cross-toolchain-base, which builds glibc from glibc-source and names
the glibc it took in its Built-Using field: both of these source packages
are fetched then. Each is fetched at exactly the version installed, by
`apt-get source --download-only`, into DIR. Where apt has no source entry,
or the archive no longer holds that version, it fails, saying what is
missing and what to do; it never gives a download without its source.

--query prints, one a line, "BINARY VERSION SOURCE SOURCE_VERSION ..." of
what would be fetched, and fetches nothing.

As a module: linked_sources(machine) gives the (source, version) pairs,
fetch(sources, output) the file names fetched, and notice(machine,
sources, files) the NOTICES paragraph.
"""
import argparse
import os
import re
import subprocess
import sys

# The development package whose static library the build links, by the
# machine the static download is for.
PACKAGES = {"x86_64": "libc6-dev", "arm64": "libc6-dev-arm64-cross"}
SETUP = ".ci/install-packages linux-{machine}"


class SourceError(Exception):
    pass


def run(command):
    """The standard output of command; a SourceError with its error output
    where it fails or is missing."""
    try:
        done = subprocess.run(command, check=False, capture_output=True, text=True, timeout=600)
    except FileNotFoundError as error:
        raise SourceError(f"{command[0]} is not installed (Debian packages dpkg and apt)") from error
    if done.returncode != 0:
        raise SourceError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def installed(package):
    """(version, source, source version, built-using) of an installed package."""
    try:
        line = run(["dpkg-query", "-W", "-f=${Version}\t${source:Package}\t${source:Version}\t${Built-Using}\t${Status}",
                    package])
    except SourceError as error:
        raise SourceError(f"{package} is not installed, so no glibc of it was linked: {error}") from error
    fields = line.split("\t")
    if len(fields) != 5 or not fields[4].endswith(" installed"):
        raise SourceError(f"{package} is not installed (dpkg says: {line.strip()})")
    return fields[0], fields[1], fields[2], fields[3]


def built_using(field, name):
    """The version of source package name in a Built-Using field, or None."""
    for entry in field.split(","):
        match = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)\s*\(\s*=\s*([^)\s]+)\s*\)\s*", entry)
        if match and match.group(1) == name:
            return match.group(2)
    return None


def linked_sources(machine):
    """[(binary, binary version, source, source version)]: the source
    packages of the glibc linked for machine, the one it was built from
    first."""
    if machine not in PACKAGES:
        raise SourceError(f"no static download for {machine}; there are: {', '.join(sorted(PACKAGES))}")
    package = PACKAGES[machine]
    version, source, source_version, using = installed(package)
    sources = [(package, version, source, source_version)]
    if source != "glibc":
        glibc = built_using(using, "glibc")
        if not glibc:
            raise SourceError(f"{package} {version} is built from {source}, and names no glibc in its Built-Using "
                              f"field ({using or 'empty'}), so the glibc it holds is not known")
        sources.append((package, version, "glibc", glibc))
    return sources


def archive_versions(source):
    """The versions of a source package that apt's source entries offer."""
    try:
        text = run(["apt-cache", "showsrc", source])
    except SourceError:
        text = ""
    return re.findall(r"^Version:\s*(\S+)", text, re.MULTILINE)


def has_source_entries():
    files = ["/etc/apt/sources.list"]
    folder = "/etc/apt/sources.list.d"
    if os.path.isdir(folder):
        files += [os.path.join(folder, name) for name in sorted(os.listdir(folder))
                  if name.endswith((".list", ".sources"))]
    for path in files:
        try:
            with open(path, encoding="utf-8") as file:
                text = file.read()
        except OSError:
            continue
        if re.search(r"^\s*(deb-src\s|Types:.*\bdeb-src\b)", text, re.MULTILINE):
            return True
    return False


def dsc_files(path):
    """The files a .dsc names (its Files field), and the .dsc itself."""
    with open(path, encoding="utf-8", errors="replace") as file:
        text = file.read()
    field = re.search(r"^Files:\s*\n((?:[ \t]+\S.*\n?)+)", text, re.MULTILINE)
    if not field:
        raise SourceError(f"{path} names no files")
    return [os.path.basename(path)] + [line.split()[-1] for line in field.group(1).splitlines() if line.strip()]


def fetch(machine, sources, output):
    """Fetches each source package into output; the names of its files,
    in order."""
    setup = SETUP.format(machine=machine)
    for binary, version, source, source_version in sources:
        offered = archive_versions(source)
        if not offered:
            where = ("apt has no deb-src entry" if not has_source_entries()
                     else f"apt's source entries offer no source package {source}")
            raise SourceError(f"{where}, so the source of the glibc linked ({binary} {version}, source {source} "
                              f"{source_version}) cannot be fetched; run `{setup}` as root, which adds the archive's "
                              "source entries, then build again")
        if source_version not in offered:
            raise SourceError(f"the archive no longer has the source of the glibc linked: {binary} {version} is built "
                              f"from {source} {source_version}, and the archive offers {source} "
                              f"{', '.join(offered)}; run `{setup}` as root, which brings {binary} to the archive's "
                              "version, then build the static program again, so that it links a glibc whose source "
                              "can be shipped beside it")
    os.makedirs(output, exist_ok=True)
    files = []
    for binary, version, source, source_version in sources:
        try:
            done = subprocess.run(["apt-get", "source", "--download-only", f"{source}={source_version}"], cwd=output,
                                  check=False, capture_output=True, text=True, timeout=600)
        except FileNotFoundError as error:
            raise SourceError("apt-get is not installed (Debian package apt)") from error
        if done.returncode != 0:
            raise SourceError(f"the archive lists {source} {source_version}, and apt-get source could not fetch it "
                              f"({done.returncode}): {done.stderr.strip()}\nIts files are also at "
                              f"https://snapshot.debian.org/package/{source}/{source_version}/; put them in {output} "
                              "and run this again")
        dsc = os.path.join(output, f"{source}_{re.sub(r'^[0-9]+:', '', source_version)}.dsc")
        if not os.path.isfile(dsc):
            raise SourceError(f"apt-get source {source}={source_version} gave no {os.path.basename(dsc)}")
        names = dsc_files(dsc)
        for name in names:
            if not os.path.isfile(os.path.join(output, name)):
                raise SourceError(f"apt-get source {source}={source_version} gave no {name}, which its .dsc names")
        files += [name for name in names if name not in files]
    return files


def notice(machine, sources, files):
    """The NOTICES paragraph that names the glibc linked and its source."""
    binary, version = sources[0][0], sources[0][1]
    built = " and ".join(f"{source} {source_version}" for _, _, source, source_version in sources)
    names = "\n".join(f"  {name}" for name in files)
    dsc = [name for name in files if name.endswith(".dsc")]
    unpack = " and ".join(f"`dpkg-source -x {name}`" for name in dsc)
    return (f"The glibc linked into this program for {machine} is Debian's package {binary} {version}, built from "
            f"Debian's source package{'s' if len(sources) > 1 else ''} {built}. Its complete source lies beside this "
            f"archive, among the same release files, with their checksums in the same checksum file:\n\n{names}\n\n"
            f"{unpack} unpacks it. Debian's archive keeps every version at https://snapshot.debian.org/ too.\n")


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--machine", required=True, help="the static download's machine: " + ", ".join(sorted(PACKAGES)))
    parser.add_argument("--output", help="the folder to fetch the source packages into")
    parser.add_argument("--notice", help="the file to write the NOTICES paragraph into")
    parser.add_argument("--query", action="store_true", help="print what would be fetched, fetch nothing")
    options = parser.parse_args(arguments)
    if not options.query and not options.output:
        parser.error("give --output DIR, or --query")
    try:
        sources = linked_sources(options.machine)
        if options.query:
            for entry in sources:
                print(" ".join(entry))
            return 0
        files = fetch(options.machine, sources, options.output)
        if options.notice:
            with open(options.notice, "w", encoding="utf-8") as file:
                file.write(notice(options.machine, sources, files))
    except (SourceError, OSError) as error:
        print(f"glibc_source: {error}", file=sys.stderr)
        return 1
    for name in files:
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
