"""What the probes of tools/reliability share: running the game, reading its store, counting.

Every probe tries a number of cases and prints, as its last line,
    <probe>: tried N, survived S, lost L
where a case is lost when the game crashed, hung, was reported by a sanitizer, lost progress it
had said was kept, or failed without a clear message; the lines before it name each lost case
and how to see it again. Exit code 0 when nothing was lost.
"""

import argparse
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time

ASAN_DEFAULTS = "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
UBSAN_DEFAULTS = "print_stacktrace=1:halt_on_error=1"
OFFLINE_TRACKER = "http://127.0.0.1:9/tracker"  # nothing listens there: the SDK stays offline
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def arguments(description, short, long):
    """The command line every probe takes: the game binary, the number of cases, a seed."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--parry", required=True, help="the game binary")
    parser.add_argument("--cases", type=int, help="cases to try (default: %d, or %d with --long)" % (short, long))
    parser.add_argument("--long", action="store_true", help="the long form")
    parser.add_argument("--seed", type=int, default=1, help="seed of the cases chosen")
    parser.short_cases, parser.long_cases = short, long
    return parser


def finish(parser):
    args = parser.parse_args()
    if args.cases is None:
        args.cases = parser.long_cases if args.long else parser.short_cases
    args.random = random.Random(args.seed)
    return args


def environment(extra=None):
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", ASAN_DEFAULTS)
    env.setdefault("UBSAN_OPTIONS", UBSAN_DEFAULTS)
    env.update(extra or {})
    return env


class Run:
    """One finished run of the game."""

    def __init__(self, code, out, err, seconds, timed_out=False):
        self.code, self.out, self.err, self.seconds, self.timed_out = code, out, err, seconds, timed_out

    def sanitizer_report(self):
        lines = [l for l in self.err.splitlines() if "Sanitizer" in l or "runtime error" in l]
        return lines[0] if lines else ""

    def summary(self):
        found = re.findall(r"^summary levels=(\d+) won=(\d+) lost=(\d+) coins=(-?\d+) player_level=(\d+)$",
                           self.out, re.M)
        return tuple(int(v) for v in found[-1]) if found else None

    def first_level(self):
        """The level number the run started at ("level N (Name) started")."""
        found = re.search(r"^level (\d+) \([^)]*\) started", self.out, re.M)
        return int(found.group(1)) if found else None


def play(parry, args, env=None, timeout=300, preexec=None):
    started = time.time()
    try:
        game = subprocess.run([parry] + args, capture_output=True, text=True, errors="replace",
                              env=environment(env), timeout=timeout, preexec_fn=preexec)
        return Run(game.returncode, game.stdout, game.stderr, time.time() - started)
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout.decode(errors="replace") if isinstance(expired.stdout, bytes) else (expired.stdout or "")
        err = expired.stderr.decode(errors="replace") if isinstance(expired.stderr, bytes) else (expired.stderr or "")
        return Run(None, out, err, time.time() - started, timed_out=True)


def headless(data_dir, levels=1, seed=1, extra=()):
    return ["--headless", "--autoplay", "--levels", str(levels), "--seed", str(seed), "--data-dir", data_dir,
            "--tracker", OFFLINE_TRACKER] + list(extra)


def store_values(data_dir, keys=("PlayerLevel", "CurrencyAmount", "gmProgressLevel")):
    """The plain values of `keys` in the store of `data_dir`, read from a copy (the store is not touched)."""
    with tempfile.TemporaryDirectory(prefix="parry-probe-read-") as copy:
        for name in ("prefs.db", "prefs.db-wal"):
            if os.path.exists(os.path.join(data_dir, name)):
                shutil.copy(os.path.join(data_dir, name), copy)
        if not os.path.exists(os.path.join(copy, "prefs.db")):
            return {}
        db = sqlite3.connect(os.path.join(copy, "prefs.db"))
        try:
            rows = db.execute("SELECT key, ivalue FROM prefs WHERE key IN (%s)" % ",".join("?" * len(keys)),
                              keys).fetchall()
        except sqlite3.DatabaseError:
            return {}
        finally:
            db.close()
        return dict(rows)


class Tally:
    """Counts the cases of a probe and prints each lost one with its reproduction."""

    def __init__(self, name):
        self.name, self.tried, self.lost = name, 0, 0

    def case(self, label, problem):
        """Records one case; `problem` is empty when the game survived it."""
        self.tried += 1
        if problem:
            self.lost += 1
            print("%s: LOST %s: %s" % (self.name, label, problem), flush=True)

    def done(self):
        print("%s: tried %d, survived %d, lost %d" % (self.name, self.tried, self.tried - self.lost, self.lost),
              flush=True)
        return 1 if self.lost else 0


def crash_problem(run):
    """Why a run counts as a crash or a hang, "" when it ended by itself."""
    if run.timed_out:
        return "hung (killed after %.0f s)" % run.seconds
    if run.sanitizer_report():
        return "sanitizer: " + run.sanitizer_report()
    if run.code is not None and run.code < 0:
        return "died of signal %s" % signal.Signals(-run.code).name
    return ""


def clean_message(text, limit=1000):
    """Why an error line is not one a player can act on, "" when it is fine."""
    lines = [l for l in text.splitlines() if l.startswith("parry: ")]
    if not lines:
        return "no \"parry: \" error line on stderr"
    for line in lines:
        if len(line) > limit:
            return "an error line of %d characters" % len(line)
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in line):
            return "an error line with a raw control character: %r" % line[:120]
    return ""
