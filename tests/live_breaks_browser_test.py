#!/usr/bin/env python3
"""Break points of the live session, in headless Chromium.

One session with a break point of each kind from --break-on: F8 stops the
game on the frame that wrote "KEYBIND: KP0010", Resume on the frame that
called set_player_model, Resume again on the frame in which "Select Officer"
opened. Each time the page names the break point, the game time and frame
it shows are those of the timeline's line (and of the native call), and the
game stays on that frame. Then the page removes them and sets its own: any
menu (it stops at "Partners", then at "Select Vehicle"), the native
create_vehicle (typed in, its letters not played) and a log text (F5's line).

A second session plays a first file that does all of that again: its
replay, the replay after Start over and the replay after a rebuild stop at
nothing, while a live menu after the restart stops the game.
Every wait is bounded.
"""
import os
import re
import shutil
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, chromium, content_of, fail, focus_the_game, frame_number,  # noqa: E402
                       hold, live_session, press_frame_by_frame, recording, rewrite, take_control,
                       timeline, wait_for)

STOP_AT = re.compile(r" at (\d+:\d\d\.\d{3}) \(frame (\d+)\)$")
NATIVE_CALL = re.compile(r"^(\d+) \d+ s\d+ (\w+)\(", re.M)


def resume(driver):
    wait_for(driver, "the Resume button", lambda d: content_of(d, "pause") == "Resume")
    driver.find_element(By.ID, "pause").click()
    wait_for(driver, "the game running", lambda d: "paused" not in content_of(d, "clock"))


def stopped_by(driver, name, what, line, seconds=15):
    """Waits for the break point `name` to stop the game; checks that the
    page shows the frame and game time it names, that the timeline's `line`
    has that time, and that the game stays there. Returns the frame."""
    start = "stopped by %s: %s at " % (name, what)
    wait_for(driver, "stopped by " + name, lambda d: content_of(d, "stopped").startswith(start), seconds)
    stopped = content_of(driver, "stopped")
    found = STOP_AT.search(stopped)
    if not found:
        fail("the stop names no time and frame: %r" % stopped)
    game_time, frame = found.group(1), int(found.group(2))
    clock = content_of(driver, "clock")
    if "paused" not in clock or frame_number(driver) != frame or " %s " % game_time not in clock:
        fail("stopped by %s, but the page shows %r, not frame %d at %s, paused" %
             (name, clock, frame, game_time))
    if "  %s  %s" % (game_time, line) not in timeline(driver):
        fail("the timeline has no %r at %s:\n%s" % (line, game_time, timeline(driver)[-2000:]))
    time.sleep(0.5)
    if frame_number(driver) != frame or content_of(driver, "stopped") != stopped:
        fail("the game did not stay on frame %d after %s" % (frame, name))
    return frame


def last_calls(driver):
    """The last native calls, as (frame, name)."""
    driver.find_element(By.CSS_SELECTOR, '[data-tab="natives"]').click()
    driver.execute_script('document.getElementById("natives").textContent = "";')
    driver.find_element(By.ID, "natives-load").click()
    wait_for(driver, "the last native calls", lambda d: NATIVE_CALL.search(content_of(d, "natives")))
    calls = [(int(frame), name) for frame, name in NATIVE_CALL.findall(content_of(driver, "natives"))]
    driver.find_element(By.CSS_SELECTOR, '[data-tab="timeline"]').click()
    return calls


def check_called_in(driver, native, frame):
    calls = last_calls(driver)
    if (frame, native) not in calls or max(f for f, _ in calls) != frame:
        fail("stopped at frame %d, but the last native calls are not those of that frame's %s:\n%s" %
             (frame, native, calls[-10:]))


def break_names(driver):
    # In one go: the list may be drawn again between two reads.
    return driver.execute_script(
        'return [...document.querySelectorAll("#break-list code")].map((e) => e.textContent);')


def add_break(driver, kind, text, enter=False):
    Select(driver.find_element(By.ID, "break-kind")).select_by_value(kind)
    field = driver.find_element(By.ID, "break-text")
    field.clear()
    field.send_keys(text)
    count = len(break_names(driver))
    if enter:
        field.send_keys(Keys.ENTER)
    else:
        driver.find_element(By.ID, "break-add").click()
    wait_for(driver, "the break point %s:%s added or refused" % (kind, text),
             lambda d: len(break_names(d)) > count or content_of(d, "break-note"))


def from_the_command_line_and_the_page(driver, address):
    wait_for(driver, "the three break points listed", lambda d: break_names(d) == [
        "log:KP0010", "native:set_player_model", "menu:Select Officer"])
    hold(driver, Keys.F8)
    stopped_by(driver, "log:KP0010", 'KORVAN.log line "KEYBIND: KP0010"', "log  KEYBIND: KP0010")
    resume(driver)
    frame = stopped_by(driver, "native:set_player_model", "set_player_model called",
                       "player model: s_m_y_cop_01")
    check_called_in(driver, "set_player_model", frame)
    resume(driver)
    stopped_by(driver, "menu:Select Officer", 'menu "Select Officer" opened',
               'menu "Select Officer" opens on')
    if "Select Officer" not in content_of(driver, "frame"):
        fail('stopped at "Select Officer", but the frame does not show it')

    for left in (2, 1, 0):
        driver.find_element(By.CSS_SELECTOR, "#break-list button").click()
        wait_for(driver, "a break point removed", lambda d: len(break_names(d)) == left)
    add_break(driver, "native", "not_a_native")
    wait_for(driver, "an unknown native refused, named",
             lambda d: 'unknown native "not_a_native"' in content_of(d, "break-note"))
    add_break(driver, "menu", "")
    add_break(driver, "native", "create_vehicle", enter=True)
    add_break(driver, "log", "KP0030")
    if break_names(driver) != ["menu", "native:create_vehicle", "log:KP0030"]:
        fail("the page's break points are listed as %s" % break_names(driver))
    if "down E" in recording(address):
        fail("the letters typed into the break point's text went to the game")

    focus_the_game(driver)
    press_frame_by_frame(driver, Keys.BACKSPACE, lambda d: 'menu "Select Officer" closed' in timeline(d),
                         '"Select Officer" closed')
    resume(driver)
    stopped_by(driver, "menu", 'menu "Partners" opened', 'menu "Partners" opens on')
    press_frame_by_frame(driver, Keys.BACKSPACE, lambda d: 'menu "Partners": chose "None"' in timeline(d),
                         'no partners chosen')
    resume(driver)
    stopped_by(driver, "menu", 'menu "Select Vehicle" opened', 'menu "Select Vehicle" opens on')
    press_frame_by_frame(driver, Keys.SPACE,
                         lambda d: content_of(d, "stopped").startswith("stopped by native:create_vehicle"),
                         "the patrol car created")
    frame = stopped_by(driver, "native:create_vehicle", "create_vehicle called", "vehicle created: POLICE")
    check_called_in(driver, "create_vehicle", frame)
    resume(driver)
    # The keys answer again a few seconds after the car: F5 until it is heard.
    deadline = time.monotonic() + 20
    while "log:KP0030" not in content_of(driver, "stopped") and time.monotonic() < deadline:
        hold(driver, Keys.F5)
        time.sleep(0.3)
    stopped_by(driver, "log:KP0030", 'KORVAN.log line "KEYBIND: KP0030"', "log  KEYBIND: KP0030")


def runs_on(driver, what, since):
    """The game plays on, unstopped, well past frame `since`."""
    wait_for(driver, what, lambda d: frame_number(d) > since + 60 and "paused" not in content_of(d, "clock"))
    if content_of(driver, "stopped"):
        fail("%s: a replay stopped the game: %s" % (what, content_of(driver, "stopped")))


def not_during_a_replay(driver, library, whole):
    opened = 'menu "Select Officer" opens on'
    wait_for(driver, "the first file played", lambda d: opened in timeline(d))
    runs_on(driver, "the first file's replay passes the break points by", frame_number(driver))

    before = driver.execute_script("return run;")
    driver.find_element(By.CSS_SELECTOR, '[data-control="restart"]').click()
    wait_for(driver, "a new run", lambda d: d.execute_script("return run;") != before)
    wait_for(driver, "the first file played again", lambda d: opened in timeline(d))
    runs_on(driver, "the replay after Start over passes the break points by", frame_number(driver))

    # Live again: a menu that opens now stops the game.
    add_break(driver, "menu", "")
    if break_names(driver)[-1] != "menu":
        fail("the page's break point is not listed: %s" % break_names(driver))
    focus_the_game(driver)
    hold(driver, Keys.BACKSPACE)
    frame = stopped_by(driver, "menu", 'menu "Partners" opened', 'menu "Partners" opens on', 20)
    resume(driver)

    build = content_of(driver, "build")
    rewrite(library, whole, "renamed")
    wait_for(driver, "the rebuilt plugin", lambda d: content_of(d, "build") not in (build, "?", ""), 20)
    runs_on(driver, "the replay after a rebuild passes the break points by", frame)


def main():
    args = arguments()
    library = os.path.join(args.work, "libvarnel.so")
    shutil.copyfile(args.plugin, library)
    whole = open(args.plugin, "rb").read()
    first = os.path.join(args.work, "first.scn")
    with open(first, "w") as file:
        file.write('hold F8 200ms\nwait-until menu "Select Officer" within 5s\n')
    breaks = ["--break-on", "log:KP0010", "--break-on", "native:SET_PLAYER_MODEL",
              "--break-on", "menu:Select Officer"]

    with chromium() as driver:
        for part in ("page", "replay"):
            out_dir = os.path.join(args.work, part)
            extra = breaks + (["--plugin", library, first] if part == "replay" else [])
            with live_session(args.sim, out_dir, *extra) as session:
                take_control(driver, session.address)
                if part == "page":
                    from_the_command_line_and_the_page(driver, session.address)
                else:
                    not_during_a_replay(driver, library, whole)
            # Ctrl+C ends it as it ends a batch run: 128 + SIGINT.
            if session.process.returncode != 130:
                fail("the session ended with status %d" % session.process.returncode)
    print("break points of each kind stopped the live game on their frame, and no replay stopped it")


if __name__ == "__main__":
    main()
