#!/usr/bin/python3
"""The page's search time beside the command line's, alternating runs.

    page_vs_cli.py PAGE_DIR RESDIV_FIND [REPS]

24 V -> 3.0 V into 10 kohm over E96 and E192: the page (headless Chromium,
the time inside its worker as its status line reports it) beside the native
resdiv-find with --threads 1 and with its default threads, each run in turn.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import page_test  # noqa: E402


def main():
    page_dir, find = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    profile = tempfile.mkdtemp(prefix="resdiv-page-bench-")
    browser = page_test.Browser(profile)
    try:
        browser.open("file://" + os.path.join(page_dir, "index.html"))
        for series in ("E96", "E192"):
            page, one, default = [], [], []
            for rep in range(reps):
                # --top differs from run to run, so that each link is new to the page.
                top = str(5 + rep)
                browser.js("location.hash = 'vin=24&vout=3.0&load=10k&series=%s&top=%s'" % (series, top))
                browser.wait_for("state.running", "the search to start")
                browser.wait_for("!state.running && !$('results').hidden", "the search")
                page.append(float(browser.js("$('status').textContent").split(" in ")[1].split(" s")[0]))
                args = [find, "--vin", "24", "--vout", "3.0", "--load", "10k", "--series", series, "--top", top]
                for extra, times in ((["--threads", "1"], one), ([], default)):
                    start = time.monotonic()
                    subprocess.run(args + extra, stdout=subprocess.DEVNULL, check=True)
                    times.append(time.monotonic() - start)
            show = lambda values: " ".join("%.2f" % v for v in values)
            print("%-5s page %s s | resdiv-find --threads 1 %s s | resdiv-find %s s"
                  % (series, show(page), show(one), show(default)))
    finally:
        browser.close()


if __name__ == "__main__":
    main()
