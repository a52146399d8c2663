#!/usr/bin/env python3
"""The live page as a modder meets it, in headless Chromium at 1600x1000.

The session first plays the demo's start (on duty, two partners, the patrol
car), then the page:
- shows the first-time hint ("F8: go on duty") until a key is pressed, and
  the key legend without scrolling;
- takes the arrow keys as Numpad 8 and 2, recorded as the plugin's keys;
- locks on to a partner, so E plays (its keybind line in the log), and sets
  a wanted level;
- shows the frame 1:1 and fitted to the page's width;
- keeps the map's labels apart and on the map;
- answers no request with 404.
Every wait is bounded.
"""
import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, content_of, fail, hold, live_page, no_browser_errors,  # noqa: E402
                       recording, text_of, timeline, wait_for)


def check_labels(boxes):
    for i, (x, y, w, h, text) in enumerate(boxes):
        if x < 0 or y < 0 or x + w > 400 or y + h > 400:
            fail("the map label %r leaves the map: %s" % (text, (x, y, w, h)))
        for (x2, y2, w2, h2, text2) in boxes[i + 1:]:
            if x < x2 + w2 and x2 < x + w and y < y2 + h2 and y2 < y + h:
                fail("map labels %r and %r overlap: %s %s" % (text, text2, (x, y, w, h), (x2, y2, w2, h2)))


def click_event(driver, action):
    button = driver.find_element(By.CSS_SELECTOR, '[data-event="%s"]' % action)
    wait_for(driver, action + " on", lambda d: button.is_enabled())
    button.click()


def main():
    args = arguments()
    # The demo up to the shift's start: on duty with two partners.
    demo = open("scenarios/demo.scn").read()
    first = os.path.join(args.work, "on-duty.scn")
    with open(first, "w") as file:
        file.write(demo[: demo.index("wait 2.5s")] + "wait 2.5s\n")
    with live_page(args.sim, os.path.join(args.work, "out"), first, window=(1600, 1000)) as (driver, session):
        plays_as_a_modder(driver, session.address)
    print("hint, legend, arrows, targeting, wanted level, 1:1 and fit, map labels: as a modder expects")


def plays_as_a_modder(driver, address):
    # At 1600x1000 the key legend is in view without scrolling.
    bottom, height = driver.execute_script(
        'return [document.getElementById("legend").getBoundingClientRect().bottom, innerHeight];')
    if bottom > height:
        fail("the key legend ends at %d px, below the window's %d" % (bottom, height))
    if "F8: go on duty" not in text_of(driver, "hint"):
        fail("no first-time hint: %r" % text_of(driver, "hint"))
    legend = text_of(driver, "legend")
    if "Numpad 8 or ↑" not in legend or "Numpad 2 or ↓" not in legend:
        fail("the legend does not say what the arrows do:\n" + legend)

    # Lock on to a partner: E now plays on them.
    wait_for(driver, "two partners", lambda d: d.execute_script("return state.partners") == 2, 20)
    click_event(driver, "target-partner")
    wait_for(driver, "locked on the partner", lambda d: "\ntarget locked partner 1\n" in recording(address))
    hold(driver, "e")
    if not driver.find_element(By.ID, "hint").get_attribute("hidden"):
        fail("the hint stays after a key went to the game")
    wait_for(driver, "E played on the partner", lambda d: "KEYBIND: KP0060" in content_of(d, "log"))
    Select(driver.find_element(By.ID, "wanted")).select_by_visible_text("3")
    click_event(driver, "give-wanted")
    # On duty the plugin clears it again: the timeline tells it was set.
    wait_for(driver, "wanted level 3", lambda d: "the player gets wanted level 3" in timeline(d))
    if "\ngive-wanted 3\n" not in recording(address):
        fail("the wanted level is not recorded")

    # The arrows go to the game as Numpad 2 and 8, recorded as those.
    for arrow, name in ((Keys.ARROW_DOWN, "NUMPAD2"), (Keys.ARROW_UP, "NUMPAD8")):
        hold(driver, arrow, 0.1)
        wait_for(driver, "%s recorded" % name,
                 lambda d: "\ndown %s\n" % name in recording(address) and "\nup %s\n" % name in recording(address))
    if "ARROW" in recording(address).upper():
        fail("the recording names the arrows, not the plugin's keys")

    # The frame 1:1, and fitted again.
    driver.find_element(By.ID, "actual").click()
    width = driver.execute_script('return document.querySelector("#frame svg").getBoundingClientRect().width')
    if abs(width - 1920) > 1:
        fail("1:1 shows the frame %d px wide, not 1920" % width)
    driver.find_element(By.ID, "fit").click()
    width, box = driver.execute_script(
        'return [document.querySelector("#frame svg").getBoundingClientRect().width,'
        ' document.getElementById("screen").clientWidth]')
    if abs(width - box) > 1:
        fail("fitted, the frame is %d px wide in a box of %d" % (width, box))

    # Map labels: apart, and on the map; the page's own, then a crowd of
    # them at one point and at the map's corners, placed the same way.
    boxes = driver.execute_script(
        'return [...document.querySelectorAll("#map text")].map(t => { const b = t.getBBox();'
        ' return [b.x, b.y, b.width, b.height, t.textContent]; });')
    if len(boxes) < 2:
        fail("the map has %d labels" % len(boxes))
    check_labels(boxes)
    boxes = driver.execute_script("""
        const svg = document.createElementNS(SVGNS, "svg");
        svg.setAttribute("viewBox", "0 0 400 400");
        svg.style.cssText = "position: absolute; width: 400px; height: 400px";
        document.body.append(svg);
        const labels = [];
        for (const [x, y] of [[200, 200], [200, 200], [202, 201], [198, 203], [0, 0], [399, 399], [399, 2]])
          labels.push({ x, y, text: "callout driver " + labels.length, fill: "#fff", size: 10 });
        placeLabels(svg, labels, []);
        const out = [...svg.querySelectorAll("text")].map(t => { const b = t.getBBox();
          return [b.x, b.y, b.width, b.height, t.textContent]; });
        svg.remove();
        return out;""")
    check_labels(boxes)

    no_browser_errors(driver)


if __name__ == "__main__":
    main()
