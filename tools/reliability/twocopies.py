#!/usr/bin/env python3
"""Two copies of the game at once. On the same data folder: two started together (exactly one
plays, the other is refused with exit code 1 and a message naming the process that holds the
folder), or one waiting in its level while a second starts (refused; once the first is gone,
by SIGKILL or SIGTERM, the next copy plays on from the first one's level). On two folders: both
play. A case is lost when both copies wrote the same folder, a copy was refused without the
message or not let in after the holder died, a crash, a hang or a sanitizer report."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402

IN_USE = "is in use by another copy of the game (process "


def start(parry, args):
    return subprocess.Popen([parry] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            errors="replace", env=probelib.environment())


def finished(game, timeout=240):
    out, err = game.communicate(timeout=timeout)
    return probelib.Run(game.returncode, out, err, 0)


def together(parry, folder, same, seed):
    a_dir = os.path.join(folder, "a")
    b_dir = a_dir if same else os.path.join(folder, "b")
    games = [start(parry, probelib.headless(a_dir, levels=2, seed=seed)),
             start(parry, probelib.headless(b_dir, levels=2, seed=seed + 1))]
    runs = [finished(g) for g in games]
    for run in runs:
        if probelib.crash_problem(run):
            return probelib.crash_problem(run)
    codes = sorted(run.code for run in runs)
    if not same:
        return "" if codes == [0, 0] else "two folders: exit codes %s" % codes
    if codes != [0, 1]:
        return "one folder: exit codes %s, not one 0 and one 1" % codes
    refused = [run for run in runs if run.code == 1][0]
    if IN_USE not in refused.err or refused.summary():
        return "the refused copy said %r" % refused.err.strip()[-200:]
    level = probelib.store_values(a_dir).get("PlayerLevel")
    return "" if level == 3 else "the store holds level %s after one copy won 2 levels" % level


def holder(parry, folder, sig, seed):
    data = os.path.join(folder, "a")
    made = probelib.play(parry, probelib.headless(data, levels=1, seed=seed))
    if made.code != 0:
        return "making the store: exit %s" % made.code
    level = made.summary()[4]
    first = subprocess.Popen([parry, "--headless", "--levels", "1", "--data-dir", data, "--tracker",
                              probelib.OFFLINE_TRACKER], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             env=probelib.environment())
    line = first.stdout.readline()
    while line and "started" not in line:
        line = first.stdout.readline()
    second = probelib.play(parry, probelib.headless(data, levels=1, seed=seed))
    first.send_signal(sig)
    first.communicate(timeout=60)
    problem = probelib.crash_problem(second)
    if not problem and (second.code != 1 or IN_USE + str(first.pid) not in second.err):
        problem = "the second copy: exit %s, %r" % (second.code, second.err.strip()[-200:])
    third = probelib.play(parry, probelib.headless(data, levels=1, seed=seed))
    if not problem:
        problem = probelib.crash_problem(third)
    if not problem and (third.code != 0 or third.first_level() != level):
        problem = "after the holder's %s the next copy: exit %s, level %s (not %d)" % (
            sig.name, third.code, third.first_level(), level)
    return problem


def main():
    parser = probelib.arguments(__doc__, short=4, long=60)
    args = probelib.finish(parser)
    tally = probelib.Tally("twocopies")
    kinds = ["started together, one folder", "started together, two folders", "a holder killed by SIGKILL",
             "a holder stopped by SIGTERM", "started together, one folder", "a holder killed by SIGKILL"]
    for number in range(args.cases):
        kind = kinds[number % len(kinds)] if number < len(kinds) else args.random.choice(kinds)
        with tempfile.TemporaryDirectory(prefix="parry-probe-copies-") as folder:
            if kind.startswith("started together"):
                problem = together(args.parry, folder, "one folder" in kind, number + 1)
            else:
                problem = holder(args.parry, folder, signal.SIGKILL if "SIGKILL" in kind else signal.SIGTERM,
                                 number + 1)
        print("twocopies: case %d: %s: %s" % (number, kind, problem or "as it should"), flush=True)
        tally.case("case %d (--seed %d): %s" % (number, args.seed, kind), problem)
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
