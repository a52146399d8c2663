#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: a few whole stories in its input
format (see fuzz_session.cpp), so the fuzzer starts from real play."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def key_actions():
    """The action byte of each key: the target toggles duty_command_keys[a]
    for actions 0..6 and menu_group_keys[a - 7] for 7..13, both read from
    the simulator's statement of the plugin's facts."""
    with open(os.path.join(HERE, "..", "sim", "game", "plugin_facts.h")) as f:
        facts = f.read()
    keys = []
    for table in ("duty_command_keys", "menu_group_keys"):
        body = re.search(table + r"\[\] = \{([^}]*)\}", facts).group(1)
        keys += [name.strip() for name in body.split(",")]
    assert len(keys) == 14, keys
    return {name: action for action, name in enumerate(keys)}


KEYS = key_actions()
F8, F9, F5, F6, F7, E, LSHIFT = (KEYS[k] for k in (
    "vk_f8", "vk_f9", "vk_f5", "vk_f6", "vk_f7", "vk_e", "vk_lshift"))
SPACE, NUM5, BACK, NUM0, ENTER, NUM8, NUM2 = (KEYS[k] for k in (
    "vk_space", "vk_numpad5", "vk_back", "vk_numpad0", "vk_return", "vk_numpad8", "vk_numpad2"))
KILL_PLAYER, REVIVE = 14, 15
KILL_DRIVER, DELETE_DRIVER = 20, 21
MODEL_GONE, MODEL_SLOW, LOG_BLOCKED = 23, 24, 25
LENGTHS = [16, 16, 16, 33, 100, 500, 2000, 4000]


def wait(ms):
    """Frames to run for about ms of game time, as one frames byte."""
    for index in (0, 4, 5, 6, 7):
        frames = max(1, round(ms / LENGTHS[index]))
        if frames <= 32:
            return (index << 5) | (frames - 1)
    return (7 << 5) | 31


def press(key, hold_ms=250, after_ms=1500):
    return [key, 0, wait(hold_ms), key, 0, wait(after_ms)]


def event(action, argument=0, after_ms=16):
    return [action, argument, wait(after_ms)]


def shift(partner_back=True):
    story = press(F8, 100, 5000)           # the duty start: fade, outfit, officer menu
    story += press(BACK, 200, 1500)        # officer menu closed
    story += press(NUM2, 200, 300)         # one partner
    story += press(SPACE if partner_back else BACK, 200, 1500)
    story += press(SPACE, 200, 1500)       # partner 1's model
    story += press(SPACE, 200, 2500)       # the first patrol car
    return story


stories = {
    "shift_and_callout": [0] + shift() + press(F8, 100, 1500)
    + event(REVIVE, 0, 64000) + press(SPACE, 200, 1000)
    + event(KILL_DRIVER, 0, 2000) + event(KILL_PLAYER, 16, 3000),
    "death_in_the_fade": [0] + press(F8, 100, 700) + event(KILL_PLAYER, 40, 6000)
    + press(BACK, 3000, 3000),
    "requests_near_the_wrap": [0xF0] + shift(False) + press(F5) + press(F6) + press(F7)
    + press(F9) + event(REVIVE, 0, 25000),
    "log_blocked_and_models_gone": [0] + event(LOG_BLOCKED, 60) + event(MODEL_GONE, 1)
    + event(MODEL_SLOW, 200) + shift() + press(LSHIFT, 2500) + press(E),
}

here = os.path.join(HERE, "corpus")
os.makedirs(here, exist_ok=True)
for name, data in stories.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(bytes(data))
