# SPDX-License-Identifier: MIT
"""The web page's zip, as its tests take it: unpacked into the test's
scratch folder (made anew, and removed however the test ends), where it
must hold one folder, named as the zip is, with the page in it."""
import contextlib
import pathlib
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
from scratch import Tools, fail, scratch, skipped  # noqa: E402,F401  (the web tests' own, from here)


def unpacked_files(zip_path, into):
    """Unpacks the zip into `into`; the files it holds, relative to it,
    sorted."""
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(into)
    return sorted(str(path.relative_to(into)) for path in into.rglob("*") if path.is_file())


def require_module(name, package, why=""):
    """Skips the test unless python3's module `name` is installed."""
    try:
        __import__(name)
    except ImportError:
        skipped(f"python3's {name} module{why} is not installed (Debian package {package})")


@contextlib.contextmanager
def unpacked_page(zip_path, scratch_folder):
    """The scratch folder, and the page of the zip unpacked into it."""
    with scratch(scratch_folder) as folder:
        files = unpacked_files(zip_path, folder / "unpacked")
        pages = [name for name in files if pathlib.PurePath(name).name == "index.html"]
        if len(pages) != 1:
            fail(f"the zip holds no single page, index.html, but {pages}")
        yield folder, folder / "unpacked" / pages[0], files
