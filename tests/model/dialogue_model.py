#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A second, independent account of the dialogue, written from its rules in
plain Python, run against the program on random sessions of valid and
malformed input, and on one long session of a few thousand records. Every
session's output must match byte for byte.

Usage: dialogue_model.py PROGRAM [SESSIONS] [SEED] [--windows] [--seconds S] [--setpriv PATH]
                         [--emulator COMMAND...]

--windows expects the Windows console's text mode: input ends at the first
byte 0x1A (Ctrl+Z) and every output line ends in CR LF. Any words after
--emulator are the command that runs the program (wine, for instance).
Each run may take S seconds (10 by default) and write a bounded amount of
output; past either, the program is killed and the session counts as a
mismatch. PATH is setpriv (util-linux), which every run starts through
(/usr/bin/setpriv by default).
"""
import argparse
import difflib
import os
import random
import re
import selectors
import signal
import struct
import subprocess
import sys
import time

BLANKS = b" \t\n\v\f\r"
MENU = (b"Izaberite opciju (unesite slovo i pritisnite ENTER)\n\n(a) Unos\n(b) Pregled\n"
        b"(c) Brisanje\n(d) Pregled po brzini procesora\n(e) Izlaz\n\n")
FLOAT_OVERFLOW = float.fromhex("0x1.ffffffp127")  # halfway between FLT_MAX and 2^128


class Input:
    """The input stream with its failed and end-of-input states."""

    def __init__(self, data):
        self.data, self.at, self.failed, self.ended = data, 0, False, False

    def peek(self):
        return self.data[self.at] if self.at < len(self.data) else None

    def take(self):
        self.at += 1
        return self.data[self.at - 1]

    def start(self):
        """Skips blanks; False (and failed) when no item can be read."""
        if self.failed or self.ended:
            self.failed = True
            return False
        while self.peek() is not None and self.peek() in BLANKS:
            self.at += 1
        if self.peek() is None:
            self.failed = self.ended = True
            return False
        return True

    def finish(self, stored):
        self.ended |= self.peek() is None
        self.failed |= not stored
        return stored


def digit(c):
    return c is not None and 0x30 <= c <= 0x39


def take_while(stream, accept):
    taken = bytearray()
    while accept(stream.peek()):
        taken.append(stream.take())
    return bytes(taken)


def read_int32(stream):
    if not stream.start():
        return None
    sign = stream.take() if stream.peek() in (ord("+"), ord("-")) else ord("+")
    digits = take_while(stream, digit)
    value = int(digits or b"0") * (-1 if sign == ord("-") else 1)
    ok = bool(digits) and -2**31 <= value < 2**31
    return value if stream.finish(ok) else None


def read_price(stream):
    if not stream.start():
        return None
    text = b""
    if stream.peek() in (ord("+"), ord("-")):
        text += bytes([stream.take()])
    mantissa = take_while(stream, digit)
    if stream.peek() == ord("."):
        mantissa += bytes([stream.take()]) + take_while(stream, digit)
    if not re.search(rb"\d", mantissa):
        stream.finish(False)
        return None
    text += mantissa
    if stream.peek() in (ord("e"), ord("E")):
        text += bytes([stream.take()])
        if stream.peek() in (ord("+"), ord("-")):
            text += bytes([stream.take()])
        exponent = take_while(stream, digit)
        if not exponent:
            stream.finish(False)
            return None
        text += exponent
    value = float(text)
    too_large = value in (float("inf"), float("-inf"))
    too_small = value == 0 and re.search(rb"[1-9]", mantissa)
    if not stream.finish(not too_large and not too_small):
        return None
    if abs(value) >= FLOAT_OVERFLOW:
        return float("inf") if value > 0 else float("-inf")
    return struct.unpack("f", struct.pack("f", value))[0]


def read_word(stream):
    if not stream.start():
        return b""
    word = take_while(stream, lambda c: c is not None and c not in BLANKS)
    stream.finish(True)
    return word[:255]


def price_text(value):
    if value in (float("inf"), float("-inf")):
        return "inf" if value > 0 else "-inf"
    text = "%g" % value
    return re.sub(r"e([+-])(\d+)$", lambda m: "e" + m.group(1) + m.group(2).rjust(3, "0"), text)


def dialogue(data):
    stream, out, records = Input(data), bytearray(), []
    while True:
        out += MENU
        if not stream.start():
            return bytes(out)
        choice = stream.take()
        if choice == ord("a"):
            record = [b"", 0, 0.0]
            records.append(record)
            out += b"Unesite ime\n"
            record[0] = read_word(stream)
            out += b"Unesite brzinu\n"
            speed = read_int32(stream)
            record[1] = record[1] if speed is None else speed
            out += b"Unesite cenu (ceo ili decimalan broj)\n"
            price = read_price(stream)
            record[2] = record[2] if price is None else price
        elif choice == ord("b"):
            for ordinal, (name, speed, price) in enumerate(records, 1):
                out += b"NO: %d | Naziv procesora: %s | Brzina procesora: %d | Cena procesora: %s\n" % (
                    ordinal, name.split(b"\0")[0], speed, price_text(price).encode())
        elif choice == ord("c"):
            out += b"Unesite redni broj\n"
            ordinal = read_int32(stream)
            if ordinal is not None and 1 <= ordinal <= len(records):
                del records[ordinal - 1]
        elif choice == ord("d"):
            return bytes(out + b"Nije implementirano\n")
        else:
            return bytes(out)
        out += b"\n"


NAMES = ["P4", "Fast Chip", "i7", "\xc4\x8cip", "n" * 300, "Z\0Y", "a", "e"]
WHOLE = ["800", "-1", "+7", "0", "00012", "2147483647", "2147483648", "-2147483648",
         "-2147483649", "99999999999", "12.5", "1,5", "x", "+", "-"]
PRICES = ["199.5", "12.5", "12,5", "1e3", "1.5e", "1.5e+", "1e39", "-1e39", "1e-400", "1e-310",
          "1e400", ".5", "5.", "-0", "0.00001", "1234567", "1234565", "199.99", "12abc", "e5",
          "3.4028235e38", "3.40282357e38", "1e-45", "7e-46", "7", "-3.25"]
ORDINALS = ["1", "1", "2", "2", "3", "0", "-1", "9", "+01", "x", "2147483648"]
SEPARATORS = [" ", "\n", "\n", "\r\n", "\t"]


def random_session(rng):
    """Mostly well-formed actions, with malformed numbers, stray bytes and
    every ending mixed in; records are usually added before they are listed
    or deleted, so that sessions go deep."""
    items = []
    for _ in range(rng.randrange(1, 25)):
        action = rng.choices(["a", "b", "c", "end", "junk"], weights=[8, 4, 4, 1, 1])[0]
        if action == "a":
            items += ["a", rng.choice(NAMES)]
            items.append(rng.choice(WHOLE) if rng.random() < 0.3 else str(rng.randrange(-5000, 5000)))
            items.append(rng.choice(PRICES) if rng.random() < 0.5 else "%d.%d" % (rng.randrange(1000), rng.randrange(100)))
        elif action == "b":
            items.append("b")
        elif action == "c":
            items += ["c", rng.choice(ORDINALS)]
        elif action == "end":
            items.append(rng.choice(["d", "e", "A", "7", "x"]))
        else:
            items.append("".join(chr(rng.randrange(256)) for _ in range(rng.randrange(1, 4))))
    text = "".join(item + rng.choice(SEPARATORS) for item in items)
    return text.encode("latin1")


def long_session():
    """More records than one block of the program's storage holds, with
    names of every length up to past the longest kept; some deleted in the
    middle, then all listed."""
    items = []
    for record in range(3000):
        name = "n%d" % record + chr(ord("a") + record % 26) * (record * 7 % 300)
        items += ["a", name, str(record * 3 - 1000), "%d.%d" % (record, record % 10)]
    for ordinal in range(2999, 100, -97):
        items += ["c", str(ordinal)]
    items += ["b", "e"]
    return ("\n".join(items) + "\n").encode("latin1")


def dying_with_this_process(setpriv):
    """The words that start a program so that it gets SIGKILL when this
    process ends, however it ends (Ctrl-C, a time limit's SIGKILL), its
    emulator or wine included, as setpriv's signal lasts through exec.
    Python's own way, a preexec_fn, would fork the interpreter for every
    session, at twice the cost."""
    return [setpriv, "--pdeathsig", "KILL"]


def run_bounded(command, data, limit, seconds):
    """Runs command, which starts with dying_with_this_process(), with data
    as its standard input; returns its exit status (None when it was
    killed) and at most limit bytes of its output."""
    # A session of its own, so that stopping it stops all it started.
    process = subprocess.Popen(list(command), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, bufsize=0, start_new_session=True)
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    if data:
        selector.register(process.stdin, selectors.EVENT_WRITE)
    else:
        process.stdin.close()
    deadline = time.monotonic() + seconds
    output, sent, stopped = bytearray(), 0, False
    while selector.get_map() and not stopped:
        left = deadline - time.monotonic()
        if left <= 0:
            stopped = True
            break
        for key, _ in selector.select(left):
            if key.fileobj is process.stdin:
                try:
                    sent += os.write(process.stdin.fileno(), data[sent:sent + 4096])
                except BrokenPipeError:
                    sent = len(data)
                if sent >= len(data):
                    selector.unregister(process.stdin)
                    process.stdin.close()
            else:
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    selector.unregister(process.stdout)
                output += chunk
                stopped = len(output) > limit
    if stopped:
        os.killpg(process.pid, signal.SIGKILL)
    status = process.wait()
    for stream in (process.stdin, process.stdout):
        if not stream.closed:
            stream.close()
    return (None if stopped else status), bytes(output[:limit])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("sessions", type=int, nargs="?", default=1000)
    parser.add_argument("seed", type=int, nargs="?", default=1)
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--setpriv", default="/usr/bin/setpriv")
    parser.add_argument("--emulator", nargs=argparse.REMAINDER, default=[])
    args = parser.parse_args()
    rng = random.Random(args.seed)
    mismatches = 0
    sessions = [long_session()] + [random_session(rng) for _ in range(args.sessions)]
    command = dying_with_this_process(args.setpriv) + args.emulator + [args.program]
    for session in sessions:
        if args.windows:
            expected = dialogue(session.split(b"\x1a")[0]).replace(b"\n", b"\r\n")
        else:
            expected = dialogue(session)
        status, output = run_bounded(command, session, 2 * len(expected) + 4096, args.seconds)
        if status != 0 or output != expected:
            mismatches += 1
            if mismatches <= 3:
                print("session:", repr(session)[:400],
                      "exit status:", status if status is not None else "killed (time or output bound passed)")
                for line in difflib.unified_diff(expected.decode("latin1").splitlines(),
                                                 output.decode("latin1").splitlines(),
                                                 "expected", "program", lineterm="", n=1):
                    print(line[:200])
    print(f"{len(sessions)} sessions, {mismatches} mismatches")
    sys.exit(1 if mismatches else 0)


if __name__ == "__main__":
    main()
