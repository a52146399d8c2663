#!/usr/bin/env python3
"""The live session's figures: CPU of an idle session with the page open,
key-to-frame latency at x1, a rebuilt library to the first frame of the
new build, going to a frame of a long session (time travel) and back to
the previous break point in it. A
benchmark, not a test: it prints figures and judges nothing.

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


def own_cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def game_processes(pid):
    """The session's children: its game process (one per run)."""
    children = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if int(open("/proc/%s/stat" % name).read().rsplit(")", 1)[1].split()[1]) == pid:
                    children.append(int(name))
            except (OSError, IndexError, ValueError):
                pass
    return children


def cpu_seconds(pid):
    """The session's CPU and its game processes': the game plays in a child,
    whose time is the session's once it has ended and been reaped."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    total = sum(int(field) for field in fields[11:15]) / os.sysconf("SC_CLK_TCK")
    for child in game_processes(pid):
        try:
            total += own_cpu_seconds(child)
        except OSError:
            pass
    return total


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
    parser.add_argument("--travel-minutes", type=float, default=10,
                        help="game time of the session time travel is measured in")
    parser.add_argument("--only-travel", action="store_true")
    args = parser.parse_args()
    if args.only_travel:
        travel(args)
        return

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
    travel(args)


def travel(args):
    """Going to a frame of a long session: an on-duty player idle in the
    officer menu for the given game time (a file played first), then from
    its end back to frames spread over it, each replayed in a fresh game, and
    on to the end again (run on from where the game is)."""
    work = tempfile.mkdtemp(prefix="varnel-live-bench-")
    first = os.path.join(work, "long.scn")
    with open(first, "w") as file:
        file.write("press F8\nwait %ds\n" % int(args.travel_minutes * 60))
    session = subprocess.Popen([args.sim, "--live", "--port", "0", "--plugin", args.plugin,
                                "--out", os.path.join(work, "out"), first],
                               stdout=subprocess.PIPE, text=True)
    address = "http://127.0.0.1:%s/" % re.search(r"127\.0\.0\.1:(\d+)", session.stdout.readline()).group(1)
    token = [""]

    def ask(version=None):
        request = urllib.request.Request(address + "api/state" + ("" if version is None else "?v=%d" % version),
                                         headers={"X-Varnel-Token": token[0]})
        with urllib.request.urlopen(request, timeout=30) as reply:
            answer = json.load(reply)
        token[0] = answer.get("token", token[0])
        return answer

    def post(body):
        request = urllib.request.Request(address + "api/input", data=json.dumps(body).encode(), method="POST",
                                         headers={"Origin": address.rstrip("/"), "X-Varnel-Token": token[0],
                                                  "Content-Type": "application/json"})
        urllib.request.urlopen(request, timeout=10).read()

    def control(action, number=None):
        body = {"type": "control", "action": action}
        if number is not None:
            body["number"] = number
        post(body)

    cpu = []

    def go_to(frame):
        version = ask()["version"]
        start, used = time.monotonic(), cpu_seconds(session.pid)
        control("go-to", frame)
        while ask(version)["state"].get("frame") != frame:
            version = ask()["version"]
        cpu.append(cpu_seconds(session.pid) - used)
        return time.monotonic() - start

    try:
        ask()
        control("pause")  # once the file has played
        start = time.monotonic()
        while ask()["state"].get("frames", 0) < args.travel_minutes * 60000 / 16:
            time.sleep(0.2)
        end = ask()["state"]["frames"]
        print("a %.0f-minute session (%d frames) played first in %.1f s" %
              (args.travel_minutes, end, time.monotonic() - start))
        back, on = [], []
        for part in (0.1, 0.25, 0.5, 0.75, 0.9, 0.997, 0.1, 0.5, 0.997):
            frame = int(end * part)
            back.append((frame, go_to(frame)))
            on.append(go_to(end))
        near_end = [seconds for frame, seconds in back if frame > end * 0.99]
        print("go to a frame, back (a fresh game replays to it): median %.2f s over %d (%s); "
              "near the end median %.2f s" %
              (statistics.median(seconds for _, seconds in back), len(back),
               ", ".join("%d: %.2f s" % one for one in back), statistics.median(near_end)))
        print("go to the end from there (runs on): median %.2f s, max %.2f" % (statistics.median(on), max(on)))
        # On a busy machine the wall time is mostly waiting for a core: the
        # session's CPU time tells what a go-to costs.
        print("CPU of the session per go-to back: %s" % ", ".join("%.2f s" % one for one in cpu[0::2]))
        print("load average: %.1f" % os.getloadavg()[0])
        break_search(ask, post, control, go_to, end)
        print("load average: %.1f" % os.getloadavg()[0])
    finally:
        session.send_signal(signal.SIGINT)
        session.wait(timeout=60)
        shutil.rmtree(work, ignore_errors=True)


def break_search(ask, post, control, go_to, end):
    """Back to the previous break point from frames of the same session, each
    search timed from the input to the page's state showing where it ended:
    a native the officer menu calls every frame (the frame before), the
    F8 line of frame 1 (the whole session scanned back), and a log text never
    written (the whole session, none held)."""
    def search(from_frame, expected):
        go_to(from_frame)
        start = time.monotonic()
        version = ask()["version"]
        control("back-to-break")
        for _ in range(10000):
            answer = ask(version)
            version = answer["version"]
            found = answer["state"]
            searched = found.get("breaks", {}).get("searched", "")
            if searched and "searching" not in searched and found.get("frame") == expected:
                return time.monotonic() - start
        raise RuntimeError("the search from frame %d did not end at frame %d" % (from_frame, expected))

    def remove_all():
        for point in ask()["state"]["breaks"]["list"]:
            post({"type": "break", "action": "remove", "number": point["id"]})

    for kind, text, expected, what in (("native", "draw_rect", lambda f: f - 1, "held in the frame before"),
                                       ("log", "KP0010", lambda f: 1, "held in frame 1 only"),
                                       ("log", "never written", lambda f: f, "never held")):
        remove_all()
        post({"type": "break", "action": "add", "kind": kind, "text": text})
        times = []
        for part in (0.5, 0.997, 1.0):
            from_frame = int(end * part)
            times.append((from_frame, search(from_frame, expected(from_frame))))
        print("back to the previous break point, %s:%s (%s): %s" %
              (kind, text, what, ", ".join("from %d: %.2f s" % one for one in times)))


if __name__ == "__main__":
    main()
