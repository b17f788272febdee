#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web page, as its user meets it, in a real browser.

Usage: page_test.py chromium PAGE --sessions DIR --chromium PATH --chromedriver PATH
                    --setpriv PATH --scratch DIR --seconds S [--screenshot PNG]
       page_test.py firefox PAGE --firefox PATH --setpriv PATH --scratch DIR
                    --seconds S --screenshot PNG

chromium: headless Chromium, driven by Selenium through chromedriver, opens
PAGE (the unpacked zip's index.html) as a file and from a server of this
process's own on 127.0.0.1, which serves it and nothing else. In each, every
end-to-end session that a keyboard can type (DIR/NAME.in) is typed as
keystrokes, a line at a time, with Ctrl-D where the input ends, and what the
program wrote must equal NAME.out byte for byte. Then, from the file: the
echo and Backspace, text pasted with several lines, Ctrl-D, Ctrl-C and the
start again, by Enter and by the button; the keyboard focus and the
screen reader's text; and that the page asked for nothing but itself and
broke none of its own Content-Security-Policy. It saves a screenshot of a
session, and prints, as a benchmark, the time from opening the page to the
menu.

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


def fail(text):
    print(f"FAILED: {text}", flush=True)
    sys.exit(1)


def wait_for(condition, seconds, what):
    """Polls condition() until it is true, or fails after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"{what}: not within {seconds} s")
        time.sleep(0.02)


def dying_with_this_process(setpriv, program, scratch, name):
    """A script that runs program with a parent-death signal: the browser
    and its driver end with their starter, whatever ends it."""
    wrapper = scratch / name
    wrapper.write_text(f'#!/bin/sh\nexec "{setpriv}" --pdeathsig KILL "{program}" "$@"\n')
    wrapper.chmod(0o755)
    return str(wrapper)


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


class Page:
    def __init__(self, driver, seconds):
        from selenium.webdriver.common.by import By
        self.driver = driver
        self.seconds = seconds
        self.by = By

    def open(self, url):
        started = time.monotonic()
        self.driver.get(url)
        wait_for(lambda: self.state("menuMilliseconds") is not None, self.seconds, f"the menu on {url}")
        return time.monotonic() - started

    def state(self, name):
        return self.driver.execute_script(f"return window.procesori && window.procesori.{name};")

    def output(self):
        return bytes(self.driver.execute_script("return window.procesori.output;"))

    def keyboard(self):
        return self.driver.find_element(self.by.CSS_SELECTOR, ".xterm-helper-textarea")

    def type(self, *keys):
        self.keyboard().send_keys(*keys)

    def control(self, letter):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(letter).key_up(Keys.CONTROL).perform()

    def paste(self, text):
        self.driver.execute_script(
            "const data = new DataTransfer(); data.setData('text/plain', arguments[0]);"
            "document.querySelector('.xterm-helper-textarea').dispatchEvent("
            "new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));", text)

    def screen_lines(self):
        """The terminal's rows as its screen-reader text has them."""
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('.xterm-accessibility-tree > div'),"
            " (row) => row.textContent.replace(/\\u00a0/g, ' ').trimEnd());")

    def ended(self):
        return self.state("ended")

    def wait_ended(self, what):
        wait_for(self.ended, self.seconds, f"{what}: the page saying that the program has ended")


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


def check_behaviour(page, url, sessions):
    from selenium.webdriver.common.keys import Keys

    def session(name):
        return (sessions / f"{name}.in").read_bytes(), (sessions / f"{name}.out").read_bytes()

    menu = session("empty_input")[1]

    # The focus is the terminal's when the page opens, and its screen
    # reader's text shows the menu.
    page.open(url)
    focused = page.driver.execute_script(
        "return document.activeElement === document.querySelector('.xterm-helper-textarea');")
    if not focused:
        fail("the terminal does not have the keyboard focus when the page opens")
    wait_for(lambda: "(e) Izlaz" in page.screen_lines(), page.seconds, "the menu in the screen reader's text")

    # Echo and Backspace: each line of a session typed with a slip, which
    # shows, and is then taken back with Backspace, on the screen and in
    # the line alike; the program reads the session as it is.
    typed, expected = session("add_item_per_line")
    for line in typed.decode().splitlines():
        page.type(line + "#%")
        wait_for(lambda: line + "#%" in page.screen_lines(), page.seconds, f"the echo of {line}#%")
        page.type(Keys.BACKSPACE, Keys.BACKSPACE)
        wait_for(lambda: line + "#%" not in page.screen_lines() and line + "#" not in page.screen_lines(),
                 page.seconds, f"the slip after {line} erased from the screen")
        page.type(Keys.ENTER)
    page.wait_ended("a session typed with slips taken back")
    if page.output() != expected:
        fail(f"Backspace: the program wrote\n{page.output()!r}\ninstead of\n{expected!r}")

    # Pasted text with several lines goes in as if typed.
    typed, expected = session("delete_renumbers")
    page.open(url)
    page.paste(typed.decode())
    page.wait_ended("a session pasted")
    if page.output() != expected:
        fail(f"pasted text: the program wrote\n{page.output()!r}\ninstead of\n{expected!r}")

    # Ctrl-D on an empty line ends the input, and the program ends; the
    # page says so and offers to start again, and Enter does.
    page.open(url)
    page.control("d")
    page.wait_ended("Ctrl-D on an empty line")
    if page.output() != menu:
        fail(f"Ctrl-D on an empty line: the program wrote\n{page.output()!r}")
    status = page.driver.find_element(page.by.ID, "status").text
    button = page.driver.find_element(page.by.ID, "again")
    if not status or not button.is_displayed():
        fail(f"the program has ended, and the page says \"{status}\", its button shown: {button.is_displayed()}")
    page.type(Keys.ENTER)
    wait_for(lambda: page.state("runs") == 2 and not page.ended() and page.output() == menu, page.seconds,
             "the start again by Enter, with the menu")
    if button.is_displayed():
        fail("the button to start again is still shown while the program runs")

    # Ctrl-C ends the program in the middle of a record; the button starts
    # it again, and the new run reads what is typed next.
    page.type("a", Keys.ENTER, "P4")
    page.control("c")
    page.wait_ended("Ctrl-C")
    if not page.output().endswith(b"Unesite ime\n"):
        fail(f"Ctrl-C: the program wrote\n{page.output()!r}")
    button.click()
    wait_for(lambda: page.state("runs") == 3 and not page.ended() and page.output() == menu, page.seconds,
             "the start again by the button, with the menu")
    typed, expected = session("example_one_line")
    type_session(page, typed)
    page.wait_ended("a session after the start again")
    if page.output() != expected:
        fail(f"after the start again: the program wrote\n{page.output()!r}\ninstead of\n{expected!r}")
    print("echo, Backspace, paste, Ctrl-D, Ctrl-C, the start again by Enter and by the button, the focus and the "
          "screen reader's text: as a terminal's", flush=True)


def chromium(args):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    scratch = pathlib.Path(args.scratch)
    page_file = pathlib.Path(args.page).resolve()
    options = webdriver.ChromeOptions()
    options.binary_location = dying_with_this_process(args.setpriv, args.chromium, scratch, "chromium")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={scratch / 'profile'}",
             "--window-size=900,760"]
    # Chromium's sandbox refuses to run as root.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for flag in flags:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(dying_with_this_process(args.setpriv, args.chromedriver, scratch, "chromedriver"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(args.seconds)
    driver.set_script_timeout(args.seconds)
    server = Server(page_file.parent)
    try:
        page = Page(driver, args.seconds)
        menu_seconds = page.open(page_file.as_uri())
        fetched = driver.execute_script("return performance.getEntriesByType('resource').map((entry) => entry.name);")
        if fetched:
            fail(f"the page, opened as a file, fetched {fetched}")
        print(f"benchmark: from opening the page to the menu: {menu_seconds * 1000:.0f} ms by the driver's clock, "
              f"{page.state('menuMilliseconds'):.0f} ms by the page's", flush=True)
        sessions = pathlib.Path(args.sessions)
        left_out = [f"{session.stem} ({untypable(session.read_bytes())})" for session in sorted(sessions.glob("*.in"))
                    if untypable(session.read_bytes())]
        print(f"sessions left out, as no keyboard types them: {'; '.join(left_out)}", flush=True)
        typed = run_sessions(page, page_file.as_uri(), sessions, "as a file")
        if typed == 0:
            fail("no session was typed")
        run_sessions(page, server.url(page_file.name), sessions, "from 127.0.0.1")
        check_behaviour(page, page_file.as_uri(), sessions)
        if args.screenshot:
            page.open(page_file.as_uri())
            from selenium.webdriver.common.keys import Keys
            for line in ["a", "P4", "800", "199.5", "a", "Athlon", "1400", "250", "b"]:
                page.type(line, Keys.ENTER)
            time.sleep(0.5)
            driver.save_screenshot(args.screenshot)
            print(f"screenshot: {args.screenshot}", flush=True)
        problems = [entry for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"]
        if problems:
            fail(f"the browser reported errors (a Content-Security-Policy refusal among them?):\n{problems!r:.4000}")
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
    result = subprocess.run(
        [args.setpriv, "--pdeathsig", "KILL", args.firefox, "--headless", "--no-remote", "--profile", str(profile),
         "--window-size=900,760", "--screenshot", args.screenshot, page_file.as_uri()],
        env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=args.seconds)
    log = result.stdout[-4000:].decode(errors="replace")
    if result.returncode != 0 or not pathlib.Path(args.screenshot).exists():
        fail(f"firefox made no screenshot (status {result.returncode}):\n{log}")
    lines = text_lines(args.screenshot)
    print(f"firefox's screenshot ({time.monotonic() - started:.1f} s): {args.screenshot}, with {lines} lines of text "
          "in the terminal", flush=True)
    if lines < MENU_LINES:
        fail(f"firefox's screenshot shows {lines} lines of text in the terminal, fewer than the menu's "
             f"{MENU_LINES}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("browser", choices=["chromium", "firefox"])
    parser.add_argument("page")
    parser.add_argument("--sessions")
    parser.add_argument("--chromium")
    parser.add_argument("--chromedriver")
    parser.add_argument("--firefox")
    parser.add_argument("--setpriv", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if args.browser == "chromium":
        chromium(args)
    else:
        firefox(args)


if __name__ == "__main__":
    main()
