#!/usr/bin/env python3
"""The live page's mended faults, in headless Chromium.

One session on a copy of the plugin library that the test rewrites as a
rebuild would:
- a model the page lists in upper case is made unavailable (one rule for
  model names);
- a refused input's reason stays on the page until the next action;
- a rebuild while paused shows the new build, paused, on the frame it was on;
- a half-written library renamed into place is a failure on the page (why,
  and no build runs), never a crash; the whole file overwritten in place is
  then loaded, and the recording has survived both;
- 200 idle loopback connections do not stop the page's frames;
- a second session on the same port says the port is taken and exits;
- no request of the page answers 404.
Every wait is bounded, and so is the number of connections.
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_browser_test import browser, fail, frame_number, hold, start_session, stop_session, wait_for  # noqa: E402


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text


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


def recording(address):
    with urllib.request.urlopen(address + "api/recording", timeout=5) as reply:
        return reply.read().decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    library = os.path.join(args.work, "libvarnel.so")
    shutil.copyfile(args.plugin, library)
    whole = open(args.plugin, "rb").read()
    session, address = start_session(args.sim, os.path.join(args.work, "out"), "--plugin", library)
    port = int(re.search(r":(\d+)/", address).group(1))
    profile = tempfile.mkdtemp(prefix="varnel-chromium-")
    driver = None
    idle = []
    try:
        driver = browser(profile)
        driver.get(address)
        wait_for(driver, "the page controls the session", lambda d: "controls" in text_of(d, "role"))
        driver.find_element(By.TAG_NAME, "body").click()

        # The model list's names are the game's, upper case and all.
        wait_for(driver, "AIRBUS in the model list",
                 lambda d: "AIRBUS" in [o.text for o in Select(d.find_element(By.ID, "model")).options])
        Select(driver.find_element(By.ID, "model")).select_by_visible_text("AIRBUS")
        driver.find_element(By.CSS_SELECTOR, '[data-event="model-unavailable"]').click()
        wait_for(driver, "AIRBUS made unavailable", lambda d: "model unavailable AIRBUS" in recording(address))
        if text_of(driver, "notice"):
            fail("making AIRBUS unavailable was refused: " + text_of(driver, "notice"))

        # A refusal stays through many answers of the server, until the next action.
        driver.execute_script(
            'send({ type: "event", action: "model-unavailable", model: "NOT_A_MODEL" });')
        wait_for(driver, "the refusal shown", lambda d: "model name the game knows" in text_of(d, "notice"))
        version = driver.execute_script("return version;")
        wait_for(driver, "ten more answers", lambda d: d.execute_script("return version;") > version + 10)
        if "model name the game knows" not in text_of(driver, "notice"):
            fail("the refusal vanished before the next action")
        hold(driver, Keys.F8)
        wait_for(driver, "the refusal gone after a key", lambda d: text_of(d, "notice") == "")
        wait_for(driver, '"Select Officer" in the frame',
                 lambda d: "Select Officer" in d.find_element(By.ID, "frame").get_attribute("textContent"))

        # A rebuild while paused: the new build shows, paused, where play was.
        driver.find_element(By.ID, "pause").click()
        wait_for(driver, "the session paused", lambda d: "paused" in text_of(d, "clock"))
        first_build = text_of(driver, "build")
        paused_at = frame_number(driver)
        rewrite(library, whole, "renamed")
        wait_for(driver, "the rebuilt plugin named in the header",
                 lambda d: text_of(d, "build") not in (first_build, "?") and "fnv" in text_of(d, "build"))
        wait_for(driver, "the rebuilt plugin's frame, paused",
                 lambda d: frame_number(d) == paused_at and "paused" in text_of(d, "clock") and
                 "Select Officer" in d.find_element(By.ID, "frame").get_attribute("textContent"))

        # Half a library renamed into place: a failure on the page, no crash.
        rewrite(library, whole[: len(whole) // 2], "renamed")
        wait_for(driver, "the failure line says why", lambda d: "cut short" in text_of(d, "failure"))
        wait_for(driver, "the header says no build runs", lambda d: text_of(d, "build").startswith("none runs"))
        if session.poll() is not None:
            fail("the session ended on a half-written library")

        # The whole library written over it in place: loaded, and what was
        # played replays into it.
        rewrite(library, whole, "in place")
        wait_for(driver, "the whole library loaded again",
                 lambda d: text_of(d, "failure") == "" and "fnv" in text_of(d, "build") and
                 frame_number(d) == paused_at)
        text = recording(address)
        for line in ("model unavailable AIRBUS", "down F8", "up F8", "# paused"):
            if "\n" + line + "\n" not in text:
                fail("the recording lost %r over the rebuilds:\n%s" % (line, text))

        # 200 idle connections held open: the page's frames go on.
        driver.find_element(By.ID, "pause").click()
        wait_for(driver, "the session running", lambda d: "paused" not in text_of(d, "clock"))
        for _ in range(200):
            idle.append(socket.create_connection(("127.0.0.1", port), timeout=5))
        before = frame_number(driver)
        held_since = time.monotonic()
        wait_for(driver, "new frames while 200 connections are idle", lambda d: frame_number(d) > before + 5, 5)
        print("with 200 idle connections, new frames after %.2f s" % (time.monotonic() - held_since))
        with urllib.request.urlopen(address + "api/state", timeout=5) as reply:
            if reply.status != 200:
                fail("a new connection was not answered while 200 were idle")

        # A second session on the same port: the documented message, and it exits.
        second = subprocess.run([args.sim, "--live", "--port", str(port), "--plugin", library],
                                capture_output=True, text=True, timeout=20)
        if second.returncode != 2 or "is taken" not in second.stderr or "--port" not in second.stderr:
            fail("a second session on a taken port: status %d, %r" % (second.returncode, second.stderr))

        missing = [entry["message"] for entry in driver.get_log("browser") if " 404" in entry["message"]]
        if missing:
            fail("requests answered 404: %s" % missing)
    finally:
        for sock in idle:
            sock.close()
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        stop_session(session)
    if session.returncode != 0:
        fail("the session ended with status %d" % session.returncode)
    print("model names, refusals, rebuilds paused and broken, idle connections, a taken port: all as they should be")


if __name__ == "__main__":
    main()
