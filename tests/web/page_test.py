#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page, as its user meets it, in a real browser.

Usage: page_test.py chromium ZIP --sessions DIR --emulator=WORD... --module WASM --version VERSION
                    --chromium PATH --chromedriver PATH --setpriv PATH --scratch DIR --seconds S
                    --screenshot PNG
       page_test.py firefox ZIP --firefox PATH --setpriv PATH --scratch DIR
                    --seconds S --screenshot PNG

First the web page's zip ZIP, unpacked into DIR (made anew, and removed
however the test ends): it must hold one folder, named as the zip is, with
index.html, the README, the license and the notices of what the page
carries; the page must say that it is in Serbian and that it reaches
nothing outside itself. The zip's size is printed, as a benchmark. A
browser, or a module that the test needs, that is missing skips the test.

chromium: headless Chromium (browser.py) opens PAGE (the unpacked zip's
index.html) as a file and from a server of this process's own on
127.0.0.1, which serves it and nothing else. In each, every end-to-end
session that a keyboard can type (DIR/NAME.in) is typed as keystrokes, a
line at a time, with Ctrl-D where the input ends, and what the program
wrote must equal NAME.out byte for byte. Then, from the file: the
terminal's keys, each case by the bytes the program read and what the
screen shows, with what the program wrote checked against the module's
own output for those bytes (WASM, run by the --emulator's words); large pastes, as a
benchmark; copying; input without a key press and the touch keys; the
page's words, version, end messages and warnings; a phone's screen; and
that the page asked for nothing but itself and broke none of its own
Content-Security-Policy. It saves a screenshot of a session at a desktop's
size and at a phone's (as chromium-phone.png beside PNG), and prints, as a benchmark, the time from opening
the page to the menu.

firefox: `firefox --headless --screenshot` of PAGE, in a fresh profile, must
show the menu: the terminal's black area holds at least as many lines of
light text as the menu has.

Every browser runs with a parent-death signal (setpriv), so it ends with
this process, however that ends; the server is stopped at the end.
"""
import argparse
import functools
import http.server
import os
import pathlib
import subprocess
import sys
import threading
import time

from browser import Page, fail, short_folder, start_chromium, tail, wait_for
from web_zip import Tools, require_module, unpacked_page

# Each notice of the zip's NOTICES begins with its component's name, at the
# start of a line.
NOTICED = ["xterm.js", "xterm.js fit addon", "wasi-libc", "libc++", "fast_float"]
DOC_LINKS = pathlib.Path(__file__).resolve().parent.parent / "checks" / "doc_links.py"


def untypable(data):
    """Why a keyboard cannot type data, at a terminal in canonical mode, or
    None: such a session's bytes reach the program from a file, as the
    session tests give them."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return "bytes that are not UTF-8, which no key sends"
    for character in text:
        if character == "\0":
            return "a NUL byte, which no key sends"
        if character == "\r":
            return "CR, which a terminal's Enter turns into a line feed"
        if (character < " " and character not in "\n\t") or character == "\x7f":
            key = chr(ord(character) ^ 0x40)
            return f"the byte 0x{ord(character):02X}, which a terminal takes as a key of its own (Ctrl-{key})"
    return None


# The lines of text the menu shows, which a screenshot must hold at least.
MENU_LINES = 6
DESKTOP = (900, 760)
PHONE = (390, 844)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """A static server on 127.0.0.1, on a free port, of PAGE's folder; it
    notes every path asked for."""

    def __init__(self, folder):
        self.asked = []
        server = self

        class Handler(QuietHandler):
            def do_GET(self):
                server.asked.append(self.path)
                super().do_GET()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                     functools.partial(Handler, directory=str(folder)))
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{name}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(5)


class Module:
    """The program's own output for given input: the module under node."""

    def __init__(self, emulator, module, seconds):
        self.command = [*emulator, module]
        self.seconds = seconds

    def output(self, data):
        result = subprocess.run(self.command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=self.seconds, check=False)
        if result.returncode != 0:
            fail(f"the module under node ended with {result.returncode}: {result.stderr[-2000:]!r}")
        return result.stdout


def check_output(page, module, what):
    """What the program wrote in the page is what it writes for the bytes
    it read there; what it had written when it was interrupted, the start
    of that."""
    read = page.read()
    expected = module.output(read)
    actual = page.output()
    interrupted = page.driver.find_element(page.by.ID, "status").text.startswith("Program je prekinut")
    if actual != expected and not (interrupted and expected.startswith(actual)):
        fail(f"{what}: for the input\n{read[:2000]!r}\nthe program wrote in the page\n{actual[-3000:]!r}\n"
             f"where it writes\n{expected[-3000:]!r}")


def type_session(page, data):
    """Types data, a line at a time, as keystrokes; where the input ends
    with the program still reading, Ctrl-D ends it, as at a terminal:
    once for a line left without its Enter, once more for the end."""
    from selenium.webdriver.common.keys import Keys
    text = data.decode("utf-8")
    lines = text.split("\n")
    for index, line in enumerate(lines):
        last = index == len(lines) - 1
        if page.ended():
            return
        if line:
            page.type(line)
        if not last:
            page.type(Keys.ENTER)
    if not page.ended() and lines[-1]:
        page.control("d")
    if not page.ended():
        page.control("d")


def run_sessions(page, url, sessions, label):
    typed = 0
    for session in sorted(sessions.glob("*.in")):
        name = session.stem
        if untypable(session.read_bytes()):
            continue
        expected = session.with_suffix(".out").read_bytes()
        page.open(url)
        type_session(page, session.read_bytes())
        page.wait_ended(f"{label}, session {name}")
        actual = page.output()
        if actual != expected:
            fail(f"{label}, session {name}: the program wrote\n{actual!r}\ninstead of\n{expected!r}")
        typed += 1
    print(f"{label}: {typed} sessions typed, each output byte for byte as expected", flush=True)
    return typed


def press(page, keys):
    """keys: strings typed, ("ctrl", letter), ("paste", text), ("button",
    CSS selector) clicked, each to whatever has the focus."""
    for key in keys:
        if isinstance(key, str):
            page.keys(key)
        elif key[0] == "ctrl":
            page.control(key[1])
        elif key[0] == "paste":
            page.paste(key[1])
        elif key[0] == "button":
            page.driver.find_element(page.by.CSS_SELECTOR, key[1]).click()
        else:
            raise ValueError(key)


def has_lines(*wanted):
    """A check that the screen holds the lines wanted, one after another."""
    def check(lines):
        for start in range(len(lines) - len(wanted) + 1):
            if all(lines[start + offset] == line for offset, line in enumerate(wanted)):
                return True
        return False
    check.wanted = wanted
    return check


def check_keys(page, module, url):
    """The terminal's keys, each case by the bytes the program read, the
    screen, and whether the program has ended."""
    from selenium.webdriver.common.keys import Keys
    enter = Keys.ENTER
    long_name = "N" * 4000
    cases = [
        # name, keys, bytes read, lines the screen shows, ended
        ("Enter on an empty line", [enter, "b", enter, "e", enter], b"\nb\ne\n", has_lines("", "b"), True),
        ("Ctrl-J ends the line", ["b", ("ctrl", "j"), "e", ("ctrl", "j")], b"b\ne\n", has_lines("b"), True),
        ("the line's end is echoed on a row of its own", ["a", enter], b"a\n", has_lines("a", "Unesite ime"), False),
        ("Backspace after Ctrl-D erases nothing sent", ["a", enter, "P4", ("ctrl", "d"), Keys.BACKSPACE, "x", enter],
         b"a\nP4x\n", has_lines("P4x", "Unesite brzinu"), False),
        ("Backspace erases the line's last character", ["x", Keys.BACKSPACE, "b", enter], b"b\n",
         has_lines("b"), False),
        ("Ctrl-C interrupts, echoed", ["a", enter, "P4", ("ctrl", "c")], b"a\n", has_lines("P4^C"), True),
        ("Tab goes into the line", ["a", enter, "P4", Keys.TAB, "800", enter, "1", enter, "b", enter, "e", enter],
         b"a\nP4\t800\n1\nb\ne\n", has_lines("NO: 1 | Naziv procesora: P4 | Brzina procesora: 800 | "
                                              "Cena procesora: 1"), True),
        ("a line longer than a read", [("paste", f"a\r{long_name} 5 7\rb\re\r")],
         f"a\n{long_name} 5 7\nb\ne\n".encode(), None, True),
        ("a paste ends where the program ends", [("paste", "e\rb\r")], b"e\n", None, True),
        ("the touch keys", ["b", ("button", "#keys button:nth-child(3)"), ("button", "#keys button:nth-child(1)")],
         b"b\n", has_lines("b"), True),
        ("the touch key Ctrl-C", ["a", enter, ("button", "#keys button:nth-child(2)")], b"a\n", has_lines("^C"),
         True),
    ]
    for name, keys, read, screen, ended in cases:
        page.open(url)
        press(page, keys)
        if ended:
            page.wait_ended(name)
        else:
            page.wait_reading(name)
        if page.read() != read:
            fail(f"{name}: the program read\n{page.read()!r}\ninstead of\n{read!r}")
        if screen:
            wait_for(lambda: screen(page.screen()), page.seconds,
                     f"{name}: the screen showing the lines {screen.wanted!r} (it shows {page.screen()[-12:]!r})")
        if page.ended() != ended:
            fail(f"{name}: the program has {'not ' if ended else ''}ended")
        if not ended:
            # The end of the input, on an empty line, ends it.
            page.control("d")
            page.wait_ended(f"{name}, then Ctrl-D")
        check_output(page, module, name)
        if page.state("runs") != 1:
            fail(f"{name}: the program was started again")
    print(f"the terminal's keys: {len(cases)} cases read, shown and written as a terminal's", flush=True)

    # After the end, the next Enter starts the program again, and the new
    # run reads nothing of what was typed before it.
    page.open(url)
    press(page, [("paste", "e\rb\r")])
    page.wait_ended("e")
    end_message = page.driver.find_element(page.by.ID, "status").text
    wait_for(lambda: page.screen() and page.screen()[-1].startswith("Program je završio rad."), page.seconds,
             f"the end message as the screen's last line (it ends {page.screen()[-3:]!r})")
    if not end_message.startswith("Program je završio rad."):
        fail(f"the end, as the page says it: \"{end_message}\"")
    press(page, ["b", enter])
    wait_for(lambda: page.state("runs") == 2 and page.state("waiting()"), page.seconds, "the start again by Enter")
    if page.read() != b"" or page.output() != module.output(b""):
        fail(f"the new run read {page.read()!r} and wrote {page.output()!r}")
    # The new run's menu begins a line below the end message.
    wait_for(lambda: has_lines(end_message, "", "Izaberite opciju (unesite slovo i pritisnite ENTER)")(page.screen()),
             page.seconds, f"the new run's menu a line below the end message (the screen: {page.screen()[-12:]!r})")

    # Ctrl-C's end is said as an interruption; the button starts again,
    # and gives the terminal the focus.
    press(page, ["a", enter, ("ctrl", "c")])
    page.wait_ended("Ctrl-C")
    status = page.driver.find_element(page.by.ID, "status").text
    if not status.startswith("Program je prekinut (Ctrl-C)."):
        fail(f"after Ctrl-C the page says \"{status}\"")
    button = page.driver.find_element(page.by.ID, "again")
    if not button.is_displayed():
        fail("the button to start again is not shown after the end")
    button.click()
    wait_for(lambda: page.state("runs") == 3 and page.state("waiting()"), page.seconds,
             "the start again by the button")
    if button.is_displayed():
        fail("the button to start again is still shown while the program runs")
    press(page, ["b", enter])
    wait_for(lambda: page.read() == b"b\n", page.seconds,
             f"keys typed after the button reaching the program (it read {page.read()!r})")
    print("the end: the start again by Enter, reading nothing typed before, and by the button, with the focus",
          flush=True)


def check_editing(page, sessions, url):
    """Echo and Backspace: each line of a session typed with a slip, which
    shows, and is then taken back, on the screen and in the line alike;
    the program reads the session as it is. Then a paste of several lines
    and Ctrl-D, and the focus and the screen reader's text as the page
    opens."""
    from selenium.webdriver.common.keys import Keys

    def session(name):
        return (sessions / f"{name}.in").read_bytes(), (sessions / f"{name}.out").read_bytes()

    page.open(url)
    focused = page.script("return document.activeElement === document.querySelector('.xterm-helper-textarea');")
    if not focused:
        fail("the terminal does not have the keyboard focus when the page opens")
    wait_for(lambda: "(e) Izlaz" in page.script("return document.getElementById('spoken').innerText;"),
             page.seconds, "the menu in the screen reader's text")
    typed, expected = session("add_item_per_line")
    for line in typed.decode().splitlines():
        page.keys(line + "#%")
        wait_for(lambda: line + "#%" in page.screen(), page.seconds, f"the echo of {line}#%")
        page.keys(Keys.BACKSPACE, Keys.BACKSPACE)
        wait_for(lambda: line in page.screen() and line + "#" not in page.screen(), page.seconds,
                 f"the slip after {line} erased from the screen")
        page.keys(Keys.ENTER)
    page.wait_ended("a session typed with slips taken back")
    if page.output() != expected:
        fail(f"Backspace: the program wrote\n{page.output()!r}\ninstead of\n{expected!r}")

    typed, expected = session("delete_renumbers")
    page.open(url)
    page.paste(typed.decode())
    page.wait_ended("a session pasted")
    if page.output() != expected:
        fail(f"pasted text: the program wrote\n{page.output()!r}\ninstead of\n{expected!r}")

    page.open(url)
    page.control("d")
    page.wait_ended("Ctrl-D on an empty line")
    if page.output() != session("empty_input")[1]:
        fail(f"Ctrl-D on an empty line: the program wrote\n{page.output()!r}")
    print("echo, Backspace, a paste, Ctrl-D, the focus and the screen reader's text: as expected", flush=True)


def check_copy_and_text_input(page, url):
    """Ctrl-C and Ctrl-Shift-C with a selection copy it, and the program
    goes on; text that comes without a key press (a phone's keyboard,
    dictation) reaches the program."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    for chord in [(Keys.CONTROL, "c"), (Keys.CONTROL, Keys.SHIFT, "c")]:
        name = "-".join("Ctrl" if key == Keys.CONTROL else "Shift" if key == Keys.SHIFT else key for key in chord)
        page.open(url)
        page.script("window.copied = null; document.addEventListener('copy', (event) => {"
                    " window.copied = event.clipboardData.getData('text/plain'); });")
        # A double click on the word Izlaz of the menu selects it.
        box = page.script(
            "const screen = document.querySelector('.xterm-screen').getBoundingClientRect();"
            "const size = window.procesori.size(); const buffer = window.procesori.screen();"
            "const row = buffer.indexOf('(e) Izlaz'); const top = buffer.length - size.rows;"
            "return {x: screen.left, y: screen.top, width: screen.width / size.cols,"
            " height: screen.height / size.rows, row: row - Math.max(0, top)};")
        if box["row"] < 0:
            fail(f"{name}: the menu's last line is not on the screen")
        element = page.driver.find_element(page.by.TAG_NAME, "body")
        body = page.script("const r = document.body.getBoundingClientRect(); return {x: r.left, y: r.top,"
                           " width: r.width, height: r.height};")
        x = box["x"] + box["width"] * 6.5 - body["x"] - body["width"] / 2
        y = box["y"] + box["height"] * (box["row"] + 0.5) - body["y"] - body["height"] / 2
        ActionChains(page.driver).move_to_element_with_offset(element, int(x), int(y)).double_click().perform()
        wait_for(lambda: page.script("return window.procesori.selection();") == "Izlaz", page.seconds,
                 f"{name}: the word Izlaz selected "
                 f"(the selection: {page.script('return window.procesori.selection();')!r})")
        page.chord(*chord)
        wait_for(lambda: page.script("return window.copied;") == "Izlaz", page.seconds,
                 f"{name}: the selection copied (copied: {page.script('return window.copied;')!r})")
        page.keys("b", Keys.ENTER)
        page.wait_reading(f"{name}: b Enter after the copy")
        if page.ended() or page.read() != b"b\n":
            fail(f"{name}: after the copy, the program read {page.read()!r}, ended: {page.ended()}")

    page.open(url)
    page.script("document.querySelector('.xterm-helper-textarea').dispatchEvent(new InputEvent('input',"
                " {inputType: 'insertText', data: 'b', bubbles: true}));")
    page.keys(Keys.ENTER)
    page.wait_reading("an insertText input, then Enter")
    if page.read() != b"b\n":
        fail(f"an insertText input of b, then Enter: the program read {page.read()!r}")
    print("Ctrl-C and Ctrl-Shift-C copy a selection; an insertText input reaches the program", flush=True)


def check_large_inputs(page, module, url):
    """Large pastes, whole: 10,000 records, then their listing, all of it
    in the scrollback; a name of 200,000 bytes, of which a line keeps
    4,095 and the program its first 255; a paste of 1 MB of records."""
    records = 10000
    paste = "".join(f"a P{index} {index} {index}.5\r" for index in range(records)) + "b\r"
    page.open(url)
    started = time.monotonic()
    page.paste(paste)
    last = f"NO: {records} | Naziv procesora: P{records - 1} | Brzina procesora: {records - 1} | " \
           f"Cena procesora: {records - 1}.5"
    wait_for(lambda: page.state("waiting()") or page.ended(), page.seconds * 3, "10,000 records pasted and listed")
    seconds = time.monotonic() - started
    heap = page.script("return performance.memory ? performance.memory.usedJSHeapSize : 0;")
    print(f"benchmark: 10,000 records pasted and listed in {seconds:.1f} s; the module's memory "
          f"{page.state('memoryBytes()') / 2**20:.1f} MiB, the page's JavaScript heap {heap / 2**20:.1f} MiB",
          flush=True)
    if page.ended():
        fail(f"10,000 records: the program ended; the page says "
             f"\"{page.driver.find_element(page.by.ID, 'status').text}\"")
    if page.read() != paste.replace("\r", "\n").encode():
        fail("10,000 records: the program did not read the paste as it was")
    output = page.output()
    listing = [line for line in output.split(b"\n") if line.startswith(b"NO: ")]
    if len(listing) != records or listing[-1] != last.encode():
        fail(f"10,000 records: {len(listing)} listed, the last {listing[-1:]!r}")
    check_output(page, module, "10,000 records")
    wait_for(lambda: page.screen()[-12:].count(last) == 1, page.seconds, "the listing's last line on the screen")
    if not any(line.startswith("NO: 1 | Naziv procesora: P0 |") for line in page.screen()):
        fail("the listing of 10,000 records cannot be scrolled back to its first line")

    name = ("abcdefghij" * 20000)
    page.open(url)
    page.paste(f"a\r{name}\r5\r7\rb\re\r")
    page.wait_ended("a name of 200,000 bytes")
    if page.read() != f"a\n{name[:4095]}\n5\n7\nb\ne\n".encode():
        fail(f"a name of 200,000 bytes: the program read {len(page.read())} bytes, not the line's first 4,095 "
             "and the rest")
    if f"NO: 1 | Naziv procesora: {name[:255]} | Brzina procesora: 5 | Cena procesora: 7".encode() \
            not in page.output():
        fail("a name of 200,000 bytes: its first 255 bytes not listed")
    check_output(page, module, "a name of 200,000 bytes")

    record = "a {} 1 2.5\r"
    names = [f"{index:05d}" + "x" * 190 for index in range(5200)]
    paste = "".join(record.format(name) for name in names) + "b\r"
    if len(paste) < 10**6:
        fail("the paste of records is short of 1 MB")
    page.open(url)
    started = time.monotonic()
    page.paste(paste)
    wait_for(lambda: page.state("waiting()") or page.ended(), page.seconds * 3, "1 MB of records pasted")
    seconds = time.monotonic() - started
    if page.ended() or page.read() != paste.replace("\r", "\n").encode():
        fail(f"1 MB of records: the program read {len(page.read())} bytes of {len(paste)}, ended: {page.ended()}")
    listing = [line for line in page.output().split(b"\n") if line.startswith(b"NO: ")]
    if len(listing) != len(names) or names[-1].encode() not in listing[-1]:
        fail(f"1 MB of records: {len(listing)} of {len(names)} listed")
    check_output(page, module, "1 MB of records")
    print(f"benchmark: a paste of {len(paste)} bytes, {len(names)} records, read and listed in {seconds:.1f} s",
          flush=True)


def check_page(page, url, version):
    """The version, the end of a failed start and of a trap, the warning
    before a reload that would lose records, the scroll bar beside the
    columns, and the message without JavaScript."""
    from selenium.webdriver.common.keys import Keys
    page.open(url)
    heading = page.driver.find_element(page.by.TAG_NAME, "h1").text
    if version not in heading or version not in page.driver.title:
        fail(f"the page shows no version {version}: its heading \"{heading}\", its title \"{page.driver.title}\"")

    def leaving_asks():
        return page.script("const event = new Event('beforeunload', {cancelable: true});"
                           " window.dispatchEvent(event); return event.defaultPrevented;")
    asks = [leaving_asks()]
    page.keys("a", Keys.ENTER, "P4", Keys.ENTER, "8", Keys.ENTER, "9", Keys.ENTER)
    page.wait_reading("a record")
    asks.append(leaving_asks())
    page.keys("e", Keys.ENTER)
    page.wait_ended("e")
    asks.append(leaving_asks())
    if asks != [False, True, False]:
        fail(f"leaving the page asks first (at the menu, with a record, after the end): {asks}")

    # The scroll bar lies beside the columns, also with the screen full.
    page.keys("b", Keys.ENTER)
    page.paste("a P 1 2\r" * 40 + "b\r")
    page.wait_reading("40 records")
    overlap = page.script(
        "const screen = document.querySelector('.xterm-screen').getBoundingClientRect();"
        "const bar = document.querySelector('.xterm-scrollable-element > .scrollbar.vertical');"
        "if (!bar) return 'no scroll bar';"
        "const box = bar.getBoundingClientRect(); return box.width > 0 && box.left < screen.right - 0.5 ?"
        " `the scroll bar from ${box.left} px, the columns up to ${screen.right} px` : null;")
    if overlap:
        fail(f"the scroll bar covers a column: {overlap}")

    # A module that cannot start, and a trap while running: each said in
    # words of its own, as the program's end. The browser runs these
    # scripts ahead of the page's own.
    cases = [
        ("a module that does not compile",
         "WebAssembly.Module = function () { throw new WebAssembly.CompileError('bad module'); };"
         "WebAssembly.compile = () => Promise.reject(new WebAssembly.CompileError('bad module'));",
         [], "Program se nije mogao pokrenuti: CompileError: bad module"),
        ("a trap while running",
         "const Instance = WebAssembly.Instance;"
         "WebAssembly.Instance = function (module, imports) {"
         " const wasi = imports.wasi_snapshot_preview1; const read = wasi.fd_read;"
         " wasi.fd_read = (...words) => { if (window.trapNow) { window.trapNow = false;"
         " throw new WebAssembly.RuntimeError('memory access out of bounds'); } return read(...words); };"
         " return new Instance(module, imports); };",
         ["trap", "b", Keys.ENTER], "Program je stao zbog greške: RuntimeError: memory access out of bounds"),
    ]
    for name, script, keys, said in cases:
        added = page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        try:
            page.driver.get(url)
            for key in keys:
                if key == "trap":
                    page.wait_reading(name)
                    page.script("window.trapNow = true;")
                else:
                    page.keys(key)
            page.wait_ended(name)
            status = page.driver.find_element(page.by.ID, "status").text
            wait_for(lambda: any(said in line for line in page.screen()), page.seconds,
                     f"{name}: the terminal saying \"{said}\"")
            if not status.startswith(said):
                fail(f"{name}: the page says \"{status}\" instead of \"{said}\"")
        finally:
            page.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": added["identifier"]})

    page.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    try:
        page.driver.get(url)
        body = page.driver.find_element(page.by.TAG_NAME, "body").text
        shown = [element for element in ("terminal", "keys")
                 if page.driver.find_element(page.by.ID, element).is_displayed()]
        if "treba JavaScript" not in body or shown:
            fail(f"without JavaScript, the page shows {shown} and says:\n{body}")
    finally:
        page.driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})
    print("the version, the warning before leaving, the scroll bar, a failed start and a trap, the page without "
          "JavaScript: as expected", flush=True)


SCREENSHOT_SESSION = ["a", "P4", "800", "199.5", "a", "Athlon", "1400", "250", "b"]


def type_for_screenshot(page):
    from selenium.webdriver.common.keys import Keys
    for line in SCREENSHOT_SESSION:
        page.keys(line, Keys.ENTER)
    page.wait_reading("the screenshot's session")


def check_phone(page, url, screenshot):
    """At a phone's size: the terminal fits the screen's width, with a
    readable font, and every line of the menu and the listing is there,
    wrapped; it fits again as the window widens."""
    desktop_columns = page.state("size()")["cols"]
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                {"width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 1, "mobile": True})
    try:
        page.open(url)
        type_for_screenshot(page)
        expected = page.output().decode().split("\n")
        geometry = page.script(
            "const screen = document.querySelector('.xterm-screen').getBoundingClientRect();"
            "const row = document.querySelector('.xterm-rows');"
            "return {right: screen.right, left: screen.left, width: window.innerWidth,"
            " scrolled: document.documentElement.scrollWidth,"
            " font: parseFloat(getComputedStyle(row || document.body).fontSize)};")
        if geometry["left"] < 0 or geometry["right"] > geometry["width"] or geometry["scrolled"] > geometry["width"]:
            fail(f"at {PHONE[0]} px the terminal goes off the screen: {geometry}")
        if geometry["font"] < 12:
            fail(f"at {PHONE[0]} px the terminal's font is {geometry['font']} px")
        columns = page.state("size()")["cols"]
        if not 30 <= columns < desktop_columns:
            fail(f"at {PHONE[0]} px the terminal has {columns} columns, at {DESKTOP[0]} px {desktop_columns}")
        wanted = [line for line in expected if line]
        wait_for(lambda: all(line in page.screen() for line in wanted), page.seconds,
                 f"every line the program wrote, whole, on the screen at {PHONE[0]} px")
        listing = [line for line in wanted if line.startswith("NO: ")]
        if len(listing) != 2 or len(listing[0]) <= columns:
            fail(f"the listing at {columns} columns: {listing}")
        time.sleep(0.3)
        page.driver.save_screenshot(screenshot)
        print(f"at {PHONE[0]}x{PHONE[1]}: {columns} columns, a font of {geometry['font']} px, every line shown, "
              f"the listing wrapped; screenshot: {screenshot}", flush=True)
    finally:
        page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    wait_for(lambda: page.state("size()")["cols"] == desktop_columns, page.seconds,
             f"the terminal fitted again to {DESKTOP[0]} px, at {desktop_columns} columns "
             f"(it has {page.state('size()')['cols']})")


def chromium(args):
    scratch = pathlib.Path(args.scratch)
    page_file = pathlib.Path(args.page).resolve()
    url = page_file.as_uri()
    module = Module(args.emulator, args.module, args.seconds)
    with short_folder("procesori-chromium-") as temporary:
        check_chromium(args, scratch, page_file, url, module, temporary)


def check_chromium(args, scratch, page_file, url, module, temporary):
    driver = start_chromium(args.chromium, args.chromedriver, args.setpriv, scratch, temporary, *DESKTOP)
    driver.set_page_load_timeout(args.seconds)
    driver.set_script_timeout(args.seconds)
    server = Server(page_file.parent)
    try:
        page = Page(driver, args.seconds)
        menu_seconds = page.open(url)
        fetched = driver.execute_script("return performance.getEntriesByType('resource').map((entry) => entry.name);")
        if fetched:
            fail(f"the page, opened as a file, fetched {fetched}")
        print(f"benchmark: from opening the page to the menu: {menu_seconds * 1000:.0f} ms by the driver's clock, "
              f"{page.state('menuMilliseconds'):.0f} ms by the page's", flush=True)
        sessions = pathlib.Path(args.sessions)
        left_out = [f"{session.stem} ({untypable(session.read_bytes())})" for session in sorted(sessions.glob("*.in"))
                    if untypable(session.read_bytes())]
        print(f"sessions left out, as no keyboard types them: {'; '.join(left_out)}", flush=True)
        typed = run_sessions(page, url, sessions, "as a file")
        if typed == 0:
            fail("no session was typed")
        run_sessions(page, server.url(page_file.name), sessions, "from 127.0.0.1")
        check_editing(page, sessions, url)
        check_keys(page, module, url)
        check_copy_and_text_input(page, url)
        check_large_inputs(page, module, url)
        page.open(url)
        type_for_screenshot(page)
        time.sleep(0.3)
        driver.save_screenshot(args.screenshot)
        print(f"screenshot at {DESKTOP[0]}x{DESKTOP[1]}: {args.screenshot}", flush=True)
        check_phone(page, url, args.phone_screenshot)
        # The browser's notes that it showed no warning before leaving
        # a page that the test has pasted records into, with no key press.
        problems = [entry for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"
                    and not (entry.get("source") == "intervention" and "'beforeunload'" in entry.get("message", ""))]
        if problems:
            fail(f"the browser reported errors (a Content-Security-Policy refusal among them?):\n{problems!r:.4000}")
        # Last, as its cases make errors of their own.
        check_page(page, url, args.version)
        if not server.asked or any(path != "/" + page_file.name for path in server.asked):
            fail(f"the page asked the server for more than itself, or for nothing: {server.asked}")
    finally:
        driver.quit()
        server.stop()


def text_lines(png):
    """The lines of light text inside the largest black area of the picture."""
    from PIL import Image
    image = Image.open(png).convert("L")
    width, height = image.size
    pixels = image.load()
    # The terminal: the rows and columns where most pixels are near black.
    dark_rows = [y for y in range(height) if sum(pixels[x, y] < 40 for x in range(0, width, 4)) > width // 12]
    if not dark_rows:
        return 0
    top, bottom = dark_rows[0], dark_rows[-1]
    middle = (top + bottom) // 2
    dark_columns = [x for x in range(width) if pixels[x, middle] < 40 or pixels[x, top + 2] < 40]
    left, right = dark_columns[0], dark_columns[-1]
    lines = 0
    in_line = False
    for y in range(top, bottom + 1):
        lit = any(pixels[x, y] > 150 for x in range(left, right + 1))
        if lit and not in_line:
            lines += 1
        in_line = lit
    return lines


def firefox(args):
    scratch = pathlib.Path(args.scratch)
    profile = scratch / "firefox-profile"
    profile.mkdir()
    page_file = pathlib.Path(args.page).resolve()
    environment = dict(os.environ, HOME=str(scratch), MOZ_HEADLESS="1", TMPDIR=str(scratch))
    started = time.monotonic()
    output = scratch / "firefox-output.log"
    with open(output, "wb") as log_file:
        result = subprocess.run(
            [args.setpriv, "--pdeathsig", "KILL", args.firefox, "--headless", "--no-remote", "--profile", str(profile),
             "--window-size=900,760", "--screenshot", args.screenshot, page_file.as_uri()],
            env=environment, stdout=log_file, stderr=subprocess.STDOUT, timeout=args.seconds, check=False)
    log = tail(output, 4000)
    if result.returncode != 0 or not pathlib.Path(args.screenshot).exists():
        fail(f"firefox made no screenshot (status {result.returncode}, {time.monotonic() - started:.1f} s); "
             f"the end of its output:\n{log}")
    lines = text_lines(args.screenshot)
    print(f"firefox's screenshot ({time.monotonic() - started:.1f} s): {args.screenshot}, with {lines} lines of text "
          "in the terminal", flush=True)
    if lines < MENU_LINES:
        fail(f"firefox's screenshot shows {lines} lines of text in the terminal, fewer than the menu's "
             f"{MENU_LINES}")


def check_zip(args, page_file, files):
    """The zip's files, its NOTICES, its README's links and the page's head."""
    folder = pathlib.Path(args.zip).name.removesuffix(".zip")
    wanted = [f"{folder}/{name}" for name in ["LICENSE", "NOTICES", "README.md", "index.html"]]
    if files != wanted:
        fail(f"the zip holds\n  {files}\ninstead of\n  {wanted}")
    unpacked = page_file.parent
    notices = (unpacked / "NOTICES").read_text(encoding="utf-8")
    for component in NOTICED:
        if f"\n{component}" not in notices:
            fail(f"the zip's NOTICES has no notice of {component}")
    # The README's links, as the packages ship it, lead nowhere outside it.
    Tools(args.setpriv).run([sys.executable, DOC_LINKS, "--shipped", unpacked / "README.md"])
    head = "\n".join(line for line in (unpacked / "index.html").read_text(encoding="utf-8").splitlines()
                     if "<html lang=" in line or "Content-Security-Policy" in line)
    if '<html lang="sr-Latn">' not in head or "default-src 'none'" not in head:
        fail(f"the page does not say that it is in Serbian, in Latin script, and that it fetches nothing:\n{head}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("browser", choices=["chromium", "firefox"])
    parser.add_argument("zip")
    parser.add_argument("--sessions")
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--module")
    parser.add_argument("--version")
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    parser.add_argument("--firefox")
    parser.add_argument("--setpriv", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    screenshot = pathlib.Path(args.screenshot)
    args.phone_screenshot = str(screenshot.parent / f"{args.browser}-phone.png")
    if args.browser == "chromium":
        require_module("selenium", "python3-selenium")
    else:
        require_module("PIL", "python3-pil", ", which reads the screenshot,")
    zip_path = pathlib.Path(args.zip)
    print(f"benchmark: {zip_path.name} is {zip_path.stat().st_size} bytes", flush=True)
    with unpacked_page(zip_path, args.scratch) as (_, page_file, files):
        check_zip(args, page_file, files)
        args.page = str(page_file)
        screenshot.parent.mkdir(parents=True, exist_ok=True)
        screenshot.unlink(missing_ok=True)
        if args.browser == "chromium":
            chromium(args)
        else:
            firefox(args)


if __name__ == "__main__":
    main()
