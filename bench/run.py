#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times procesori against the floor program on scripted sessions.

Each session adds N records, lists them once and ends with e. Per size the
two programs run in turn, several times, standard output to /dev/null; the
table gives the median times and their ratio, the program's write and read
calls (counted with strace) against the output lines and the input size,
and its peak memory per record, measured with GNU time as the growth of the
peak over a session that adds nothing.

Usage: python3 bench/run.py [--build DIR] [--runs N] [--sizes 1000,10000,20000]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def session(records):
    lines = [f"a p{i} {1000 + i % 4000} {i % 1000}.{i % 100:02d}\n" for i in range(records)]
    return "".join(lines) + "b\ne\n"


def timed(program, input_path):
    with open(input_path, "rb") as stdin:
        start = time.perf_counter()
        subprocess.run([program], stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def output_of(program, input_path):
    with open(input_path, "rb") as stdin:
        return subprocess.run([program], stdin=stdin, stdout=subprocess.PIPE, check=True).stdout


def report_of(wrapper, program, input_path, report):
    """Runs the program behind a tool that writes its report to a file."""
    with open(input_path, "rb") as stdin:
        subprocess.run(wrapper + [program], stdin=stdin, stdout=subprocess.DEVNULL, check=True)
    with open(report) as text:
        return text.read()


def syscalls(program, input_path, scratch):
    trace = os.path.join(scratch, "trace")
    text = report_of(["strace", "-o", trace, "-e", "trace=read,write"], program, input_path, trace)
    return len(re.findall(r"^write\(1,", text, re.M)), len(re.findall(r"^read\(0,", text, re.M))


def peak_kib(program, input_path, scratch):
    peak = os.path.join(scratch, "peak")
    return int(report_of(["/usr/bin/time", "-o", peak, "-f", "%M"], program, input_path, peak).split()[-1])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--sizes", default="1000,10000,20000")
    parser.add_argument("--memory-records", type=int, default=50000)
    args = parser.parse_args()
    program = os.path.join(args.build, "procesori")
    floor = os.path.join(args.build, "bench", "procesori_floor")
    for tool in ("strace", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed: apt-get install -y strace time")

    with tempfile.TemporaryDirectory() as scratch:
        def write_session(records):
            path = os.path.join(scratch, f"session{records}.in")
            with open(path, "w") as f:
                f.write(session(records))
            return path

        print(f"{'records':>8} {'program ms':>11} {'floor ms':>9} {'ratio':>6} "
              f"{'writes':>7} {'lines':>7} {'reads':>6} {'input KiB':>10}")
        for records in [int(s) for s in args.sizes.split(",")]:
            path = write_session(records)
            expected = output_of(floor, path)
            if output_of(program, path) != expected:
                sys.exit(f"{records} records: the program and the floor disagree on the output")
            program_times, floor_times = [], []
            for run in range(args.runs):
                pair = [(program, program_times), (floor, floor_times)]
                for binary, times in (pair if run % 2 == 0 else reversed(pair)):
                    times.append(timed(binary, path))
            program_ms = statistics.median(program_times) * 1000
            floor_ms = statistics.median(floor_times) * 1000
            writes, reads = syscalls(program, path, scratch)
            lines = expected.count(b"\n")
            print(f"{records:>8} {program_ms:>11.1f} {floor_ms:>9.1f} {program_ms / floor_ms:>6.2f} "
                  f"{writes:>7} {lines:>7} {reads:>6} {os.path.getsize(path) / 1024:>10.1f}")

        records = args.memory_records
        empty = os.path.join(scratch, "empty.in")
        with open(empty, "w") as f:
            f.write("e\n")
        base = peak_kib(program, empty, scratch)
        full = peak_kib(program, write_session(records), scratch)
        per_record = (full - base) * 1024 / records
        print(f"peak memory: {base} KiB with no record, {full} KiB with {records} records: "
              f"{per_record:.0f} bytes per record")


if __name__ == "__main__":
    main()
