#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a Windows program as it ships: stripped (no symbol table, no
debug sections), without a link time stamp in its header, and with a
version resource naming the product, its version, its description (the
package's summary) and its license.

Usage: windows_program_check.py PROGRAM.exe VERSION DESCRIPTION
"""
import sys

import pefile


def main():
    path, version, description = sys.argv[1], sys.argv[2], sys.argv[3]
    pe = pefile.PE(path)
    problems = []
    header = pe.FILE_HEADER
    if header.PointerToSymbolTable or header.NumberOfSymbols:
        problems.append("not stripped: it has a symbol table")
    debug = [s.Name.rstrip(b"\0").decode() for s in pe.sections if s.Name.startswith(b".debug") or s.Name.startswith(b"/")]
    if debug:
        problems.append("not stripped: debug sections " + ", ".join(debug))
    if header.TimeDateStamp != 0:
        problems.append("its header carries the time stamp %d" % header.TimeDateStamp)

    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    wanted = {"FileVersion": version, "ProductVersion": version, "ProductName": "procesori",
              "OriginalFilename": "procesori.exe", "FileDescription": description}
    for key, value in wanted.items():
        if strings.get(key) != value:
            problems.append("version resource: %s is %r, not %r" % (key, strings.get(key), value))
    if "MIT" not in strings.get("LegalCopyright", ""):
        problems.append("version resource: LegalCopyright %r names no MIT license" % strings.get("LegalCopyright"))
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    numbers = [int(n) for n in version.split(".")] + [0]
    if fixed is None or (fixed.FileVersionMS, fixed.FileVersionLS) != (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]):
        problems.append("version resource: the numeric file version is not %s.0" % version)

    for problem in problems:
        print(path + ": " + problem)
    if not problems:
        print("%s: stripped, no time stamp, version resource %s" % (path, strings))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
