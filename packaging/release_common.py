# SPDX-License-Identifier: MIT
"""What the release tool's makers and checks share: the project's facts,
the release's time, running the packagers, and writing files whose modes
do not depend on the umask."""
import hashlib
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE_DIR = Path(__file__).resolve().parent.parent
NOTICES_DIR = SOURCE_DIR / "packaging" / "notices"


class Failure(Exception):
    """A release file that cannot be made, or a check that fails."""


class Skipped(Exception):
    """A check that cannot run here, and why."""


def project(source=SOURCE_DIR):
    """The version and the summary that project() states."""
    text = (Path(source) / "CMakeLists.txt").read_text()
    found = re.search(r'^project\(procesori VERSION ([0-9.]+) DESCRIPTION "([^"]+)"', text, re.M)
    if not found:
        raise Failure("CMakeLists.txt's project() states no VERSION and DESCRIPTION")
    return found.group(1), found.group(2)


def git(source, *words):
    return subprocess.run(["git", "-C", str(source), *words], check=True, capture_output=True,
                          text=True).stdout.strip()


def commit_time(source=SOURCE_DIR):
    """The time, in seconds since 1970, that the release's files carry:
    SOURCE_DATE_EPOCH where it is set, or else the time of the commit
    checked out, so that every build of one commit stamps the same."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not epoch:
        if not (Path(source) / ".git").exists():
            raise Failure("the release files are made from the commit checked out, and %s is not a git checkout" % source)
        epoch = git(source, "log", "-1", "--format=%ct")
    if not epoch.isdigit():
        raise Failure('no time for the release\'s files: SOURCE_DATE_EPOCH is "%s"' % epoch)
    return int(epoch)


def environment(**changes):
    """The environment the packagers run in: UTC and the C locale, whose
    defaults would otherwise reach their files; a value of None removes."""
    env = dict(os.environ, TZ="UTC", LC_ALL="C")
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


def run(command, cwd=None, env=None, timeout=None):
    """Runs COMMAND, which must succeed; returns its output and errors
    together, which a failure shows."""
    done = subprocess.run([str(word) for word in command], cwd=cwd, env=env or environment(),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          timeout=timeout)
    if done.returncode != 0:
        raise Failure("%s failed (%d):\n%s" % (" ".join(map(str, command)), done.returncode, tail(done.stdout)))
    return done.stdout


def tail(text, size=20000):
    return text if len(text) <= size else "...\n" + text[-size:]


def write(path, data, mode=0o644):
    """Writes PATH with MODE, whatever the umask."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    path.write_bytes(data)
    path.chmod(mode)


def copy(source, destination, mode=0o644):
    write(destination, Path(source).read_bytes(), mode)


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def notices(kind, version):
    """The text of KIND's NOTICES: its intro, then each component's license
    text from packaging/notices/."""
    text = kind.intro.replace("{version}", version)
    for name in kind.notices:
        text += kind.separator.replace("{name}", name) + (NOTICES_DIR / (name + ".txt")).read_text()
    return text


def write_sums(folder, names, sums_name):
    """The checksum file SUMS_NAME in FOLDER, as `sha256sum -c` reads it,
    of the release files NAMES, in the order of their names."""
    lines = "".join("%s  %s\n" % (sha256(Path(folder) / name), name) for name in sorted(names))
    write(Path(folder) / sums_name, lines)
    return lines


def fresh(folder):
    folder = Path(folder)
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    return folder


def tool(name, package):
    """The program NAME, found on Debian's PATH first; a check without it is skipped."""
    found = shutil.which(name, path="/usr/bin:/usr/sbin:/bin:/sbin:" + os.environ.get("PATH", ""))
    if not found:
        raise Skipped("%s is not installed (Debian package %s)" % (name, package))
    return found


def cores():
    """The cores this process may run on (taskset's, a container's)."""
    return len(os.sched_getaffinity(0))


def say(text):
    print(text, flush=True)


def session(program, scratch, wrapper=(), seconds=10, crlf=False, who="the program"):
    """The example session of PROGRAM (behind WRAPPER), run by the session
    runner (tests/run_session.py): it must write the expected output within
    SECONDS, every line ending in CR LF with CRLF."""
    sessions = SOURCE_DIR / "tests" / "sessions"
    done = subprocess.run(["/usr/bin/python3", SOURCE_DIR / "tests" / "run_session.py", "--seconds", str(seconds),
                           *(["--windows"] if crlf else []), "--sessions", sessions, "--scratch", scratch,
                           "example_one_line", "--", *wrapper, program],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if done.returncode != 0:
        raise Failure("%s failed its session:\n%s" % (who, tail(done.stdout)))
