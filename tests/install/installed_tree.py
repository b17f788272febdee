#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""An installed tree, checked: the build in BUILD installed into a fresh
folder ROOT with `cmake --install`, or, with --deb, that Debian package
unpacked there. The files installed must be exactly the program and its
manual pages, which are upstream's own, and, in the Debian package, the
documents its recipe adds: the copyright file, Debian's changelog and
lintian's overrides. The installed program must run the SESSION (its .in
to its .out, behind the WRAPPER that runs this build's programs, if any), and
`man` must find, from the installed tree alone, the Cyrillic Serbian page
for -L sr, the Latin one for -L sr@latin and the English one for -L en.

Usage: installed_tree.py ROOT (--build BUILD | --deb PACKAGE) --program NAME
           --session NAME --seconds S [--wrapper=WORD]...
"""
import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

RUNNER = Path(__file__).resolve().parent.parent / "run_session.py"

# man falls back to the English page when it finds none for the language
# asked for, so each page is told apart by its own headings and title: the
# texts that the page for a language has, and those it lacks (another
# page's headings). The program's own texts are quoted in ASCII Latin in
# every page.
PAGE_TEXTS = {
    "sr": (("Корисничке команде", "ИМЕ", "СИНОПСИС", "ОПИС", "ИЗЛАЗНИ СТАТУС", "ПРИМЕР", "Unesite redni broj"),
           ("Korisničke komande", "IZLAZNI STATUS", "EXIT STATUS")),
    "sr@latin": (("Korisničke komande", "IME", "SINOPSIS", "OPIS", "IZLAZNI STATUS", "PRIMER", "Unesite redni broj"),
                 ("Корисничке команде", "ИЗЛАЗНИ СТАТУС", "EXIT STATUS")),
    "en": (("User Commands", "NAME", "SYNOPSIS", "EXIT STATUS", "EXAMPLE", "Unesite redni broj"),
           ("IZLAZNI STATUS", "ИЗЛАЗНИ СТАТУС")),
}
PAGES = ("share/man/man1/procesori.1.gz", "share/man/sr/man1/procesori.1.gz", "share/man/sr@latin/man1/procesori.1.gz")
DEBIAN_DOCUMENTS = ("share/doc/procesori/copyright", "share/doc/procesori/changelog.Debian.gz",
                    "share/lintian/overrides/procesori")


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120, **options)
    if done.returncode != 0:
        sys.exit("%s failed (%d):\n%s%s" % (" ".join(command), done.returncode, done.stdout, done.stderr))
    return done.stdout


def main():
    arguments = parse()
    try:
        check(arguments)
    finally:
        shutil.rmtree(arguments.root, ignore_errors=True)


def parse():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--build")
    parser.add_argument("--deb")
    parser.add_argument("--program", default="procesori")
    parser.add_argument("--session", required=True)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--wrapper", action="append", default=[])
    return parser.parse_args()


def check(arguments):
    if not shutil.which("man"):
        print("skipped: man is not installed (Debian package man-db)")
        return
    root = Path(arguments.root)
    if root.exists():
        shutil.rmtree(root)
    expected = {"bin/" + arguments.program, *PAGES}
    if arguments.deb:
        fields = run(["dpkg-deb", "--field", arguments.deb, "Package", "Depends"])
        if "Package: procesori" not in fields or "libc6" not in fields:
            sys.exit("unexpected package fields:\n" + fields)
        run(["dpkg-deb", "-x", arguments.deb, str(root)])
        prefix = root / "usr"
        expected |= set(DEBIAN_DOCUMENTS)
    else:
        run(["cmake", "--install", arguments.build, "--prefix", str(root)])
        prefix = root
    installed = {str(path.relative_to(prefix)) for path in prefix.rglob("*") if not path.is_dir()}
    if installed != expected:
        sys.exit("installed\n  %s\ninstead of\n  %s" % ("\n  ".join(sorted(installed)), "\n  ".join(sorted(expected))))
    session = Path(arguments.session)
    done = subprocess.run([sys.executable, str(RUNNER), "--seconds", str(arguments.seconds), "--sessions",
                           str(session.parent), session.name, "--", *arguments.wrapper,
                           str(prefix / "bin" / arguments.program)], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("the installed program failed its session:\n%s%s" % (done.stdout, done.stderr))
    # MANPATH alone names where man searches: the installed tree, never the
    # system's manuals (man's -M would too, but then looks in no language's
    # folder).
    env = dict(os.environ, MANPATH=str(prefix / "share" / "man"), MANWIDTH="80", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for language, (has, lacks) in PAGE_TEXTS.items():
        done = subprocess.run(["man", "-L", language, "-P", "cat", "procesori"], capture_output=True, text=True,
                              env=env, timeout=60)
        if done.returncode != 0 or done.stderr:
            sys.exit("man -L %s procesori failed (%d):\n%s" % (language, done.returncode, done.stderr))
        for text in has:
            if text not in done.stdout:
                sys.exit('man -L %s procesori lacks "%s", so it is not its page:\n%s' % (language, text, done.stdout))
        for text in lacks:
            if text in done.stdout:
                sys.exit('man -L %s procesori shows "%s", another language\'s page:\n%s' % (language, text, done.stdout))
    print("installed exactly %s; the program runs its session; man -L sr, -L sr@latin and -L en each find their own page"
          % ", ".join(sorted(expected)))


if __name__ == "__main__":
    main()
