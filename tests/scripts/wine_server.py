#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The wine fixture of a Windows build: one wine server for the whole run.

  wine_server.py start PREFIX SECONDS WINESERVER EMULATOR...
      makes the wine prefix PREFIX, where EMULATOR (the command that runs a
      Windows program) keeps its state, and starts a persistent wine server
      for it, which stays for SECONDS after its last program has ended, not
      for ever, so that a run stopped before the fixture's end leaves it
      behind only that long. It is the server of the run's temporary
      folder, where the programs under test find it.
  wine_server.py stop PREFIX WINESERVER
      stops that server.
"""
import os
import subprocess
import sys
from pathlib import Path


def main():
    action, prefix = sys.argv[1], Path(sys.argv[2])
    env = dict(os.environ, WINEPREFIX=str(prefix))
    if action == "stop":
        subprocess.run([sys.argv[3], "-k"], env=env, timeout=60)
        return
    seconds, wineserver, emulator = sys.argv[3], sys.argv[4], sys.argv[5:]
    prefix.mkdir(parents=True, exist_ok=True)
    # The server's output goes to a file: a pipe held open by the server
    # would keep the fixture waiting until the server ends.
    with open(prefix / "wineserver.log", "wb") as log:
        status = subprocess.run([wineserver, "-p" + seconds], env=env, stdout=log, stderr=log).returncode
    if status != 0:
        sys.exit("wineserver -p%s failed (%d)" % (seconds, status))
    with open(prefix / "wineboot.log", "wb") as log:
        status = subprocess.run([*emulator, "wineboot", "--init"], stdout=log, stderr=log).returncode
    if status != 0:
        sys.exit("wineboot failed (%d):\n%s" % (status, (prefix / "wineboot.log").read_text(errors="replace")))


if __name__ == "__main__":
    main()
