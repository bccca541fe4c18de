#!/usr/bin/env python3
"""A full disk: the data folder on a small tmpfs (64 KiB to 1 MiB, mounted for the case; needs
root), filled up to leave 0 to 64 KiB free, with or without a store made while there was room;
the game plays two levels on it, then the room is given back and it plays one more. The full
run must end by itself with exit code 0 (the saves fit) or 4 and its "NOT kept" message, never a
crash; the run after it must start from a level at least as far as the store held before and,
when the full run said its progress was kept, from that run's level. Lost: a crash, a hang, a
sanitizer report, another exit code, an exit 0 whose progress is gone, or a store that does not
work again once there is room."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402


def fill(folder, leave):
    """Fills the file system of `folder` up to `leave` bytes free."""
    path = os.path.join(folder, "filler")
    filler = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    try:
        block = b"f" * 4096
        while True:
            try:
                if os.write(filler, block) <= 0:
                    break
            except OSError:
                break
    finally:
        os.close(filler)
    stat = os.statvfs(folder)
    free = stat.f_bavail * stat.f_frsize
    if leave > free:
        os.truncate(path, max(0, os.path.getsize(path) - (leave - free)))


def main():
    parser = probelib.arguments(__doc__, short=6, long=80)
    args = probelib.finish(parser)
    tally = probelib.Tally("fulldisk")
    if os.geteuid() != 0:
        print("fulldisk: needs root to mount a small tmpfs; run it as root")
        return 2
    for number in range(args.cases):
        size = args.random.choice([64, 128, 256, 1024])
        leave = args.random.choice([0, 0, 4096, 16384, 32768, 65536])
        existing = args.random.random() < 0.7
        label = "case %d (--seed %d): %d KiB disk, %d bytes left, %s" % (
            number, args.seed, size, leave, "a store made before" if existing else "no store yet")
        with tempfile.TemporaryDirectory(prefix="parry-probe-disk-") as folder:
            data = os.path.join(folder, "data")
            os.mkdir(data)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % size, "tmpfs", data], check=True)
            try:
                before = 1
                if existing:
                    made = probelib.play(args.parry, probelib.headless(data, levels=1, seed=number + 1))
                    before = made.summary()[4] if made.code == 0 and made.summary() else 1
                fill(data, leave)
                full = probelib.play(args.parry, probelib.headless(data, levels=2, seed=number + 1))
                os.remove(os.path.join(data, "filler"))
                after = probelib.play(args.parry, probelib.headless(data, levels=1, seed=number + 2))
            finally:
                subprocess.run(["umount", data], check=False)
        problem = probelib.crash_problem(full) or probelib.crash_problem(after)
        if not problem and full.code not in (0, 4):
            problem = "the full run: exit code %s: %s" % (full.code, full.err.strip()[-300:])
        if not problem and full.code == 4 and "NOT kept" not in full.err:
            problem = "exit code 4 without the \"NOT kept\" message"
        if not problem and full.code == 4:
            problem = probelib.clean_message(full.err)
        start = after.first_level()
        if not problem and (after.code != 0 or start is None or start < before):
            problem = "with room again: exit %s, started at level %s (the store had %d)" % (after.code, start, before)
        if not problem and full.code == 0 and start != full.summary()[4]:
            problem = "the full run said its level %d was kept; the next began at %s" % (full.summary()[4], start)
        print("fulldisk: %s: exit %s, then level %s" % (label, full.code, start), flush=True)
        tally.case(label, problem)
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
