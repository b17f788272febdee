#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Renders a manual page as man would, in a UTF-8 locale, its UTF-8 text
read as such, with every groff warning turned on: any warning or error
fails. The page must name the project's version in its title line and, with
--alphabet, be written in that alphabet alone: "cyrillic" allows no letter
of Serbian's Latin alphabet that has a diacritic (the program's own texts,
quoted in ASCII Latin, have none), "latin" no Cyrillic letter. With --date,
the title line must carry that month and year.

Usage: man_page.py PAGE[.gz] --version VERSION [--alphabet A] [--date "MONTH YEAR"]
"""
import argparse
import gzip
import os
import re
import subprocess
import sys

FOREIGN = {"cyrillic": "čćđšžČĆĐŠŽ", "latin": "абвгдђежзијклљмнњопрстћуфхцчџшАБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШ"}


def render(page):
    """The page's text as groff renders it; fails on any warning."""
    data = open(page, "rb").read()
    if page.endswith(".gz"):
        data = gzip.decompress(data)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    done = subprocess.run(["groff", "-k", "-man", "-ww", "-Tutf8"], input=data, capture_output=True, env=env,
                          timeout=60)
    if done.returncode != 0 or done.stderr:
        raise SystemExit("%s does not render cleanly (%d):\n%s" % (page, done.returncode, done.stderr.decode()))
    return data.decode(), done.stdout.decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--version", required=True)
    parser.add_argument("--alphabet", choices=sorted(FOREIGN))
    parser.add_argument("--date")
    arguments = parser.parse_args()
    source, text = render(arguments.page)
    if arguments.alphabet:
        for line in text.splitlines():
            if any(letter in line for letter in FOREIGN[arguments.alphabet]):
                sys.exit("%s should be in the %s alphabet alone, but renders this line:\n%s"
                         % (arguments.page, arguments.alphabet, line))
    title = re.search(r"^\.TH .*$", source, re.M)
    if not title or not re.search(r'"procesori %s"' % re.escape(arguments.version), title.group(0)):
        sys.exit("%s's title line does not name procesori %s: %s"
                 % (arguments.page, arguments.version, title.group(0) if title else "none"))
    if not re.search(r"procesori %s([^0-9.]|$)" % re.escape(arguments.version), text):
        sys.exit("%s as rendered does not name procesori %s:\n%s" % (arguments.page, arguments.version, text))
    if arguments.date and '"%s"' % arguments.date not in title.group(0):
        sys.exit("%s's title line does not carry the date %s: %s" % (arguments.page, arguments.date, title.group(0)))
    print("%s renders cleanly: %s" % (arguments.page, title.group(0)))


if __name__ == "__main__":
    main()
