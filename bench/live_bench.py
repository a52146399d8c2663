#!/usr/bin/env python3
"""The live session's figures: CPU of an idle session with the page open,
key-to-frame latency at x1, a rebuilt library to the first frame of the
new build, going to a frame of a long session (time travel) and back to
the previous break point in it. A
benchmark, not a test: it prints figures and judges nothing.

usage: live_bench.py --sim build/linux-release/varnel-sim --plugin build/linux-release/libvarnel.so
       [--only-travel | --only-first-play [--first-play-minutes 10,60]] [--travel-minutes 10]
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
    parser.add_argument("--memory-minutes", type=float, default=60,
                        help="game time of the session the checkpoints' memory is measured in (0: none)")
    parser.add_argument("--only-travel", action="store_true")
    parser.add_argument("--only-break-search", action="store_true",
                        help="only going back to the previous break point in the long session")
    parser.add_argument("--only-first-play", action="store_true",
                        help="only the first play of a short and a long session, each beside a batch run")
    parser.add_argument("--first-play-minutes", type=lambda text: [float(one) for one in text.split(",")],
                        default=[10, 60], help="game times of the sessions played first, side by side")
    args = parser.parse_args()
    if args.only_first_play:
        first_play(args)
        return
    if args.only_travel:
        travel(args)
        return
    if args.only_break_search:
        work = tempfile.mkdtemp(prefix="varnel-live-bench-")
        first = long_file(work, args.travel_minutes)
        sessions = [Session(args, first, "--no-checkpoints"), Session(args, first)]
        try:
            end = min(session.played(args.travel_minutes * 60000 / 16)[0] for session in sessions)
            break_search(args, sessions[1], sessions[0], first, end)
        finally:
            for session in sessions:
                session.close()
            shutil.rmtree(work, ignore_errors=True)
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


def children_memory(pid):
    """The real memory of a session's children but its game process (the
    one that has used the most CPU): its checkpoints. (PSS, private dirty)
    in bytes, and how many."""
    shares = []
    for child in game_processes(pid):
        try:
            fields = {}
            for line in open("/proc/%d/smaps_rollup" % child):
                parts = line.split()
                if len(parts) >= 2 and parts[1].isdigit():
                    fields[parts[0].rstrip(":")] = int(parts[1]) * 1024
            shares.append((own_cpu_seconds(child), fields.get("Pss", 0), fields.get("Private_Dirty", 0)))
        except OSError:
            pass
    shares.sort()
    kept = shares[:-1]
    return sum(one[1] for one in kept), sum(one[2] for one in kept), len(kept)


class Session:
    """A live session playing a file first, driven through its API."""

    def __init__(self, args, first, *options):
        self.work = tempfile.mkdtemp(prefix="varnel-live-bench-")
        self.process = subprocess.Popen([args.sim, "--live", "--port", "0", "--plugin", args.plugin,
                                         "--out", os.path.join(self.work, "out"), *options, first],
                                        stdout=subprocess.PIPE, text=True)
        port = re.search(r"127\.0\.0\.1:(\d+)", self.process.stdout.readline()).group(1)
        self.address = "http://127.0.0.1:%s/" % port
        self.token = ""
        self.started = time.monotonic()

    def ask(self, version=None):
        request = urllib.request.Request(self.address + "api/state" + ("" if version is None else "?v=%d" % version),
                                         headers={"X-Varnel-Token": self.token})
        with urllib.request.urlopen(request, timeout=30) as reply:
            answer = json.load(reply)
        self.token = answer.get("token", self.token)
        return answer

    def post(self, body):
        request = urllib.request.Request(self.address + "api/input", data=json.dumps(body).encode(), method="POST",
                                         headers={"Origin": self.address.rstrip("/"), "X-Varnel-Token": self.token,
                                                  "Content-Type": "application/json"})
        urllib.request.urlopen(request, timeout=10).read()

    def control(self, action, number=None):
        body = {"type": "control", "action": action}
        if number is not None:
            body["number"] = number
        self.post(body)

    def played(self, frames):
        """Waits for the file to have played, paused at its end; the time it took."""
        self.ask()
        self.control("pause")  # once the file has played
        start = time.monotonic()
        while self.ask()["state"].get("frames", 0) < frames:
            time.sleep(0.05)
        return self.ask()["state"]["frames"], time.monotonic() - start

    def go(self, frame, action="go-to"):
        """A go-to (or one frame back): seconds from the input to the page's state at the frame."""
        version = self.ask()["version"]
        start = time.monotonic()
        self.control(action, frame if action == "go-to" else None)
        while self.ask(version)["state"].get("frame") != frame:
            version = self.ask()["version"]
        return time.monotonic() - start

    def close(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=60)
        shutil.rmtree(self.work, ignore_errors=True)


def first_play(args):
    """The first play of files of press F8 and a wait, a short one and a long
    one side by side (trace.txt cut at its 256 MiB limit in both), each beside
    a batch run of the same file writing its files, taken just before it. The
    time per frame of the long one over the short one's tells whether
    something on the way grows with the session."""
    work = tempfile.mkdtemp(prefix="varnel-live-bench-")
    played = []
    try:
        for minutes in args.first_play_minutes:
            first = os.path.join(work, "long.scn")
            with open(first, "w") as file:
                file.write("press F8\nwait %ds\n" % int(minutes * 60))
            start = time.monotonic()
            subprocess.run([args.sim, "--quiet", "--no-progress", "--plugin", args.plugin, "--out",
                            os.path.join(work, "batch"), first], stdout=subprocess.DEVNULL, check=True)
            batch = time.monotonic() - start
            shutil.rmtree(os.path.join(work, "batch"), ignore_errors=True)
            session = Session(args, first)
            try:
                end, took = session.played(minutes * 60000 / 16)
            finally:
                session.close()
            played.append((minutes, end, took))
            print("a %.0f-minute session (%d frames) played first in %.1f s (%.0f us a frame); the same file as "
                  "a batch run with its files %.1f s (%.2fx); load average %.1f" %
                  (minutes, end, took, took / end * 1e6, batch, took / batch, os.getloadavg()[0]))
        if len(played) > 1:
            (short, short_end, short_took), (long, long_end, long_took) = played[0], played[-1]
            print("the %.0f-minute play against the %.0f-minute one: %.1fx the frames, %.1fx the time; the frames "
                  "past the first %.0f minutes at %.0f us each" %
                  (long, short, long_end / short_end, long_took / short_took, short,
                   (long_took - short_took) / (long_end - short_end) * 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def long_file(work, minutes):
    """The long session's first file: on duty, then idle in the officer menu."""
    first = os.path.join(work, "long.scn")
    with open(first, "w") as file:
        file.write("press F8\nwait %ds\n" % int(minutes * 60))
    return first


def travel(args):
    """Going to a frame of a long session: an on-duty player idle in the
    officer menu for the given game time (a file played first), then from
    its end back to frames spread over it, and on to the end again; one
    frame back from the end. Each is set beside a replay from frame 0 to
    the same frame in a fresh game (a second session, --no-checkpoints),
    measured in the same run. Then the checkpoints' memory in a session of
    --memory-minutes."""
    work = tempfile.mkdtemp(prefix="varnel-live-bench-")
    first = long_file(work, args.travel_minutes)
    frames = args.travel_minutes * 60000 / 16
    fresh, kept = Session(args, first, "--no-checkpoints"), Session(args, first)
    try:
        end, _ = fresh.played(frames)
        kept.played(frames)
        # Both play from their start, side by side: the time of the second
        # to be waited for counts from its own start, not from the first's end.
        print("a %.0f-minute session (%d frames), played first with checkpoints in %.1f s from its start, "
              "beside one without them" % (args.travel_minutes, end, time.monotonic() - kept.started))
        plan = []
        for part in (0.1, 0.25, 0.5, 0.75, 0.9, 0.997, 0.1, 0.5, 0.997):
            plan += [("back to %.1f %%" % (part * 100), int(end * part), "go-to"), ("on to the end", end, "go-to")]
        plan += [("one frame back", end - 1, "back"), ("back to the end", end, "go-to"),
                 ("the last frame but one", end - 1, "go-to")]
        timed = [(what, frame, kept.go(frame, action)) for what, frame, action in plan]
        # What each costs without checkpoints: a fresh game replaying from
        # frame 0 to it (the end's is that of the frame before it).
        from_zero = {}
        for frame in sorted({frame for _, frame, _ in timed}):
            fresh.go(end)
            from_zero[frame] = fresh.go(min(frame, end - 1))
        print("go-to with checkpoints / a replay from frame 0 to that frame (ratio), load %.1f:" %
              os.getloadavg()[0])
        for what, frame, seconds in timed:
            print("  %-24s frame %6d: %6.1f ms / %7.1f ms (%5.1f %%)" %
                  (what, frame, seconds * 1000, from_zero[frame] * 1000, seconds / from_zero[frame] * 100))
        backs = [row for row in timed if row[0] not in ("on to the end", "back to the end")]
        print("go-tos: median %.1f ms (back: %.1f ms) with checkpoints, a replay from frame 0 median %.1f ms; "
              "worst ratio %.1f %%" %
              (statistics.median(row[2] for row in timed) * 1000, statistics.median(row[2] for row in backs) * 1000,
               statistics.median(from_zero.values()) * 1000,
               max(seconds / from_zero[frame] for _, frame, seconds in timed) * 100))
        pss, dirty, count = children_memory(kept.process.pid)
        print("checkpoints after it: %d, %.1f MiB PSS, %.1f MiB private dirty" % (count, pss / 2**20, dirty / 2**20))
        print("load average: %.1f" % os.getloadavg()[0])
        break_search(args, kept, fresh, first, end)
        print("load average: %.1f" % os.getloadavg()[0])
    finally:
        fresh.close()
        kept.close()
    if args.memory_minutes:
        with open(first, "w") as file:
            file.write("press F8\nwait %ds\n" % int(args.memory_minutes * 60))
        session = Session(args, first)
        try:
            end, took = session.played(args.memory_minutes * 60000 / 16)
            pss, dirty, count = children_memory(session.process.pid)
            print("a %.0f-minute session (%d frames, played in %.1f s): %d checkpoints, %.1f MiB PSS, "
                  "%.1f MiB private dirty (load %.1f)" %
                  (args.memory_minutes, end, took, count, pss / 2**20, dirty / 2**20, os.getloadavg()[0]))
        finally:
            session.close()
    shutil.rmtree(work, ignore_errors=True)


def break_search(args, kept, fresh, first, end):
    """Back to the previous break point from frames of the same session, each
    search timed from the input to the page's state showing where it ended,
    side by side in three sessions of the same file: with checkpoints and the
    stretches scanned side by side (each in a game process of its own), with
    checkpoints and the stretches one after another in the session's game
    (--search-processes 0, the old path), and without checkpoints (one
    stretch, a fresh game from frame 0): a native the officer menu calls
    every frame (found in the frame before), the F8 line of frame 1 (the
    whole session scanned back) and a log text never written (the whole
    session, none held)."""
    def search(session, from_frame, expected):
        session.go(from_frame)
        start = time.monotonic()
        version = session.ask()["version"]
        session.control("back-to-break")
        for _ in range(10000):
            answer = session.ask(version)
            version = answer["version"]
            found = answer["state"]
            breaks = found.get("breaks", {})
            searched = breaks.get("searched", "")
            if searched and not breaks.get("searching") and found.get("frame") == expected:
                took = time.monotonic() - start
                stretches = re.search(r"(\d+) stretch", searched)
                return took, int(stretches.group(1)) if stretches else 0
        raise RuntimeError("the search from frame %d did not end at frame %d" % (from_frame, expected))

    def only_break(session, kind, text):
        for point in session.ask()["state"]["breaks"]["list"]:
            session.post({"type": "break", "action": "remove", "number": point["id"]})
        session.post({"type": "break", "action": "add", "kind": kind, "text": text})

    one = Session(args, first, "--search-processes", "0")
    try:
        # Each session pauses a few frames past the file's end: the searches
        # start from frames all three have.
        end = min(end, one.played(args.travel_minutes * 60000 / 16)[0])
        print("back to the previous break point (load %.1f, %d cores): side by side / one stretch after "
              "another / replayed from frame 0 (ratio of the first to the last):" %
              (os.getloadavg()[0], os.cpu_count()))
        for kind, text, expected, what in (("native", "draw_rect", lambda f: f - 1, "the frame before"),
                                           ("log", "KP0010", lambda f: 1, "frame 1"),
                                           ("log", "never written", lambda f: f, "none held")):
            for session in (kept, one, fresh):
                only_break(session, kind, text)
            for part in (0.5, 0.997, 1.0):
                from_frame = int(end * part)
                (apart, stretches), (in_turn, _), (from_zero, _) = (
                    search(session, from_frame, expected(from_frame)) for session in (kept, one, fresh))
                print("  %s:%-14s (%s) from %6d: %6.1f ms in %3d stretches / %6.1f ms / %7.1f ms (%5.1f %%)"
                      " load %.1f" %
                      (kind, text, what, from_frame, apart * 1000, stretches, in_turn * 1000, from_zero * 1000,
                       apart / from_zero * 100, os.getloadavg()[0]))
    finally:
        one.close()

if __name__ == "__main__":
    main()
