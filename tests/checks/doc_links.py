#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the links between the project's Markdown documents.

    doc_links.py SOURCE_DIR
        Every relative link in README.md, CONTRIBUTING.md and doc/*.md must
        name a file or folder that exists, and a #fragment must name a
        heading of the Markdown file it points into (as the usual renderers
        make anchors from headings). Every doc/*.md must be linked from one
        of the two guides, or no reader finds it. Prints each fault with its
        file and line; exit status 1 if there is any.

    doc_links.py --shipped FILE...
        Each FILE, a document as a package ships it, must have only links
        that resolve where it lies: to files and headings beside it.

    doc_links.py --self-test SCRATCH
        Shows that the check finds each kind of fault: builds small document
        trees in SCRATCH (removed afterwards, pass or fail) and runs the
        check on each.
"""
import os
import re
import shutil
import sys
import unicodedata

GUIDES = ("README.md", "CONTRIBUTING.md")

# [text](target) or ![alt](target), the target up to a blank or the closing
# parenthesis, an optional "title" after it; and [label]: target.
INLINE_LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_LINK = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
CODE_SPAN = re.compile(r"(`+).*?\1")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s{0,3}(```|~~~)")


def documents(root):
    names = [name for name in GUIDES if os.path.isfile(os.path.join(root, name))]
    doc = os.path.join(root, "doc")
    if os.path.isdir(doc):
        names += sorted("doc/" + name for name in os.listdir(doc) if name.endswith(".md"))
    return names


def text_lines(path):
    """The lines of a Markdown file outside fenced and indented code blocks,
    with code spans blanked out: a link shown as code is no link."""
    in_fence = False
    previous_blank = True
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.rstrip("\n")
            if FENCE.match(line):
                in_fence = not in_fence
                continue
            indented_code = previous_blank and (line.startswith("    ") or line.startswith("\t"))
            if not line.strip():
                previous_blank = True
            elif not indented_code:
                previous_blank = False
            if in_fence or indented_code:
                continue
            yield number, CODE_SPAN.sub("", line)


def anchor(heading):
    """The anchor a heading gets: its text without markup, lower case,
    without punctuation, blanks turned into hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").replace("*", "").lower()
    kept = "".join(
        c for c in text if c in " -_" or unicodedata.category(c)[0] in "LN")
    return kept.replace(" ", "-")


def anchors(path):
    found = set()
    counts = {}
    for _, line in text_lines(path):
        match = HEADING.match(line)
        if match:
            name = anchor(match.group(2))
            count = counts.get(name, 0)
            counts[name] = count + 1
            found.add(name if count == 0 else f"{name}-{count}")
    return found


def links(path):
    for number, line in text_lines(path):
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1)
        match = REFERENCE_LINK.match(line)
        if match:
            yield number, match.group(1)


def link_faults(root, name, reached):
    """The faults of the links in the document `name` under `root`; every
    file in `root` that a link reaches is added to `reached`."""
    faults = []
    path = os.path.join(root, name)
    for number, target in links(path):
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
            continue  # a URL, checked by no one here
        file_part, _, fragment = target.partition("#")
        target_path = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        where = f"{name}:{number}: {target}"
        if not os.path.exists(target_path):
            faults.append(f"{where}: no such file")
            continue
        if os.path.commonpath([os.path.abspath(root), os.path.abspath(target_path)]) != os.path.abspath(root):
            faults.append(f"{where}: outside the source folder")
            continue
        reached.add(os.path.relpath(target_path, root).replace(os.sep, "/"))
        if fragment:
            if not target_path.endswith(".md"):
                faults.append(f"{where}: an anchor into a file that is not Markdown")
            elif fragment not in anchors(target_path):
                faults.append(f"{where}: no heading has the anchor #{fragment}")
    return faults


def check(root):
    faults = []
    reached = set()
    for name in documents(root):
        faults += link_faults(root, name, reached if name in GUIDES else set())
    for name in documents(root):
        if name.startswith("doc/") and name not in reached:
            faults.append(f"{name}: linked from neither {' nor '.join(GUIDES)}")
    return faults


def self_test(scratch):
    """Each case: the files of a tree, and the fault the check must report
    (None: none at all)."""
    good = {
        "README.md": "# Title\n\n## Getting it\n\nSee [the guide](CONTRIBUTING.md#the-map) and [a](doc/a.md).\n",
        "CONTRIBUTING.md": "# Guide\n\n## The map\n\n[Back](README.md#getting-it), [up](#guide), [src](src/)\n",
        "doc/a.md": "# A\n\n[Readme](../README.md), [twice](#twice-1)\n\n## Twice\n\n## Twice\n",
        "src/main.cpp": "",
    }
    cases = [
        ("links to files, folders and headings that exist", {}, None),
        ("a missing file", {"doc/a.md": "# A\n\n[gone](b.md)\n"}, "doc/a.md:3: b.md: no such file"),
        ("a missing heading", {"README.md": good["README.md"] + "[x](CONTRIBUTING.md#no-map)\n"},
         "README.md:6: CONTRIBUTING.md#no-map: no heading has the anchor #no-map"),
        ("a missing heading in the same file", {"doc/a.md": "# A\n\n[self](#b)\n"},
         "doc/a.md:3: #b: no heading has the anchor #b"),
        ("a reference link to a missing file",
         {"CONTRIBUTING.md": good["CONTRIBUTING.md"] + "\n[ref]: doc/none.md\n"},
         "CONTRIBUTING.md:7: doc/none.md: no such file"),
        ("a document no guide links to", {"doc/b.md": "# B\n"},
         "doc/b.md: linked from neither README.md nor CONTRIBUTING.md"),
        ("links in code are no links",
         {"doc/a.md": "# A\n\n`[x](gone.md)`\n\n    [y](gone.md)\n\n```\n[z](gone.md)\n```\n"}, None),
    ]
    failures = []
    try:
        for description, changes, expected in cases:
            root = os.path.join(scratch, re.sub(r"\W+", "_", description))
            for name, content in {**good, **changes}.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as file:
                    file.write(content)
            faults = check(root)
            if expected is None and faults:
                failures.append(f"{description}: reported {faults}")
            elif expected is not None and faults != [expected]:
                failures.append(f"{description}: expected [{expected!r}], reported {faults}")
            else:
                print(f"ok: {description}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print(f"FAILED: {failure}")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(argv[2])
    if len(argv) >= 3 and argv[1] == "--shipped":
        faults = []
        for path in argv[2:]:
            faults += link_faults(os.path.dirname(os.path.abspath(path)), os.path.basename(path), set())
        for fault in faults:
            print(fault)
        print(f"{len(argv) - 2} shipped documents, {len(faults)} faults")
        return 1 if faults else 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    faults = check(root)
    for fault in faults:
        print(fault)
    names = documents(root)
    print(f"{len(names)} documents, {len(faults)} faults: {', '.join(names)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
