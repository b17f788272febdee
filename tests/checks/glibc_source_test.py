#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests packaging/glibc_source.py without the network: each case runs it
with dpkg-query, apt-cache and apt-get stood in for by small scripts that
give that case's installed packages and archive, and checks what it fetched,
the NOTICES paragraph it wrote, or the fault it named.

    glibc_source_test.py SCRATCH

SCRATCH is removed afterwards, pass or fail.
"""
import os
import shutil
import stat
import subprocess
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(SOURCE_DIR, "packaging", "glibc_source.py")

# dpkg-query's answer for a package: version, source, source version,
# Built-Using, status.
GLIBC_U14 = "2.36-9+deb12u14\tglibc\t2.36-9+deb12u14\t\tinstall ok installed"
CROSS = ("2.36-8cross1\tcross-toolchain-base\t66\tbinutils (= 2.40-2), gcc-12 (= 12.2.0-14), glibc (= 2.36-8)"
         "\tinstall ok installed")
CROSS_WITHOUT_GLIBC = "2.36-8cross1\tcross-toolchain-base\t66\tbinutils (= 2.40-2)\tinstall ok installed"


def dsc(source, version, names):
    return "Format: 3.0 (quilt)\nSource: {}\nVersion: {}\nFiles:\n{}\n".format(
        source, version, "".join(f" 0123456789abcdef0123456789abcdef 1 {name}\n" for name in names))


GLIBC_FILES = {
    "2.36-9+deb12u14": ["glibc_2.36.orig.tar.xz", "glibc_2.36-9+deb12u14.debian.tar.xz"],
    "2.36-9+deb12u15": ["glibc_2.36.orig.tar.xz", "glibc_2.36-9+deb12u15.debian.tar.xz"],
    "2.36-8": ["glibc_2.36.orig.tar.xz", "glibc_2.36-8.debian.tar.xz"],
}
CROSS_FILES = {"66": ["cross-toolchain-base_66.tar.xz"]}

# (case, machine, installed packages {name: dpkg-query line}, archive
# {source: {version: files}}, files apt-get leaves out, what must be in the
# NOTICES paragraph (for a case that passes) or in the fault (for one that
# fails), whether it passes)
CASES = [
    ("x86_64, the installed version in the archive", "x86_64", {"libc6-dev": GLIBC_U14},
     {"glibc": {v: GLIBC_FILES[v] for v in ("2.36-9+deb12u14", "2.36-9+deb12u15")}}, [],
     ["libc6-dev 2.36-9+deb12u14", "source package glibc 2.36-9+deb12u14", "glibc_2.36-9+deb12u14.dsc",
      "glibc_2.36.orig.tar.xz", "glibc_2.36-9+deb12u14.debian.tar.xz",
      "dpkg-source -x glibc_2.36-9+deb12u14.dsc"], True),
    ("x86_64, the archive already at a later version", "x86_64", {"libc6-dev": GLIBC_U14},
     {"glibc": {"2.36-9+deb12u15": GLIBC_FILES["2.36-9+deb12u15"]}}, [],
     ["no longer has the source", "glibc 2.36-9+deb12u14", "offers glibc 2.36-9+deb12u15",
      ".ci/install-packages linux-x86_64"], False),
    ("x86_64, no source package in apt's entries", "x86_64", {"libc6-dev": GLIBC_U14}, {}, [],
     ["cannot be fetched", ".ci/install-packages linux-x86_64", "source entries"], False),
    ("arm64, cross-toolchain-base and the glibc it names", "arm64", {"libc6-dev-arm64-cross": CROSS},
     {"cross-toolchain-base": {"66": CROSS_FILES["66"]}, "glibc": {"2.36-8": GLIBC_FILES["2.36-8"]}}, [],
     ["libc6-dev-arm64-cross 2.36-8cross1", "cross-toolchain-base 66 and glibc 2.36-8",
      "cross-toolchain-base_66.dsc", "glibc_2.36-8.dsc", "glibc_2.36-8.debian.tar.xz"], True),
    ("arm64, the glibc it names gone from the archive", "arm64", {"libc6-dev-arm64-cross": CROSS},
     {"cross-toolchain-base": {"66": CROSS_FILES["66"]}, "glibc": {"2.36-9": GLIBC_FILES["2.36-8"]}}, [],
     ["glibc 2.36-8", ".ci/install-packages linux-arm64"], False),
    ("arm64, no glibc in Built-Using", "arm64", {"libc6-dev-arm64-cross": CROSS_WITHOUT_GLIBC},
     {"cross-toolchain-base": {"66": CROSS_FILES["66"]}}, [], ["names no glibc in its Built-Using"], False),
    ("the package not installed", "x86_64", {}, {"glibc": {"2.36-9+deb12u14": GLIBC_FILES["2.36-9+deb12u14"]}},
     [], ["libc6-dev is not installed"], False),
    ("a file of the .dsc not fetched", "x86_64", {"libc6-dev": GLIBC_U14},
     {"glibc": {"2.36-9+deb12u14": GLIBC_FILES["2.36-9+deb12u14"]}}, ["glibc_2.36.orig.tar.xz"],
     ["gave no glibc_2.36.orig.tar.xz"], False),
]


def write_tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(f"#!{sys.executable}\nimport os, sys\n{body}")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def stand_ins(folder, packages, archive, left_out):
    """dpkg-query, apt-cache showsrc and apt-get source for one case."""
    os.makedirs(folder)
    write_tool(folder, "dpkg-query", f"""
packages = {packages!r}
name = sys.argv[-1].split(":")[0]
if name not in packages:
    sys.stderr.write("dpkg-query: no packages found matching " + name + "\\n")
    sys.exit(1)
sys.stdout.write(packages[name])
""")
    write_tool(folder, "apt-cache", f"""
archive = {archive!r}
assert sys.argv[1] == "showsrc"
for version in archive.get(sys.argv[2], {{}}):
    print("Package: " + sys.argv[2] + "\\nVersion: " + version + "\\n")
""")
    dscs = {source: {version: dsc(source, version, names) for version, names in versions.items()}
            for source, versions in archive.items()}
    write_tool(folder, "apt-get", f"""
archive = {archive!r}
dscs = {dscs!r}
left_out = {left_out!r}
assert sys.argv[1:3] == ["source", "--download-only"]
source, version = sys.argv[3].split("=")
if version not in archive.get(source, {{}}):
    sys.stderr.write("E: no source package " + sys.argv[3] + "\\n")
    sys.exit(100)
with open(source + "_" + version + ".dsc", "w") as file:
    file.write(dscs[source][version])
for name in archive[source][version]:
    if name not in left_out:
        open(name, "w").close()
""")


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    scratch = arguments[0]
    shutil.rmtree(scratch, ignore_errors=True)
    failures = []
    try:
        for number, (case, machine, packages, archive, left_out, wanted, passes) in enumerate(CASES):
            folder = os.path.join(scratch, str(number))
            tools = os.path.join(folder, "bin")
            stand_ins(tools, packages, archive, left_out)
            output = os.path.join(folder, "sources")
            notice_file = os.path.join(folder, "notice")
            environment = dict(os.environ, PATH=tools + os.pathsep + "/usr/bin" + os.pathsep + "/bin")
            done = subprocess.run([sys.executable, TOOL, "--machine", machine, "--output", output,
                                   "--notice", notice_file], env=environment, capture_output=True, text=True,
                                  timeout=60, check=False)
            if passes:
                text = ""
                if os.path.isfile(notice_file):
                    with open(notice_file, encoding="utf-8") as file:
                        text = file.read()
                listed = done.stdout.split()
                fetched = sorted(os.listdir(output)) if os.path.isdir(output) else []
                if done.returncode != 0:
                    failures.append(f"{case}: fails ({done.returncode}): {done.stderr.strip()}")
                elif sorted(listed) != fetched:
                    failures.append(f"{case}: prints {listed}, and fetched {fetched}")
                for phrase in wanted:
                    if phrase not in text:
                        failures.append(f"{case}: the NOTICES paragraph lacks \"{phrase}\":\n{text}")
            else:
                if done.returncode == 0:
                    failures.append(f"{case}: passes, and should fail")
                if os.path.isfile(notice_file):
                    failures.append(f"{case}: fails, and wrote a NOTICES paragraph all the same")
                for phrase in wanted:
                    if phrase not in done.stderr:
                        failures.append(f"{case}: the fault lacks \"{phrase}\": {done.stderr.strip()}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    print(f"{len(CASES)} cases, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
