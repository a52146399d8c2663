#!/usr/bin/env python3
"""The live page's usability at 1600x1000, in headless Chromium.

The session first plays twenty quiet minutes of game time, so that going to
its end from its start replays many frames. Then the page:
- draws the officer menu's rows at least 10 px high in the fitted view (the
  text's height on screen, in the frame picture);
- with "Tap keys" on, moves the menu exactly one row a key press, a short
  one or a long one, recorded as the scenario's press;
- shows a go-to that takes over 100 ms as such while it goes, and no longer
  once the frame is there;
- shows a refused break point beside the break point form, not among the
  events.
The saved recording replays in batch to the session's own log and trace.
Every wait is bounded.
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, content_of, fail, focus_the_game, frame_text, hold, live_page,  # noqa: E402
                       no_browser_errors, recording, replays_to_the_session, text_of, timeline, wait_for)

# Readable fitted at 1600x1000: the menu rows' text at least this high on screen.
MENU_TEXT_PX = 10
# A go-to at least this long must have shown its progress (it shows after 100 ms).
SURELY_SHOWN_MS = 200


def main():
    args = arguments()
    first = os.path.join(args.work, "quiet.scn")
    with open(first, "w") as file:
        file.write("wait 20m\n")
    out_dir = os.path.join(args.work, "out")
    with live_page(args.sim, out_dir, first, window=(1600, 1000)) as (driver, session):
        menu_text_reads(driver)
        taps_move_one_row(driver, session.address)
        long_go_to_shows_progress(driver)
        break_refusal_beside_the_form(driver)
        no_browser_errors(driver)
        driver.find_element(By.ID, "save").click()
        wait_for(driver, "the recording saved", lambda d: text_of(d, "saved").startswith("saved: /"))
        saved = text_of(driver, "saved")[len("saved: "):]
    replays_to_the_session(args.sim, saved, os.path.join(args.work, "replay"), out_dir)


def menu_text_reads(driver):
    hold(driver, Keys.F8)
    wait_for(driver, "the officer menu", lambda d: "Female LSPD" in frame_text(d), 20)
    rows = driver.execute_script("""
        return [...document.querySelectorAll("#frame svg text")]
          .filter((t) => ["Male LSPD", "Female LSPD", "Highway Patrol"].includes(t.textContent))
          .map((t) => [t.textContent, t.getBoundingClientRect().height]);""")
    if len(rows) < 3:
        fail("the officer menu's rows are not drawn as text: %r" % rows)
    # Text is drawn at whole pixels: 9.99998 is 10.
    small = [row for row in rows if round(row[1], 2) < MENU_TEXT_PX]
    if small:
        fail("fitted at 1600x1000 the menu rows are under %d px high: %r" % (MENU_TEXT_PX, small))
    print("menu rows on screen: " + ", ".join("%s %.1f px" % (text, height) for text, height in rows))


def taps_move_one_row(driver, address):
    rows = ["Female LSPD", "Highway Patrol", "Female Sheriff"]
    highlighted = lambda d: [row for row in rows if 'highlight "%s"' % row in timeline(d)]  # noqa: E731
    driver.find_element(By.ID, "tap").click()
    focus_the_game(driver)
    # A press far shorter than a menu's input window, then one far longer.
    for seconds, moved in ((0.02, rows[:1]), (0.6, rows[:2])):
        hold(driver, Keys.ARROW_DOWN, seconds)
        wait_for(driver, "the highlight on " + moved[-1], lambda d: highlighted(d) == moved)
        # Long enough for a second move, were there one.
        driver.execute_script("return new Promise((done) => setTimeout(done, 600));")
        if highlighted(driver) != moved:
            fail("a %.2f s tap moved the menu to %s" % (seconds, highlighted(driver)))
    if recording(address).count("\npress NUMPAD2\n") != 2 or "down NUMPAD2" in recording(address):
        fail("the taps are not recorded as presses:\n" + recording(address))
    driver.find_element(By.ID, "tap").click()


def long_go_to_shows_progress(driver):
    driver.find_element(By.ID, "pause").click()
    wait_for(driver, "paused", lambda d: d.execute_script("return state.paused"))
    driver.execute_script("goTo(0);")
    wait_for(driver, "at frame 0", lambda d: d.execute_script("return state.frame === 0 && travelling === null"), 30)
    # Every change of the indicator, timed from the go-to's start.
    driver.execute_script("""
        const bar = document.getElementById("travel-progress");
        window.seen = [];
        window.watch = new MutationObserver(() => window.seen.push([bar.hidden, bar.textContent]));
        window.watch.observe(bar, { attributes: true, childList: true, subtree: true, characterData: true });
        window.goneAt = performance.now();
        goTo(state.frames);""")
    end = driver.execute_script("return state.frames")
    wait_for(driver, "the branch's end", lambda d: d.execute_script(
        "return state.frame === arguments[0] && travelling === null", end), 60)
    took = driver.execute_script("return performance.now() - window.goneAt")
    wait_for(driver, "the indicator gone", lambda d: not d.find_element(By.ID, "travel-progress").is_displayed(), 2)
    seen = driver.execute_script("window.watch.disconnect(); return window.seen")
    shown = [text for hidden, text in seen if not hidden]
    if took >= SURELY_SHOWN_MS and not any("going to frame %d" % end in text for text in shown):
        fail("a go-to of %d ms showed no progress: %r" % (took, seen))
    print("a go-to over %d frames took %d ms, shown as %r" % (end, took, shown[-1] if shown else None))


def break_refusal_beside_the_form(driver):
    Select(driver.find_element(By.ID, "break-kind")).select_by_value("native")
    field = driver.find_element(By.ID, "break-text")
    field.clear()
    field.send_keys("not_a_native")
    driver.find_element(By.ID, "break-add").click()
    wait_for(driver, "the refusal beside the form",
             lambda d: 'unknown native "not_a_native"' in content_of(d, "break-note"))
    if content_of(driver, "notice"):
        fail("the break point's refusal is among the events too: %r" % content_of(driver, "notice"))
    # Beside the form: in view with it, just under it.
    gap = driver.execute_script("""
        const add = document.getElementById("break-add");
        add.scrollIntoView({ block: "center" });
        return document.getElementById("break-note").getBoundingClientRect().top - add.getBoundingClientRect().bottom;""")
    if not 0 <= gap < 40:
        fail("the refusal is %d px from the break point form" % gap)
    # The next action clears it.
    focus_the_game(driver)
    hold(driver, Keys.F9)
    wait_for(driver, "the refusal cleared by the next action", lambda d: not content_of(d, "break-note"))


if __name__ == "__main__":
    main()
