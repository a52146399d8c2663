"""A modder's faulty builds in the live session: each of a crash, a throw and
a script that never yields ends only the game. The page shows the report
(what happened, the frame and game time, the script by its registered
function, the last calls, the plugin's source lines) with a link to the
frame before; the recording stays whole, Save and Download work; inputs for
a game that is dead or spinning are refused, not answered as done; a rebuild
replays the recording on the new build and plays on; Start over works; and
the terminal names the build it loads and prints the report. The first
file (tests/faults/spotlight.scn) goes on duty and presses F9, where each
faulty build's slip sits.
"""
import os
import shutil
import time

from selenium.webdriver.common.by import By

from live_page import (arguments, content_of, fail, frame_number, live_page, recording, rewrite,
                       text_of, wait_for)

FIRST = os.path.join("tests", "faults", "spotlight.scn")


def fnv(data):
    """The build label's hash: FNV-1a over the library's bytes, its upper half."""
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%08x" % (value >> 32)


def post(driver, body):
    """An input as the page sends it: the answer's status and error."""
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch('/api/input', {method: 'POST', headers: {'Content-Type': 'application/json',"
        " 'X-Varnel-Token': token}, body: JSON.stringify(arguments[0])})"
        ".then(async (r) => done([r.status, r.ok ? '' : (await r.json()).error]));", body)


def fault_shown(driver, words):
    return driver.find_element(By.ID, "fault").is_displayed() and words in content_of(driver, "fault-report")


def wait_for_report(driver, words, seconds=30):
    wait_for(driver, "the report with " + words, lambda d: fault_shown(d, words), seconds)
    return content_of(driver, "fault-report")


def the_report_says_where(report, what):
    for needed in ("frame ", "game time", "script: keybind, registered as keybind_script() at",
                   "last 20 native calls:", "backtrace:", "keybinds.cpp:"):
        if needed not in report:
            fail("the %s report lacks %r:\n%s" % (what, needed, report))


def played_through_the_faults(driver, session, args, library, builds, out):
    # The crash: the report, and the way back to the frame before it.
    report = wait_for_report(driver, "SIGSEGV")
    the_report_says_where(report, "crash")
    before = int(text_of(driver, "fault-frame"))
    if not report.startswith("FAULT: SIGSEGV") or ("frame %d," % (before + 1)) not in report:
        fail("the report does not say it is frame %d:\n%s" % (before + 1, report))
    if args.screenshot:
        driver.execute_script("window.scrollTo(0, 0);")
        driver.save_screenshot(args.screenshot)

    # A dead game takes no keys and no pace: refused, saying why.
    for body in ({"type": "key", "key": "F8", "down": True}, {"type": "control", "action": "pause"}):
        status, error = post(driver, body)
        if status != 409 or "not running" not in error:
            fail("%r while the game is dead answered %d %r" % (body, status, error))

    # The recording is whole: the F9 that faulted is in it; Save and Download work.
    if "hold F9 200ms" not in recording(session.address):
        fail("the download lacks the F9 that faulted:\n" + recording(session.address))
    driver.find_element(By.ID, "save").click()
    wait_for(driver, "the recording saved", lambda d: text_of(d, "saved").startswith("saved: "))
    saved = text_of(driver, "saved")[len("saved: "):]
    if not os.path.dirname(saved) == out or "hold F9 200ms" not in open(saved).read():
        fail("the saved recording %s is not the session's" % saved)

    # The link goes to the frame before the fault, in a fresh game, paused.
    driver.find_element(By.ID, "fault-back").click()
    wait_for(driver, "frame %d, the one before the fault" % before,
             lambda d: frame_number(d) == before and not d.find_element(By.ID, "fault").is_displayed())

    # A good rebuild replays the recording, the faulting F9 included, and plays on.
    rewrite(library, builds["good"], "renamed")
    wait_for(driver, "the good build named", lambda d: fnv(builds["good"]) in text_of(d, "build"), 30)
    post(driver, {"type": "control", "action": "resume"})
    wait_for(driver, "the good build playing on past the fault",
             lambda d: frame_number(d) > before + 30 and not d.find_element(By.ID, "fault").is_displayed())

    # A throw out of a script: its type and text, and where.
    rewrite(library, builds["throw"], "renamed")
    the_report_says_where(wait_for_report(driver, "std::runtime_error: spotlight wiring"), "throw")

    # Start over plays the first file afresh, which faults again on this build.
    run = driver.execute_script("return run;")
    status, error = post(driver, {"type": "control", "action": "restart"})
    if status != 200:
        fail("Start over answered %d %r" % (status, error))
    wait_for(driver, "a new run after Start over", lambda d: d.execute_script("return run;") > run)
    wait_for_report(driver, "std::runtime_error")
    if "hold F9" not in recording(session.address) or "# paused" in recording(session.address):
        fail("Start over did not begin the recording again:\n" + recording(session.address))

    # A script that never yields: while it spins the game's inputs are
    # refused as unanswered, then the watchdog's report shows where it spins.
    rewrite(library, builds["hang"], "renamed")
    spinning = None
    deadline = time.monotonic() + 30
    while spinning is None and time.monotonic() < deadline and not fault_shown(driver, "hang:"):
        status, error = post(driver, {"type": "control", "action": "speed", "number": 1})
        if status == 409 and "has not answered" in error:
            spinning = error
        time.sleep(0.05)
    if spinning is None:
        fail("no input was refused while the script spun")
    report = wait_for_report(driver, "hang: a script did not yield within the watchdog's 3s")
    the_report_says_where(report, "hang")


def main():
    args = arguments()
    root = os.path.dirname(os.path.abspath(args.plugin))
    builds = {"good": open(args.plugin, "rb").read()}
    for name in ("crash", "throw", "hang"):
        builds[name] = open(os.path.join(root, "tests", "libfault_%s_plugin.so" % name), "rb").read()
    library = os.path.join(args.work, "libvarnel.so")
    shutil.copyfile(os.path.join(root, "tests", "libfault_crash_plugin.so"), library)
    out = os.path.join(args.work, "out")
    with live_page(args.sim, out, "--plugin", library, "--watchdog", "3s", FIRST) as (driver, session):
        played_through_the_faults(driver, session, args, library, builds, out)
    # Ctrl+C ends it as it ends a batch run: 128 + SIGINT.
    if session.process.returncode != 130:
        fail("the session ended with status %d" % session.process.returncode)
    terminal = session.process.stdout.read()
    for needed in ("session reloads the rebuilt plugin: libvarnel.so, built ",
                   "fnv " + fnv(builds["good"]), "FAULT: SIGSEGV", "keybind_script() at"):
        if needed not in terminal:
            fail("the terminal lacks %r:\n%s" % (needed, terminal[-4000:]))
    print("crash, throw and hang reported on the page and the terminal; recording kept and saved; "
          "the frame before, a rebuild and Start over all worked")


if __name__ == "__main__":
    main()
