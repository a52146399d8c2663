#!/usr/bin/env python3
"""Comparing two builds, in time and in memory. A benchmark, not a test: it
prints figures and judges nothing.

Time: varnel-sim --compare on the demo scenario (both builds played at once,
every frame, call and log line compared, the report written) beside plain
varnel-sim runs of the same file, with --out (trace, log, timeline and
pictures written) and without, taken in turn.

Long plays: a compare of a long menu-heavy play (the officer menu open, a
key pressed every second, every frame drawn with the menu) of 10 and of 60
minutes of game time, against the changed build, so that the menu's frames
differ, timed beside plain runs of the same file (taken in turn); and the
peak resident memory of varnel-sim and its game processes together,
sampled every 10 ms from /proc, beside a plain run's.

usage: compare_bench.py --sim build/linux-release/varnel-sim --plugin build/linux-release/libvarnel.so
       [--changed build/linux-release/tests/libchanged_plugin.so] [--runs 7] [--minutes 10 60]
       [--long-runs 5]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios", "demo.scn")


def check(command, result):
    if result not in (0, 1):
        raise SystemExit("%s failed (%d)" % (" ".join(command), result))


def seconds(command):
    started = time.monotonic()
    check(command, subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode)
    return time.monotonic() - started


def tree_rss_kib(pid):
    """The resident memory of pid and every process below it, in KiB."""
    total, todo = 0, [pid]
    while todo:
        current = todo.pop()
        try:
            with open("/proc/%d/status" % current) as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
            for task in os.listdir("/proc/%d/task" % current):
                with open("/proc/%d/task/%s/children" % (current, task)) as children:
                    todo.extend(int(child) for child in children.read().split())
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def peak_memory(command):
    """Wall seconds and the peak resident memory (MiB) of the process tree."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while process.poll() is None:
        peak = max(peak, tree_rss_kib(process.pid))
        time.sleep(0.01)
    check(command, process.returncode)
    return time.monotonic() - started, peak / 1024


def menu_play(path, minutes):
    with open(path, "w") as file:
        file.write('hold F8 200ms\nwait-until menu "Select Officer" on "Male LSPD" within 5s\n')
        file.write("press NUMPAD2\nwait 1s\n" * int(minutes * 60))


def time_demo(args, work):
    plain_out, plain, same, changed = [], [], [], []
    for i in range(args.runs):
        plain_out.append(seconds([args.sim, "--quiet", "--no-progress", "--plugin", args.plugin,
                                  "--out", os.path.join(work, "plain%d" % i), DEMO]))
        plain.append(seconds([args.sim, "--quiet", "--no-progress", "--plugin", args.plugin, DEMO]))
        same.append(seconds([args.sim, "--compare", args.plugin, "--plugin", args.plugin, DEMO,
                             "--out", os.path.join(work, "same%d" % i)]))
        if args.changed:
            changed.append(seconds([args.sim, "--compare", args.plugin, "--plugin", args.changed,
                                    DEMO, "--out", os.path.join(work, "changed%d" % i)]))
    base = statistics.median(plain_out)
    print("demo.scn, median of %d runs each, taken in turn:" % args.runs)
    for name, times in (("plain run, --out (files, pictures)", plain_out), ("plain run, no --out", plain),
                        ("compare, the same build", same), ("compare, the changed build", changed)):
        if times:
            print("  %-36s %.3f s (min %.3f, max %.3f): %.2fx the plain run with --out" %
                  (name, statistics.median(times), min(times), max(times), statistics.median(times) / base))


def measure_long(args, work):
    other = args.changed or args.plugin
    for minutes in args.minutes:
        play = os.path.join(work, "menu-%gm.scn" % minutes)
        menu_play(play, minutes)
        plain_command = [args.sim, "--quiet", "--no-progress", "--plugin", args.plugin, play]
        out_command = plain_command + ["--out", os.path.join(work, "plain-menu%g" % minutes)]
        compare_command = [args.sim, "--compare", args.plugin, "--plugin", other, play,
                           "--no-progress", "--out", os.path.join(work, "menu%g" % minutes)]
        # Time: taken in turn, plain and compare side by side (the shorter
        # plays several times); memory: once each, sampled.
        plain, plain_out, compare = [], [], []
        for _ in range(args.long_runs if minutes <= 10 else 1):
            plain.append(seconds(plain_command))
            compare.append(seconds(compare_command))
            plain_out.append(seconds(out_command))
        _, plain_mb = peak_memory(plain_command)
        _, compare_mb = peak_memory(compare_command)
        report = os.path.getsize(os.path.join(work, "menu%g" % minutes, "compare.html"))
        print("%g minutes of menu play, median of %d taken in turn: compare %.2f s (%.2fx the plain run), "
              "plain run %.2f s, plain run with --out %.2f s; peak %.1f MiB for the compare (varnel-sim and "
              "its game processes), %.1f MiB for the plain run; report %d KB; load average %.1f" %
              (minutes, len(compare), statistics.median(compare),
               statistics.median(compare) / statistics.median(plain), statistics.median(plain),
               statistics.median(plain_out), compare_mb, plain_mb, report // 1024, os.getloadavg()[0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--changed")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--minutes", type=float, nargs="*", default=[10, 60])
    parser.add_argument("--long-runs", type=int, default=5, help="times each play of 10 minutes or less is timed")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="varnel-compare-bench-")
    try:
        time_demo(args, work)
        measure_long(args, work)
        print("load average: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
