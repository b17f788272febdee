# SPDX-License-Identifier: MIT
"""The kinds of release file, each stated once: the one table that switches
a kind on. The release tool makes, and its checks check, exactly the kinds
listed here; a new kind, or a new notice of one, is a line here.

Each kind has
- name: how the tool, its checks and the tests call it;
- preset: the configure preset whose build makes its program (the source
  kind's files come from the commit, and its Debian package builds itself);
- made_by: the facts of a build (its system, whether it links statically,
  its processor) by which `dist` knows which kind a build makes;
- archive: "source" (the source release and the packages made from it),
  "zip" or "tar.gz";
- stem: the release file's name without its extension, and its one folder,
  {version} being the project's;
- sums: its checksum file's name, of that kind's own, so that all the
  release files can lie in one folder;
- target: the build's target that makes what the kind packs;
- program: the program's name in the build folder and in the archive;
- members: the files in its one folder, in the archive's order (a zip's
  as given; GNU tar sorts a tar's by name);
- notices: the files packaging/notices/NAME.txt that its NOTICES quotes,
  in order, under intro, each after separator ({name} is its NAME);
- glibc_source: for a static download, the machine whose linked glibc's
  Debian source packages lie beside it among the release files
  (packaging/glibc_source.py), named in its NOTICES.
"""
from dataclasses import dataclass, field

WINDOWS_INTRO = ("procesori.exe holds, beside the project's own code (see LICENSE), code of these components, "
                 "each under the license that follows its name.\n")
WEB_INTRO = ("The web page carries, besides procesori (see LICENSE), the code of these components, "
             "under these licenses.\n")
STATIC_INTRO = """The program procesori is under the MIT license (see LICENSE). It is linked statically, so the
code of these components is part of it, each under its own license, whose text follows below:

- glibc, the GNU C Library, under the GNU Lesser General Public License 2.1 or later. Its terms
  for a program linked with the library are met thus: the program's whole source, with the build
  that links it, is the source release procesori-{version}.tar.gz, published beside this archive,
  so anyone may change the program, rebuild it and relink it against another glibc, or one of their
  own making (its README's run command links it dynamically; its presets linux-x86_64 and
  linux-arm64 make this archive). glibc's own source is Debian's source package glibc of the
  version named below (`apt-get source glibc`, or snapshot.debian.org).
- libstdc++ and libgcc, the runtime of GCC, under the GNU General Public License 3 or later with
  the GCC Runtime Library Exception 3.1, which lets a program compiled by GCC be conveyed under
  terms of its own.
- Ryu, Ulf Adams' conversion of floating-point numbers to text, which libstdc++ holds, under the
  Apache License 2.0 or the Boost Software License 1.0.
- fast_float, under the MIT license or the Apache License 2.0.
"""
# The manual pages of a static download: the build's configured page, and
# where the archive holds it.
STATIC_PAGES = (("doc/procesori.1", "man/man1/procesori.1"),
                ("doc/sr/procesori.1", "man/sr/man1/procesori.1"),
                ("doc/sr@latin/procesori.1", "man/sr@latin/man1/procesori.1"))
STATIC_MEMBERS = ("LICENSE", "NOTICES", "README.md", *(page for _, page in STATIC_PAGES), "procesori")


@dataclass(frozen=True)
class Kind:
    name: str
    preset: str
    made_by: dict
    archive: str
    stem: str
    sums: str
    program: str = ""
    notices: tuple = ()
    intro: str = ""
    separator: str = ""
    members: tuple = field(default=())
    target: str = "procesori"
    glibc_source: str = ""


KINDS = (
    Kind(name="source", preset="default", made_by={"system": "Linux", "static": False, "cross": False},
         archive="source", stem="procesori-{version}", sums="procesori-{version}-SHA256SUMS"),
    Kind(name="windows", preset="windows", made_by={"system": "Windows"},
         archive="zip", stem="procesori-{version}-win64", sums="procesori-{version}-win64-SHA256SUMS",
         program="procesori.exe", members=("NOTICES", "procesori.exe", "README.md", "LICENSE"),
         notices=("winpthreads", "mingw-w64-runtime", "gdtoa", "gcc-runtime-mingw-w64", "ryu", "fast_float"),
         intro=WINDOWS_INTRO, separator="\n" + "=" * 72 + "\n\n"),
    Kind(name="web", preset="wasi", made_by={"system": "WASI"},
         archive="zip", stem="procesori-{version}-web", sums="procesori-{version}-web-SHA256SUMS",
         program="procesori.wasm", target="web_page", members=("LICENSE", "NOTICES", "README.md", "index.html"),
         notices=("xterm", "xterm-addon-fit", "vscode", "wasi-libc", "libcxx", "fast_float"),
         intro=WEB_INTRO, separator="\n" + "=" * 78 + "\n\n"),
    Kind(name="linux-x86_64", preset="linux-x86_64", made_by={"system": "Linux", "static": True, "processor": "x86_64"},
         archive="tar.gz", stem="procesori-{version}-linux-x86_64", sums="procesori-{version}-linux-x86_64-SHA256SUMS",
         program="procesori", members=STATIC_MEMBERS, notices=("glibc", "gcc-runtime", "ryu", "fast_float"),
         intro=STATIC_INTRO, separator="\n\n======== {name} ========\n\n", glibc_source="x86_64"),
    # Without its glibc's source as yet: Debian's arm64 cross libc is built
    # from cross-toolchain-base 66 with glibc 2.36-8, and the mirror that
    # these builds reach answers 404 for both of their tarballs
    # (glibc_source.py --machine arm64 says so).
    Kind(name="linux-arm64", preset="linux-arm64", made_by={"system": "Linux", "static": True, "processor": "aarch64"},
         archive="tar.gz", stem="procesori-{version}-linux-arm64", sums="procesori-{version}-linux-arm64-SHA256SUMS",
         program="procesori", members=STATIC_MEMBERS, notices=("glibc", "gcc-runtime", "ryu", "fast_float"),
         intro=STATIC_INTRO, separator="\n\n======== {name} ========\n\n"),
)


def kind(name):
    for each in KINDS:
        if each.name == name:
            return each
    raise SystemExit("no release kind named %s; there are: %s" % (name, " ".join(k.name for k in KINDS)))


def kind_of_build(facts):
    """The kind that a build with these facts makes, or None."""
    for each in KINDS:
        if all(facts.get(key) == value for key, value in each.made_by.items()):
            return each
    return None
