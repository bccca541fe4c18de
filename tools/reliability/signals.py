#!/usr/bin/env python3
"""SIGTERM, SIGINT and SIGKILL at chosen moments, without a tracker: at a random time of a run
(from its first milliseconds on), or a few milliseconds after a level's result panel paid out
(where the level end's saves are asked for). SIGTERM and SIGINT must end the run with exit
code 0, the "stopped by" line and the summary, and the next launch must go on from the
summary's level. After any signal, SIGKILL included, the store must hold the level and coins of
one moment the run reported (never a level without its coins; after SIGTERM or SIGINT during a
result panel's payout, the coins it paid with the level not yet raised, which is what the quit
save keeps and is counted apart), the SDK's level counter must agree with the player level, and
no level end but the last one reported may be lost."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402

LEVEL_END = re.compile(r"^level (\d+) \([^)]*\): (won|lost) in [^\n]*\n(?:[^\n]*\n)*?"
                       r"level \1 \([^)]*\): result panel score -?\d+, coins (-?\d+)", re.M)


def level_ends(out):
    """(level, coins) after each level end the run reported."""
    return [(int(m.group(1)) + (1 if m.group(2) == "won" else 0), int(m.group(3))) for m in LEVEL_END.finditer(out)]


def signalled_run(parry, data, seed, sig, delay, at_level_end):
    game = subprocess.Popen([parry] + probelib.headless(data, levels=50, seed=seed), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=probelib.environment())
    errors = []
    reader = threading.Thread(target=lambda: errors.append(game.stderr.read()))
    reader.start()
    out = []
    started = time.time()
    if at_level_end:
        for line in game.stdout:
            out.append(line)
            if ": result panel score " in line:
                break
        time.sleep(delay)
    else:
        # Read while waiting, so that the game never blocks on a full pipe.
        stopper = threading.Timer(delay, lambda: game.poll() is None and game.send_signal(sig))
        stopper.start()
    if at_level_end and game.poll() is None:
        game.send_signal(sig)
    out.append(game.stdout.read())
    code = game.wait(timeout=120)
    reader.join()
    return probelib.Run(code, "".join(out), errors[0] if errors else "", time.time() - started)


def main():
    parser = probelib.arguments(__doc__, short=12, long=150)
    args = probelib.finish(parser)
    tally = probelib.Tally("signals")
    with tempfile.TemporaryDirectory(prefix="parry-probe-signals-") as folder:
        data = os.path.join(folder, "data")
        reached = {(1, 0)}  # every (level, coins) a level end reported so far; the start
        kept = (1, 0)
        ahead = 0
        for number in range(args.cases):
            sig = [signal.SIGTERM, signal.SIGINT, signal.SIGKILL][number % 3]
            at_level_end = args.random.random() < 0.5
            if number % 10 == 0:  # now and then from a fresh store
                shutil.rmtree(data, ignore_errors=True)
                reached, kept = {(1, 0)}, (1, 0)
            delay = args.random.uniform(0, 0.05) if at_level_end else args.random.uniform(0, 6)
            label = "case %d (--seed %d): %s %s" % (number, args.seed, sig.name, (
                "%.1f ms after a result panel paid" % (delay * 1000)) if at_level_end else "at %.2f s" % delay)
            run = signalled_run(args.parry, data, number + 1, sig, delay, at_level_end)
            ends = level_ends(run.out)
            reached.update(ends)
            problem = ""
            if run.sanitizer_report():
                problem = "sanitizer: " + run.sanitizer_report()
            graceful = sig != signal.SIGKILL and run.code == 0
            if not problem and sig != signal.SIGKILL and run.code not in (0, -sig):
                problem = "exit code %s after %s" % (run.code, sig.name)
            if not problem and graceful and ("stopped by %s" % sig.name not in run.out or not run.summary()):
                problem = "ended without the \"stopped by\" line or the summary"
            values = probelib.store_values(data)
            on_disk = (values.get("PlayerLevel", 1), values.get("CurrencyAmount", 0))
            # A stop asked for while a result panel pays saves at once (quit saves the changed
            # values): the coins of that level are kept, its level is not raised yet, and the
            # level is played again. Counted apart; a kill never leaves that state.
            paid_ahead = graceful and any(level == on_disk[0] and 100 <= on_disk[1] - coins <= 199
                                          for level, coins in reached)
            if paid_ahead:
                ahead += 1
                reached.add(on_disk)
            if not problem and on_disk not in reached:
                problem = "the store holds level %d with %d coins, which no level end reported" % on_disk
            if not problem and values.get("gmProgressLevel", 1) != on_disk[0]:
                problem = "the SDK counts level %s, the game %d" % (values.get("gmProgressLevel"), on_disk[0])
            must_have = max([kept] + ends[:-1]) if ends else kept
            if not problem and on_disk[0] < must_have[0]:
                problem = "level %d on disk, behind level %d that was saved" % (on_disk[0], must_have[0])
            if not problem and graceful and run.summary()[4] != on_disk[0]:
                problem = "the summary says level %d, the store %d" % (run.summary()[4], on_disk[0])
            kept = on_disk
            print("signals: %s: exit %s, %d level end(s), store at level %d with %d coins%s" % (
                label, run.code, len(ends), on_disk[0], on_disk[1],
                " (the level's coins, paid before it was raised)" if paid_ahead else ""), flush=True)
            tally.case(label, problem)
        print("signals: %d stop(s) came while a result panel paid out and kept its coins ahead of the level"
              % ahead)
        # The last store must still open and play.
        final = probelib.play(args.parry, probelib.headless(data, levels=1, seed=99))
        tally.case("the launch after the last signal", probelib.crash_problem(final) or (
            "" if final.code == 0 and final.first_level() == kept[0] else "exit %s, level %s" % (
                final.code, final.first_level())))
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
