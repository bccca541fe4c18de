#!/usr/bin/env python3
"""Kill test: the game played headless against the local tracker, uploads in flight and the
tracker sometimes hanging, killed with SIGKILL at seeded random moments; after each kill the next
launch opens the same store.

After every kill it checks that
  - the player level, the coins and the SDK's level counter agree: the store holds the state
    one level end left (never a level without its coins, nor coins without their level), and the
    SDK's counter equals the player level;
  - the store is never behind the last completed save: not behind the state before the kill,
    nor behind a level end whose frame was over before the kill;
  - the next launch plays the level the store holds (it read it back through its own checks);
  - no finished progress record is lost before the tracker accepted it: for every record
    (step and outcome), what the tracker answered with 200 plus what the store still holds is at
    least what the game finished.
At the end a run without faults plays one more level, and it counts the duplicates: records the
tracker holds more often than the game finished them (the protocol has no request id), split
into those sent again after a timeout (the tracker hung past the client's deadline but stored the
request) and those sent again after a kill (answered, but the game died before it forgot them).

  kill_test.py --build build --kills 100 --seed 1

Exit code 0 when every check held, 1 with the failed check otherwise. Same seed, same kill plan
(the moments are seeded; what a kill hits at that moment depends on the machine's speed, the
checks do not).
"""

import argparse
import collections
import os
import random
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import (UPLOAD_DEADLINE_S, Failure, Game, Tracker, check, delay_ms_of, level_ends,  # noqa: E402
                    read_store, records_of, STARTED)

# What the tracker does to the uploads of one launch: name, weight, fault settings (or none).
PLANS = [
    ("healthy", 3, None),
    ("hangs past the deadline", 4, lambda r: {"fault_path": "updatePlayerProgress",
                                              "delay_ms": str(r.randint(11000, 20000)),
                                              "fault_count": str(r.randint(1, 3))}),
    ("slow within the deadline", 2, lambda r: {"fault_path": "updatePlayerProgress",
                                               "delay_ms": str(r.randint(300, 6000))}),
    ("drops the connection", 1, lambda r: {"fault_path": "updatePlayerProgress", "fault": "drop",
                                           "fault_count": str(r.randint(1, 2))}),
    ("hangs the introduction", 1, lambda r: {"fault_path": "initialize", "delay_ms": "7000", "fault_count": "1"}),
]
# When the kill comes: a random wall time after the launch, or a little after a line the game
# prints (a level's result: its saves and its upload start in that frame; a level's start).
MOMENTS = [("at a random time", 4), ("just after a level's result", 4), ("just after a level starts", 1)]


def pick(rng, weighted):
    total = sum(w for _, w, *_ in weighted)
    at = rng.uniform(0, total)
    for item in weighted:
        at -= item[1]
        if at <= 0:
            return item
    return weighted[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="folder of parry and parry_tracker (default build)")
    parser.add_argument("--kills", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-wait", type=float, default=6.0,
                        help="longest wall time from a launch to a random kill, in seconds (default 6)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder (tracker db, store, logs)")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    folder = tempfile.mkdtemp(prefix="parry-kill-test-")
    data = os.path.join(folder, "data")
    tracker = Tracker(options.build, folder)
    started_at = time.time()
    kept = (1, 0)  # the store's (level, coins) after the last kill
    reached = {kept}  # every state a level end reported
    finished = collections.Counter()  # records of level ends the store kept
    tally = collections.Counter()  # what the kills landed on
    kill_times = []
    try:
        for kill in range(options.kills):
            plan_name, _, plan = pick(rng, PLANS)
            moment, _ = pick(rng, MOMENTS)
            tracker.clear_faults()
            if plan:
                tracker.fault(plan(rng))
            seed = options.seed * 100000 + kill
            game = Game(options.build, ["--accuracy", "0.8", "--seed", str(seed), "--data-dir", data,
                                        "--tracker", tracker.base_url])
            if moment == "at a random time":
                time.sleep(rng.uniform(0.05, options.max_wait))
            elif moment == "just after a level's result":
                ends = rng.randint(1, 3)
                if not game.wait_for(r": result panel score ", 120, ends):
                    raise Failure(f"kill {kill}: no level ended within 120 s\n{game.out()}\n" + "\n".join(game.err))
                time.sleep(rng.uniform(0, 0.03))
            else:
                if not game.wait_for(r" started: ", 120):
                    raise Failure(f"kill {kill}: no level started within 120 s\n{game.out()}\n" + "\n".join(game.err))
                time.sleep(rng.uniform(0, 0.02))
            killed_at = time.time()
            code = game.kill()
            kill_times.append(killed_at)
            lines = [line for _, line in game.lines]
            where = f"kill {kill} ({plan_name}, {moment}, seed {seed})"
            check(code == -9, f"{where}: the game ended by itself with {code} before the kill\n" + "\n".join(game.err))

            # The launch read the store the last kill left, through the game's own checks.
            first_start = next((STARTED.search(line) for line in lines if STARTED.search(line)), None)
            if first_start:
                check(int(first_start.group(1)) == kept[0],
                      f"{where}: the launch played level {first_start.group(1)}, the store held {kept[0]}")
            errors = [line for line in game.err if line.startswith("[error]")]
            check(not errors, f"{where}: the game logged errors:\n" + "\n".join(errors))

            ends = level_ends(lines)
            reached.update(end["state"] for end in ends)
            store = read_store(data)
            if store is None:
                # Killed before the first launch made its store: nothing was played yet.
                check(not ends, f"{where}: no store after {len(ends)} level end(s)")
                store = {"level": 1, "coins": 0, "sdk_level": 1, "game_start": 0, "pending": collections.Counter()}
            state = (store["level"], store["coins"])
            check(state in reached, f"{where}: the store holds level {state[0]} with {state[1]} coins, which no "
                                    f"level end left (level ends: {[e['state'] for e in ends]})")
            check(store["sdk_level"] == store["level"],
                  f"{where}: the SDK's level counter is {store['sdk_level']}, the player level {store['level']}")
            check(state[0] >= kept[0] and state[1] >= kept[1], f"{where}: the store went back from {kept} to {state}")
            confirmed = [end for end in ends if end["confirmed"]]
            if confirmed:
                last = confirmed[-1]["state"]
                check(state[0] >= last[0] and state[1] >= last[1],
                      f"{where}: the store holds {state}, behind the completed level end {last}")
            # The level ends of this launch the store kept: up to the one whose state it holds.
            if state != kept:
                index = [end["state"] for end in ends].index(state)
                for end in ends[:index + 1]:
                    finished[end["key"]] += 1
            elif ends:
                tally["that landed before a printed level end was saved"] += 1
            kept = state

            # No finished record is lost before the tracker took it.
            answered = collections.Counter()
            for request in tracker.requests("updatePlayerProgress"):
                if request["status"] == 200:
                    answered.update(records_of(request["fields"].get("progress")))
            for key, count in finished.items():
                check(answered[key] + store["pending"][key] >= count,
                      f"{where}: record {key} lost: finished {count}, tracker {answered[key]}, "
                      f"store {store['pending'][key]}")

            uploads = tracker.requests("updatePlayerProgress")
            in_flight = any(r["time"] <= killed_at <= r["time"] + min(UPLOAD_DEADLINE_S, delay_ms_of(r["fault"]) / 1000.0)
                            for r in uploads)
            tally["with an upload in flight" if in_flight else "with no upload in flight"] += 1
            tally[f"{moment}"] += 1
            tally[f"tracker {plan_name}"] += 1
            print(f"kill {kill + 1}/{options.kills}: {plan_name}, {moment}; level ends {len(ends)}, "
                  f"store level {state[0]} coins {state[1]}, upload in flight: {'yes' if in_flight else 'no'}",
                  flush=True)

        # One more launch without faults, to its end: it sends what the kills left.
        tracker.clear_faults()
        game = Game(options.build, ["--accuracy", "0.8", "--seed", str(options.seed), "--levels", "1",
                                    "--data-dir", data, "--tracker", tracker.base_url])
        code = game.finish(300)
        lines = [line for _, line in game.lines]
        check(code == 0, f"the last launch ended with {code}\n{game.out()}\n" + "\n".join(game.err))
        first_start = next((STARTED.search(line) for line in lines if STARTED.search(line)), None)
        check(first_start and int(first_start.group(1)) == kept[0], "the last launch did not play the stored level")
        for end in level_ends(lines):
            finished[end["key"]] += 1
        store = read_store(data)
        check(store["sdk_level"] == store["level"], "after the last launch the SDK's counter and the level differ")
        if store["game_start"] == 1:
            finished["GameStart1"] += 1

        answered = collections.Counter()
        after_timeout = collections.Counter()
        requests = tracker.requests("updatePlayerProgress")
        for request in requests:
            if request["status"] != 200:
                continue
            records = records_of(request["fields"].get("progress"))
            answered.update(records)
            if delay_ms_of(request["fault"]) >= UPLOAD_DEADLINE_S * 1000:
                after_timeout.update(records)
        lost = {key: count - answered[key] - store["pending"][key] for key, count in finished.items()
                if answered[key] + store["pending"][key] < count}
        check(not lost, f"records lost: {lost}")
        duplicates = sum(max(0, answered[key] + store["pending"][key] - finished[key])
                         for key in set(answered) | set(finished))
        timeout_duplicates = min(duplicates, sum(after_timeout.values()))
        unknown = [key for key in answered if key not in finished]
        check(not unknown, f"the tracker holds records the game never finished: {unknown}")

        print(f"kill test: {options.kills} kills (seed {options.seed}) in {time.time() - started_at:.0f} s: "
              f"all survived; level {store['level']}, {store['coins']} coins; "
              f"{sum(finished.values())} records finished, 0 lost; "
              f"{len(requests)} uploads ({sum(1 for r in requests if r['status'] == 200)} answered 200); "
              f"duplicates {duplicates} ({timeout_duplicates} after a timeout, "
              f"{duplicates - timeout_duplicates} after a kill); still in the store {sum(store['pending'].values())}")
        for name, count in sorted(tally.items()):
            print(f"  kills {name}: {count}")
        return 0
    except Failure as failure:
        print(f"kill test FAILED: {failure}", file=sys.stderr)
        options.keep = True
        return 1
    finally:
        tracker.stop()
        if options.keep:
            print(f"scratch folder kept: {folder}", file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
