#!/usr/bin/env python3
"""Bad command lines: each must be refused with exit code 2 and one clear "parry: " line that
names an option, before anything is played or written; a crash, a hang, a sanitizer report, a
run that starts, or a line with raw control characters is lost. The lines are made from the
real options with wrong, missing, extreme or hostile values (generated from --seed)."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probelib  # noqa: E402

OPTIONS = {  # option: values it accepts (a value of None: a flag)
    "--headless": None, "--autoplay": None, "--sdk-log": None,
    "--accuracy": ["0", "0.5", "1"], "--levels": ["1", "3"], "--seed": ["0", "7"], "--fps": ["20", "144"],
    "--data-dir": ["./data"], "--tracker": ["http://127.0.0.1:9/tracker"], "--soak-report": ["4"],
}
BAD_VALUES = {
    "--accuracy": ["nan", "-0.1", "1.01", "inf", "1e999", "0x1", " 0.5", ""],
    "--levels": ["0", "-1", "2147483648", "1.5", "ten", "", "1 "],
    "--seed": ["-1", "18446744073709551616", "1e3", "0x10", ""],
    "--fps": ["9", "1001", "0", "-60", "60.0", "sixty", "99999999999999999999"],
    "--data-dir": [""],
    "--tracker": ["ftp://host", "http://", "https://", "http:// 127.0.0.1", "http://host:0", "http://host:65536",
                  "http://host/?q=1", "http://ho st", "http://[::1", "http://\x01host", "http://host#frag",
                  "http://host:port", "x" * 5000, "http://\u00e9t\u00e9.example"],
    "--soak-report": ["0", "-4", "many"],
}
HOSTILE = ["--bogus", "-x", "---headless", "--HEADLESS", "--headless=1", "--fps=60", "\x1b[31m--red",
           "--" + "y" * 4000, "\u202e--headless", "-", "--help-me"]


def bad_line(rnd):
    """A command line that must be refused, made of a valid prefix and one fault."""
    line = ["--headless"] if rnd.random() < 0.7 else []
    for option in rnd.sample(sorted(OPTIONS), rnd.randint(0, 3)):
        if option == "--headless" and line:
            continue
        values = OPTIONS[option]
        line += [option] if values is None else [option, rnd.choice(values)]
    kind = rnd.randrange(4)
    if kind == 0:
        option = rnd.choice(sorted(BAD_VALUES))
        line += [option, rnd.choice(BAD_VALUES[option])]
    elif kind == 1:
        line += [rnd.choice(HOSTILE)]
    elif kind == 2:  # a value left out: the option at the end, or followed by another option
        option = rnd.choice([o for o in OPTIONS if OPTIONS[o]])
        line += [option] if rnd.random() < 0.5 else [option, rnd.choice(["--headless", "--autoplay", "-h"])]
    else:  # options that do not go together
        line = rnd.choice([["--fps", "30"], ["--frames", "5"], ["--soak-report", "3"],
                           ["--headless", "--screenshot", "shot.png"], ["--screenshot", "a.png", "--headless"]])
    return line


def main():
    parser = probelib.arguments(__doc__, short=40, long=400)
    args = probelib.finish(parser)
    tally = probelib.Tally("cmdline")
    with tempfile.TemporaryDirectory(prefix="parry-probe-cmdline-") as folder:
        for number in range(args.cases):
            line = bad_line(args.random)
            data = os.path.join(folder, "data")
            run = probelib.play(args.parry, line, timeout=60, env={"XDG_DATA_HOME": folder})
            problem = probelib.crash_problem(run)
            if not problem and run.code != 2:
                problem = "exit code %s, not 2" % run.code
            if not problem:
                problem = probelib.clean_message(run.err)
            if not problem and not any(o in run.err for o in ("--", "option")):
                problem = "the message names no option: %r" % run.err[:200]
            if not problem and (run.out.strip() or os.path.exists(data) or os.path.exists(os.path.join(folder, "parry"))):
                problem = "it played or wrote something before refusing"
            tally.case("case %d: parry %s" % (number, " ".join(repr(a) for a in line)), problem)
    return tally.done()


if __name__ == "__main__":
    sys.exit(main())
