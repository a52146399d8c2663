#!/usr/bin/env python3
"""varnel-sim --compare on a deliberately changed plugin.

The changed build draws the third row of a vertical menu 2 px lower on the
game's 1280x720 canvas, 3 px on the demo's 1920x1080 display, and writes the
paramedics key's log line otherwise (tests/compare_tests.cmake).
The demo scenario compared on both builds must:
- exit 1, and its summary name the row that moved 3 px down and the log line;
- write one self-contained compare.html that names the same, outlines what
  changed in the first differing frame, and names both builds with hashes;
and the same build compared with itself exits 0; bad input exits 2. A build
with one menu row's text changed gives a report of at most 300 KB; two files
are compared each on its own, with the run options a script passes.
Headless Chromium opens the report offline and takes the screenshot of
docs/compare.md.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import chromium, fail  # noqa: E402

DEMO = "scenarios/demo.scn"


def compare(sim, *args):
    return subprocess.run([sim, "--compare", *args], capture_output=True, text=True, timeout=120)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--changed", required=True)
    parser.add_argument("--changed-text", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)

    out = os.path.join(args.work, "changed")
    result = compare(args.sim, args.plugin, "--plugin", args.changed, DEMO, "--out", out)
    if result.returncode != 1:
        fail("the changed build: status %d, not 1\n%s%s" % (result.returncode, result.stdout, result.stderr))
    summary = result.stdout
    moved = re.search(r'row "[^"]+" \(rectangle \d+\) moved 3 px down', summary)
    if not moved:
        fail("the summary does not name the row moved 3 px down:\n" + summary)
    for expected in ("- KEYBIND: KP0031\n", "+ KEYBIND: KP0031 medics\n", "1 of 1 scenario differ"):
        if expected not in summary:
            fail("the summary lacks %r:\n%s" % (expected, summary))

    report = open(os.path.join(out, "compare.html"), encoding="utf-8").read()
    for expected in (moved.group(0).replace('"', "&quot;"), "KEYBIND: KP0031 medics",
                     "libvarnel.so, built", "libchanged_plugin.so, built", "fnv ", ">differs<"):
        if expected not in report:
            fail("compare.html lacks %r" % expected)
    # One file, offline: no address but the SVG namespace, nothing loaded.
    addresses = set(re.findall(r'https?://[^"\s<]+', report)) - {"http://www.w3.org/2000/svg"}
    if addresses or re.search(r'\ssrc=|href="(?!data:)', report):
        fail("compare.html reaches out: %s" % addresses)

    # Native calls read by the game's kinds: floats as decimals, texts quoted.
    for expected in ("set_text_scale(0, 0.35)", 'add_text_component_string(&quot;Highway Patrol&quot;)'):
        if expected not in report:
            fail("compare.html lacks the readable call %r" % expected)

    # One row's text changed: the differing frames are many, the report small.
    out_text = os.path.join(args.work, "changed-text")
    result = compare(args.sim, args.plugin, "--plugin", args.changed_text, DEMO, "--out", out_text)
    if result.returncode != 1 or 'became "Highway Patrol Unit"' not in result.stdout:
        fail("the changed row text: status %d\n%s%s" % (result.returncode, result.stdout, result.stderr))
    size = os.path.getsize(os.path.join(out_text, "compare.html"))
    if size > 300 * 1024:
        fail("the report of one changed row text is %d bytes, more than 300 KB" % size)

    # Several files: each its verdict, the run options scripts pass accepted.
    result = compare(args.sim, args.plugin, "--plugin", args.changed, DEMO, "scenarios/decline.scn",
                     "--no-progress", "--quiet", "--max-game-time", "30m", "--out",
                     os.path.join(args.work, "several"))
    if result.returncode != 1 or "scenarios/demo.scn: differs" not in result.stdout or \
            "old: " in result.stdout or not re.search(r"\d of 2 scenarios differ", result.stdout):
        fail("two files, --quiet: status %d\n%s%s" % (result.returncode, result.stdout, result.stderr))

    same = compare(args.sim, args.plugin, "--plugin", args.plugin, DEMO, "--out",
                   os.path.join(args.work, "same"))
    if same.returncode != 0 or "identical" not in same.stdout:
        fail("the same build compared with itself: status %d\n%s%s" % (same.returncode, same.stdout, same.stderr))
    # The verdict is every file's: one that differs, first or last among
    # files that do not, makes the whole comparison differ.
    quiet = os.path.join(args.work, "quiet.scn")
    with open(quiet, "w") as file:
        file.write("wait 50ms\n")
    for files in ([DEMO, quiet], [quiet, DEMO], [quiet, DEMO, quiet]):
        result = compare(args.sim, args.plugin, "--plugin", args.changed, *files, "--out",
                         os.path.join(args.work, "several"))
        if result.returncode != 1 or "1 of %d scenarios differ" % len(files) not in result.stdout:
            fail("the changed build on %s: status %d, not 1\n%s%s"
                 % (files, result.returncode, result.stdout, result.stderr))
    bad_scenario = os.path.join(args.work, "bad.scn")
    with open(bad_scenario, "w") as file:
        file.write("press NOT_A_KEY\n")
    for bad in ([os.path.join(args.work, "missing.so"), DEMO, "--out", args.work],
                [args.plugin, bad_scenario, "--out", args.work],
                [args.plugin, DEMO],
                [args.plugin, "--out", args.work]):
        result = compare(args.sim, *bad)
        if result.returncode != 2:
            fail("bad input %s: status %d, not 2" % (bad, result.returncode))
    # --help right after --compare is the help, not a build named --help.
    result = compare(args.sim, "--help")
    if result.returncode != 0 or "usage: varnel-sim --compare" not in result.stdout:
        fail("--compare --help: status %d\n%s%s" % (result.returncode, result.stdout, result.stderr))

    with chromium() as driver:
        driver.get("file://" + os.path.abspath(os.path.join(out, "compare.html")))
        first_pair = driver.find_element(By.CSS_SELECTOR, "section.scenario .pair")
        outlines = first_pair.find_elements(By.CSS_SELECTOR, "rect.changed")
        if len(outlines) < 2:
            fail("the first differing frame has %d outlines, not one per build" % len(outlines))
        changes = driver.find_element(By.CSS_SELECTOR, "ul.changes").text
        if "moved 3 px down" not in changes:
            fail("the report's first frame does not say what moved: " + changes)
        if args.screenshot:
            driver.execute_script("document.querySelector('section.scenario').scrollIntoView()")
            driver.save_screenshot(args.screenshot)
    print("compare named the moved row and the changed log line; identical and bad input as documented")


if __name__ == "__main__":
    main()
