#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The package's description is upstream's: SUMMARY, project()'s
DESCRIPTION, and packaging/description.txt. debian/control states its own
copy, which must say the same: the summary word for word, and the text line
for line (a line " ." is an empty line).

Usage: package_description.py SOURCE_DIR SUMMARY
"""
import re
import sys
from pathlib import Path


def debian_description(control):
    """The summary and the text of the binary package's Description field."""
    summary, lines, inside = "", [], False
    for line in control.splitlines():
        head = re.match(r"^Description: (.+)$", line)
        if head:
            summary, inside = head.group(1), True
        elif inside and line == " .":
            lines.append("")
        elif inside and line.startswith(" "):
            lines.append(line[1:])
        else:
            inside = False
    return summary, "\n".join(lines).strip()


def main():
    source, summary = Path(sys.argv[1]), sys.argv[2]
    control = source / "debian" / "control"
    if not control.exists():
        print("skipped: %s has no debian/, which the source release leaves to the Debian source package" % source)
        return
    upstream = (source / "packaging" / "description.txt").read_text().strip()
    debian_summary, debian_text = debian_description(control.read_text())
    if debian_summary != summary:
        sys.exit('debian/control\'s summary "%s" is not project()\'s DESCRIPTION "%s"' % (debian_summary, summary))
    if debian_text != upstream:
        sys.exit("debian/control's description is not packaging/description.txt:\n%s\n---\n%s" % (debian_text, upstream))
    print("debian/control states the upstream description: %s" % summary)


if __name__ == "__main__":
    main()
