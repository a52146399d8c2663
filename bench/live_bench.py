#!/usr/bin/env python3
"""The live session's figures: CPU of an idle session with the page open,
key-to-frame latency at x1, and a rebuilt library to the first frame of the
new build. A benchmark, not a test: it prints figures and judges nothing.

usage: live_bench.py --sim build/linux-release/varnel-sim --plugin build/linux-release/libvarnel.so
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_seconds(pid):
    seconds = {}
    for task in os.listdir("/proc/%d/task" % pid):
        fields = open("/proc/%d/task/%s/stat" % (pid, task)).read().rsplit(")", 1)[1].split()
        seconds[task] = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return seconds


def state(address):
    with urllib.request.urlopen(address + "api/state", timeout=5) as reply:
        return json.load(reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--idle-seconds", type=float, default=20)
    parser.add_argument("--presses", type=int, default=20)
    parser.add_argument("--reloads", type=int, default=5)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="varnel-live-bench-")
    plugin = os.path.join(work, "libvarnel.so")
    shutil.copyfile(args.plugin, plugin)
    session = subprocess.Popen([args.sim, "--live", "--port", "0", "--plugin", plugin,
                                "--out", os.path.join(work, "out")],
                               stdout=subprocess.PIPE, text=True)
    address = "http://127.0.0.1:%s/" % re.search(r"127\.0\.0\.1:(\d+)", session.stdout.readline()).group(1)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="varnel-chromium-")
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(10)
    try:
        driver.get(address)
        time.sleep(3)
        # 1. An idle session, x1, the page open and asking 40 times a second.
        before, threads, start = cpu_seconds(session.pid), thread_seconds(session.pid), time.monotonic()
        time.sleep(args.idle_seconds)
        took = time.monotonic() - start
        idle = (cpu_seconds(session.pid) - before) / took * 100
        busiest = sorted(((seconds - threads.get(task, 0)) / took * 100
                          for task, seconds in thread_seconds(session.pid).items()), reverse=True)
        print("idle session, page open: %.1f %% of one core over %.0f s (busiest threads: %s)" %
              (idle, args.idle_seconds, ", ".join("%.1f %%" % one for one in busiest[:3])))

        # 2. Key to frame: F8 off duty fades the screen out in the frame that
        # sees it; the time runs from the key event to the page showing it.
        latencies = []
        for _ in range(args.presses):
            ms = driver.execute_async_script("""
                const done = arguments[0];
                const t0 = performance.now();
                document.dispatchEvent(new KeyboardEvent("keydown", {code: "F8"}));
                (function look() {
                  if (Number(document.getElementById("fade").style.opacity) > 0) {
                    document.dispatchEvent(new KeyboardEvent("keyup", {code: "F8"}));
                    done(performance.now() - t0);
                  } else requestAnimationFrame(look);
                })();""")
            latencies.append(ms)
            driver.execute_script("""fetch("/api/input", {method: "POST", headers: {"X-Varnel-Token": token},
                body: JSON.stringify({type: "control", action: "restart"})});""")
            time.sleep(1.0)
        print("key to frame at x1: median %.0f ms, min %.0f, max %.0f over %d presses" %
              (statistics.median(latencies), min(latencies), max(latencies), len(latencies)))

        # 3. A rebuilt library to the first frame of the new build, with the
        # session's play replayed (about ten seconds of it, a key pressed).
        driver.execute_script('document.dispatchEvent(new KeyboardEvent("keydown", {code: "F8"}));')
        time.sleep(0.3)
        driver.execute_script('document.dispatchEvent(new KeyboardEvent("keyup", {code: "F8"}));')
        time.sleep(10)
        reloads = []
        for _ in range(args.reloads):
            run = state(address)["run"]
            start = time.monotonic()
            shutil.copyfile(args.plugin, plugin + ".new")
            os.replace(plugin + ".new", plugin)  # as a build that writes and renames
            while time.monotonic() - start < 10:
                reply = state(address)
                if reply["run"] != run and "frame" in reply["state"]:
                    reloads.append((time.monotonic() - start) * 1000)
                    game = reply["state"]["game_time"]
                    break
                time.sleep(0.005)
            time.sleep(1.5)
        print("rebuilt library to the first frame of the new build: median %.0f ms, max %.0f over %d "
              "(replaying %s of play)" % (statistics.median(reloads), max(reloads), len(reloads), game))
    finally:
        driver.quit()
        session.send_signal(signal.SIGINT)
        session.wait(timeout=15)
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
