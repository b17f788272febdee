#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The program's texts are stated once, in src/menu.cpp; the README and the
three manual pages quote them, by hand, and must quote each exactly: every
text that the dialogue writes (each writeLine's string that is not empty)
must stand in the README and in each page as the build configures it
(BUILD_DIR/doc), rendered as man renders it, whole and word for word,
spaces and line breaks counting as one space.

Usage: texts_quoted.py SOURCE_DIR BUILD_DIR
"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "install"))
from man_page import render  # noqa: E402

PAGES = ("doc/procesori.1", "doc/sr/procesori.1", "doc/sr@latin/procesori.1")


def words(text):
    """TEXT with each run of white space one space, and one at each end."""
    return " %s " % re.sub(r"[ \t\r\n]+", " ", text)


def main():
    source, build = Path(sys.argv[1]), Path(sys.argv[2])
    texts = re.findall(r'writeLine\(out, "([^"]+)"\)', (source / "src" / "menu.cpp").read_text())
    if len(texts) < 10:
        sys.exit("src/menu.cpp: found %d texts of the dialogue, where it writes at least ten:\n%s"
                 % (len(texts), texts))
    documents = [("README.md", words((source / "README.md").read_text()))]
    for page in PAGES:
        _, rendered = render(str(build / page))
        # The terminal's bold and underline: escape sequences, or a
        # character struck over with a backspace.
        rendered = re.sub(".\b", "", re.sub("\x1b\\[[0-9;]*m", "", rendered))
        documents.append((page, words(rendered)))
    missing = ""
    for name, document in documents:
        for text in texts:
            # Whole: between spaces, table bars, quotes, or before a full
            # stop or a comma.
            if not re.search(r'[ |"`]%s[ |"`.,]' % re.escape(text), document):
                missing += '%s does not quote "%s"\n' % (name, text)
    if missing:
        sys.exit("the dialogue's texts, as src/menu.cpp writes them, must stand in each document exactly:\n" + missing)
    print("the README and the three manual pages quote each of the %d texts of the dialogue" % len(texts))


if __name__ == "__main__":
    main()
