#!/usr/bin/env python3
"""The live page in headless Chromium, end to end.

Starts varnel-sim --live, opens the page, holds F8, sees "Select Officer" in
the frame, pauses, moves down and selects one frame at a time, saves the
recording, ends the session, and replays the saved file in batch varnel-sim:
the replay's KORVAN.log and trace are the live session's, byte for byte.
Every wait is bounded, so a fault fails the test instead of hanging it.
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, fail, frame_text, hold, live_page, press_frame_by_frame,  # noqa: E402
                       replays_to_the_session, text_of, timeline, wait_for)


def main():
    args = arguments()
    out_dir = os.path.join(args.work, "out")
    with live_page(args.sim, out_dir) as (driver, session):
        hold(driver, Keys.F8)
        wait_for(driver, '"Select Officer" in the frame', lambda d: "Select Officer" in frame_text(d))
        wait_for(driver, "the menu on Male LSPD", lambda d: 'opens on "Male LSPD"' in timeline(d))
        driver.find_element(By.ID, "pause").click()
        wait_for(driver, "the session paused", lambda d: "paused" in text_of(d, "clock"))
        press_frame_by_frame(driver, Keys.NUMPAD2, lambda d: 'highlight "Female LSPD"' in timeline(d),
                             "the highlight on Female LSPD")
        if args.screenshot:
            driver.save_screenshot(args.screenshot)
        press_frame_by_frame(driver, Keys.SPACE, lambda d: 'chose "Female LSPD"' in timeline(d),
                             "Female LSPD chosen")
        # The picture names no frame of its own: it is fetched only when the
        # drawing changes, so a number in it would fall behind the clock.
        if driver.execute_script('return document.querySelector("#frame svg title") !== null'):
            fail("the frame picture has a title, which goes stale while the drawing is unchanged")
        driver.find_element(By.ID, "save").click()
        wait_for(driver, "the recording saved", lambda d: text_of(d, "saved").startswith("saved: /"))
        saved = text_of(driver, "saved")[len("saved: "):]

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
