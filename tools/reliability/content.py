#!/usr/bin/env python3
"""Damaged and mutated content: a copy of assets/ with one file changed (cut short, a byte
flipped, a member taken out, a value of the wrong type or out of range, emptied, deleted, grown
huge, garbage in front), played for one level through PARRY_ASSETS. The game survives a case
when it plays (exit 0), stops a level that cannot end (exit 3), or refuses the content at load
with exit code 1 and a clear "parry: " line naming the file; a crash, a hang, a sanitizer report
or an error that does not name the file is lost."""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402

ASSETS = os.path.join(probelib.SOURCE_ROOT, "assets")


def paths_of(value, path=()):
    """Every path to a member or element of a JSON value."""
    found = []
    if isinstance(value, dict):
        for key, child in value.items():
            found.append(path + (key,))
            found += paths_of(child, path + (key,))
    elif isinstance(value, list):
        for index, child in enumerate(value):
            found.append(path + (index,))
            found += paths_of(child, path + (index,))
    return found


def parent_of(document, path):
    node = document
    for step in path[:-1]:
        node = node[step]
    return node


WRONG_VALUES = [None, True, 0, -1, 2**63, -2**63, 1e308, -1e-308, 0.5, "", "x" * 70000, "\u0000\u001b[2J", [], {},
                [1, 2, 3], {"": None}]


def mutate(text, rnd):
    """(name of the mutation, new bytes or None to delete the file)."""
    data = text.encode() if isinstance(text, str) else text
    kinds = ["cut", "flip", "empty", "delete", "huge", "garbage"]
    try:
        document = json.loads(data)
        if paths_of(document):
            kinds += ["drop member", "wrong value", "wrong value", "drop member"]
    except ValueError:
        document = None
    kind = rnd.choice(kinds)
    if kind == "cut":
        at = rnd.randrange(len(data)) if data else 0
        return "cut at byte %d" % at, data[:at]
    if kind == "flip":
        at = rnd.randrange(len(data))
        bit = 1 << rnd.randrange(8)
        return "bit %d of byte %d flipped" % (bit, at), data[:at] + bytes([data[at] ^ bit]) + data[at + 1:]
    if kind == "empty":
        return "emptied", b""
    if kind == "delete":
        return "deleted", None
    if kind == "huge":
        return "repeated to %d bytes" % (len(data) * 200), data * 200
    if kind == "garbage":
        junk = bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 16)))
        return "%d garbage bytes in front" % len(junk), junk + data
    path = rnd.choice(paths_of(document))
    parent = parent_of(document, path)
    if kind == "drop member":
        del parent[path[-1]]
        return "%s taken out" % "/".join(map(str, path)), json.dumps(document).encode()
    value = rnd.choice(WRONG_VALUES)
    parent[path[-1]] = value
    shown = json.dumps(value)
    return ("%s set to %s" % ("/".join(map(str, path)), shown if len(shown) < 40 else shown[:37] + "..."),
            json.dumps(document).encode())


def main():
    parser = probelib.arguments(__doc__, short=24, long=300)
    parser.add_argument("--only", metavar="TEXT", help="change only the files whose path holds TEXT")
    args = probelib.finish(parser)
    tally = probelib.Tally("content")
    files = sorted(os.path.relpath(os.path.join(d, f), ASSETS) for d, _, fs in os.walk(ASSETS) for f in fs
                   if not f.endswith(".md") and (not args.only or args.only in os.path.join(d, f)))
    with tempfile.TemporaryDirectory(prefix="parry-probe-content-") as folder:
        for number in range(args.cases):
            assets = os.path.join(folder, "assets")
            data = os.path.join(folder, "data")
            shutil.rmtree(assets, ignore_errors=True)
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(ASSETS, assets)
            name = args.random.choice(files)
            with open(os.path.join(assets, name), "rb") as original:
                what, changed = mutate(original.read(), args.random)
            if changed is None:
                os.remove(os.path.join(assets, name))
            else:
                with open(os.path.join(assets, name), "wb") as out:
                    out.write(changed)
            run = probelib.play(args.parry, probelib.headless(data, levels=1, seed=number + 1, extra=["--fps", "20"]),
                                env={"PARRY_ASSETS": assets}, timeout=240)
            problem = probelib.crash_problem(run)
            if not problem and run.code not in (0, 1, 3):
                problem = "exit code %s" % run.code
            if not problem and run.code in (1, 3):
                problem = probelib.clean_message(run.err)
            stem = os.path.splitext(os.path.basename(name))[0].split(".")[0]
            if not problem and run.code == 1 and stem not in run.err:
                problem = "the error does not name %s: %r" % (name, run.err.strip()[-300:])
            if not problem and run.code == 0 and not run.summary():
                problem = "exit code 0 without the summary line"
            outcome = {0: "played", 1: "refused", 3: "stopped"}.get(run.code, str(run.code))
            print("content: case %d: %s, %s: %s" % (number, name, what, outcome), flush=True)
            tally.case("case %d (--seed %d): %s, %s" % (number, args.seed, name, what), problem)
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
