"""What every browser test of the live page needs, written once.

A test starts with `arguments()` (the options tests/live_tests.cmake passes
to each, its work folder made empty), then plays inside `live_page(...)`,
which starts varnel-sim --live, opens the page in headless Chromium, takes
control and, however the block ends, closes the browser and ends the
session as Ctrl+C does. `live_session` and `chromium` are the two halves,
for a test that plays more than one session in one browser.
Every wait is bounded, so a fault fails the test instead of hanging it.
"""
import argparse
import collections
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# A running varnel-sim --live and the page's address.
Session = collections.namedtuple("Session", "process address")


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def arguments():
    """The options every browser test is given; the work folder starts empty."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--plugin", help="the plugin library, for a test that rewrites a copy of it")
    parser.add_argument("--changed", help="changed_plugin (tests/compare_tests.cmake)")
    parser.add_argument("--screenshot", help="where to save the test's picture of the page")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    return args


def start_session(sim, out_dir, *extra):
    process = subprocess.Popen([sim, "--live", "--port", "0", "--out", out_dir, *extra],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    deadline = time.monotonic() + 20
    seen = ""
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        seen += line
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if found:
            return Session(process, "http://127.0.0.1:%s/" % found.group(1))
        if not line and process.poll() is not None:
            break
    process.kill()
    fail("varnel-sim --live printed no address:\n" + seen)


def stop_session(session):
    """Ends the session as Ctrl+C does; a session that does not end fails."""
    session.process.send_signal(signal.SIGINT)
    try:
        session.process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        session.process.kill()
        fail("varnel-sim --live did not end on Ctrl+C")


@contextlib.contextmanager
def live_session(sim, out_dir, *extra):
    session = start_session(sim, out_dir, *extra)
    try:
        yield session
    finally:
        stop_session(session)


@contextlib.contextmanager
def chromium(window=(1600, 1250)):
    """Headless Chromium on a profile of its own, removed afterwards."""
    profile = tempfile.mkdtemp(prefix="varnel-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % window):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = None
    try:
        driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
        driver.set_page_load_timeout(20)
        driver.set_script_timeout(10)
        yield driver
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def take_control(driver, address):
    """Opens the page, waits until it controls the session, and gives it the keys."""
    driver.get(address)
    wait_for(driver, "the page controls the session", lambda d: "controls" in text_of(d, "role"))
    focus_the_game(driver)


def focus_the_game(driver):
    """Keys to the page, not to the field last typed in (a click could land on a button)."""
    driver.execute_script("document.activeElement.blur();")


@contextlib.contextmanager
def live_page(sim, out_dir, *extra, window=(1600, 1250)):
    """A session, and the page in a browser controlling it: (driver, session)."""
    with live_session(sim, out_dir, *extra) as session, chromium(window) as driver:
        take_control(driver, session.address)
        yield driver, session


def wait_for(driver, what, test, seconds=15):
    try:
        WebDriverWait(driver, seconds, poll_frequency=0.05).until(lambda d: test(d))
    except Exception:
        fail("not seen within %ss: %s\ntimeline:\n%s" % (seconds, what, content_of(driver, "timeline")[-3000:]))


def text_of(driver, element_id):
    """An element's text as shown."""
    return driver.find_element(By.ID, element_id).text


def content_of(driver, element_id):
    """An element's whole text, shown or scrolled away."""
    return driver.find_element(By.ID, element_id).get_attribute("textContent")


def frame_text(driver):
    return content_of(driver, "frame")


def timeline(driver):
    return content_of(driver, "timeline")


def frame_number(driver):
    found = re.search(r"frame (\d+)", text_of(driver, "clock"))
    return int(found.group(1)) if found else -1


def recording(address):
    with urllib.request.urlopen(address + "api/recording", timeout=5) as reply:
        return reply.read().decode()


def hold(driver, key, seconds=0.25):
    ActionChains(driver).key_down(key).pause(seconds).key_up(key).perform()


def step(driver, frames=1):
    """The paused game, that many frames forward, one at a time. A step
    taken while a rebuild still replays waits for it, which under a loaded
    machine's tests can take seconds: the wait is the fixture's own."""
    for _ in range(frames):
        before = frame_number(driver)
        driver.find_element(By.ID, "step").click()
        wait_for(driver, "one frame forward", lambda d: frame_number(d) > before)


def press_frame_by_frame(driver, key, done, what):
    """Holds a key while the paused game goes one frame at a time until the
    plugin has acted on it: a menu samples its keys every 150 ms of game
    time, so a key held in wall time could be seen once or twice."""
    ActionChains(driver).key_down(key).perform()
    for _ in range(60):
        if done(driver):
            break
        step(driver)
    else:
        fail("not seen within 60 frames: " + what)
    ActionChains(driver).key_up(key).perform()


def no_browser_errors(driver, marker=" 404"):
    """No request of the page answered 404 (or, with marker="SEVERE", no error logged)."""
    found = [entry["message"] for entry in driver.get_log("browser")
             if marker in entry["message"] or marker == entry["level"]]
    if found:
        fail("the page's browser log has %r: %s" % (marker.strip(), found))


def rewrite(path, data, how):
    """Writes a library as a build would: in place (the same file, cut to
    nothing and written again) or whole into another file renamed over it."""
    if how == "in place":
        with open(path, "r+b") as file:
            file.truncate(0)
            file.write(data)
    else:
        part = path + ".part"
        with open(part, "wb") as file:
            file.write(data)
        os.rename(part, path)
    # A new time, even within the file system's time resolution.
    stamp = time.time() + rewrite.count
    rewrite.count += 2
    os.utime(path, (stamp, stamp))


rewrite.count = 2


def replay(sim, scenario, replay_dir):
    """Plays a saved file in batch; a failed run fails the test."""
    result = subprocess.run([sim, "--quiet", "--no-progress", "--out", replay_dir, scenario],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        fail("the replay of %s failed:\n%s%s" % (scenario, result.stdout, result.stderr))
    return os.path.join(replay_dir, os.path.splitext(os.path.basename(scenario))[0])


def replays_to_the_session(sim, saved, replay_dir, out_dir):
    """The saved file replays in batch to the live session's log and trace, byte for byte."""
    replayed = replay(sim, saved, replay_dir)
    for file in ("KORVAN.log", "trace.txt"):
        live = open(os.path.join(out_dir, "live", file), "rb").read()
        again = open(os.path.join(replayed, file), "rb").read()
        if live != again:
            fail("the replay's %s differs from the live session's" % file)
