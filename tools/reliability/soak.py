#!/usr/bin/env python3
"""Long headless runs of the game, checked for leaks and for anything that piles up per level.

Plays --levels levels with the autoplay player at each --fps (a run per frame rate, side by
side), with `--soak-report` lines every --every levels, and checks each run:
  - it ends with exit code 0 and its summary line, and the sanitizer reported nothing (with
    ASAN_OPTIONS detect_leaks=1, LeakSanitizer checks the heap at exit);
  - after the warm-up (--warmup levels), no count (routines, keyed routines, event handlers,
    tweens, tween pool slots, scene objects, preference keys) peaks above the highest value
    seen during the warm-up by more than --count-slack, and over the last quarter of the run
    each is back within that value (its median);
  - the heap in use (the sanitizer's own count in the sanitizer build) and the store's file
    grow by at most --heap-slack / --file-slack bytes between the first sample after the
    warm-up and the last one.
Reports are taken every --every levels; 4 (the length of the level list) samples each level
of the list at the same place, so the figures compare like with like.

Prints one progress line per report, then per run and in total: tried, survived, lost.
Exit code 0 when every run survived, 1 otherwise.

  soak.py --parry build-test/parry --tracker-program build-test/parry_tracker --levels 1000 --fps 20 60 144
  soak.py --check report.txt --levels 60    # checks a saved report instead
  soak.py --self-test                        # the check against made-up runs, flat and leaking
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

COUNTS = ["routines", "keyed_routines", "subscriptions", "tweens", "tween_slots", "objects", "prefs_keys"]
REPORT = re.compile(r"^soak (.*)$")
ASAN_DEFAULTS = "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
UBSAN_DEFAULTS = "print_stacktrace=1:halt_on_error=1"


def parse_report(line):
    match = REPORT.match(line)
    if not match:
        return None
    return {key: int(value) for key, value in (field.split("=", 1) for field in match.group(1).split())}


def check(samples, args):
    """The problems of one run's samples; empty when it stayed bounded."""
    problems = []
    warm = [s for s in samples if s["levels"] <= args.warmup]
    after = [s for s in samples if s["levels"] > args.warmup]
    if not warm or len(after) < 2:
        return ["too few reports to judge: %d in the warm-up, %d after it (need 1 and 2)" % (len(warm), len(after))]
    # A count may peak for a moment (a retry routine that happens to run when the sample is
    # taken), but what piles up per level keeps rising: the last quarter's median must be back
    # within the warm-up's highest, and no peak may pass it by more than --count-slack.
    tail = sorted(after[len(after) * 3 // 4:], key=lambda s: s["levels"])
    for name in COUNTS:
        bound = max(s[name] for s in warm)
        worst = max(after, key=lambda s: s[name])
        settled = sorted(s[name] for s in tail)[len(tail) // 2]
        if worst[name] > bound + args.count_slack:
            problems.append("%s rose to %d at level %d, above the warm-up's %d (+%d allowed)"
                            % (name, worst[name], worst["levels"], bound, args.count_slack))
        elif settled > bound:
            problems.append("%s stayed at %d over the last quarter (levels %d to %d), above the warm-up's %d"
                            % (name, settled, tail[0]["levels"], tail[-1]["levels"], bound))
    first, last = after[0], after[-1]
    # Offline, every level's progress record waits on the device (in memory and in the store)
    # until a tracker takes it: that much growth per level is the design, not a leak.
    allowance = args.bytes_per_level * (last["levels"] - first["levels"])
    for name, slack in (("heap_bytes", args.heap_slack), ("prefs_bytes", args.file_slack)):
        growth = last[name] - first[name]
        if growth > slack + allowance:
            problems.append("%s grew by %d bytes from level %d to %d (%d allowed)"
                            % (name, growth, first["levels"], last["levels"], slack + allowance))
    return problems


def self_test(args):
    """The check must pass a flat run and refuse one that gathers a handler, an object or heap per level."""
    def made_up(levels, per_level):
        samples = []
        for level in range(0, levels + 1, 4):
            sample = {"levels": level, "rss_kib": 300000, "heap_bytes": 9_500_000, "prefs_bytes": 12344,
                      "routines": 4 + level % 8 // 4, "keyed_routines": 3, "subscriptions": 36, "tweens": 1,
                      "tween_slots": 256, "objects": 75, "prefs_keys": 17}
            for name, growth in per_level.items():
                if name == "peak":
                    sample["keyed_routines"] += 1 if level == 40 else 0
                elif name == "slow":
                    sample["subscriptions"] += level // 8
                else:
                    sample[name] += growth * level
            samples.append(sample)
        return samples
    cases = [("a flat run", {}, True),
             ("a flat run with a routine running at one sample", {"peak": 1}, True),
             ("a handler gathered every 8 levels", {"slow": 1}, False),
             ("a handler gathered per level", {"subscriptions": 1}, False),
             ("a scene object left per level", {"objects": 1}, False),
             ("a routine left running per level", {"routines": 1}, False),
             ("a store key added per level", {"prefs_keys": 1}, False),
             ("4 KiB of heap kept per level", {"heap_bytes": 4096}, False),
             ("1 KiB more store file per level", {"prefs_bytes": 1024}, False)]
    args.levels, args.warmup, args.bytes_per_level = 60, 12, 0
    failed = 0
    for name, per_level, passes in cases:
        problems = check(made_up(args.levels, per_level), args)
        ok = (not problems) == passes
        failed += 0 if ok else 1
        print("soak self-test: %s: %s (%s)" % (name, "as expected" if ok else "WRONG",
                                              "; ".join(problems) or "bounded"))
    print("soak self-test: tried %d, survived %d, lost %d" % (len(cases), len(cases) - failed, failed))
    return 1 if failed else 0


def start_tracker(program, folder):
    log = open(os.path.join(folder, "tracker.log"), "w+")
    tracker = subprocess.Popen([program, "--port", "0", "--db", os.path.join(folder, "tracker.db"), "--quiet"],
                               stdout=log, stderr=subprocess.STDOUT)
    deadline = time.time() + 10
    while time.time() < deadline:
        log.seek(0)
        found = re.search(r"http://127\.0\.0\.1:\d+/tracker", log.read())
        if found:
            return tracker, found.group(0)
        time.sleep(0.05)
    tracker.kill()
    raise SystemExit("soak: the local tracker did not start (see %s)" % log.name)


def run(fps, args, tracker_url, lock):
    """Plays one run; returns (survived, lines of findings)."""
    with tempfile.TemporaryDirectory(prefix="parry-soak-") as data:
        command = [args.parry, "--headless", "--autoplay", "--levels", str(args.levels), "--fps", str(fps),
                   "--seed", str(args.seed), "--data-dir", data, "--soak-report", str(args.every),
                   "--tracker", tracker_url]
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", ASAN_DEFAULTS)
        env.setdefault("UBSAN_OPTIONS", UBSAN_DEFAULTS)
        started = time.time()
        game = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        errors = []
        reader = threading.Thread(target=lambda: errors.append(game.stderr.read()))
        reader.start()
        samples, summary = [], None
        for line in game.stdout:
            line = line.rstrip("\n")
            sample = parse_report(line)
            if sample:
                samples.append(sample)
                if args.save_report:
                    with open("%s.%d" % (args.save_report, fps), "a") as saved:
                        saved.write(line + "\n")
                with lock:
                    print("fps %3d: level %4d/%d  heap %7.2f MiB  rss %6.1f MiB  handlers %d  routines %d/%d keyed  "
                          "tweens %d (%d slots)  objects %d  prefs %d keys %d bytes  %.0f s"
                          % (fps, sample["levels"], args.levels, sample["heap_bytes"] / 2**20,
                             sample["rss_kib"] / 1024, sample["subscriptions"], sample["routines"],
                             sample["keyed_routines"], sample["tweens"], sample["tween_slots"], sample["objects"],
                             sample["prefs_keys"], sample["prefs_bytes"], time.time() - started), flush=True)
            elif line.startswith("summary "):
                summary = line
        code = game.wait()
        reader.join()
        stderr = errors[0] if errors else ""
    findings = []
    if code != 0:
        findings.append("exit code %d" % code)
    if "Sanitizer" in stderr:
        report = [l for l in stderr.splitlines() if "Sanitizer" in l or l.startswith("    #")][:12]
        findings.append("the sanitizer reported:\n    " + "\n    ".join(report))
    if not summary or "levels=%d " % args.levels not in summary:
        findings.append("no summary of %d levels (last: %s)" % (args.levels, summary))
    findings += check(samples, args)
    with lock:
        print("fps %3d: %s in %.0f s; %s" % (fps, "survived" if not findings else "LOST", time.time() - started,
                                            summary or "no summary"), flush=True)
        if samples:
            first = [s for s in samples if s["levels"] > args.warmup][:1] or samples[:1]
            print("fps %3d: after the warm-up heap %d -> %d bytes, handlers %d -> %d"
                  % (fps, first[0]["heap_bytes"], samples[-1]["heap_bytes"], first[0]["subscriptions"],
                     samples[-1]["subscriptions"]), flush=True)
        for finding in findings:
            print("fps %3d: %s" % (fps, finding), flush=True)
    return not findings


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--parry", help="the game binary (the sanitizer build's, for the leak check)")
    parser.add_argument("--tracker-program", help="parry_tracker: runs a local tracker for the games to talk to")
    parser.add_argument("--offline", action="store_true", help="no tracker: the SDK never initializes")
    parser.add_argument("--levels", type=int, default=1000)
    parser.add_argument("--fps", type=int, nargs="+", default=[20, 60, 144])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--every", type=int, default=4, help="levels between reports")
    parser.add_argument("--warmup", type=int, help="levels of warm-up (default: a fifth of the run, at least 8)")
    parser.add_argument("--count-slack", type=int, default=2, help="a count's peak allowed above the warm-up's")
    parser.add_argument("--heap-slack", type=int, default=64 * 1024)
    parser.add_argument("--file-slack", type=int, default=16 * 1024)
    parser.add_argument("--bytes-per-level", type=int,
                        help="growth allowed per level on top of the slack (default 0, or 1024 with --offline: "
                             "the progress records that wait for a tracker)")
    parser.add_argument("--save-report", metavar="FILE", help="also write every run's soak lines to FILE.<fps>")
    parser.add_argument("--check", metavar="REPORT", help="check a saved report (soak lines) instead of playing")
    parser.add_argument("--self-test", action="store_true", help="run the check on made-up runs")
    args = parser.parse_args()
    if args.self_test:
        return self_test(args)
    if args.warmup is None:
        args.warmup = max(8, args.levels // 5)
    if args.bytes_per_level is None:
        args.bytes_per_level = 1024 if args.offline else 0

    if args.check:
        with open(args.check) as report:
            samples = [s for s in map(parse_report, report) if s]
        problems = check(samples, args)
        for problem in problems:
            print("soak: " + problem)
        print("soak: tried 1, survived %d, lost %d" % (0 if problems else 1, 1 if problems else 0))
        return 1 if problems else 0

    if not args.parry:
        parser.error("--parry is needed to play")
    tracker, url = None, "http://127.0.0.1:9/tracker"  # nothing listens there: the SDK stays offline
    folder = tempfile.mkdtemp(prefix="parry-soak-tracker-")
    if not args.offline:
        if not args.tracker_program:
            parser.error("--tracker-program is needed unless --offline")
        tracker, url = start_tracker(args.tracker_program, folder)
    print("soak: %d levels at %s fps, seed %d, %s; reports every %d levels, warm-up %d levels"
          % (args.levels, "/".join(map(str, args.fps)), args.seed, "tracker " + url if tracker else "offline",
             args.every, args.warmup), flush=True)
    lock = threading.Lock()
    results = {}
    threads = [threading.Thread(target=lambda f=fps: results.__setitem__(f, run(f, args, url, lock)))
               for fps in args.fps]
    try:
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        if tracker:
            tracker.terminate()
            tracker.wait()
    survived = sum(1 for ok in results.values() if ok)
    print("soak: tried %d, survived %d, lost %d" % (len(args.fps), survived, len(args.fps) - survived), flush=True)
    return 0 if survived == len(args.fps) else 1


if __name__ == "__main__":
    sys.exit(main())
