#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times procesori against the floor program on scripted sessions.

Each session adds N records, lists them once and ends with e; a session of
a lone e measures start-up. Per size the two programs run in turn, A B A B,
standard output to /dev/null, and each run's time is the processor time
(user + system) that the kernel accounted to it, which a busy shared machine
disturbs far less than the wall clock. The table gives the medians, their
ratio, the processor time per record beyond start-up, the program's write
and read calls (counted with strace) against the output lines and the input
size. Peak memory per record is measured with GNU time as the growth of the
peak over the session without records.

Usage: python3 bench/run.py [--build DIR] [--runs N] [--sizes 1000,10000,30000,50000]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile


def session(records):
    lines = [f"a p{i} {1000 + i % 4000} {i % 1000}.{i % 100:02d}\n" for i in range(records)]
    return "".join(lines) + ("b\n" if records else "") + "e\n"


def cpu_seconds(program, input_path):
    """Runs the program once; returns the processor time the kernel gave it."""
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as devnull:
        child = subprocess.Popen([program], stdin=stdin, stdout=devnull)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{program} exited with {child.returncode}")
    return usage.ru_utime + usage.ru_stime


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


def libraries(program):
    """The shared libraries the dynamic linker loads for the program."""
    listing = subprocess.run(["ldd", program], stdout=subprocess.PIPE, text=True, check=True).stdout
    return [line.split()[0] for line in listing.splitlines() if line.strip()]


def medians(program, floor, path, runs):
    program_times, floor_times = [], []
    for run in range(runs):
        pair = [(program, program_times), (floor, floor_times)]
        for binary, times in (pair if run % 2 == 0 else reversed(pair)):
            times.append(cpu_seconds(binary, path))
    return statistics.median(program_times), statistics.median(floor_times)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--runs", type=int, default=9,
                        help="runs of each program per size; small sizes get more, up to --startup-runs")
    parser.add_argument("--startup-runs", type=int, default=201, help="runs of each program without records")
    parser.add_argument("--sizes", default="1000,10000,30000,50000")
    parser.add_argument("--memory-records", type=int, default=50000)
    args = parser.parse_args()
    program = os.path.join(args.build, "procesori")
    floor = os.path.join(args.build, "bench", "procesori_floor")
    for tool in ("strace", "/usr/bin/time", "ldd"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed: apt-get install -y strace time")
    runtime = [name for name in libraries(floor) if name.startswith(("libstdc++", "libgcc_s", "libc++"))]
    if runtime:
        sys.exit(f"the floor must load nothing beyond the C library, but loads {', '.join(runtime)}")
    print(f"floor loads: {' '.join(libraries(floor))}")

    with tempfile.TemporaryDirectory() as scratch:
        def write_session(records):
            path = os.path.join(scratch, f"session{records}.in")
            with open(path, "w") as f:
                f.write(session(records))
            return path

        empty = write_session(0)
        if output_of(program, empty) != output_of(floor, empty):
            sys.exit("without records, the program and the floor disagree on the output")
        program_start, floor_start = medians(program, floor, empty, args.startup_runs)
        print(f"start-up alone (no record): program {program_start * 1000:.2f} ms, "
              f"floor {floor_start * 1000:.2f} ms, ratio {program_start / floor_start:.2f}")
        print(f"{'records':>8} {'program ms':>11} {'floor ms':>9} {'ratio':>6} "
              f"{'program us/rec':>15} {'floor us/rec':>13} {'beyond ratio':>13} "
              f"{'writes':>7} {'lines':>7} {'reads':>6} {'input KiB':>10}")
        for records in [int(s) for s in args.sizes.split(",")]:
            path = write_session(records)
            expected = output_of(floor, path)
            if output_of(program, path) != expected:
                sys.exit(f"{records} records: the program and the floor disagree on the output")
            # Short runs are noisier: give them more, about 100,000 records' worth.
            runs = max(args.runs, min(args.startup_runs, 100_000 // records))
            program_time, floor_time = medians(program, floor, path, runs)
            program_per = (program_time - program_start) / records * 1e6
            floor_per = (floor_time - floor_start) / records * 1e6
            writes, reads = syscalls(program, path, scratch)
            lines = expected.count(b"\n")
            print(f"{records:>8} {program_time * 1000:>11.1f} {floor_time * 1000:>9.1f} "
                  f"{program_time / floor_time:>6.2f} {program_per:>15.2f} {floor_per:>13.2f} "
                  f"{program_per / floor_per:>13.2f} "
                  f"{writes:>7} {lines:>7} {reads:>6} {os.path.getsize(path) / 1024:>10.1f}")

        records = args.memory_records
        base = peak_kib(program, empty, scratch)
        full = peak_kib(program, write_session(records), scratch)
        per_record = (full - base) * 1024 / records
        print(f"peak memory: {base} KiB with no record, {full} KiB with {records} records: "
              f"{per_record:.0f} bytes per record")


if __name__ == "__main__":
    main()
