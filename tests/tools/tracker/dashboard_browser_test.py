#!/usr/bin/env python3
"""The tracker's dashboard in Debian's headless Chromium, after a headless game run against the tracker.

A local tracker is started, the game plays ten levels against it with a half-accurate autoplay
player (so some are lost), then the dashboard is opened in the browser. Its funnel, read from
the page's DOM, must show for every level the wins and losses that the tracker stored; what the
tracker stored is read here from its database's raw form fields, not through the tracker's API.
Then one more upload is posted while the page stays open: the page must show it by itself,
without a reload. The secret key the game sent must appear nowhere on the page.

    dashboard_browser_test.py --tracker build/parry_tracker --game build/parry [--seed 2] [--shot out.png]

Needs the "browser" group of scripts/install-deps.sh (chromium, python3-websocket).
"""
import argparse
import collections
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools", "browser"))
import devtools  # noqa: E402  (tools/browser, found above)

# The funnel as the page shows it: {step: [wins, losses]} from the table's cells.
READ_FUNNEL = """
Array.from(document.querySelectorAll('#funnel tbody tr[data-step]')).map((row) => [
  row.dataset.step,
  Number(row.querySelector('td[data-field="wins"]').textContent),
  Number(row.querySelector('td[data-field="losses"]').textContent)])
"""


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def start_tracker(binary, folder):
    log = open(os.path.join(folder, "tracker.log"), "w")
    process = subprocess.Popen([binary, "--port", "0", "--db", os.path.join(folder, "tracker.db"), "--quiet"],
                               stdout=subprocess.PIPE, stderr=log, text=True)
    line = process.stdout.readline().strip()
    if not line.startswith("listening on "):
        process.kill()
        fail(f"the tracker did not start: {line!r} (see {log.name})")
    base = line.split()[2]  # http://127.0.0.1:PORT/tracker
    return process, base, base[: -len("/tracker")]


def stored(database):
    """Wins and losses per step, the newest request id and every secret key the game sent."""
    db = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    runs = collections.defaultdict(lambda: [0, 0])
    for (text,) in db.execute("SELECT f.value FROM requests r JOIN fields f ON f.request_id = r.id "
                              "WHERE r.path = 'updatePlayerProgress' AND f.name = 'progress' ORDER BY r.id"):
        for record in json.loads(text):
            if record["status"] in (0, 1):
                runs[record["stepName"]][1 - record["status"]] += record["stepCount"]
    newest = db.execute("SELECT max(id) FROM requests").fetchone()[0]
    keys = {value for (value,) in db.execute("SELECT value FROM fields WHERE name = 'secretKey'")}
    db.close()
    return dict(runs), newest, keys


def post_progress(base, step, status):
    body = urllib.parse.urlencode({"clientApiVersion": "1", "secretKey": "browser-test", "gameId": "42",
                                   "playerId": "1",
                                   "progress": json.dumps([{"stepName": step, "stepCount": 1, "stepDuration": 12,
                                                            "status": status}])}).encode()
    with urllib.request.urlopen(base + "/updatePlayerProgress", data=body, timeout=10) as answer:
        if json.load(answer).get("ServerReturnCode") != 0:
            fail("the tracker refused the extra upload")


def wait_until_shown(browser, request_id, what):
    browser.wait_for(f"document.body.dataset.shownRequestId === '{request_id}'", timeout=30,
                     what=f"the page to show request #{request_id} ({what})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tracker", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--seed", default="2")  # with accuracy 0.5: two of ten levels won
    parser.add_argument("--shot", help="where to keep a screenshot of the dashboard (PNG)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="parry-dashboard-browser-") as folder:
        tracker, base, origin = start_tracker(args.tracker, folder)
        try:
            game = subprocess.run([args.game, "--headless", "--autoplay", "--accuracy", "0.5", "--levels", "10",
                                   "--seed", args.seed, "--tracker", base, "--data-dir", os.path.join(folder, "data")],
                                  capture_output=True, text=True, timeout=600)
            summary = game.stdout.strip().splitlines()[-1] if game.stdout.strip() else ""
            if game.returncode != 0 or not summary.startswith("summary "):
                fail(f"the game run failed (exit {game.returncode}): {summary!r}\n{game.stderr[-2000:]}")
            print(summary)

            runs, newest, keys = stored(os.path.join(folder, "tracker.db"))
            levels = {step: counts for step, counts in runs.items() if step.startswith("L")}
            if not any(w for w, _ in levels.values()) or not any(l for _, l in levels.values()):
                fail(f"the tracker stored no won or no lost level ({levels}); pick another --seed")
            print("stored per step (wins, losses):", runs)

            with devtools.Browser(width=1280, height=1700, touch=False) as browser:
                browser.navigate(origin + "/")
                wait_until_shown(browser, newest, "after the game run")
                shown = {step: [wins, losses] for step, wins, losses in browser.evaluate(READ_FUNNEL)}
                print("shown per step (wins, losses):", shown)
                if shown != runs:
                    fail(f"the page's funnel {shown} is not what the tracker stored {runs}")
                if not browser.evaluate("typeof window.Chart === 'function' && "
                                        "!!document.querySelector('#funnel-chart')"):
                    fail("the page has no charts: Chart.js was not served from /javascript/chart.js/")
                page = browser.evaluate("document.documentElement.outerHTML")
                for key in keys:
                    if key and key in page:
                        fail(f"the page shows the secret key the game sent ({key[:4]}...)")

                # While the page stays open: one more lost level arrives and shows up by itself.
                post_progress(base, "L003", 0)
                runs, newest, _ = stored(os.path.join(folder, "tracker.db"))
                wait_until_shown(browser, newest, "the upload posted while it was open")
                shown = {step: [wins, losses] for step, wins, losses in browser.evaluate(READ_FUNNEL)}
                if shown != runs:
                    fail(f"after its own refresh the page's funnel {shown} is not what the tracker stored {runs}")
                errors = [line for line in browser.console if line.startswith(("error", "exception"))]
                if errors:
                    fail("the page logged errors:\n" + "\n".join(errors))
                if args.shot:
                    browser.screenshot(args.shot)
                    print("screenshot:", args.shot)
        finally:
            tracker.terminate()
            tracker.wait(timeout=10)
    print("ok: the dashboard's funnel shows what the tracker stored, and refreshes by itself")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except devtools.BrowserError as error:
        fail(str(error))
