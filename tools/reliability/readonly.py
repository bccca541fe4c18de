#!/usr/bin/env python3
"""A read-only data folder, with a store the game made before: the folder mounted read-only
(a read-only bind mount, which holds for root too), or folder and store left to root while the
game runs as the user nobody (the folder not writable, or only the store file read-only, or a
data folder still to be made inside a folder it may not write). The game must play, end with
exit code 4 and its "NOT kept" message (or 0 where it could still save), start from the level
the store held, and leave the store as it was; once the folder is writable again the next run
goes on from that level. Lost: a crash, a hang, a sanitizer report, another exit code, a store
changed or broken, or a run that started from another level. Needs root."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402

NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def digest(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest() if os.path.isfile(path) else None


def main():
    parser = probelib.arguments(__doc__, short=4, long=40)
    args = probelib.finish(parser)
    tally = probelib.Tally("readonly")
    if os.geteuid() != 0:
        print("readonly: needs root (a bind mount, and a user to drop to); run it as root")
        return 2
    kinds = ["read-only mount", "folder not writable (as nobody)", "store file read-only (as nobody)",
             "data folder to be made in a read-only folder (as nobody)"]
    for number in range(args.cases):
        kind = kinds[number % len(kinds)]
        label = "case %d (--seed %d): %s" % (number, args.seed, kind)
        with tempfile.TemporaryDirectory(prefix="parry-probe-readonly-") as folder:
            os.chmod(folder, 0o755)
            data = os.path.join(folder, "data")
            made = probelib.play(args.parry, probelib.headless(data, levels=args.random.randint(1, 3),
                                                               seed=number + 1))
            level = made.summary()[4] if made.summary() else None
            store = os.path.join(data, "prefs.db")
            before = digest(store)
            preexec, mounted, play_dir = None, False, data
            if kind == "read-only mount":
                subprocess.run(["mount", "--bind", data, data], check=True)
                subprocess.run(["mount", "-o", "remount,bind,ro", data], check=True)
                mounted = True
            elif kind.startswith("folder not writable"):
                os.chmod(data, 0o755)
                for name in os.listdir(data):
                    os.chmod(os.path.join(data, name), 0o644)
                preexec = as_nobody
            elif kind.startswith("store file read-only"):
                os.chown(data, NOBODY, -1)
                os.chmod(store, 0o444)
                preexec = as_nobody
            else:
                play_dir = os.path.join(folder, "not-yet", "data")
                os.mkdir(os.path.dirname(play_dir), 0o755)
                preexec = as_nobody
            try:
                run = probelib.play(args.parry, probelib.headless(play_dir, levels=1, seed=number + 1),
                                    preexec=preexec)
            finally:
                if mounted:
                    subprocess.run(["umount", data], check=False)
            after_digest = digest(store)
            for root, dirs, files in os.walk(folder):
                for name in dirs + files:
                    os.chown(os.path.join(root, name), 0, 0)
            os.chmod(store, 0o644)
            again = probelib.play(args.parry, probelib.headless(data, levels=1, seed=number + 2))
        problem = probelib.crash_problem(run) or probelib.crash_problem(again)
        expect_level = 1 if play_dir != data else level
        if not problem and made.code != 0:
            problem = "making the store: exit %s" % made.code
        if not problem and run.code not in (0, 4):
            problem = "exit code %s: %s" % (run.code, run.err.strip()[-300:])
        if not problem and run.code == 4:
            problem = ("" if "NOT kept" in run.err else "exit 4 without its message") or probelib.clean_message(run.err)
        if not problem and run.first_level() != expect_level:
            problem = "started at level %s, not the stored %s" % (run.first_level(), expect_level)
        if not problem and run.code == 4 and after_digest != before:
            problem = "the store was changed by a run that said it could not write it"
        if not problem and (again.code != 0 or again.first_level() not in (level, run.summary()[4])):
            problem = "writable again: exit %s, level %s" % (again.code, again.first_level())
        print("readonly: %s: exit %s, level %s -> %s, store %s" % (
            label, run.code, level, run.first_level(), "unchanged" if after_digest == before else "written"),
            flush=True)
        tally.case(label, problem)
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
