# SPDX-License-Identifier: MIT
"""Headless Chromium for the web page's tests, driven by Selenium through
chromedriver, and the page as its tests see it.

Chromium and chromedriver run with a parent-death signal (setpriv), so they
end with the test, however that ends. chromedriver's verbose log, with the
browser's own output, is kept in the test's scratch folder; when the
browser cannot start, its end and the browser's errors are printed.

Chromium's temporary folder is a short one of its own (short_folder()):
the browser makes its profile's lock socket there, and stops at once
("Socket path too long") where the socket's path exceeds the 107 bytes
that a Unix socket's address holds, as under a scratch folder deep in a
clone; chromedriver then reports only that the Chrome instance exited."""
import contextlib
import os
import pathlib
import shutil
import sys
import tempfile
import time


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
    wrapper = pathlib.Path(scratch) / name
    wrapper.write_text(f'#!/bin/sh\nexec "{setpriv}" --pdeathsig KILL "{program}" "$@"\n')
    wrapper.chmod(0o755)
    return str(wrapper)


def tail(path, size=3000):
    try:
        data = pathlib.Path(path).read_bytes()
    except OSError as error:
        return f"({error})"
    return data[-size:].decode(errors="replace")


@contextlib.contextmanager
def short_folder(prefix):
    """A folder of a short path in the machine's temporary folder, for Unix
    sockets, removed at the end; a scratch folder's path can be too long
    for a socket's address (108 bytes, with its NUL)."""
    folder = tempfile.mkdtemp(prefix=prefix, dir="/tmp")
    try:
        yield pathlib.Path(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def start_chromium(chromium, chromedriver, setpriv, scratch, temporary, width, height):
    """A WebDriver of a fresh headless Chromium, of its own profile and home
    in scratch, and the temporary folder temporary, a short_folder()."""
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    scratch = pathlib.Path(scratch)
    home = scratch / "home"
    home.mkdir(exist_ok=True)
    options = webdriver.ChromeOptions()
    options.binary_location = dying_with_this_process(setpriv, chromium, scratch, "chromium")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-breakpad", "--no-default-browser-check",
             "--password-store=basic", "--use-mock-keychain", f"--user-data-dir={scratch / 'profile'}",
             f"--window-size={width},{height}", "--enable-logging=stderr"]
    # Chromium's sandbox refuses to run as root.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for flag in flags:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    log = scratch / "chromedriver.log"
    environment = dict(os.environ, HOME=str(home), TMPDIR=str(temporary), XDG_CONFIG_HOME=str(home / ".config"),
                       XDG_CACHE_HOME=str(home / ".cache"))
    # Selenium gives chromedriver the log's path and the browser inherits
    # chromedriver's output: one file holds both.
    service = Service(dying_with_this_process(setpriv, chromedriver, scratch, "chromedriver"),
                      service_args=["--verbose", "--readable-timestamp"], log_path=str(log), env=environment)
    started = time.monotonic()
    try:
        return webdriver.Chrome(service=service, options=options)
    except WebDriverException as error:
        try:
            errors = [line for line in log.read_text(errors="replace").splitlines()
                      if ":FATAL:" in line or ":ERROR:" in line][-20:]
        except OSError:
            errors = []
        fail(f"Chromium did not start ({time.monotonic() - started:.1f} s): {error.msg}\n"
             f"---- the browser's errors in {log.name}:\n" + "\n".join(errors) +
             f"\n---- the end of {log.name}, chromedriver's verbose log and the browser's output:\n{tail(log)}")


class Page:
    """The page in the browser, through what it shows its tests
    (window.procesori) and its keyboard."""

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

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def output(self):
        """What the program has written in this run, byte for byte."""
        return self.script("return window.procesori.output();").encode("latin-1")

    def read(self):
        """What the program has read in this run, byte for byte."""
        return self.script("return window.procesori.read();").encode("latin-1")

    def screen(self):
        """The terminal's lines, scrollback included, each wrapped line whole."""
        return self.script("return window.procesori.screen();")

    def keyboard(self):
        return self.driver.find_element(self.by.CSS_SELECTOR, ".xterm-helper-textarea")

    def keys(self, *keys):
        """Keys pressed, to whatever has the focus."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(*keys).perform()

    def type(self, *keys):
        """Keys typed into the terminal."""
        self.keyboard().send_keys(*keys)

    def chord(self, *modifiers_and_key):
        """A key with modifiers held (Keys.CONTROL, Keys.SHIFT, Keys.ALT)."""
        from selenium.webdriver.common.action_chains import ActionChains
        *modifiers, key = modifiers_and_key
        chain = ActionChains(self.driver)
        for modifier in modifiers:
            chain.key_down(modifier)
        chain.send_keys(key)
        for modifier in reversed(modifiers):
            chain.key_up(modifier)
        chain.perform()

    def control(self, letter):
        from selenium.webdriver.common.keys import Keys
        self.chord(Keys.CONTROL, letter)

    def paste(self, text):
        self.script(
            "const data = new DataTransfer(); data.setData('text/plain', arguments[0]);"
            "document.querySelector('.xterm-helper-textarea').dispatchEvent("
            "new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));", text)

    def ended(self):
        return self.state("ended")

    def wait_ended(self, what):
        wait_for(self.ended, self.seconds, f"{what}: the page saying that the program has ended")

    def wait_reading(self, what):
        """Until the program waits for input with all sent read."""
        wait_for(lambda: self.script("return window.procesori.waiting();"), self.seconds,
                 f"{what}: the program waiting for input")
