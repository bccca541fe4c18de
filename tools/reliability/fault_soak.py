#!/usr/bin/env python3
"""Fault soak: a long headless run of the game against the local tracker while the tracker's
faults change at seeded random moments of wall time (delays within the deadline, hangs past it,
dropped connections, 5xx answers with and without an envelope, the envelope's own error codes,
truncated, huge and garbage bodies), then a run against a tracker whose certificate names
another host. A run without faults first gives the frame times to compare with.

It reports, from the tracker's database, the uploads of finished progress that were sent,
accepted, retried and dropped by the retry rules (an answer the client can read and that is not
code -1 ends an upload, even an error; no answer, an unreadable one or code -1 is retried 10 s of
wall time later), and checks that
  - every finished record is accounted for exactly once: accepted, dropped by those rules, or
    still in the store (a hang past the deadline is retried, so the tracker's copy of it is a
    duplicate, counted apart);
  - after an upload that is retried, the next one starts 10 s of wall time after it failed (the
    client's deadline for a hang), however many levels the fast headless run ends meanwhile;
  - no frame waited on the network: the slowest frame stays under 5 s, below any delay the
    tracker applies (5.5 s and more); its 99th percentile and the slowest frame are reported
    beside those of the run without faults;
  - against the certificate for another host nothing reaches the tracker, the game plays on and
    keeps its records, and the introduction is tried once per 10 s.

  fault_soak.py --build build --seconds 600 --seed 1

Exit code 0 when every check held, 1 with the failed check otherwise.
"""

import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import (RETRY_INTERVAL_S, UPLOAD_DEADLINE_S, Failure, Game, Tracker, check, delay_ms_of,  # noqa: E402
                    frame_stats, level_ends, read_store, records_of)

# The tracker's misbehaviours: name, weight, settings for /admin/fault (endpoint added below).
FAULTS = [
    ("none", 3, {}),
    ("delay within the deadline", 2, lambda r: {"delay_ms": str(r.randint(5500, 9000))}),
    ("hang past the deadline", 2, lambda r: {"delay_ms": str(r.randint(12000, 20000))}),
    ("dropped connection", 2, {"fault": "drop"}),
    ("503 with the envelope", 1, {"status": "503"}),
    ("503 without an envelope", 2, {"status": "503", "fault": "garbage"}),
    ("500 with code -1", 1, {"status": "500", "return_code": "-1"}),
    ("code -1", 1, {"return_code": "-1"}),
    ("code 1", 1, {"return_code": "1"}),
    ("truncated body", 2, {"fault": "truncated"}),
    ("huge body", 2, {"fault": "huge"}),
    ("garbage body", 2, {"fault": "garbage"}),
]
# A frame that waited on the tracker would take at least the shortest delay it applies (5.5 s).
# The slowest frames of a run without faults are the store's commits and the machine's load
# (up to 1.5 s seen on a loaded machine), so the bound sits between the two.
MAX_FRAME_MS = 5000.0


def outcome(request):
    """What the client does with a stored upload, from the fault the tracker applied to it."""
    fault = request["fault"]
    if request["status"] is None or re.search(r"drop|truncated|garbage|huge|return code -1", fault):
        return "retried"
    if delay_ms_of(fault) >= UPLOAD_DEADLINE_S * 1000:
        return "retried"  # timed out, though the tracker stored it
    if re.search(r"return code 1|status [45]\d\d", fault):
        return "dropped"
    return "accepted"


def failure_seconds(request):
    """How long the attempt took to fail, seen from the client: its deadline for a hang."""
    return min(UPLOAD_DEADLINE_S, delay_ms_of(request["fault"]) / 1000.0)


def pick(rng, weighted):
    total = sum(item[1] for item in weighted)
    at = rng.uniform(0, total)
    for item in weighted:
        at -= item[1]
        if at <= 0:
            return item
    return weighted[-1]


def game_arguments(seed, data, url, levels, extra=()):
    return ["--accuracy", "0.8", "--seed", str(seed), "--levels", str(levels), "--frame-stats", "--sdk-log",
            "--data-dir", data, "--tracker", url, *extra]


def baseline(options, folder):
    tracker = Tracker(options.build, folder, "baseline")
    try:
        game = Game(options.build, game_arguments(options.seed, os.path.join(folder, "baseline-data"),
                                                  tracker.base_url, options.baseline_levels))
        code = game.finish(600)
        check(code == 0, f"the run without faults ended with {code}\n" + "\n".join(game.err[-20:]))
        stats = frame_stats([line for _, line in game.lines])
        check(stats, "the run without faults printed no frame_stats line")
        return stats
    finally:
        tracker.stop()


def faulted(options, folder, rng):
    tracker = Tracker(options.build, folder, "faults")
    data = os.path.join(folder, "faults-data")
    timeline = []
    try:
        game = Game(options.build, game_arguments(options.seed, data, tracker.base_url, 10000000))
        check(game.wait_for(r" started: ", 120), "the fault run never started a level\n" + "\n".join(game.err))
        end_faults = time.time() + options.seconds
        while time.time() < end_faults and game.process.poll() is None:
            name, _, settings = pick(rng, FAULTS)
            settings = settings(rng) if callable(settings) else dict(settings)
            tracker.clear_faults()
            if settings:
                # Mostly the uploads of progress; now and then every endpoint.
                settings["fault_path"] = "updatePlayerProgress" if rng.random() < 0.8 else ""
                tracker.fault(settings)
            timeline.append((time.time(), name))
            time.sleep(min(rng.uniform(2.0, 12.0), max(0.0, end_faults - time.time())))
        tracker.clear_faults()
        # Time for the retries still planned (a hang's deadline, then 10 s) to reach a healthy tracker.
        time.sleep(options.heal)
        check(game.process.poll() is None, f"the game ended during the soak with {game.process.poll()}\n" +
              "\n".join(game.err[-20:]))
        code = game.terminate()
        check(code == 0, f"the fault run ended with {code} after SIGTERM\n" + "\n".join(game.err[-20:]))
        lines = [line for _, line in game.lines]
        stats = frame_stats(lines)
        check(stats, "the fault run printed no frame_stats line")
        return tracker.requests(), lines, read_store(data), stats, timeline, game.err
    finally:
        tracker.stop()


def other_host(options, folder):
    """The game against a tracker whose certificate, from an authority the game trusts, names
    another host."""
    run = lambda *argv: subprocess.run(argv, cwd=folder, check=True, capture_output=True)  # noqa: E731
    curve = "ec_paramgen_curve:prime256v1"
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-days", "2", "-subj",
        "/CN=Soak CA", "-keyout", "ca.key", "-out", "ca.pem")
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-days", "2", "-subj",
        "/CN=tracker.example.org", "-CA", "ca.pem", "-CAkey", "ca.key", "-addext",
        "subjectAltName=DNS:tracker.example.org", "-addext", "basicConstraints=critical,CA:FALSE", "-addext",
        "extendedKeyUsage=serverAuth", "-keyout", "other.key", "-out", "other.pem")
    tracker = Tracker(options.build, folder, "other-host", ["--cert", os.path.join(folder, "other.pem"), "--key",
                                                            os.path.join(folder, "other.key")])
    data = os.path.join(folder, "other-host-data")
    try:
        game = Game(options.build, game_arguments(options.seed, data, tracker.base_url, 10000000,
                                                  ["--ca-bundle", os.path.join(folder, "ca.pem")]))
        launched = time.time()
        check(game.wait_for(r" started: ", 120), "the run against the other host never started a level\n" +
              "\n".join(game.err))
        time.sleep(max(0.0, options.other_host_seconds - (time.time() - launched)))
        seconds = time.time() - launched
        code = game.terminate()
        check(code == 0, f"the run against the other host ended with {code}\n" + "\n".join(game.err[-20:]))
        lines = [line for _, line in game.lines]
        attempts = sum(1 for line in game.err if "Sending INITIALIZATION request" in line)
        refused = sum(1 for line in game.err if "tracker.example.org" in line or "certificate" in line.lower())
        stored = tracker.requests()
        finished = collections.Counter(end["key"] for end in level_ends(lines))
        store = read_store(data)
        check(not stored, f"{len(stored)} requests reached the tracker with the other host's certificate")
        check(finished, "no level ended against the other host")
        for key, count in finished.items():
            check(store["pending"][key] == count,
                  f"record {key} not kept against the other host: finished {count}, stored {store['pending'][key]}")
        expected = int(seconds // RETRY_INTERVAL_S) + 1
        check(expected - 1 <= attempts <= expected,
              f"{attempts} introductions in {seconds:.1f} s against the other host (one per 10 s: {expected})")
        return {"seconds": seconds, "attempts": attempts, "levels": len(level_ends(lines)),
                "kept": sum(store["pending"].values()), "refusal_lines": refused, "stats": frame_stats(lines)}
    finally:
        tracker.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="folder of parry and parry_tracker (default build)")
    parser.add_argument("--seconds", type=float, default=600, help="wall time of changing faults (default 600)")
    parser.add_argument("--heal", type=float, default=25, help="wall time without faults before the end (default 25)")
    parser.add_argument("--baseline-levels", type=int, default=20, help="levels of the run without faults")
    parser.add_argument("--other-host-seconds", type=float, default=25)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder (databases, stores, logs)")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    folder = tempfile.mkdtemp(prefix="parry-fault-soak-")
    try:
        base = baseline(options, folder)
        requests, lines, store, stats, timeline, _ = faulted(options, folder, rng)
        uploads = [r for r in requests if r["path"] == "updatePlayerProgress"]
        ends = level_ends(lines)
        finished = collections.Counter(end["key"] for end in ends)
        finished["GameStart1"] += 1  # a fresh store: the start step, once

        by_outcome = collections.defaultdict(collections.Counter)
        attempts = collections.Counter()
        for upload in uploads:
            what = outcome(upload)
            attempts[what] += 1
            by_outcome[what].update(records_of(upload["fields"].get("progress")))
        taken = by_outcome["accepted"] + by_outcome["dropped"] + store["pending"]
        lost = {k: finished[k] - taken[k] for k in finished if taken[k] < finished[k]}
        extra = {k: taken[k] - finished[k] for k in taken if taken[k] > finished[k]}
        check(not lost, f"records lost: {lost}")
        check(not extra, f"records counted more often than finished: {extra}")
        hang_copies = sum(records_of(u["fields"].get("progress")).total() for u in uploads
                          if u["status"] == 200 and outcome(u) == "retried")

        # The rhythm: the attempt after one that is retried comes 10 s of wall time after it failed.
        gaps = []
        for previous, following in zip(uploads, uploads[1:]):
            if outcome(previous) != "retried":
                continue
            gaps.append(following["time"] - previous["time"] - failure_seconds(previous))
        check(gaps, "no upload was retried during the soak")
        off = [g for g in gaps if not RETRY_INTERVAL_S - 0.3 <= g <= RETRY_INTERVAL_S + 1.5]
        check(not off, f"retries not 10 s after the failed attempt: {sorted(off)[:10]} s")
        fastest = min(b["time"] - a["time"] for a, b in zip(uploads, uploads[1:]) if outcome(a) == "retried")

        check(stats["max_ms"] < MAX_FRAME_MS, f"a frame took {stats['max_ms']:.1f} ms during the faults")
        other = other_host(options, folder)
        check(other["stats"]["max_ms"] < MAX_FRAME_MS,
              f"a frame took {other['stats']['max_ms']:.1f} ms against the other host")

        others = collections.Counter(r["path"] for r in requests if r["path"] != "updatePlayerProgress")
        faults_used = collections.Counter(name for _, name in timeline)
        print(f"fault soak (seed {options.seed}): {options.seconds:.0f} s of changing faults "
              f"({len(timeline)} changes: " + ", ".join(f"{n} {c}x" for n, c in sorted(faults_used.items())) +
              f"), then {options.heal:.0f} s without")
        print(f"  levels played {len(ends)}; records finished {finished.total()}, lost 0; "
              f"accepted {by_outcome['accepted'].total()}, dropped by the rules {by_outcome['dropped'].total()}, "
              f"still in the store {store['pending'].total()}")
        print(f"  uploads sent {len(uploads)}: accepted {attempts['accepted']}, retried {attempts['retried']}, "
              f"answered with an error and dropped {attempts['dropped']}; "
              f"copies the tracker stored of uploads the client then sent again {hang_copies} records")
        print(f"  retry rhythm: {len(gaps)} retries, {min(gaps):.2f} to {max(gaps):.2f} s after the failed attempt; "
              f"closest attempts after a failure {fastest:.2f} s apart")
        print("  other endpoints: " + (", ".join(f"{p} {c}" for p, c in sorted(others.items())) or "none"))
        print(f"  frames: no faults p99 {base['p99_ms']:.2f} ms, slowest {base['max_ms']:.2f} ms "
              f"({base['frames']:.0f} frames); faults p99 {stats['p99_ms']:.2f} ms, slowest {stats['max_ms']:.2f} ms "
              f"({stats['frames']:.0f} frames); other host p99 {other['stats']['p99_ms']:.2f} ms, "
              f"slowest {other['stats']['max_ms']:.2f} ms")
        print(f"  certificate for another host: {other['seconds']:.1f} s, {other['levels']} levels, "
              f"{other['attempts']} introductions tried, 0 requests reached it, {other['kept']} records kept")
        return 0
    except (Failure, subprocess.CalledProcessError) as failure:
        print(f"fault soak FAILED: {failure}", file=sys.stderr)
        options.keep = True
        return 1
    finally:
        if options.keep:
            print(f"scratch folder kept: {folder}", file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
