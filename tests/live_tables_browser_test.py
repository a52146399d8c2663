#!/usr/bin/env python3
"""The live page's buttons and choices, built from /api/tables, in headless
Chromium: the game events in their rows, each button sending what the
hand-written buttons did; the speeds; the break points' kinds; the wanted
levels and screen sizes offered. The page's requests to /api/input are
caught in the page, so nothing reaches the game. Every wait is bounded.
"""
import json
import os
import sys

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import arguments, fail, live_page, no_browser_errors, wait_for  # noqa: E402

# The rows of the hand-written page: its label, the choice it showed first
# (if any), and each button's label with the input it sent, the choices set
# to partner 2, wanted level 3, model POLICE and screen 1280x720.
EXPECTED = [
    ("Player", None, [("Kill", {"action": "kill-player"}),
                      ("Revive", {"action": "revive-player"})]),
    ("Callout", None, [("Kill the driver", {"action": "kill-subject"}),
                       ("Remove the driver", {"action": "delete-subject"}),
                       ("Remove the vehicle", {"action": "delete-subject-vehicle"})]),
    ("Partner", "partner", [("Kill", {"action": "kill-partner", "number": 2}),
                            ("Remove", {"action": "delete-partner", "number": 2})]),
    ("Target", None, [("Lock on the driver", {"action": "target-subject"}),
                      ("Aim at the driver", {"action": "aim-subject"}),
                      ("Lock on the partner", {"action": "target-partner", "number": 2}),
                      ("Aim at the partner", {"action": "aim-partner", "number": 2}),
                      ("Nothing", {"action": "target-none"})]),
    ("Wanted", "wanted", [("Set wanted level", {"action": "give-wanted", "number": 3}),
                          ("Clear", {"action": "clear-wanted"})]),
    ("Model", "model", [("Make unavailable", {"action": "model-unavailable", "model": "POLICE"}),
                        ("Make available", {"action": "model-available", "model": "POLICE"})]),
    ("Screen", "size", [("Change size", {"action": "screen", "width": 1280, "height": 720})]),
]
SPEEDS = [("×1", 1), ("×4", 4), ("×16", 16), ("as fast as possible", 0)]
BREAK_KINDS = [("log", "a KORVAN.log line holds"), ("native", "the native is called"),
               ("menu", "a menu opens (titled; empty: any)")]
WANTED = ["1", "2", "3", "4", "5"]
SIZES = ["1920x1080", "1280x720", "2560x1440", "3840x2160", "1600x1200", "1024x768", "3440x1440"]

# In the page: /api/input caught and answered as taken; the choices set; then
# every event and speed button clicked (a button whose target does not exist
# yet is switched on for the click), at once, so no new state redraws them.
CLICK_ALL = """
window.sentInputs = [];
const real = window.fetch;
window.fetch = (url, options) => {
  if (url === "/api/input") {
    window.sentInputs.push(JSON.parse(options.body));
    return Promise.resolve(new Response('{"ok":true}', { status: 200 }));
  }
  return real(url, options);
};
const partner = document.getElementById("partner");
partner.append(Object.assign(document.createElement("option"), { textContent: "2" }));
partner.value = "2";
document.getElementById("wanted").value = "3";
const model = document.getElementById("model");
model.value = [...model.options].find((o) => o.textContent === "POLICE").value;
const size = document.getElementById("size");
size.value = [...size.options].find((o) => o.textContent === "1280x720").value;
const clicked = [];
for (const b of [...document.querySelectorAll("[data-event]"), ...document.querySelectorAll("[data-speed]")]) {
  b.disabled = false;
  b.click();
  clicked.push(b.textContent);
}
window.fetch = real;
return [clicked, window.sentInputs];
"""


def rows_shown(driver):
    return driver.execute_script("""
      return [...document.querySelectorAll("#events > .row")].map((row) => [
        row.querySelector(".label").textContent,
        row.querySelector("select") ? row.querySelector("select").id : null,
        [...row.querySelectorAll("button")].map((b) => b.textContent)]);""")


def options_of(driver, element_id):
    return driver.execute_script(
        'return [...document.getElementById(arguments[0]).options].map((o) => [o.value, o.textContent]);',
        element_id)


def main():
    args = arguments()
    with live_page(args.sim, os.path.join(args.work, "out")) as (driver, session):
        wait_for(driver, "the models offered",
                 lambda d: "POLICE" in [text for _, text in options_of(d, "model")])
        rows = rows_shown(driver)
        expected_rows = [[label, choice, [text for text, _ in buttons]] for label, choice, buttons in EXPECTED]
        if rows != expected_rows:
            fail("the event rows are\n%s\nnot\n%s" % (json.dumps(rows), json.dumps(expected_rows)))
        title = driver.find_element(By.CSS_SELECTOR, '[data-event="target-subject"]').get_attribute("title")
        if title != "locked on: E plays on the driver":
            fail("Lock on the driver's title is %r" % title)
        if [text for _, text in options_of(driver, "wanted")] != WANTED:
            fail("the wanted levels offered: %s" % options_of(driver, "wanted"))
        if [text for _, text in options_of(driver, "size")] != SIZES:
            fail("the screen sizes offered: %s" % options_of(driver, "size"))
        if [(value, text) for value, text in options_of(driver, "break-kind")] != BREAK_KINDS:
            fail("the break point kinds offered: %s" % options_of(driver, "break-kind"))

        clicked, sent = driver.execute_script(CLICK_ALL)
        expected = [dict(type="event", **body) for _, _, buttons in EXPECTED for _, body in buttons]
        expected += [{"type": "control", "action": "speed", "number": speed} for _, speed in SPEEDS]
        labels = [text for _, _, buttons in EXPECTED for text, _ in buttons] + [text for text, _ in SPEEDS]
        if clicked != labels:
            fail("the buttons clicked: %s, not %s" % (clicked, labels))
        if sent != expected:
            fail("the buttons sent\n%s\nnot what the hand-written ones did:\n%s"
                 % ("\n".join(map(json.dumps, sent)), "\n".join(map(json.dumps, expected))))
        no_browser_errors(driver, "SEVERE")
    print("%d event buttons in %d rows and %d speeds send what the hand-written ones did"
          % (sum(len(b) for _, _, b in EXPECTED), len(EXPECTED), len(SPEEDS)))


if __name__ == "__main__":
    main()
