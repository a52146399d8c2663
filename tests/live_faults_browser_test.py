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
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, fail, frame_number, frame_text, hold, live_page,  # noqa: E402
                       no_browser_errors, recording, rewrite, text_of, wait_for)


def main():
    args = arguments()
    library = os.path.join(args.work, "libvarnel.so")
    shutil.copyfile(args.plugin, library)
    whole = open(args.plugin, "rb").read()
    idle = []
    with live_page(args.sim, os.path.join(args.work, "out"), "--plugin", library) as (driver, session):
        try:
            played_through_the_faults(driver, session, args.sim, library, whole, idle)
        finally:
            for sock in idle:
                sock.close()
    # Ctrl+C ends it as it ends a batch run: 128 + SIGINT.
    if session.process.returncode != 130:
        fail("the session ended with status %d" % session.process.returncode)
    print("model names, refusals, rebuilds paused and broken, idle connections, a taken port: all as they should be")


def played_through_the_faults(driver, session, sim, library, whole, idle):
    """The faults in turn; the idle connections it opens go into `idle`."""
    address = session.address
    port = int(re.search(r":(\d+)/", address).group(1))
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
    wait_for(driver, '"Select Officer" in the frame', lambda d: "Select Officer" in frame_text(d))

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
             "Select Officer" in frame_text(d))

    # Half a library renamed into place: a failure on the page, no crash.
    rewrite(library, whole[: len(whole) // 2], "renamed")
    wait_for(driver, "the failure line says why", lambda d: "cut short" in text_of(d, "failure"))
    wait_for(driver, "the header says no build runs", lambda d: text_of(d, "build").startswith("none runs"))
    if session.process.poll() is not None:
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
    second = subprocess.run([sim, "--live", "--port", str(port), "--plugin", library],
                            capture_output=True, text=True, timeout=20)
    if second.returncode != 2 or "is taken" not in second.stderr or "--port" not in second.stderr:
        fail("a second session on a taken port: status %d, %r" % (second.returncode, second.stderr))

    no_browser_errors(driver)


if __name__ == "__main__":
    main()
