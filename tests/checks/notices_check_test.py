#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests packaging/notices_check.py.

    notices_check_test.py --scratch DIR --notices NAME... [--shipped FILE]
                          [--link-map MAP] [--source-map MAP] [--expect COMPONENT]...
        On a build's real maps: the NOTICES made of the notice files NAME
        (packaging/notices/NAME.txt, those the release file's NOTICES
        carries) passes, and so does FILE, the NOTICES the build ships, if
        given; then, for each component found and each one expected, the
        same NOTICES without that component's notice must fail, naming it.

    notices_check_test.py --scratch DIR --self-test
        On small maps of each kind (GNU ld's, wasm-ld's, a source map): each
        case's components, and the faults it must find.

SCRATCH is removed afterwards, pass or fail.
"""
import argparse
import contextlib
import importlib.util
import io
import os
import shutil
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
module_file = importlib.util.spec_from_file_location("notices_check", os.path.join(SOURCE_DIR, "packaging", "notices_check.py"))
notices_check = importlib.util.module_from_spec(module_file)
module_file.loader.exec_module(notices_check)
NOTICE_DIR = notices_check.NOTICE_DIR


def run_check(arguments):
    """(status, output) of the check's command line."""
    output = io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(output):
        status = notices_check.main(arguments)
    return status, output.getvalue()


def write_notices(path, names):
    parts = []
    for name in names:
        with open(os.path.join(NOTICE_DIR, name + ".txt"), encoding="utf-8") as file:
            parts.append(file.read())
    with open(path, "w", encoding="utf-8") as file:
        file.write("The program holds these components.\n\n" + "\n======\n\n".join(parts))


def real_maps(options, scratch):
    failures = []
    maps = [argument for path in options.link_map for argument in ("--link-map", path)]
    maps += [argument for path in options.source_map for argument in ("--source-map", path)]
    expected = [argument for component in options.expect for argument in ("--expect", component)]
    full = os.path.join(scratch, "NOTICES")
    write_notices(full, options.notices)
    status, output = run_check(["--notices", full] + maps + expected)
    print(output, end="")
    if status != 0:
        failures.append(f"the full NOTICES ({' '.join(options.notices)}) fails the check")
    if options.shipped:
        status, output = run_check(["--notices", options.shipped] + maps + expected)
        if status != 0:
            failures.append(f"the NOTICES the build ships, {options.shipped}, fails the check:\n{output}")
    found = notices_check.components(options.link_map, options.source_map)
    table = sorted(set(found) - {notices_check.PROJECT} | set(options.expect))
    for component in table:
        taken_out = notices_check.NOTICES[component]
        kept = [name for name in options.notices if name not in taken_out]
        partial = os.path.join(scratch, "NOTICES-without-" + taken_out[0])
        write_notices(partial, kept)
        status, output = run_check(["--notices", partial] + maps)
        named = f"lacks the notice of {component} " in output
        print(f"without {' or '.join(taken_out)}: {'fails, naming ' + component if status and named else 'NOT CAUGHT'}")
        if status == 0 or not named:
            failures.append(f"NOTICES without the notice of {component} passes, or the fault does not name it:\n{output}")
    return failures


GNU_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(floating_to_chars.o)
                              libprocesori_core.a(price.cpp.o) (_ZSt8to_charsPcS_d)
/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/libc.a(printf.o)
                              CMakeFiles/procesori.dir/src/main.cpp.o (printf)

Linker script and memory map

LOAD /usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/rcrt1.o
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o
LOAD CMakeFiles/procesori.dir/src/main.cpp.o
LOAD libprocesori_core.a
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a
LOAD linker stubs
"""
MINGW_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/x86_64-w64-mingw32/lib/libmingwex.a(lib64_libmingwex_a-strtodg.o)
                              libprocesori_core.a(price.cpp.obj) (strtod)
/usr/x86_64-w64-mingw32/lib/libmingwex.a(lib64_libmingwex_a-wctob.o)
                              libprocesori_core.a(price.cpp.obj) (wctob)

LOAD /usr/lib/gcc/x86_64-w64-mingw32/12-posix/../../../../x86_64-w64-mingw32/lib/crt2.o
"""
WASM_MAP = """    Addr      Off     Size Out     In      Symbol
       -      7f5       1c         /usr/lib/wasm32-wasi/crt1-command.o:(_start)
       -      811       10         CMakeFiles/procesori.dir/src/main.cpp.obj:(__original_main)
       -      900       20         /usr/lib/wasm32-wasi/libc++.a(string.cpp.o):(_ZNSt3__112basic_string)
       -      a00       20         /usr/lib/wasm32-wasi/libc.a(printf.o):(printf)
"""
SOURCE_MAP = ('{"version": 3, "sources": ["webpack://@xterm/xterm/webpack/universalModuleDefinition", '
              '"webpack://@xterm/xterm/./src/browser/Terminal.ts", '
              '"webpack://@xterm/xterm/./out/vs/base/common/lifecycle.js"]}')

# (case, link map, source map, NOTICES' notice files, components that must
# be found, the fault expected in the output or None)
SELF_TEST_CASES = [
    ("a static program, every notice given", GNU_MAP, None, ["glibc", "gcc-runtime", "ryu", "fast_float"],
     ["glibc", "gcc-runtime", "ryu", "fast_float", "procesori"], None),
    ("a static program without Ryu's notice", GNU_MAP, None, ["glibc", "gcc-runtime", "fast_float"],
     [], "lacks the notice of ryu "),
    ("a static program without glibc's notice", GNU_MAP, None, ["gcc-runtime", "ryu", "fast_float"],
     [], "lacks the notice of glibc "),
    ("gdtoa's members apart from the rest of libmingwex", MINGW_MAP, None,
     ["mingw-w64-runtime", "gdtoa", "fast_float"], ["gdtoa", "mingw-w64-runtime"], None),
    ("a Windows program without gdtoa's notice", MINGW_MAP, None, ["mingw-w64-runtime", "fast_float"],
     [], "lacks the notice of gdtoa "),
    ("a Windows program without the mingw-w64 runtime's notice", MINGW_MAP, None, ["gdtoa", "fast_float"],
     [], "lacks the notice of mingw-w64-runtime "),
    ("a module and xterm.js, every notice given", WASM_MAP, SOURCE_MAP, ["wasi-libc", "libcxx", "xterm", "vscode"],
     ["wasi-libc", "libc++", "xterm.js", "vscode"], None),
    ("xterm.js without VS Code's notice", WASM_MAP, SOURCE_MAP, ["wasi-libc", "libcxx", "xterm"],
     [], "lacks the notice of vscode "),
    ("a module without libc++'s notice", WASM_MAP, None, ["wasi-libc"], [], "lacks the notice of libc++ "),
    ("an object of no known component", GNU_MAP + "LOAD /usr/lib/x86_64-linux-gnu/libgtest.a\n"
     "/usr/lib/x86_64-linux-gnu/libgtest.a(gtest-all.cc.o)\n", None, ["glibc", "gcc-runtime", "ryu", "fast_float"],
     [], "libgtest.a(gtest-all.cc.o): an object of no known component"),
    ("a module of no known package", None, SOURCE_MAP.replace('"]}', '", "webpack://other/./index.js"]}'),
     ["xterm", "vscode"], [], "webpack://other/./index.js: a module of no known component"),
    ("a map that names no object", "this is no map\n", None, ["glibc"], [], "no linked object found"),
    ("an expected component not in the program", WASM_MAP, None, ["wasi-libc", "libcxx"], [],
     "mingw-w64-runtime was expected in the program"),
]


def self_test(scratch):
    failures = []
    os.makedirs(scratch)
    for number, (case, link_map, source_map, names, wanted, expected) in enumerate(SELF_TEST_CASES):
        arguments = []
        for kind, text in (("link-map", link_map), ("source-map", source_map)):
            if text is not None:
                path = os.path.join(scratch, f"{number}.{kind}")
                with open(path, "w", encoding="utf-8") as file:
                    file.write(text)
                arguments += [f"--{kind}", path]
        notices = os.path.join(scratch, f"{number}.NOTICES")
        write_notices(notices, names)
        if expected and "was expected" in expected:
            arguments += ["--expect", "mingw-w64-runtime"]
        status, output = run_check(["--notices", notices] + arguments)
        if expected is None:
            if status != 0:
                failures.append(f"{case}: the check fails:\n{output}")
            for component in wanted:
                if not any(line.startswith(component + ": ") for line in output.splitlines()):
                    failures.append(f"{case}: {component} is not among the components found:\n{output}")
        elif status == 0 or expected not in output:
            failures.append(f"{case}: expected a failure with \"{expected}\", got status {status}:\n{output}")
    print(f"{len(SELF_TEST_CASES) - len(failures)} of {len(SELF_TEST_CASES)} cases as expected")
    return failures


def main(arguments):
    parser = argparse.ArgumentParser()
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--notices", nargs="*", default=[])
    parser.add_argument("--shipped")
    parser.add_argument("--link-map", action="append", default=[])
    parser.add_argument("--source-map", action="append", default=[])
    parser.add_argument("--expect", action="append", default=[])
    options = parser.parse_args(arguments)
    shutil.rmtree(options.scratch, ignore_errors=True)
    try:
        if options.self_test:
            failures = self_test(options.scratch)
        else:
            if not options.notices or not (options.link_map or options.source_map):
                parser.error("give the notice files' names and a map")
            for path in options.link_map + options.source_map:
                if not os.path.isfile(path):
                    print(f"{path} was not made: build the program (the map comes from PROCESORI_LINK_MAP)")
                    return 1
            os.makedirs(options.scratch)
            failures = real_maps(options, options.scratch)
    finally:
        shutil.rmtree(options.scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
