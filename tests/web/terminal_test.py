#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page's terminal against a Linux terminal: the same keys typed
into the page, in headless Chromium, and into the native program under
tmux, in a terminal of the same size with stty's defaults.

Usage: terminal_test.py ZIP --source DIR --cmake PATH --jobs N --sessions DIR --tmux PATH --strace PATH
                        --chromium PATH --chromedriver PATH --setpriv PATH --scratch DIR --seconds S

The page is that of the web page's zip ZIP, unpacked into DIR (made anew,
and removed however the test ends); the native program is built there
from the sources in the source folder, by the machine's own C++ compiler,
with CMake, N jobs at once.

Each case (the editing keys, the keys whose bytes go into the line, a paste,
and every session of DIR that a keyboard types) must leave the same three
things in both: the bytes the program read (strace's record of its reads,
and the page's), what it wrote, and the screen's text, whole lines with
their wrapped rows joined, as far as both terminals draw alike: up to the
program's end, after which the page says that it has ended and tmux that
the pane is dead.

Keys go in steps; after each, both sides settle: the page draws what it
was given, and the native program has read the line that the step ended
and waits for the next, or has ended.

tmux runs as a server of the test's own, in the foreground and with a
parent-death signal, its socket and Chromium's temporary folder in a short
folder of their own (browser.short_folder()), as a Unix socket's path is
short.
"""
import argparse
import os
import pathlib
import platform
import re
import shutil
import subprocess
import time

from browser import Page, fail, short_folder, start_chromium, wait_for
from page_test import untypable
from web_zip import Tools, require_module, skipped, unpacked_page

# The read system call's number, which /proc/PID/syscall shows while the
# program waits in it.
READ_CALL = {"x86_64": "0", "aarch64": "63"}

# A key: what Selenium presses in the page, and what tmux sends. xterm.js
# sends xterm's sequences, where tmux's own differ (Home, End), so tmux
# sends those bytes: the line discipline is what is compared.
KEYS = {
    "Enter": ("\ue007", ["Enter"]),
    "Backspace": ("\ue003", ["BSpace"]),
    "Tab": ("\ue004", ["Tab"]),
    "Escape": ("\ue00c", ["Escape"]),
    "Left": ("\ue012", ["Left"]),
    "Up": ("\ue013", ["Up"]),
    "Home": ("\ue011", ["-H", "1b", "5b", "48"]),
    "End": ("\ue010", ["-H", "1b", "5b", "46"]),
    "F1": ("\ue031", ["F1"]),
    "F5": ("\ue035", ["F5"]),
}
# Steps that end with the program reading: a key that ends a line, sends
# the end of the input or interrupts.
LINE_ENDS = {"Enter", "C-j", "C-d", "C-c"}

# name, steps (each a list of keys: text typed, a name of KEYS, C-x for
# Ctrl-X, M-x for Alt-X, or ("paste", text))
CASES = [
    ("Ctrl-U erases the line", [["a", "Enter"], ["junk", "C-u", "P4", "Enter"], ["800", "Enter"], ["1", "Enter"],
                                ["b", "Enter"], ["C-d"]]),
    ("Ctrl-W erases a word", [["a", "Enter"], ["P4 junk", "C-w", "Enter"], ["800", "Enter"], ["1", "Enter"],
                              ["b", "Enter"], ["C-d"]]),
    ("Ctrl-W after other characters", [["a", "Enter"], ["x-y_z.. ", "C-w", "C-w", "Q", "Enter"], ["1 2", "Enter"],
                                       ["b", "Enter"], ["C-d"]]),
    ("Ctrl-W stops at a letter beyond ASCII", [["a", "Enter"], ["P4 ćup", "C-w", "Enter"], ["1 2", "Enter"],
                                              ["b", "Enter"], ["C-d"]]),
    ("Ctrl-V Ctrl-C: a literal byte 3", [["a", "Enter"], ["P", "C-v", "C-c", "4", "Enter"], ["800", "Enter"],
                                         ["1", "Enter"], ["b", "Enter"], ["C-d"]]),
    ("Ctrl-V then Backspace and Enter", [["a", "Enter"], ["P", "C-v", "Backspace", "C-v", "Enter", "Q", "Enter"],
                                         ["1 2", "Enter"], ["C-d"]]),
    ("Ctrl-R shows the line again", [["a", "Enter"], ["P", "Tab", "C-k", "4", "C-r", "Enter"], ["8", "Enter"],
                                     ["C-d"]]),
    ("Ctrl-K and Ctrl-L: white space to the program", [["a", "Enter"], ["P", "C-k", "4", "Enter"], ["9", "Enter"],
                                                      ["a", "Enter"], ["Q", "C-l", "5", "Enter"], ["7", "Enter"],
                                                      ["b", "Enter"], ["C-d"]]),
    ("the keys that send escape sequences", [["a", "Enter"], ["P", "Left", "Home", "End", "Escape", "M-x", "F1", "F5",
                                                              "Enter"], ["8 9", "Enter"], ["C-d"]]),
    ("Backspace over escape sequences and control characters",
     [["a", "Enter"], ["P", "Left", "Backspace", "Backspace", "Backspace", "C-h", "Backspace", "4", "Enter"],
      ["8 9", "Enter"], ["b", "Enter"], ["C-d"]]),
    ("Up then Enter at the menu", [["Up", "Enter"]]),
    ("a paste that starts with ESC", [[("paste", "\x1b[Ab\r")]]),
    ("Tab, then Backspace", [["a", "Enter"], ["P", "Tab", "Backspace", "Q", "Enter"], ["8 9", "Enter"],
                             ["b", "Enter"], ["C-d"]]),
    ("tabs after text, erased", [["a", "Enter"], ["abc", "Tab", "de", "Tab", "Backspace", "Backspace", "Backspace",
                                  "C-a", "Tab", "Backspace", "x", "Enter"], ["8 9", "Enter"], ["C-d"]]),
    ("Backspace erases a whole UTF-8 character", [["a", "Enter"], ["Pćš€", "Backspace", "Backspace", "Enter"],
                                                 ["8 9", "Enter"], ["b", "Enter"], ["C-d"]]),
    ("Ctrl-U over control characters and tabs", [["a", "Enter"], ["x", "C-k", "Tab", "y", "C-u", "P4", "Enter"],
                                                 ["8 9", "Enter"], ["C-d"]]),
    ("Ctrl-D ends a line without its line feed", [["a", "Enter"], ["P4", "C-d"], ["x", "Enter"], ["8 9", "Enter"],
                                                  ["b", "Enter"], ["C-d"]]),
    ("Ctrl-C interrupts in the middle of a line", [["a", "Enter"], ["P4", "C-c"]]),
    ("a paste of several lines", [[("paste", "a\rP4\r800\r1\rb\r")], ["C-d"]]),
]


class Native:
    """The native program in a tmux pane, under strace, in a terminal of
    the given size."""

    def __init__(self, args, scratch, sockets, columns, rows):
        self.args = args
        self.scratch = scratch
        self.socket = sockets / "tmux"
        config = scratch / "tmux.conf"
        config.write_text("set -g status off\nset -g remain-on-exit on\nset -g history-limit 50000\n"
                          "set -g escape-time 0\n")
        self.columns = columns
        self.rows = rows
        self.count = 0
        self.read_call = READ_CALL.get(platform.machine())
        # UTF-8, as the keys are; the program's own locale does not matter.
        self.environment = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm-256color")
        self.server = subprocess.Popen([args.setpriv, "--pdeathsig", "KILL", args.tmux, "-D", "-S", str(self.socket),
                                        "-f", str(config)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=self.environment)
        wait_for(self.socket.exists, args.seconds, "tmux's server")

    def tmux(self, *words):
        result = subprocess.run([self.args.tmux, "-S", str(self.socket), *words], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=self.args.seconds, check=False,
                                env=self.environment)
        if result.returncode != 0:
            fail(f"tmux {' '.join(words)}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    def start(self):
        self.count += 1
        self.session = f"case{self.count}"
        self.log = self.scratch / f"{self.session}.strace"
        command = (f"stty sane iutf8 && exec '{self.args.strace}' -qq -o '{self.log}' -e trace=read,write "
                   f"-e signal=none -xx -s 1000000 '{self.args.native}'")
        self.tmux("new-session", "-d", "-s", self.session, "-x", str(self.columns), "-y", str(self.rows), command)
        self.strace_pid = int(self.tmux("display-message", "-p", "-t", self.session, "#{pane_pid}").strip())
        self.pid = wait_for(self.program_pid, self.args.seconds, "the native program under strace")
        self.settle(True)

    def program_pid(self):
        try:
            children = (pathlib.Path("/proc") / str(self.strace_pid) / "task" / str(self.strace_pid) /
                        "children").read_text().split()
        except OSError:
            return None
        return int(children[0]) if children else None

    def reads(self):
        try:
            for line in (pathlib.Path("/proc") / str(self.pid) / "io").read_text().splitlines():
                if line.startswith("syscr:"):
                    return int(line.split()[1])
        except OSError:
            pass
        return None

    def waiting_or_ended(self):
        try:
            call = (pathlib.Path("/proc") / str(self.pid) / "syscall").read_text().split()
            state = (pathlib.Path("/proc") / str(self.pid) / "stat").read_text().rsplit(")", 1)[1].split()[0]
        except OSError:
            return True
        if state == "Z":
            return True
        return state == "S" and len(call) > 1 and call[0] == self.read_call and call[1] == "0x0"

    def settle(self, line_ended, reads_before=None):
        """Until the program has read (if the step ended a line) and waits
        again, or has ended, and the pane has not changed for 0.2 s. The
        next step's echo then follows all the program wrote, in the
        terminal's output as on the page."""
        if line_ended and reads_before is not None:
            def has_read(reads):
                return reads is None or reads > reads_before
            wait_for(lambda: has_read(self.reads()), self.args.seconds,
                     f"{self.session}: the native program reading the line")
        wait_for(self.waiting_or_ended, self.args.seconds, f"{self.session}: the native program waiting")
        last = None
        stable_since = time.monotonic()
        while time.monotonic() - stable_since < 0.2:
            screen = self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", self.session)
            if screen != last:
                last = screen
                stable_since = time.monotonic()
            time.sleep(0.03)

    def press(self, step):
        before = self.reads()
        line_ended = False
        for key in step:
            if isinstance(key, tuple):
                self.tmux("set-buffer", "-b", "pasted", key[1])
                self.tmux("paste-buffer", "-d", "-b", "pasted", "-t", self.session)
                line_ended = line_ended or "\r" in key[1]
            elif key in KEYS:
                self.tmux("send-keys", "-t", self.session, *KEYS[key][1])
            elif re.fullmatch("[CM]-[a-z]", key):
                self.tmux("send-keys", "-t", self.session, key)
            else:
                self.tmux("send-keys", "-t", self.session, "-l", key)
            line_ended = line_ended or key in LINE_ENDS
        self.settle(line_ended, before)

    def finish(self, name):
        """What the program read and wrote, and the screen's lines up to
        its end."""
        deadline = time.monotonic() + self.args.seconds
        while "pane_dead 1" not in self.tmux("display-message", "-p", "-t", self.session, "pane_dead #{pane_dead}"):
            if time.monotonic() > deadline:
                fail(f"{name}: the native program has not ended within {self.args.seconds} s; its screen:\n"
                     + "\n".join(self.tmux("capture-pane", "-p", "-J", "-t", self.session).rstrip().split("\n")[-15:]))
            time.sleep(0.05)
        # Once tmux has drawn all the program wrote: the same screen twice,
        # 0.3 s apart.
        screen = None
        while True:
            again = self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", self.session)
            if again == screen:
                break
            screen = again
            time.sleep(0.3)
        screen = screen.split("\n")
        self.tmux("kill-session", "-t", self.session)
        lines = [line.rstrip() for line in screen if not line.startswith("Pane is dead")]
        read, written = bytearray(), bytearray()
        pattern = re.compile(r'^(read|write)\(([0-9]+), "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, [0-9]+\)\s*= ([0-9]+)')
        for line in self.log.read_text().splitlines():
            found = pattern.match(line)
            if not found:
                continue
            call, descriptor, data, _ = found.groups()
            data = bytes.fromhex(data.replace("\\x", ""))
            if call == "read" and descriptor == "0":
                read += data
            elif call == "write" and descriptor in ("1", "2"):
                written += data
        return bytes(read), bytes(written), trimmed(lines)

    def stop(self):
        subprocess.run([self.args.tmux, "-S", str(self.socket), "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=self.args.seconds, check=False)
        try:
            self.server.wait(5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


def trimmed(lines):
    while lines and not lines[-1]:
        lines = lines[:-1]
    return lines


def press_page(page, step):
    from selenium.webdriver.common.keys import Keys
    for key in step:
        if isinstance(key, tuple):
            page.paste(key[1])
        elif key in KEYS:
            page.keys(KEYS[key][0])
        elif re.fullmatch("[CM]-[a-z]", key):
            page.chord(Keys.CONTROL if key[0] == "C" else Keys.ALT, key[2])
        else:
            page.keys(key)


def page_finish(page, name):
    page.wait_ended(name)
    page.driver.execute_async_script("window.procesori.drawn(arguments[0]);")
    lines = page.screen()
    # The page's own words after the end.
    for index, line in enumerate(lines):
        if re.match("Program (je završio rad|je prekinut)", line):
            lines = lines[:index]
            break
    return page.read(), page.output(), trimmed(lines)


def compare(name, page_result, native_result):
    for what, ours, theirs in zip(["the bytes the program read", "what the program wrote", "the screen"],
                                  page_result, native_result):
        if ours != theirs:
            if what == "the screen":
                ours, theirs = "\n".join(ours[-30:]), "\n".join(theirs[-30:])
            else:
                ours, theirs = repr(ours[-2000:]), repr(theirs[-2000:])
            fail(f"{name}: {what}, in the page:\n{ours}\nunder tmux:\n{theirs}")


def session_steps(data):
    """A session typed a line at a time, with Ctrl-D where the input ends,
    as page_test.py types it; the steps after the program's end are left
    out by the caller."""
    text = data.decode("utf-8")
    lines = text.split("\n")
    steps = [[line, "Enter"] if line else ["Enter"] for line in lines[:-1]]
    if lines[-1]:
        steps.append([lines[-1], "C-d"])
    steps.append(["C-d"])
    return steps


def run_case(page, native, url, name, steps):
    page.open(url)
    native.start()
    for step in steps:
        if page.ended():
            break
        press_page(page, step)
        native.press(step)
    if not page.ended():
        fail(f"{name}: the program has not ended in the page")
    compare(name, page_finish(page, name), native.finish(name))


def build_native(args, scratch):
    """The native program, built in the scratch folder with the build's
    settings, not the environment's: the build is this machine's own."""
    compiler = shutil.which("c++") or shutil.which("g++")
    if not compiler:
        skipped("the native program is built by the machine's C++ compiler, and none is installed "
                "(Debian package g++)")
    tools = Tools(args.setpriv)
    environment = {name: value for name, value in os.environ.items() if name not in ("CXX", "CXXFLAGS", "LDFLAGS")}
    tools.run([args.cmake, "-S", args.source, "-B", scratch / "native", f"-DCMAKE_CXX_COMPILER={compiler}",
               "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"], environment=environment)
    tools.run([args.cmake, "--build", scratch / "native", "--target", "procesori", "--parallel", args.jobs])
    return scratch / "native" / "procesori"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    for option in ["--source", "--cmake", "--jobs", "--sessions", "--tmux", "--strace", "--chromium",
                   "--chromedriver", "--setpriv", "--scratch"]:
        parser.add_argument(option, required=True)
    parser.add_argument("--seconds", type=float, required=True)
    args = parser.parse_args()
    require_module("selenium", "python3-selenium")
    if platform.machine() not in READ_CALL:
        skipped(f"which system call the program waits in is known here for {', '.join(READ_CALL)} alone, "
                f"not {platform.machine()}")
    with unpacked_page(args.zip, args.scratch) as (scratch, page_file, _):
        args.native = build_native(args, scratch)
        args.page = str(page_file)
        with short_folder("procesori-terminal-") as sockets:
            compare_terminals(args, sockets)


def compare_terminals(args, sockets):
    scratch = pathlib.Path(args.scratch)
    url = pathlib.Path(args.page).resolve().as_uri()
    driver = start_chromium(args.chromium, args.chromedriver, args.setpriv, scratch, sockets, 900, 760)
    native = None
    try:
        page = Page(driver, args.seconds)
        page.open(url)
        size = page.state("size()")
        native = Native(args, scratch, sockets, size["cols"], size["rows"])
        for name, steps in CASES:
            run_case(page, native, url, name, steps)
        print(f"{len(CASES)} cases of keys: read, written and shown alike in the page and under tmux "
              f"({size['cols']}x{size['rows']})", flush=True)
        typed = 0
        for session in sorted(pathlib.Path(args.sessions).glob("*.in")):
            if untypable(session.read_bytes()):
                continue
            run_case(page, native, url, f"session {session.stem}", session_steps(session.read_bytes()))
            typed += 1
        if typed == 0:
            fail("no session was typed")
        print(f"{typed} sessions typed: read, written and shown alike in the page and under tmux", flush=True)
    finally:
        driver.quit()
        if native:
            native.stop()


if __name__ == "__main__":
    main()
