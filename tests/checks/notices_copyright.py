#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that debian/copyright states every notice file of the releases.

    notices_copyright.py SOURCE_DIR
        Every file in packaging/notices/ must be named, by itself and not by
        a wildcard, in one Files paragraph of debian/copyright; every file
        such a paragraph names must exist; each holder in its Copyright field
        (the years left out) must be found in the file, and each license its
        License field names must have a License paragraph of its own. Prints
        each fault; exit status 1 if there is any.

    notices_copyright.py --self-test SCRATCH
        Shows that the check finds each kind of fault: builds a small source
        tree in SCRATCH (removed afterwards, pass or fail) for each case and
        runs the check on it.
"""
import os
import re
import shutil
import sys

NOTICES = "packaging/notices"
FIELD = re.compile(r"^([A-Za-z-]+):[ \t]*(.*)$")
LEADING_YEARS = re.compile(r"^(?:(?:\(c\)|\d{4})(?:\s*[-,]\s*\d{4})*[\s,]*)+", re.IGNORECASE)


def paragraphs(text):
    """The paragraphs of a Debian control-style file, each a dict of field
    to its lines (the first line's value, then the continuation lines)."""
    result = []
    current = {}
    field = None
    for line in text.split("\n"):
        if not line.strip():
            if current:
                result.append(current)
            current, field = {}, None
            continue
        if line[0] in " \t" and field:
            current[field].append(line.strip())
            continue
        match = FIELD.match(line)
        if not match:
            current.setdefault("", []).append(line)
            continue
        field = match.group(1).lower()
        current[field] = [match.group(2).strip()]
    if current:
        result.append(current)
    return result


def license_names(expression):
    return [name.strip() for name in re.split(r"\s+(?:and|or)\s+|\s*,\s*", expression) if name.strip()]


def normalised(text):
    return " ".join(text.split())


def faults(root):
    found = []
    try:
        with open(os.path.join(root, "debian", "copyright"), encoding="utf-8") as file:
            stanzas = paragraphs(file.read())
    except OSError as error:
        return [f"debian/copyright: {error.strerror}"]
    folder = os.path.join(root, NOTICES)
    on_disk = sorted(name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name)))
    standalone = {value[0] for stanza in stanzas if "files" not in stanza
                  for key, value in stanza.items() if key == "license" and value[0]}
    named = {}
    for stanza in stanzas:
        patterns = " ".join(stanza.get("files", [])).split()
        ours = [pattern for pattern in patterns if pattern.startswith(NOTICES + "/")]
        if not ours:
            continue
        for pattern in ours:
            name = pattern[len(NOTICES) + 1:]
            if any(character in name for character in "*?"):
                found.append(f"debian/copyright: {pattern}: name each notice file by itself, so that a new one "
                             "needs a paragraph of its own")
                continue
            if name in named:
                found.append(f"debian/copyright: {pattern} is named in two Files paragraphs")
            named[name] = stanza
        license_field = stanza.get("license", [""])
        if not license_field[0]:
            found.append(f"debian/copyright: the paragraph of {' '.join(ours)} has no License")
        elif len(license_field) == 1:
            for name in license_names(license_field[0]):
                if name not in standalone:
                    found.append(f"debian/copyright: the license {name} of {' '.join(ours)} has no License "
                                 "paragraph of its own")
        holders = [holder for holder in stanza.get("copyright", []) if holder]
        if not holders:
            found.append(f"debian/copyright: the paragraph of {' '.join(ours)} has no Copyright")
        for pattern in ours:
            name = pattern[len(NOTICES) + 1:]
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                found.append(f"debian/copyright: {pattern} does not exist")
                continue
            with open(path, encoding="utf-8") as file:
                text = normalised(file.read())
            for holder in holders:
                who = normalised(LEADING_YEARS.sub("", holder))
                if who not in text:
                    found.append(f"debian/copyright: the holder \"{who}\" of {pattern} is not in that file")
    for name in on_disk:
        if name not in named:
            found.append(f"{NOTICES}/{name}: debian/copyright has no Files paragraph that names it")
    return found


def check(root):
    problems = faults(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("debian/copyright states every file of " + NOTICES)
    return 1 if problems else 0


GOOD_COPYRIGHT = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *
Copyright: 2026 The developers
License: Expat

Files: packaging/notices/one.txt
Copyright: 2020-2022 Ada Lovelace
           2021, 2023 Example Corp.
License: Expat or Apache-2.0

Files: packaging/notices/two.txt
Copyright: 1999 Charles Babbage
License: Expat

License: Expat
 Permission is hereby granted.

License: Apache-2.0
 See /usr/share/common-licenses/Apache-2.0.
"""
GOOD_NOTICES = {
    "one.txt": "one, from its copyright file:\n\nCopyright (c) 2020-2022, Ada\n  Lovelace\nCopyright 2021 Example Corp.\n",
    "two.txt": "two:\nCopyright (C) 1999 Charles Babbage\n",
}

# (case, change to the copyright file as (old, new), extra notice files,
# notice files removed, the fault expected in the output or None)
SELF_TEST_CASES = [
    ("as it should be", None, {}, [], None),
    ("a notice file added without its paragraph", None, {"three.txt": "Copyright 2001 Grace Hopper\n"}, [],
     "packaging/notices/three.txt: debian/copyright has no Files paragraph"),
    ("the folder named by a wildcard",
     ("Files: packaging/notices/two.txt", "Files: packaging/notices/*"), {}, [], "name each notice file by itself"),
    ("a paragraph for a file that is gone", None, {}, ["two.txt"], "packaging/notices/two.txt does not exist"),
    ("a holder the file does not hold", ("1999 Charles Babbage", "1999 Charles Babbage\n           2000 Alan Turing"),
     {}, [], "the holder \"Alan Turing\" of packaging/notices/two.txt"),
    ("a license without its paragraph", ("License: Expat or Apache-2.0", "License: Expat or BSL-1.0"), {}, [],
     "the license BSL-1.0 of packaging/notices/one.txt"),
    ("a paragraph without Copyright", ("Copyright: 1999 Charles Babbage\n", ""), {}, [],
     "the paragraph of packaging/notices/two.txt has no Copyright"),
    ("a file named twice", ("Files: packaging/notices/two.txt", "Files: packaging/notices/two.txt packaging/notices/one.txt"),
     {}, [], "packaging/notices/one.txt is named in two Files paragraphs"),
]


def self_test(scratch):
    failures = []
    try:
        for case, change, extra, removed, expected in SELF_TEST_CASES:
            root = os.path.join(scratch, re.sub(r"\W+", "_", case))
            os.makedirs(os.path.join(root, "debian"))
            os.makedirs(os.path.join(root, NOTICES))
            copyright_text = GOOD_COPYRIGHT
            if change:
                if change[0] not in copyright_text:
                    failures.append(f"{case}: the case's change does not apply")
                    continue
                copyright_text = copyright_text.replace(change[0], change[1], 1)
            with open(os.path.join(root, "debian", "copyright"), "w", encoding="utf-8") as file:
                file.write(copyright_text)
            for name, text in {**GOOD_NOTICES, **extra}.items():
                if name not in removed:
                    with open(os.path.join(root, NOTICES, name), "w", encoding="utf-8") as file:
                        file.write(text)
            found = faults(root)
            if expected is None and found:
                failures.append(f"{case}: faults found in a tree without any: {found}")
            elif expected is not None and not any(expected in fault for fault in found):
                failures.append(f"{case}: expected a fault with \"{expected}\", found {found}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(failure)
    print(f"{len(SELF_TEST_CASES) - len(failures)} of {len(SELF_TEST_CASES)} cases as expected")
    return 1 if failures else 0


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--self-test":
        return self_test(arguments[1])
    if len(arguments) == 1:
        return check(arguments[0])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
