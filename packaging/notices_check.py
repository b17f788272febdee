#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that a release file's NOTICES covers every component its program
holds, as the linker saw it.

    notices_check.py --notices NOTICES [--link-map MAP]... [--source-map MAP]...
                     [--notice-dir DIR] [--expect COMPONENT]...

A link map (`-Wl,--Map=FILE` of GNU ld or of wasm-ld) names every archive
member and object file that the link took in; a JavaScript source map (the
web page's xterm.js) names every module bundled into it. Each is put down
to its component (the table COMPONENTS below), and each component's notice,
the file DIR/NAME.txt (DIR is packaging/notices beside this script unless
given), must be found whole in NOTICES. The project's own objects need no
notice (LICENSE is its own). An object from outside the build that belongs
to no known component fails too, since its license is unknown. With
--expect, the named components must be among those found, so that a map
that stops showing them (or a map of another program) fails.

Prints each component found, with an object that brought it in; exits 1
naming each component whose notice is missing, 0 when none is.

As a module: components(link_maps, source_maps) gives {component: object},
and missing_notices(found, notices_text, notice_dir) the components whose
notice is not in the text.
"""
import argparse
import json
import os
import posixpath
import re
import sys

NOTICE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notices")

# component: the notice files of which one must be in NOTICES (the GCC
# runtime's is quoted from the copyright file of the compiler that linked it).
NOTICES = {
    "glibc": ["glibc"],
    "gcc-runtime": ["gcc-runtime", "gcc-runtime-mingw-w64"],
    "ryu": ["ryu"],
    "mingw-w64-runtime": ["mingw-w64-runtime"],
    "gdtoa": ["gdtoa"],
    "winpthreads": ["winpthreads"],
    "fast_float": ["fast_float"],
    "wasi-libc": ["wasi-libc"],
    "libc++": ["libcxx"],
    "xterm.js": ["xterm"],
    "vscode": ["vscode"],
}
NAMES = {
    "glibc": "the GNU C Library",
    "gcc-runtime": "libgcc and libstdc++",
    "ryu": "libstdc++'s Ryu, in std::to_chars",
    "mingw-w64-runtime": "the mingw-w64 runtime",
    "gdtoa": "David M. Gay's gdtoa, in the mingw-w64 runtime",
    "winpthreads": "mingw-w64's POSIX threads",
    "fast_float": "fast_float's templates",
    "wasi-libc": "the WASI C library",
    "libc++": "LLVM's libc++, libc++abi and compiler-rt's builtins",
    "xterm.js": "xterm.js",
    "vscode": "VS Code's modules in xterm.js",
}

# What a linked object is, by its path, "ARCHIVE(MEMBER)" for an archive's
# member: the first rule of LIBRARIES that matches names its library, and
# every rule of PARTS that matches adds a component that the library holds
# in some of its members.
LIBRARIES = [
    ("libc++", re.compile(r"/lib(c\+\+|c\+\+abi|c\+\+experimental|unwind)\.a\(|/libclang_rt\.builtins[^/]*\.a\(")),
    ("wasi-libc", re.compile(r"/wasm32-wasi/[^/]*\.(a\(|o$)")),
    ("winpthreads", re.compile(r"-w64-mingw32/lib/lib(win)?pthread\.a\(")),
    ("mingw-w64-runtime", re.compile(r"-w64-mingw32/lib/[^/]*\.(a\(|o$)")),
    ("gcc-runtime", re.compile(r"^/usr/lib/gcc(-cross)?/[^/]+/[^/]+/[^/]*\.(a\(|o$)")),
    ("glibc", re.compile(r"^/usr/(lib/)?[^/]+-linux-gnu[^/]*/(lib/)?"
                         r"((libc|libm|libmvec|libpthread|libdl|librt|libresolv|libutil|libanl|libc_nonshared)(-[0-9.]+)?\.a\("
                         r"|(crt1|rcrt1|Scrt1|gcrt1|grcrt1|Mcrt1|crti|crtn)\.o$)")),
]
GDTOA_MEMBERS = ("dmisc|dtoa|g__fmt|g_dfmt|g_ffmt|g_xfmt|gdtoa|gethex|gmisc|hd_init|hexnan|misc|qnan|smisc|"
                 "strtodg|strtodnrp|strtof|strtopx|sum|ulp|mingw_pformat")
PARTS = [
    # std::to_chars of floating-point numbers.
    ("ryu", re.compile(r"/libstdc\+\+\.a\(floating_to_chars\.o\)$")),
    # David M. Gay's conversions, and the printf built on them; mingw-w64
    # names each member after its archive first.
    ("gdtoa", re.compile(r"/libmingwex\.a\((?:[^()/]*-)?(" + GDTOA_MEMBERS + r")\.o\)$")),
    # fast_float is headers only: its code comes in with the objects of the
    # library that includes it.
    ("fast_float", re.compile(r"(^|/)libprocesori_core\.a\(")),
]
# The modules of a source map, by their path after the bundler's prefix.
MODULES = [
    ("vscode", re.compile(r"^webpack://@xterm/xterm/(\./)?out/vs/")),
    ("xterm.js", re.compile(r"^webpack://@xterm/xterm/")),
]
PROJECT = "procesori"

ARCHIVE_MEMBER = re.compile(r"([^\s()]+\.a)\(([^\s()]+)\)")
# GNU ld names every object file it loads on a LOAD line; wasm-ld names
# each input before the symbols it gave, as "FILE:(SYMBOL)".
GNU_OBJECT = re.compile(r"^LOAD (\S+\.o(?:bj)?)$")
WASM_OBJECT = re.compile(r"(?:^|\s)([^\s()]+\.o(?:bj)?):\(")


class CheckError(Exception):
    pass


def normalised_path(path):
    return posixpath.normpath(path) if path.startswith("/") else path


def linked_objects(text):
    """Every archive member ("ARCHIVE(MEMBER)") and object file a link map
    names, each once, in the order first named."""
    seen = {}
    for line in text.splitlines():
        for archive, member in ARCHIVE_MEMBER.findall(line):
            seen.setdefault(f"{normalised_path(archive)}({member})", None)
        for pattern in (GNU_OBJECT, WASM_OBJECT):
            for path in pattern.findall(line):
                seen.setdefault(normalised_path(path), None)
    return list(seen)


def object_components(path):
    """The components that an object of the link holds; the project's own
    (a relative path, in the build folder) holds only the project's code,
    but for the parts matched."""
    found = [name for name, pattern in PARTS if pattern.search(path)]
    if not path.startswith("/"):
        return [PROJECT] + found
    for name, pattern in LIBRARIES:
        if pattern.search(path):
            return [name] + found
    raise CheckError(f"{path}: an object of no known component was linked in; name its component and notice "
                     "in packaging/notices_check.py")


def module_component(source):
    for name, pattern in MODULES:
        if pattern.search(source):
            return name
    raise CheckError(f"{source}: a module of no known component is bundled; name its component and notice "
                     "in packaging/notices_check.py")


def components(link_maps=(), source_maps=()):
    """{component: the first object or module that brought it in}."""
    found = {}
    for path in link_maps:
        with open(path, encoding="utf-8", errors="replace") as file:
            objects = linked_objects(file.read())
        if not objects:
            raise CheckError(f"{path}: no linked object found; is it a linker's map?")
        for item in objects:
            for component in object_components(item):
                found.setdefault(component, item)
    for path in source_maps:
        try:
            with open(path, encoding="utf-8") as file:
                sources = json.load(file).get("sources", [])
        except (OSError, ValueError) as error:
            raise CheckError(f"{path}: not a source map: {error}") from error
        if not sources:
            raise CheckError(f"{path}: the source map names no module")
        for source in sources:
            found.setdefault(module_component(source), source)
    return found


def squeezed(text):
    return " ".join(text.split())


def missing_notices(found, notices_text, notice_dir=NOTICE_DIR):
    """[(component, object, notice names)] for each component found whose
    notice is not whole in notices_text."""
    text = squeezed(notices_text)
    missing = []
    for component, item in found.items():
        if component == PROJECT:
            continue
        names = NOTICES[component]
        present = False
        for name in names:
            path = os.path.join(notice_dir, name + ".txt")
            with open(path, encoding="utf-8") as file:
                if squeezed(file.read()) in text:
                    present = True
        if not present:
            missing.append((component, item, names))
    return missing


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--notices", required=True, help="the release file's NOTICES")
    parser.add_argument("--link-map", action="append", default=[], help="a linker's map of the program")
    parser.add_argument("--source-map", action="append", default=[], help="a source map of bundled JavaScript")
    parser.add_argument("--notice-dir", default=NOTICE_DIR, help="the notice files, NAME.txt")
    parser.add_argument("--expect", action="append", default=[], choices=sorted(NOTICES) + [PROJECT],
                        help="a component that must be among those found")
    options = parser.parse_args(arguments)
    if not options.link_map and not options.source_map:
        parser.error("give a --link-map or a --source-map")
    try:
        with open(options.notices, encoding="utf-8") as file:
            notices_text = file.read()
        found = components(options.link_map, options.source_map)
        missing = missing_notices(found, notices_text, options.notice_dir)
    except (OSError, CheckError) as error:
        print(f"notices_check: {error}", file=sys.stderr)
        return 1
    for component, item in sorted(found.items()):
        print(f"{component}: {item}")
    status = 0
    for component in options.expect:
        if component not in found:
            print(f"notices_check: {component} was expected in the program, and no object of it was found",
                  file=sys.stderr)
            status = 1
    for component, item, names in missing:
        print(f"notices_check: {options.notices} lacks the notice of {component} ({NAMES[component]}: "
              f"{' or '.join(name + '.txt' for name in names)}), whose {item} is in the program", file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
