#!/usr/bin/env python3
"""Back to the previous break point, from the page, in headless Chromium.

A first file holds F8 from the start, so the plugin writes
"KEYBIND: KP0010" in frame 1, and a second later the session stands
paused. "Back to the previous break point" with none set says so beside
the form; with log:KP0010 added after the frames were played it goes to
frame 1, named in the header, and its progress at the foot of the window
is gone once there; from frame 1 it says that none held before
it, beside the form, and stays there. Every wait is bounded.
"""
import os
import sys

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import arguments, content_of, fail, frame_number, live_page, wait_for  # noqa: E402


def searched(driver, text):
    wait_for(driver, "beside the break point form: " + text,
             lambda d: content_of(d, "break-searched").startswith(text))


def main():
    args = arguments()
    first = os.path.join(args.work, "first.scn")
    with open(first, "w") as file:
        file.write("hold F8 200ms\nwait 1s\n")
    with live_page(args.sim, os.path.join(args.work, "out"), "--paused", first) as (driver, _):
        wait_for(driver, "the first file played", lambda d: frame_number(d) > 60)
        end = frame_number(driver)
        back = driver.find_element(By.ID, "back-to-break")

        back.click()
        searched(driver, "no break points are set")
        if frame_number(driver) != end:
            fail("with no break points set the game moved to frame %d" % frame_number(driver))

        driver.find_element(By.ID, "break-text").send_keys("KP0010")
        driver.find_element(By.ID, "break-add").click()
        wait_for(driver, "the break point listed", lambda d: "log:KP0010" in content_of(d, "break-list"))
        back.click()
        wait_for(driver, "back at frame 1", lambda d: frame_number(d) == 1)
        stopped = content_of(driver, "stopped")
        if not stopped.startswith('back at log:KP0010: KORVAN.log line "KEYBIND: KP0010" at 0:00.016 (frame 1)'):
            fail("the header says %r" % stopped)
        searched(driver, "the last break point before frame %d held in frame 1" % end)
        wait_for(driver, "no search shown on its way once it is over",
                 lambda d: not d.find_element(By.ID, "travel-progress").is_displayed(), 2)

        back.click()
        searched(driver, "no break point held before frame 1 (no frame was played before it)")
        if frame_number(driver) != 1 or "paused" not in content_of(driver, "clock"):
            fail("after a search that found none the page shows %r" % content_of(driver, "clock"))
    print("back to the previous break point: found, none held, none set")


if __name__ == "__main__":
    main()
