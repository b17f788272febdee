#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Copies the sessions' inputs into CORPUS as seeds and runs FUZZER on it
for SECONDS. Any crash, sanitizer report, leak or broken invariant fails;
the input that caused it is kept under ARTIFACTS, in the build tree. Its
report goes straight to the test's output, as it runs.

Usage: run_fuzz.py FUZZER SEEDS CORPUS ARTIFACTS SECONDS
"""
import shutil
import subprocess
import sys
from pathlib import Path


def main():
    fuzzer, seeds, corpus, artifacts, seconds = sys.argv[1:6]
    Path(corpus).mkdir(parents=True, exist_ok=True)
    Path(artifacts).mkdir(parents=True, exist_ok=True)
    for seed in Path(seeds).glob("*.in"):
        shutil.copy(seed, corpus)
    setpriv = shutil.which("setpriv")
    dies_with_this = [setpriv, "--pdeathsig", "KILL"] if setpriv else []
    status = subprocess.run([*dies_with_this, fuzzer, "-max_total_time=" + seconds, "-max_len=4096", "-timeout=10",
                             "-rss_limit_mb=2048", "-print_final_stats=1", "-artifact_prefix=%s/" % artifacts,
                             corpus]).returncode
    if status != 0:
        sys.exit("fuzzer failed with status %d" % status)


if __name__ == "__main__":
    main()
