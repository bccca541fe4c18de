#!/usr/bin/env python3
"""End-to-end duels through the operating system's input.

Starts an X server of its own (Xvfb, 540x960), the real game window on it (not headless, paced at
the window's own frame rate), and drives it with xdotool as a person would: a click when the game
says the first stage waits for a tap, then at every parry arrow the game shows a mouse drag the
way the arrow points. The way comes from the game itself (its log line "parry arrow shown:
SwipeLeft|SwipeRight|SwipeUp"), never from a guess. Two games, each on a fresh data folder:

  right: every drag follows the arrow, and the game must report the level won;
  wrong: the first drag goes another way, and the game must report the level lost.

The outcome is read from the game's own progress lines ("level 1 (Meadow): won in 12.3 s").
Nothing is retried: a missed line or a wrong outcome fails the run with what the game printed.

    python3 tests/e2e/duel_e2e.py --parry build/parry [--only right|wrong] [--shots DIR]
"""

import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

WIDTH, HEIGHT = 540, 960
# Generous: a sanitizer build on a loaded machine starts slowly. These bound waits for the game's
# lines, not the pace of the game, which runs at its window's real frame rate.
START_SECONDS = 180
EVENT_SECONDS = 90

STARTED = re.compile(r"^level \d+ \(.*\) started")
WAITS_FOR_TAP = "the first stage waits for a tap"
ARROW = re.compile(r"parry arrow shown: (Swipe(?:Left|Right|Up))\b")
OUTCOME = re.compile(r"^level \d+ \(.*\): (won|lost) in ")

# Drags in window pixels (y downwards), over the middle of the field, clear of the interface (the
# arrow and the countdown sit lower, the level number higher).
DRAGS = {
    "SwipeRight": ((150, 420), (390, 420)),
    "SwipeLeft": ((390, 420), (150, 420)),
    "SwipeUp": ((270, 540), (270, 300)),
}
# A way that does not parry the attack the arrow stands for: the other horizontal one, and a
# horizontal one for an attack from above.
WRONG = {"SwipeRight": "SwipeLeft", "SwipeLeft": "SwipeRight", "SwipeUp": "SwipeRight"}


class Failure(Exception):
    pass


def need(program):
    path = shutil.which(program)
    if not path:
        raise Failure("%s is not installed; run scripts/install-deps.sh (it installs xvfb and xdotool)" % program)
    return path


class Xvfb:
    """An X server on a display number it picks itself (-displayfd)."""

    def __init__(self):
        need("Xvfb")
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.stop()
            raise Failure("Xvfb did not start (it wrote no display number)")
        self.display = ":" + number

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Game:
    """The game window's process; its stdout and stderr lines, as they come, in one queue."""

    def __init__(self, parry, display, data_dir):
        env = dict(os.environ, DISPLAY=display)
        self.process = subprocess.Popen([parry, "--data-dir", data_dir], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, bufsize=1)
        self.display = display
        self.lines = queue.Queue()
        self.transcript = []
        self.began = time.monotonic()
        self.readers = [threading.Thread(target=self._read, args=(stream,), daemon=True)
                        for stream in (self.process.stdout, self.process.stderr)]
        for reader in self.readers:
            reader.start()

    def _read(self, stream):
        for line in stream:
            self.lines.put((time.monotonic(), line.rstrip("\n")))
        self.lines.put(None)

    def wait_for(self, what, pattern, seconds):
        """The first line (from now) that matches `pattern` (a regex or a substring)."""
        deadline = time.monotonic() + seconds
        ended = 0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no line of %s within %d s" % (what, seconds))
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                ended += 1
                if ended == len(self.readers):
                    raise Failure("the game ended (status %s) before a line of %s" % (self.process.wait(), what))
                continue
            at, line = line
            self.transcript.append("%7.2f s  %s" % (at - self.began, line))
            if isinstance(pattern, str):
                if pattern in line:
                    return line
            else:
                match = pattern.search(line)
                if match:
                    return match

    def note(self, text):
        self.transcript.append("%7.2f s  (driver) %s" % (time.monotonic() - self.began, text))

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=30,
                       env=dict(os.environ, DISPLAY=self.display))

    def window(self):
        out = subprocess.run(["xdotool", "search", "--sync", "--name", "^Parry$"], check=True, timeout=60,
                             capture_output=True, text=True, env=dict(os.environ, DISPLAY=self.display))
        return out.stdout.split()[0]

    def stop(self):
        """Ends the game as a desktop would (SIGTERM becomes the window's quit); its exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "killed after 60 s"


def screenshot(display, path):
    """The whole X screen as a PNG (xwd, netpbm), when both are installed; else nothing."""
    if not (shutil.which("xwd") and shutil.which("xwdtopnm") and shutil.which("pnmtopng")):
        return
    env = dict(os.environ, DISPLAY=display)
    xwd = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, check=True)
    pnm = subprocess.run(["xwdtopnm"], input=xwd.stdout, capture_output=True, check=True)
    with open(path, "wb") as f:
        f.write(subprocess.run(["pnmtopng"], input=pnm.stdout, capture_output=True, check=True).stdout)


def drag(game, window, way):
    """A press, a pause, a steady move and a release, each in a frame of its own even when the
    game draws only a few frames a second (a loaded machine, a sanitizer build): a press and a
    release that land in one frame are one point to the game, not a swipe."""
    (x0, y0), (x1, y1) = DRAGS[way]
    steps = 12
    args = ["mousemove", "--window", window, x0, y0, "mousedown", "1", "sleep", "0.25"]
    for i in range(1, steps + 1):
        args += ["mousemove", "--window", window, x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps,
                 "sleep", "0.03"]
    args += ["sleep", "0.1", "mouseup", "1"]
    game.xdotool(*args)


def play(parry, mode, shots):
    """Plays level 1 following (right) or crossing (wrong) the arrows; the outcome the game printed."""
    server = Xvfb()
    data_dir = tempfile.mkdtemp(prefix="parry-e2e-")
    game = None
    try:
        game = Game(parry, server.display, data_dir)
        game.wait_for("the level's start", STARTED, START_SECONDS)
        window = game.window()
        game.wait_for("the first stage's wait for a tap", WAITS_FOR_TAP, EVENT_SECONDS)
        game.xdotool("mousemove", "--window", window, WIDTH // 2, 420, "click", "1")
        duels = []
        while True:
            # The next arrow, or the level's end (after the last duel there is no arrow).
            deadline = time.monotonic() + EVENT_SECONDS
            found = None
            while found is None:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure("neither a parry arrow nor the level's end within %d s" % EVENT_SECONDS)
                line = game.wait_for("a parry arrow or the level's end", re.compile(
                    ARROW.pattern + "|" + OUTCOME.pattern), left)
                found = line
            if found.group(1) is None:
                outcome = found.group(2)
                break
            shown = found.group(1)
            way = shown if mode == "right" or duels else WRONG[shown]
            if shots and len(duels) == 0:
                time.sleep(0.15)  # the frame that logged the arrow is on screen after it is drawn
                screenshot(server.display, os.path.join(shots, "e2e-%s-arrow-%s.png" % (mode, shown)))
            game.note("drag %s" % way)
            drag(game, window, way)
            game.note("drag done")
            duels.append("%s->%s" % (shown, way))
        if shots:
            time.sleep(1.5)  # the result panel comes a second after the level's end
            screenshot(server.display, os.path.join(shots, "e2e-%s-%s.png" % (mode, outcome)))
        status = game.stop()
        print("%s: %s after %d drag(s) %s; exit status %s" % (mode, outcome, len(duels), " ".join(duels), status))
        if status != 0:
            raise Failure("the game ended with status %s (expected 0: saved and quit)" % status)
        expected = {"right": "won", "wrong": "lost"}[mode]
        if outcome != expected:
            raise Failure("dragging the %s way the level was %s, not %s" % (mode, outcome, expected))
        return outcome
    except Failure:
        if game:
            game.stop()
            sys.stderr.write("--- the game printed (seconds since its start) ---\n%s\n" %
                             "\n".join(line for line in game.transcript[-60:] if "TRANSITION" not in line))
        raise
    finally:
        if game:
            game.stop()
        server.stop()
        shutil.rmtree(data_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--parry", required=True, help="the game binary")
    parser.add_argument("--only", choices=("right", "wrong"), help="play only one of the two games")
    parser.add_argument("--shots", help="a folder for screenshots of the first arrow and the result")
    options = parser.parse_args()
    try:
        need("xdotool")
        if not os.access(options.parry, os.X_OK):
            raise Failure("%s is not an executable game binary" % options.parry)
        if options.shots:
            os.makedirs(options.shots, exist_ok=True)
        for mode in ([options.only] if options.only else ["right", "wrong"]):
            play(options.parry, mode, options.shots)
    except Failure as failure:
        sys.stderr.write("duel_e2e: %s\n" % failure)
        return 1
    print("duel_e2e: %s" % {"right": "following the arrows won the level", "wrong": "crossing the first arrow lost "
                             "the level"}.get(options.only, "following the arrows won the level, crossing the first "
                                                             "one lost it"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
