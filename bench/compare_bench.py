#!/usr/bin/env python3
"""Comparing two builds against one plain run: varnel-sim --compare on the
demo scenario (both builds played, every frame, call and log line compared,
the report written) beside a plain varnel-sim run of the same file (which
also writes its trace, log, timeline and pictures). A benchmark, not a test:
it prints medians and the ratio and judges nothing.

usage: compare_bench.py --sim build/linux-release/varnel-sim --plugin build/linux-release/libvarnel.so
       [--changed build/linux-release/tests/libchanged_plugin.so]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios", "demo.scn")


def seconds(command):
    started = time.monotonic()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode not in (0, 1):
        raise SystemExit("%s failed (%d): %s" % (command, result.returncode, result.stderr))
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--changed")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="varnel-compare-bench-")
    try:
        plain, same, changed = [], [], []
        for i in range(args.runs):
            plain.append(seconds([args.sim, "--quiet", "--no-progress", "--plugin", args.plugin,
                                  "--out", os.path.join(work, "plain%d" % i), DEMO]))
            same.append(seconds([args.sim, "--compare", args.plugin, "--plugin", args.plugin, DEMO,
                                 "--out", os.path.join(work, "same%d" % i)]))
            if args.changed:
                changed.append(seconds([args.sim, "--compare", args.plugin, "--plugin", args.changed,
                                        DEMO, "--out", os.path.join(work, "changed%d" % i)]))
        base = statistics.median(plain)
        print("plain run of demo.scn:          median %.3f s (min %.3f, max %.3f, %d runs)" %
              (base, min(plain), max(plain), len(plain)))
        for name, times in (("compare, the same build:", same), ("compare, the changed build:", changed)):
            if times:
                print("%-31s median %.3f s (min %.3f, max %.3f): %.2fx the plain run" %
                      (name, statistics.median(times), min(times), max(times), statistics.median(times) / base))
        print("load average: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
