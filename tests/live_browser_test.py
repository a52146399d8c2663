#!/usr/bin/env python3
"""The live page in headless Chromium, end to end.

Starts varnel-sim --live, opens the page, holds F8, sees "Select Officer" in
the frame, pauses, moves down and selects one frame at a time, saves the
recording, ends the session, and replays the saved file in batch varnel-sim:
the replay's KORVAN.log and trace are the live session's, byte for byte.
Every wait is bounded, so a fault fails the test instead of hanging it.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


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
            return process, "http://127.0.0.1:%s/" % found.group(1)
        if not line and process.poll() is not None:
            break
    process.kill()
    fail("varnel-sim --live printed no address:\n" + seen)


def stop_session(session):
    """Ends the session as Ctrl+C does; a session that does not end fails."""
    session.send_signal(signal.SIGINT)
    try:
        session.wait(timeout=15)
    except subprocess.TimeoutExpired:
        session.kill()
        fail("varnel-sim --live did not end on Ctrl+C")


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1600,1250"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(20)
    driver.set_script_timeout(10)
    return driver


def hold(driver, key, seconds=0.25):
    ActionChains(driver).key_down(key).pause(seconds).key_up(key).perform()


def frame_number(driver):
    found = re.search(r"frame (\d+)", driver.find_element(By.ID, "clock").text)
    return int(found.group(1)) if found else -1


def press_frame_by_frame(driver, key, done, what):
    """Holds a key while the paused game goes one frame at a time until the
    plugin has acted on it: a menu samples its keys every 150 ms of game
    time, so a key held in wall time could be seen once or twice."""
    ActionChains(driver).key_down(key).perform()
    for _ in range(60):
        if done(driver):
            break
        before = frame_number(driver)
        driver.find_element(By.ID, "step").click()
        wait_for(driver, "one frame forward", lambda d: frame_number(d) > before, 5)
    else:
        fail("not seen within 60 frames: " + what)
    ActionChains(driver).key_up(key).perform()


def wait_for(driver, what, test, seconds=15):
    try:
        WebDriverWait(driver, seconds, poll_frequency=0.05).until(lambda d: test(d))
    except Exception:
        fail("not seen within %ss: %s\ntimeline:\n%s" %
             (seconds, what, driver.find_element(By.ID, "timeline").text[-3000:]))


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


def frame_text(driver):
    return driver.find_element(By.ID, "frame").get_attribute("textContent")


def timeline(driver):
    return driver.find_element(By.ID, "timeline").get_attribute("textContent")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    out_dir = os.path.join(args.work, "out")
    session, address = start_session(args.sim, out_dir)
    profile = tempfile.mkdtemp(prefix="varnel-chromium-")
    driver = None
    try:
        driver = browser(profile)
        driver.get(address)
        wait_for(driver, "the page controls the session",
                 lambda d: "controls" in d.find_element(By.ID, "role").text)
        driver.find_element(By.TAG_NAME, "body").click()

        hold(driver, Keys.F8)
        wait_for(driver, '"Select Officer" in the frame', lambda d: "Select Officer" in frame_text(d))
        wait_for(driver, "the menu on Male LSPD", lambda d: 'opens on "Male LSPD"' in timeline(d))
        driver.find_element(By.ID, "pause").click()
        wait_for(driver, "the session paused", lambda d: "paused" in d.find_element(By.ID, "clock").text)
        press_frame_by_frame(driver, Keys.NUMPAD2, lambda d: 'highlight "Female LSPD"' in timeline(d),
                             "the highlight on Female LSPD")
        press_frame_by_frame(driver, Keys.SPACE, lambda d: 'chose "Female LSPD"' in timeline(d),
                             "Female LSPD chosen")
        if args.screenshot:
            driver.save_screenshot(args.screenshot)
        driver.find_element(By.ID, "save").click()
        wait_for(driver, "the recording saved",
                 lambda d: d.find_element(By.ID, "saved").text.startswith("saved: /"))
        saved = driver.find_element(By.ID, "saved").text[len("saved: "):]
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        stop_session(session)

    recording = open(saved).read()
    for line in ("down F8", "up F8", "down NUMPAD2", "up NUMPAD2", "down SPACE", "up SPACE", "# paused"):
        if "\n" + line + "\n" not in recording:
            fail("the recording lacks %r:\n%s" % (line, recording))

    replays_to_the_session(args.sim, saved, os.path.join(args.work, "replay"), out_dir)
    if b"KEYBIND: KP0010" not in open(os.path.join(out_dir, "live", "KORVAN.log"), "rb").read():
        fail("the live log lacks the F8 keybind line")
    print("live page played, recorded, saved and replayed to the same log and trace")


if __name__ == "__main__":
    main()
