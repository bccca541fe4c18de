#!/usr/bin/env python3
"""Damaged preference stores: a store made by playing, then damaged while the game is closed
(cut short at any byte, bytes or whole pages overwritten, its -wal log torn or replaced with
garbage, emptied, the file swapped for a folder or a link to nowhere), then played on for one
level. The game survives a case when it starts and plays that level with exit code 0 (or 4
with its "NOT kept" message where the damage left no store it can write), its values read back
as the ones it had or, when they were lost to the damage, as the first launch's (never as
something else), and the launch after it goes on from where that one ended; a crash, a hang, a
sanitizer report, another exit code or a store that stays broken is lost."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402

PAGE = 4096


def damage(data, rnd):
    """Damages the store of `data`; returns what was done."""
    db = os.path.join(data, "prefs.db")
    wal = db + "-wal"
    size = os.path.getsize(db)
    kind = rnd.choice(["cut", "bytes", "page", "zero page", "header", "empty", "wal garbage", "wal torn",
                       "folder", "dangling link", "bytes", "cut"])
    if kind == "cut":
        at = rnd.randrange(size)
        os.truncate(db, at)
        return "cut to %d of %d bytes" % (at, size)
    if kind in ("bytes", "header"):
        with open(db, "r+b") as f:
            count = rnd.randint(1, 32)
            at = rnd.randrange(100) if kind == "header" else rnd.randrange(size)
            f.seek(at)
            f.write(bytes(rnd.randrange(256) for _ in range(count)))
        return "%d random bytes at %d%s" % (count, at, " (the header)" if kind == "header" else "")
    if kind in ("page", "zero page"):
        page = rnd.randrange(max(1, size // PAGE))
        with open(db, "r+b") as f:
            f.seek(page * PAGE)
            f.write(bytes(PAGE) if kind == "zero page" else bytes(rnd.randrange(256) for _ in range(PAGE)))
        return "page %d %s" % (page + 1, "zeroed" if kind == "zero page" else "overwritten")
    if kind == "empty":
        os.truncate(db, 0)
        return "emptied"
    if kind == "wal garbage":
        with open(wal, "wb") as f:
            f.write(bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 3 * PAGE))))
        return "-wal replaced with garbage"
    if kind == "wal torn":
        with open(wal, "ab") as f:
            f.write(b"\x37\x7f\x06\x82" + bytes(rnd.randint(1, 100)))
        return "a torn frame appended to -wal"
    os.remove(db)
    if kind == "folder":
        os.mkdir(db)
        return "the store file replaced by a folder"
    os.symlink(os.path.join(data, "nowhere", "prefs.db"), db)
    return "the store file replaced by a link to nowhere"


def main():
    parser = probelib.arguments(__doc__, short=8, long=200)
    args = probelib.finish(parser)
    tally = probelib.Tally("store")
    kept = 0
    with tempfile.TemporaryDirectory(prefix="parry-probe-store-") as folder:
        for number in range(args.cases):
            data = os.path.join(folder, "data")
            shutil.rmtree(data, ignore_errors=True)
            levels = args.random.randint(1, 3)
            first = probelib.play(args.parry, probelib.headless(data, levels=levels, seed=number + 1))
            before = probelib.store_values(data)
            if first.code != 0 or not before:
                tally.case("case %d: making the store" % number, "the first run failed: %s" % first.err[-300:])
                continue
            what = damage(data, args.random)
            run = probelib.play(args.parry, probelib.headless(data, levels=1, seed=number + 1))
            problem = probelib.crash_problem(run)
            start = run.first_level()
            if not problem and run.code not in (0, 4):
                problem = "exit code %s: %s" % (run.code, run.err.strip()[-300:])
            if not problem and run.code == 4 and "NOT kept" not in run.err:
                problem = "exit code 4 without its message"
            if not problem and start not in (before.get("PlayerLevel"), 1):
                problem = "started at level %s, neither the stored %s nor the first" % (start, before.get("PlayerLevel"))
            if not problem and run.code == 0:
                after = run.summary()[4]
                again = probelib.play(args.parry, probelib.headless(data, levels=1, seed=number + 2))
                problem = probelib.crash_problem(again)
                if not problem and (again.code != 0 or again.first_level() != after):
                    problem = "the launch after it started at %s (exit %s), not at level %d" % (
                        again.first_level(), again.code, after)
            if not problem and start == before.get("PlayerLevel"):
                kept += 1
            print("store: case %d: %s: exit %s, level %s -> started at %s" % (
                number, what, run.code, before.get("PlayerLevel"), start), flush=True)
            tally.case("case %d (--seed %d): %s" % (number, args.seed, what), problem)
    print("store: %d of %d damaged stores still gave back the player's level" % (kept, tally.tried))
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
