#!/usr/bin/env python3
"""The web build in a real browser (`make web-test`): Debian's headless Chromium as a 540x960 touch
phone opens the game served by the local tracker, taps to start, wins a level by swiping the way
the arrow shows, loses the next by swiping the wrong way, hides and shows the page (the pause
saves), reloads and finds the level and the coins kept; a second copy of the page is refused, and
a browser without WebGL 2 gets a message; the tracker received "initialize" and the progress
records from the browser.

    python3 tests/web/web_test.py --build build-web --tracker build/parry_tracker [--shots DIR]

Prints one line per step and "N passed, N failed" last; exits 1 on any failure.
"""
import argparse
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "browser"))
from devtools import Browser, BrowserError  # noqa: E402

Width, Height = 540, 960
# The parry swipe for each attack side (0 Left, 1 Right, 2 Up): a left attack is parried by a
# swipe to the screen's right, a right one by a swipe to the left, an up one by a vertical swipe.
Right, Left, Up = (1, 0), (-1, 0), (0, -1)
Parry = {0: Right, 1: Left, 2: Up}
Wrong = {0: Left, 1: Right, 2: Left}


class Step:
    passed = 0
    failed = 0

    @staticmethod
    def check(ok, what, detail=""):
        if ok:
            Step.passed += 1
            print(f"ok: {what}", flush=True)
        else:
            Step.failed += 1
            print(f"FAILED: {what}{': ' + detail if detail else ''}", flush=True)
        return ok


def start_tracker(binary, play, folder):
    log = open(os.path.join(folder, "tracker.log"), "w+")
    process = subprocess.Popen([binary, "--port", "0", "--db", os.path.join(folder, "tracker.db"), "--play", play],
                               stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        log.seek(0)
        found = re.search(r"the game: (http://127\.0\.0\.1:\d+/play/)", log.read())
        if found:
            return process, found.group(1)
        if process.poll() is not None:
            break
        time.sleep(0.05)
    log.seek(0)
    raise SystemExit(f"error: the tracker did not start:\n{log.read()}")


def probe(browser, name):
    return browser.evaluate(f"Module._parry_probe_{name}()")


def result_button(browser):
    """The result panel's button in page pixels, or None."""
    where = browser.evaluate("(() => { const p = Module._malloc(8); const shown = Module._parry_probe_result_button(p);"
                             "const xy = [Module.getValue(p, 'float'), Module.getValue(p + 4, 'float')];"
                             "Module._free(p); return shown ? xy : null; })()")
    return None if where is None else (where[0] * Width, where[1] * Height)


def swipe(browser, way):
    cx, cy, length = Width / 2, Height * 0.55, 220
    dx, dy = way
    browser.swipe(cx - dx * length / 2, cy - dy * length / 2, cx + dx * length / 2, cy + dy * length / 2,
                  duration=0.1, steps=3)


def play_level(browser, win, timeout=150):
    """Plays the current level to its result panel and presses its button. Returns the duels won
    and lost (enemies and the player seen falling) and the level played."""
    level = probe(browser, "player_level")
    won = lost = 0
    down = probe(browser, "enemies_down")
    arrow_seen = -1
    pressed = False
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now_down = probe(browser, "enemies_down")
        won += max(0, now_down - down)
        down = now_down
        if not lost and probe(browser, "player_down"):
            lost = 1
        if probe(browser, "waiting_for_tap"):
            if pressed:
                return won, lost, level
            browser.tap(Width / 2, Height * 0.6)
            time.sleep(0.3)
            continue
        arrow = probe(browser, "arrow")
        if arrow >= 0 and arrow_seen < 0:
            arrow_seen = arrow
            way = Parry[arrow] if win else Wrong[arrow]
            print(f"  level {level}: the arrow shows attack side {arrow}; swiping {way}", flush=True)
            swipe(browser, way)
            continue
        if arrow < 0:
            arrow_seen = -1
        button = result_button(browser)
        if button and not pressed:
            time.sleep(0.8)  # the panel's entrance
            browser.tap(*button)
            pressed = True  # the coins fly, then the next level loads (or the same one after a loss)
        time.sleep(0.05)
    raise BrowserError(f"the level did not end within {timeout} s (level {level}, {won} duels won)")


def wait_saved(browser, timeout=20):
    browser.wait_for("Module.parrySync && !Module.parrySync.running && !Module.parrySync.again && "
                     "Module.parrySync.syncedFrom >= Module.parrySync.committedAt", timeout=timeout,
                     what="the saves to reach IndexedDB")


def frame_rate(browser, seconds=5.0):
    first = browser.evaluate("[Module.parryFrames, performance.now()]")
    time.sleep(seconds)
    last = browser.evaluate("[Module.parryFrames, performance.now()]")
    return (last[0] - first[0]) * 1000.0 / (last[1] - first[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-web")
    parser.add_argument("--tracker", default="build/parry_tracker")
    parser.add_argument("--shots", default="")
    parser.add_argument("--timings", default="", help="write the measured timings as JSON to this file")
    args = parser.parse_args()
    play = os.path.join(args.build, "play")
    folder = tempfile.mkdtemp(prefix="parry-web-test-")
    tracker, url = start_tracker(args.tracker, play, folder)
    print(f"the game at {url}", flush=True)
    timings = {}
    try:
        with Browser(width=Width, height=Height, touch=True, timeout=60) as browser:
            try:
                run(browser, url, args, timings)
            except BrowserError as e:
                Step.check(False, "the browser steps", str(e))
                print("\n".join(list(browser.console)[-25:]))
        # A browser without WebGL 2 gets a message instead of a broken game.
        with Browser(width=Width, height=Height, touch=True, timeout=60, extra_flags=["--disable-3d-apis"]) as plain:
            plain.navigate(url)
            state = plain.wait_for("window.parryPage && parryPage.state !== 'loading' && parryPage.state", timeout=30,
                                   what="the page's answer without WebGL")
            problem = plain.evaluate("parryPage.problem") or ""
            Step.check(state == "refused" and "WebGL 2" in problem, "a browser without WebGL 2 is told so",
                       f"{state}: {problem}")
    finally:
        tracker.terminate()
        tracker.wait(10)
    check_tracker(os.path.join(folder, "tracker.db"))
    if args.timings:
        with open(args.timings, "w") as f:
            json.dump(timings, f, indent=2)
    print(f"{Step.passed} passed, {Step.failed} failed")
    return 0 if Step.failed == 0 and Step.passed > 0 else 1


def run(browser, url, args, timings):
    browser.navigate(url)
    browser.wait_for("window.parryPage && parryPage.state !== 'loading' && parryPage.state !== 'loading-check'",
                     timeout=90, what="the first playable frame")
    state = browser.evaluate("parryPage.state")
    if not Step.check(state == "playable", "the page loads the game to a playable frame",
                      browser.evaluate("parryPage.problem") or state):
        return
    timings["first_playable_ms"] = browser.evaluate("parryPage.firstPlayableMs")
    timings["canvas"] = browser.evaluate("[canvas.width, canvas.height, devicePixelRatio]")
    Step.check(probe(browser, "player_level") == 1 and probe(browser, "coins") == 0, "a fresh browser starts at level 1")
    if args.shots:
        time.sleep(1.0)
        browser.screenshot(os.path.join(args.shots, "web-start.png"))
    timings["frames_per_second"] = round(frame_rate(browser), 1)

    won, lost, level = play_level(browser, win=True)
    Step.check(won >= 1, f"swiping the arrow's way wins duels ({won} won, {lost} lost)")
    Step.check(probe(browser, "player_level") == level + 1, "a won level raises the player's level",
               f"level {probe(browser, 'player_level')}, was {level}")
    coins_after_win = probe(browser, "coins")
    Step.check(coins_after_win > 0, f"the won level's score became coins ({coins_after_win})")
    if args.shots:
        browser.screenshot(os.path.join(args.shots, "web-level2.png"))

    level_before = probe(browser, "player_level")
    won, lost, _ = play_level(browser, win=False)
    Step.check(won == 0 and lost == 1 and probe(browser, "player_level") == level_before,
               "swiping the wrong way loses the duel and the level (the level stays)")
    coins = probe(browser, "coins")
    Step.check(coins >= coins_after_win, f"a lost level's score is added too ({coins_after_win} -> {coins})")

    # Hiding the page pauses the game, which saves; once in IndexedDB a reload finds it.
    browser.evaluate("Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
                     "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                     "document.dispatchEvent(new Event('visibilitychange')); true")
    wait_saved(browser)
    browser.evaluate("delete document.visibilityState; delete document.hidden;"
                     "document.dispatchEvent(new Event('visibilitychange')); true")
    level = probe(browser, "player_level")
    browser.reload()
    browser.wait_for("window.parryPage && parryPage.state === 'playable'", timeout=90, what="the reloaded game")
    Step.check(probe(browser, "player_level") == level and probe(browser, "coins") == coins,
               f"after a reload the level ({level}) and the coins ({coins}) are kept",
               f"level {probe(browser, 'player_level')}, coins {probe(browser, 'coins')}")
    if args.shots:
        time.sleep(1.0)
        browser.screenshot(os.path.join(args.shots, "web-reloaded.png"))

    # A second copy of the game in the same browser (here a frame of the same page) is refused.
    browser.evaluate("(() => { const f = document.createElement('iframe'); f.id = 'second'; f.src = location.href;"
                     "document.body.appendChild(f); return true; })()")
    state = browser.wait_for("(() => { const w = document.getElementById('second').contentWindow;"
                             "return w && w.parryPage && w.parryPage.state !== 'loading' && "
                             "w.parryPage.state !== 'loading-check' && w.parryPage.state; })()",
                             timeout=30, what="the second copy's answer")
    problem = browser.evaluate("document.getElementById('second').contentWindow.parryPage.problem") or ""
    Step.check(state == "refused" and "another tab" in problem, "a second copy of the game is refused with a message",
               f"{state}: {problem}")


def check_tracker(database):
    with sqlite3.connect(database) as db:
        endpoints = [row[0] for row in db.execute("SELECT path FROM requests WHERE method = 'POST' ORDER BY id")]
    Step.check(any(e.endswith("initialize") for e in endpoints), "the tracker received \"initialize\" from the browser",
               str(endpoints[:10]))
    Step.check(sum(e.endswith("updatePlayerProgress") for e in endpoints) >= 2,
               "the tracker received the progress records from the browser", str(endpoints[:20]))


if __name__ == "__main__":
    sys.exit(main())
