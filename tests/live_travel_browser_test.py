#!/usr/bin/env python3
"""Time travel on the live page, in headless Chromium.

Plays a little (F8, the officer menu, a move down, some frames), then goes
back: by clicking a timeline line, a KORVAN.log line and a native call, by
dragging the scrubber, and one frame back; each time the frame, the log and
the timeline are those of that frame. Plays on from a past frame (a new
branch), undoes it (the old branch back), downloads the cut branch, saves,
and replays the saved branch in batch to the session's own KORVAN.log and
trace.txt. Every wait is bounded.
"""
import os
import re
import sys

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_page import (arguments, content_of, fail, frame_number, frame_text, hold, live_page,  # noqa: E402
                       press_frame_by_frame, replay, replays_to_the_session, step, text_of,
                       timeline, wait_for)

FRAME_MS = 16


def state(driver):
    return driver.execute_script("return state;")


def game_ms(line):
    found = re.match(r"\s+(\d+):(\d\d)\.(\d\d\d)  ", line)
    return int(found.group(1)) * 60000 + int(found.group(2)) * 1000 + int(found.group(3))


def click_line(driver, element_id, pattern):
    """Clicks, as a user does, the first line of a text box that matches."""
    box = driver.find_element(By.ID, element_id)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'}); arguments[0].scrollTop = 0;", box)
    lines = content_of(driver, element_id).split("\n")
    number = next((i for i, line in enumerate(lines) if re.search(pattern, line)), None)
    if number is None:
        fail("no line matching %r in #%s:\n%s" % (pattern, element_id, "\n".join(lines[-40:])))
    # The line's place on screen, from the offsets of its text.
    x, y = driver.execute_script("""
        const [box, number] = arguments;
        const node = box.firstChild, lines = node.textContent.split("\\n");
        const start = lines.slice(0, number).join("\\n").length + (number ? 1 : 0);
        const range = document.createRange();
        range.setStart(node, start); range.setEnd(node, start + Math.min(4, lines[number].length));
        const r = range.getBoundingClientRect(), b = box.getBoundingClientRect();
        return [r.left + r.width / 2 - (b.left + b.width / 2), r.top + r.height / 2 - (b.top + b.height / 2)];
        """, box, number)
    ActionChains(driver).move_to_element_with_offset(box, int(x), int(y)).click().perform()
    return lines[number]


def at_frame(driver, frame, what):
    wait_for(driver, "frame %d (%s)" % (frame, what),
             lambda d: frame_number(d) == frame and state(d).get("frame") == frame, 20)


def shows_frame(driver, frame):
    """The timeline holds nothing later than the frame."""
    times = [game_ms(line) for line in timeline(driver).split("\n") if re.match(r"\s+\d+:\d\d\.\d{3}  ", line)]
    if times and max(times) > frame * FRAME_MS:
        fail("at frame %d the timeline goes on to %d ms:\n%s" % (frame, max(times), timeline(driver)))


def main():
    args = arguments()
    out_dir = os.path.join(args.work, "out")
    with live_page(args.sim, out_dir) as (driver, _):
        saved, cut_path = travels(driver, args.work, args.screenshot)
    if "\ndown F9\n" in open(saved).read():
        fail("the saved recording is not the branch on screen")
    replay(args.sim, cut_path, os.path.join(args.work, "replay"))
    replays_to_the_session(args.sim, saved, os.path.join(args.work, "replay"), out_dir)
    print("went back by timeline, log, native, scrubber and one frame; played on, undid, "
          "saved and replayed to the same log and trace")


def travels(driver, work, screenshot):
    """Plays, goes back and on, undoes, saves: the saved file and the cut branch's."""
    # 1. Play: F8, the officer menu, a move down, some frames.
    hold(driver, Keys.F8)
    wait_for(driver, "the menu on Male LSPD", lambda d: 'opens on "Male LSPD"' in timeline(d))
    driver.find_element(By.ID, "pause").click()
    wait_for(driver, "the session paused", lambda d: state(d).get("paused"))
    press_frame_by_frame(driver, Keys.NUMPAD2, lambda d: 'highlight "Female LSPD"' in timeline(d),
                         "the highlight on Female LSPD")
    step(driver, 5)
    end = state(driver)["frames"]
    if end != frame_number(driver):
        fail("the session's frames (%d) are not the frame on screen (%d)" % (end, frame_number(driver)))

    # 2. A timeline line: the frame F8 went down in, before the log had its keybind.
    line = click_line(driver, "timeline", r"key F8 down")
    target = game_ms(line) // FRAME_MS
    at_frame(driver, target, "the timeline's F8 line")
    shows_frame(driver, target)
    wait_for(driver, "the log as it was", lambda d: "#Varnel Log" in content_of(d, "log"))
    if "Select Officer" in frame_text(driver):
        fail("at frame %d the menu is drawn already" % target)
    if "KEYBIND" in content_of(driver, "log") or "KEYBIND" in timeline(driver):
        fail("at frame %d the log already has the F8 keybind" % target)
    if state(driver)["frames"] != end or not state(driver)["ahead"]:
        fail("going back changed the branch: %r" % state(driver))

    # 3. The scrubber, dragged to about two thirds.
    bar = driver.find_element(By.ID, "scrubber")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", bar)
    # What the page asks for, seen on its way to the session.
    driver.execute_script("""window.goneTo = []; const plain = send;
        send = (input) => { if (input.action === "go-to") window.goneTo.push(input.number); return plain(input); };""")
    ActionChains(driver).click_and_hold(bar).move_by_offset(bar.size["width"] // 6, 0).release().perform()
    wait_for(driver, "the scrubber's go-to", lambda d: d.execute_script("return window.goneTo.length"))
    scrubbed = driver.execute_script("return window.goneTo[0]")
    at_frame(driver, scrubbed, "the scrubber")
    shows_frame(driver, scrubbed)

    # At its end (the End key on it): the branch's last frame, played on from where the game is.
    bar.send_keys(Keys.END)
    at_frame(driver, end, "the scrubber at its end")
    if 'highlight "Female LSPD"' not in timeline(driver):
        fail("at the branch's end the timeline lacks the move down:\n" + timeline(driver))

    # 4. A log line: the frame its line was written in.
    driver.find_element(By.CSS_SELECTOR, '[data-tab="log"]').click()
    keybind = next(game_ms(l) // FRAME_MS for l in timeline(driver).split("\n") if "log  KEYBIND" in l)
    click_line(driver, "log", r"KEYBIND: KP0010")
    at_frame(driver, keybind, "the log's keybind line")
    shows_frame(driver, keybind)
    if not content_of(driver, "log").rstrip().endswith("KEYBIND: KP0010"):
        fail("at the keybind's frame the log does not end with it:\n" + content_of(driver, "log"))

    # 5. A native call, in the frame of the menu on screen.
    driver.find_element(By.CSS_SELECTOR, '[data-tab="timeline"]').click()
    bar.send_keys(Keys.END)
    at_frame(driver, end, "the scrubber at its end")
    click_line(driver, "timeline", r'menu "Select Officer" opens')
    driver.find_element(By.CSS_SELECTOR, '[data-tab="natives"]').click()
    driver.find_element(By.ID, "natives-load").click()
    wait_for(driver, "the native calls", lambda d: re.match(r"\d+ ", content_of(d, "natives")))
    line = click_line(driver, "natives", r"^\d+ ")
    native_frame = int(line.split()[0])
    at_frame(driver, native_frame, "a native call")
    shows_frame(driver, native_frame)
    wait_for(driver, "the menu drawn", lambda d: "Select Officer" in frame_text(d))
    if screenshot:
        driver.execute_script("window.scrollTo(0, 0);")
        driver.save_screenshot(screenshot)

    # 6. One frame back, one forward: still inside the branch.
    driver.find_element(By.ID, "back").click()
    at_frame(driver, native_frame - 1, "one frame back")
    driver.find_element(By.ID, "step").click()
    at_frame(driver, native_frame, "one frame forward")
    if state(driver)["cuts"] != 0:
        fail("a step inside the branch cut it")

    # 7. Playing on from here: a new branch, the rest kept as the cut.
    driver.find_element(By.TAG_NAME, "body").click()
    hold(driver, Keys.F9, 0.1)
    wait_for(driver, "the new branch", lambda d: state(d)["cuts"] == 1 and not state(d)["ahead"])
    if state(driver)["frames"] != native_frame:
        fail("the new branch is %d frames, not %d" % (state(driver)["frames"], native_frame))
    cut = driver.execute_async_script(
        'fetch("/api/recording/cut").then((r) => r.text()).then(arguments[0]);')
    if not cut.startswith("# Cut from the live session at frame %d" % native_frame) or "down NUMPAD2" not in cut:
        fail("the cut branch is not the old one:\n" + cut)
    if "\ndown F9\n" not in driver.execute_async_script(
            'fetch("/api/recording").then((r) => r.text()).then(arguments[0]);'):
        fail("the new branch lacks its F9")

    # 8. Undo: the old branch back, at its end.
    driver.find_element(By.ID, "undo").click()
    at_frame(driver, end, "the old branch's end")
    wait_for(driver, "the old branch's timeline", lambda d: 'highlight "Female LSPD"' in timeline(d))
    # The download now is the branch that was played on.
    link = driver.find_element(By.ID, "download-cut")
    if link.get_attribute("hidden") or not link.get_attribute("href").endswith("/api/recording/cut"):
        fail("no download of the cut branch")
    cut = driver.execute_async_script(
        'fetch("/api/recording/cut").then((r) => r.text()).then(arguments[0]);')
    if "\ndown F9\n" not in cut:
        fail("after undo the cut branch is not the one played on:\n" + cut)
    cut_path = os.path.join(work, "cut.scn")
    open(cut_path, "w").write(cut)

    driver.find_element(By.ID, "save").click()
    wait_for(driver, "the recording saved", lambda d: text_of(d, "saved").startswith("saved: /"))
    return text_of(driver, "saved")[len("saved: "):], cut_path


if __name__ == "__main__":
    main()
