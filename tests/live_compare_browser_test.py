#!/usr/bin/env python3
"""A rebuild compared live, in headless Chromium.

A session on a copy of the plugin library, started with a file that goes on
duty and stops, paused, on the frame the officer menu opens. On the page the
highlight goes down one frame at a time to "Female LSPD", to "Highway Patrol"
(the third row, drawn highlighted in the same place by both builds), and after
a few frames to "Female Sheriff". Then the library is replaced by
`changed_plugin` (the third row of a vertical menu, when not highlighted,
drawn 2 px lower on the game's 1280x720 canvas: 3 px on the 1920x1080
display). The page's "Compare with the previous build" then shows:
- before the rebuild, that there is no previous build yet;
- after it, the frame the game is on from both builds, the row "Highway
  Patrol" named as moved 3 px down and outlined in both, and the draw calls
  that differ;
- "First differing run" on the frame the menu opened, the run of differing
  frames it begins named, "Next differing run" over the rest of that run and
  the frames the row was highlighted to the next run, and "Previous differing
  run" back, the game going to each of those frames, paused;
- a frame played after the rebuild, past the previous build's end: said so.
Every wait is bounded.
"""
import os
import re
import shutil
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, content_of, fail, frame_number, frame_text, live_page, no_browser_errors,  # noqa: E402
                       press_frame_by_frame, rewrite, step, text_of, timeline, wait_for)


def compared_frame(driver):
    found = re.match(r"frame (\d+) at", text_of(driver, "compare-at"))
    return int(found.group(1)) if found else -1


def click_to(driver, button, frame):
    """A step to a differing frame shows it, and the game goes there, paused."""
    driver.find_element(By.ID, button).click()
    wait_for(driver, "%s: frame %d compared, the game there" % (button, frame),
             lambda d: compared_frame(d) == frame and frame_number(d) == frame and
             "paused" in text_of(d, "clock"), 10)


def main():
    args = arguments()
    library = os.path.join(args.work, "libvarnel.so")
    shutil.copyfile(args.plugin, library)
    start = os.path.join(args.work, "on-duty.scn")
    with open(start, "w") as file:
        file.write('hold F8 200ms\nwait-until menu "Select Officer" on "Male LSPD" within 5s\n')
    with live_page(args.sim, os.path.join(args.work, "out"), "--plugin", library, "--paused",
                   start) as (driver, _):
        compares_the_rebuild(driver, library, args.changed, args.screenshot)
    print("the rebuild compared: the moved row named and outlined, the calls listed, each differing frame stepped to")


def compares_the_rebuild(driver, library, changed, screenshot):
    driver.find_element(By.ID, "compare-on").click()
    wait_for(driver, "no previous build yet", lambda d: "No previous build yet" in text_of(d, "compare-note"))

    wait_for(driver, "the officer menu", lambda d: "Select Officer" in frame_text(d))
    menu_opens = frame_number(driver)
    highlight = lambda row: lambda d: 'highlight "%s"' % row in timeline(d)  # noqa: E731
    press_frame_by_frame(driver, Keys.NUMPAD2, highlight("Female LSPD"), "Female LSPD highlighted")
    press_frame_by_frame(driver, Keys.NUMPAD2, highlight("Highway Patrol"), "Highway Patrol highlighted")
    third_highlighted = frame_number(driver)
    step(driver, 4)
    press_frame_by_frame(driver, Keys.NUMPAD2, highlight("Female Sheriff"), "Female Sheriff highlighted")
    third_plain = frame_number(driver)
    step(driver, 2)
    paused_at = frame_number(driver)
    print("menu open from frame %d, the third row highlighted in frames %d-%d, paused at %d" %
          (menu_opens, third_highlighted, third_plain - 1, paused_at))

    first_build = text_of(driver, "build")
    rewrite(library, open(changed, "rb").read(), "renamed")
    wait_for(driver, "the changed build's frame, paused where play was",
             lambda d: text_of(d, "build") not in (first_build, "?") and "fnv" in text_of(d, "build") and
             frame_number(d) == paused_at and "paused" in text_of(d, "clock"))

    # The frame the game is on, from both builds.
    wait_for(driver, "frame %d compared" % paused_at,
             lambda d: compared_frame(d) == paused_at and "differ" in text_of(d, "compare-at"))
    if first_build not in text_of(driver, "compare-old-label"):
        fail("the previous build is not named: " + text_of(driver, "compare-old-label"))
    changes = text_of(driver, "compare-changes")
    if 'row "Highway Patrol"' not in changes or "moved 3 px down" not in changes:
        fail("the moved row is not named: %r" % changes)
    for side in ("compare-old", "compare-new"):
        outlined = driver.find_elements(By.CSS_SELECTOR, "#%s svg rect.changed" % side)
        if not outlined or "Highway Patrol" not in content_of(driver, side):
            fail("%s: the frame with the moved row outlined is not shown" % side)
    lines = content_of(driver, "compare-lines")
    if not re.search(r"^- s\d+ draw_rect\(", lines, re.M) or not re.search(r"^\+ s\d+ draw_rect\(", lines, re.M):
        fail("the differing draw calls are not listed:\n" + lines)
    if screenshot:
        driver.execute_script("document.getElementById('compare-box').scrollIntoView();")
        driver.save_screenshot(screenshot)

    # The frames that differ are those the third row is drawn unhighlighted
    # in: two runs, from the menu's opening and from the highlight's leaving
    # it. A step goes from run to run.
    click_to(driver, "compare-first", menu_opens)
    first_run = "frames %d–%d differ" % (menu_opens, third_highlighted - 1)
    if first_run not in text_of(driver, "compare-at"):
        fail("the first run is not named (%s): %s" % (first_run, text_of(driver, "compare-at")))
    click_to(driver, "compare-next", third_plain)
    driver.find_element(By.ID, "compare-next").click()
    wait_for(driver, "no run of differing frames after the second",
             lambda d: "No run of differing frames after frame %d" % third_plain in text_of(d, "compare-note"))
    click_to(driver, "compare-previous", menu_opens)
    driver.find_element(By.ID, "compare-previous").click()
    wait_for(driver, "no run of differing frames before the menu opened",
             lambda d: "No run of differing frames before frame %d" % menu_opens in text_of(d, "compare-note"))
    if frame_number(driver) != menu_opens:
        fail("the game moved though no differing frame was found")

    # The game moved elsewhere (the scrubber's way): the view follows it.
    driver.execute_script("goTo(arguments[0]);", paused_at)
    wait_for(driver, "frame %d compared as the game goes there" % paused_at,
             lambda d: frame_number(d) == paused_at and compared_frame(d) == paused_at)

    # Played on past the previous build's end.
    step(driver, 2)
    wait_for(driver, "the note past the previous build's end",
             lambda d: "past the end of the previous build's play" in text_of(d, "compare-note"))
    no_browser_errors(driver, "SEVERE")


if __name__ == "__main__":
    main()
