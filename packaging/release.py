#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The release tool: makes the release files of the kinds in
release_kinds.py, with their notices and checksum files, and runs the
checks of them.

  release.py make --out DIR [--kind NAME]... [--builds DIR]
      every kind's files (or those named) into DIR; a kind's program is
      built by its preset, configured in DIR's sibling builds/PRESET (or in
      --builds DIR/PRESET)
  release.py dist --out DIR --build BUILD --system NAME --static BOOL
                  --processor NAME --cross BOOL
      the `dist` target: the files of the kind that the build BUILD makes
  release.py web-zip --build DIR --out ZIP --work DIR
      the web page's zip, which the WASI build makes beside its page
  release.py check NAME --files DIR --scratch DIR [--chroot DIR] [--seconds S]
      one check of the release files in DIR (`release.py check --list`)

Every file is the same bytes from every run on one commit: from any folder,
under any umask, in any time zone and locale."""
import argparse
import os
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
# The tool runs from the source tree, which it leaves as it found it: no
# bytecode beside its modules, nor beside those its checks run.
sys.dont_write_bytecode = True
os.environ["PYTHONDONTWRITEBYTECODE"] = "1"

import release_archives  # noqa: E402
import release_source  # noqa: E402
from release_common import SOURCE_DIR, Failure, Skipped, cores, fresh, project, run, say, write_sums  # noqa: E402
from release_kinds import KINDS, kind, kind_of_build  # noqa: E402


def build_preset(each, builds):
    """The build of EACH's preset, in BUILDS/PRESET: the program alone, as it
    ships, without the tests."""
    folder = Path(builds) / each.preset
    run(["cmake", "--preset", each.preset, "-B", folder, "-DBUILD_TESTING=OFF"], cwd=SOURCE_DIR)
    run(["cmake", "--build", folder, "-j", str(cores()), "--target", each.target], cwd=SOURCE_DIR)
    return folder


def make_kind(each, out, work, version, summary, build):
    """EACH's release files into OUT, and its checksum file; their names."""
    before = set(os.listdir(out))
    work = fresh(Path(work) / each.name)
    if each.archive == "source":
        release_source.make(out, work, version, summary)
    elif each.name == "windows":
        release_archives.windows_zip(each, out, work, version, build)
    elif each.name == "web":
        stem = each.stem.format(version=version)
        release_archives.web_zip(each, out / (stem + ".zip"), work, version, build)
    else:
        release_archives.static_archive(each, out, work, version, build)
    shutil.rmtree(work)
    made = sorted(set(os.listdir(out)) - before)
    sums = each.sums.format(version=version)
    say("release files of %s in %s:\n%s" % (each.name, out, write_sums(out, made, sums)))
    return made + [sums]


def make(arguments):
    version, summary = project()
    out = Path(arguments.out).resolve()
    builds = Path(arguments.builds).resolve() if arguments.builds else out.parent / "builds"
    chosen = [kind(name) for name in arguments.kind] if arguments.kind else list(KINDS)
    fresh(out)
    work = out.parent / (out.name + "-work")
    for each in chosen:
        build = build_preset(each, builds) if each.archive != "source" else None
        make_kind(each, out, work, version, summary, build)
    shutil.rmtree(work, ignore_errors=True)


def dist(arguments):
    facts = {"system": arguments.system, "static": arguments.static == "ON", "processor": arguments.processor,
             "cross": arguments.cross == "ON"}
    each = kind_of_build(facts)
    if each is None:
        raise Failure("no kind of release file is made by a build of %s" % facts)
    version, summary = project()
    out = fresh(Path(arguments.out).resolve())
    work = out.parent / (out.name + "-work")
    make_kind(each, out, work, version, summary, Path(arguments.build).resolve())
    shutil.rmtree(work, ignore_errors=True)


def web_zip(arguments):
    version, _ = project()
    release_archives.web_zip(kind("web"), Path(arguments.out).resolve(), Path(arguments.work).resolve(), version,
                             Path(arguments.build).resolve())
    shutil.rmtree(arguments.work, ignore_errors=True)


def check(arguments):
    import release_checks
    if arguments.list:
        print("\n".join(release_checks.CHECKS))
        return
    release_checks.run_check(arguments.name, Path(arguments.files).resolve(), Path(arguments.scratch).resolve(),
                             arguments)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    made = commands.add_parser("make")
    made.add_argument("--out", required=True)
    made.add_argument("--kind", action="append", default=[])
    made.add_argument("--builds")
    made.set_defaults(action=make)
    built = commands.add_parser("dist")
    for option in ("--out", "--build", "--system", "--static", "--processor", "--cross"):
        built.add_argument(option, required=True)
    built.set_defaults(action=dist)
    web = commands.add_parser("web-zip")
    for option in ("--build", "--out", "--work"):
        web.add_argument(option, required=True)
    web.set_defaults(action=web_zip)
    checked = commands.add_parser("check")
    checked.add_argument("name", nargs="?")
    checked.add_argument("--list", action="store_true")
    checked.add_argument("--files")
    checked.add_argument("--scratch")
    checked.add_argument("--chroot")
    checked.add_argument("--seconds", type=int, default=10)
    checked.set_defaults(action=check)
    arguments = parser.parse_args()
    # The packagers give the files they make themselves the modes that the
    # umask leaves, and those modes are in the packages' bytes.
    os.umask(0o022)
    try:
        arguments.action(arguments)
    except Skipped as skipped:
        print("skipped: %s" % skipped)
    except Failure as failure:
        print("release.py %s: %s" % (arguments.command, failure), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
