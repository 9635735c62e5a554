#!/usr/bin/python3
"""The page in a real browser: headless Chromium driven over the DevTools protocol.

    page_test.py PAGE_DIR RESDIV_FIND

Loads PAGE_DIR/index.html from file://, runs searches through the form and
through a link, and compares what the page shows with what RESDIV_FIND (the
native build) prints for the same options.  Writes PAGE_DIR/screenshot.png
and PAGE_DIR/screenshot-phone.png.  Exit 0 when every check holds.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

# Only a guard against a hung browser: no check depends on how long anything takes.
WAIT_LIMIT_S = 120


class Browser:
    def __init__(self, profile):
        command = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                   "--remote-debugging-port=0", "--user-data-dir=" + profile, "about:blank"]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # CI runs as root, where the sandbox cannot start
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + WAIT_LIMIT_S
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        port = open(port_file).read().split()[0]
        with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port) as answer:
            targets = json.load(answer)
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=WAIT_LIMIT_S)
        self.next_id = 0
        self.events = []  # console lines and exceptions, shown when a wait fails
        self.call("Log.enable")
        self.call("Page.enable")
        self.call("Runtime.enable")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Log.entryAdded"):
                self.events.append(json.dumps(message["params"])[:400])
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message["result"]

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def eventually(self, expression):
        deadline = time.monotonic() + WAIT_LIMIT_S
        while time.monotonic() < deadline:
            if self.js("!!(" + expression + ")"):
                return True
            time.sleep(0.05)
        return False

    def wait_for(self, expression, what):
        if self.eventually(expression):
            return
        raise AssertionError("waited in vain for " + what + "; status: " + str(self.js("$('status').textContent")) +
                             "\n" + "\n".join(self.events[-10:]))

    def open(self, url):
        self.call("Page.navigate", url="about:blank")
        self.call("Page.navigate", url=url)
        self.wait_for("typeof state !== 'undefined' && state.ready", "the search to load")

    def type_into(self, name, text):
        self.js("document.getElementById('opt-%s').focus()" % name)
        self.call("Input.insertText", text=text)

    def press_enter(self):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", windowsVirtualKeyCode=13,
                      **({"text": "\r"} if kind == "keyDown" else {}))

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            self.process.wait()


def native(find, args, files=()):
    """find run on args in a directory of its own, holding files (name, text)."""
    work = tempfile.mkdtemp(prefix="resdiv-page-native-")
    try:
        for name, text in files:
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        return subprocess.run([os.path.abspath(find)] + args, capture_output=True, text=True, cwd=work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shown_rows(browser):
    return browser.js("""[...document.querySelectorAll('#table > pre.head, #table summary')]
                         .map(e => e.textContent)""")


failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)


def main():
    page_dir, find = os.path.abspath(sys.argv[1]), sys.argv[2]
    url = "file://" + os.path.join(page_dir, "index.html")
    profile = tempfile.mkdtemp(prefix="resdiv-page-")
    browser = Browser(profile)
    try:
        # 24 V to 3.0 V into 10 kohm over E24, typed into the form, which
        # starts with a plot to draw.
        args = ["--vin", "24", "--vout", "3.0", "--load", "10k", "--series", "E24", "--plot", "plot.svg"]
        expected = native(find, args)
        check(expected.returncode == 0, "the native program lists dividers for " + " ".join(args))
        expected_lines = expected.stdout.rstrip("\n").split("\n")
        browser.open(url)
        check(browser.js("""[...document.querySelectorAll('#form input, #form textarea')]
                            .every(e => e.labels.length === 1)"""), "every field has its label")
        for name, value in zip(args[0:8:2], args[1:8:2]):
            browser.type_into(name[2:], value)
        check(browser.js("$('cmdline').textContent") == "resdiv-find " + " ".join(args),
              "the command line shown is the one typed")
        browser.js("$('run').click()")
        browser.wait_for("!state.running && !$('results').hidden", "the results")
        rows = shown_rows(browser)
        check(rows == expected_lines,
              "the page's table is the command line's, line for line (%d lines)" % len(expected_lines))
        if rows != expected_lines:
            print("  page:   " + "\n          ".join(rows[:4]) + "\n  native: " + "\n          ".join(expected_lines[:4]))
        check(browser.js("location.hash") == "#vin=24&vout=3.0&load=10k&series=E24&plot=plot.svg",
              "the address holds the inputs")
        # The image decodes after the results are shown.
        check(browser.eventually("!$('plot').hidden && $('plot-image').complete && $('plot-image').naturalWidth > 0"),
              "the plot is drawn")
        # The first row opens to its check.
        # The first row opens to its check: the program's own, with both legs
        # fixed, where it has one; else the row's figures by column.
        browser.js("document.querySelector('#table details').open = true")
        browser.wait_for("!state.running && document.querySelector('#table details .check :is(pre, dl)')",
                         "the row's check")
        header, first = expected_lines[0].split(), expected_lines[1].split()
        upper, lower = first[header.index("upper")], first[header.index("lower")]
        if browser.js("hasCheck()"):
            expected_check = native(find, args[:8] + ["--upper", upper, "--lower", lower])
            check(browser.js("document.querySelector('#table details .check pre').textContent") ==
                  expected_check.stdout.rstrip("\n"), "the row opens to the command line's check of %s / %s"
                  % (upper, lower))
        else:
            shown = browser.js("[...document.querySelectorAll('#table details .check :is(dt, dd)')].map(e => e.textContent)")
            check(shown == [x for pair in zip(header, first) for x in pair], "the row opens to its figures by column")
        browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=900, deviceScaleFactor=1, mobile=False)
        shot = browser.call("Page.captureScreenshot", format="png", captureBeyondViewport=True)
        with open(os.path.join(page_dir, "screenshot.png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        browser.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2, mobile=True)
        check(browser.js("document.documentElement.scrollWidth <= 390"), "the page fits a phone's width")
        browser.js("$('results').scrollIntoView()")
        shot = browser.call("Page.captureScreenshot", format="png")
        with open(os.path.join(page_dir, "screenshot-phone.png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        browser.call("Emulation.clearDeviceMetricsOverride")

        # A link with the inputs in its address gives the same table.
        browser.open(url + "#vin=24&vout=3.0&load=10k&series=E24&plot=plot.svg")
        browser.wait_for("!state.running && !$('results').hidden", "the results of the link")
        check(shown_rows(browser) == expected_lines, "the link reproduces the table")
        check(browser.js("$('opt-load').value") == "10k", "the link fills the form")

        # Another format: the program's text as it is, here through the shortest
        # double texts of the page's own build.  The inputs it records say how
        # many threads ran: the page has one.
        json_args = args[:8] + ["--format", "json", "--top", "3", "--threads", "1"]
        browser.open(url + "#vin=24&vout=3.0&load=10k&series=E24&format=json&top=3")
        browser.wait_for("!state.running && !$('output').hidden", "the JSON output")
        check(browser.js("$('output').textContent") == native(find, json_args).stdout,
              "the JSON is the command line's, byte for byte")

        check(browser.js("$('plot').hidden"), "a link without a plot draws none")

        # A search stopped at once: nothing listed, and the next search runs.
        browser.open(url + "#vin=24&vout=3.0&series=E24")
        browser.wait_for("!state.running", "the first search")
        browser.js("$('opt-series').value = 'E192'; $('run').click(); $('stop').click()")
        check(browser.js("!state.running && $('results').hidden && $('status').textContent.startsWith('Stopped')"),
              "Stop ends the search")
        browser.wait_for("!$('run').disabled", "a fresh worker")
        browser.js("$('opt-series').value = 'E24'; $('run').click()")
        browser.wait_for("!state.running && !$('results').hidden", "the search after Stop")
        check(len(shown_rows(browser)) > 1, "a search after Stop lists dividers")

        # A pasted stock list is the program's stock file.
        stock = "# drawer\n10k\n22k\n47k\n100k\n220k\n470k\n1M\n2M2\n4M7\n10M\n"
        stock_args = ["--vin", "48", "--vout", "2.5", "--current", "5u..20u", "--stock", "stock.txt"]
        expected_stock = native(find, stock_args, [("stock.txt", stock)])
        check(expected_stock.returncode == 0, "the native program lists dividers from the stock file")
        browser.open(url)
        for name, value in (("vin", "48"), ("vout", "2.5"), ("current", "5u..20u"), ("stock", stock)):
            browser.type_into(name, value)
        browser.js("$('run').click()")
        browser.wait_for("!state.running && !$('results').hidden", "the results from the stock list")
        check(shown_rows(browser) == expected_stock.stdout.rstrip("\n").split("\n"),
              "the pasted stock list gives the command line's table")
        check("stocklist=" in browser.js("location.hash"), "the link carries the stock list")

        # A bad value: its message at its field, as the command line words it, and no search.
        bad = ["--vin", "24", "--vout", "3.0", "--load", "4k7k"]
        refused = native(find, bad)
        message = refused.stderr.split("\n")[0].removeprefix("resdiv-find: ")
        check(refused.returncode == 2 and "'--load'" in message, "the native program refuses --load 4k7k")
        browser.open(url)
        for name, value in zip(bad[0::2], bad[1::2]):
            browser.type_into(name[2:], value)
        browser.press_enter()  # from the keyboard, in the field
        browser.wait_for("!state.running && !$('err-load').hidden", "the message at --load")
        check(browser.js("$('err-load').textContent") == message, "the field shows the command line's message")
        check(browser.js("$('opt-load').getAttribute('aria-invalid')") == "true", "the field is marked invalid")
        check(browser.js("$('results').hidden && !document.querySelector('#table summary')"), "nothing is listed")
        check(browser.js("document.activeElement.id") == "opt-load", "the bad field has the focus")

        # A value from a link that a shell would expand is quoted in the command shown, and refused.
        browser.open(url + "#vin=24&vout=3.0&load=%24(reboot)")
        browser.wait_for("!state.running && !$('err-load').hidden", "the message at --load from the link")
        check(browser.js("$('cmdline').textContent") == "resdiv-find --vin 24 --vout 3.0 --load '$(reboot)'",
              "the command shown quotes what a shell would expand")
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
