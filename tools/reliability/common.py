"""What the kill test and the fault soak share: the local tracker as a child process (its
admin paths and its database), the game as a child process (its output read line by line as
it comes), and read-only looks at the game's preference store.

Python 3 of Debian, standard library only (sqlite3, subprocess, threading, urllib).
"""

import collections
import json
import os
import queue
import re
import signal
import sqlite3
import subprocess
import threading
import time
import urllib.parse
import urllib.request
from datetime import datetime, timezone

# The client gives an upload this long (wall clock); a tracker delay past it is a hang.
UPLOAD_DEADLINE_S = 10.0
RETRY_INTERVAL_S = 10.0


class Failure(Exception):
    """A check that failed: the run reports it and exits 1."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def utc_seconds(text):
    """Seconds since 1970 of a tracker time such as 2027-01-04T13:49:37.123Z."""
    return datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=timezone.utc).timestamp()


class Tracker:
    """build/parry_tracker on a free loopback port, with its own database."""

    def __init__(self, build_dir, folder, name="tracker", extra=()):
        self.db = os.path.join(folder, name + ".db")
        self.log_path = os.path.join(folder, name + ".log")
        self._log = open(self.log_path, "w")
        program = os.path.join(build_dir, "parry_tracker")
        check(os.access(program, os.X_OK), f"{program} is not built")
        self.process = subprocess.Popen([program, "--port", "0", "--db", self.db, *extra], stdout=subprocess.PIPE,
                                        stderr=self._log, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"listening on (\S+)", line)
        check(match, f"the tracker did not start: {line!r} (see {self.log_path})")
        self.base_url = match.group(1)
        self.origin = self.base_url[:self.base_url.index("/", len("https://"))]
        # The request lines go to the log file from here on.
        threading.Thread(target=self._copy_output, daemon=True).start()

    def _copy_output(self):
        for line in self.process.stdout:
            self._log.write(line)
        self._log.flush()

    def admin(self, path, fields=None, context=None):
        data = urllib.parse.urlencode(fields or {}).encode()
        with urllib.request.urlopen(self.origin + path, data=data, timeout=10, context=context) as answer:
            body = json.loads(answer.read())
        check(body.get("ok"), f"the tracker refused {path} {fields}: {body}")

    def fault(self, fields, context=None):
        self.admin("/admin/fault", fields, context)

    def clear_faults(self, context=None):
        self.admin("/admin/clear-faults", {}, context)

    def requests(self, path=None):
        """Every stored request (oldest first) as a dict with its fields decoded."""
        db = sqlite3.connect(f"file:{self.db}?mode=ro", uri=True, timeout=30)
        try:
            rows = db.execute("SELECT id, time, path, status, fault FROM requests ORDER BY id").fetchall()
            fields = collections.defaultdict(dict)
            for request_id, name, value in db.execute("SELECT request_id, name, value FROM fields"):
                fields[request_id][name] = value
        finally:
            db.close()
        found = []
        for request_id, at, where, status, fault in rows:
            if path and where != path:
                continue
            found.append({"id": request_id, "time": utc_seconds(at), "path": where, "status": status,
                          "fault": fault or "", "fields": fields.get(request_id, {})})
        return found

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(2)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()


def records_of(progress_text):
    """Counter of "stepName" + "status" (L0011, GameStart1) -> summed stepCount of one upload."""
    counts = collections.Counter()
    try:
        records = json.loads(progress_text or "null")
    except ValueError:
        return counts
    if isinstance(records, list):
        for record in records:
            if isinstance(record, dict):
                counts[f"{record.get('stepName')}{record.get('status')}"] += int(record.get("stepCount", 0))
    return counts


def delay_ms_of(fault):
    """The delay a stored request's fault applied ("delay 12000 ms, drop" -> 12000)."""
    match = re.search(r"delay (\d+) ms", fault)
    return int(match.group(1)) if match else 0


class Game:
    """build/parry --headless --autoplay, its stdout read by a thread as lines arrive."""

    def __init__(self, build_dir, arguments):
        program = os.path.join(build_dir, "parry")
        check(os.access(program, os.X_OK), f"{program} is not built")
        self.process = subprocess.Popen([program, "--headless", "--autoplay", *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = []  # every line so far, with the wall time it arrived
        self._new = queue.Queue()
        self.err = []
        threading.Thread(target=self._read, args=(self.process.stdout, True), daemon=True).start()
        self._err_thread = threading.Thread(target=self._read, args=(self.process.stderr, False), daemon=True)
        self._err_thread.start()

    def _read(self, stream, is_out):
        for line in stream:
            if is_out:
                self.lines.append((time.time(), line.rstrip("\n")))
                self._new.put(line.rstrip("\n"))
            else:
                self.err.append(line.rstrip("\n"))
        if is_out:
            self._new.put(None)

    def wait_for(self, pattern, timeout, count=1):
        """Waits until `count` lines matched `pattern` (counting from the launch); false at the end or timeout."""
        seen = sum(1 for _, line in self.lines if re.search(pattern, line))
        deadline = time.time() + timeout
        while seen < count:
            try:
                line = self._new.get(timeout=max(0.0, deadline - time.time()))
            except queue.Empty:
                return False
            if line is None:
                return False
            if re.search(pattern, line):
                seen += 1
        return True

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        return self.finish()

    def terminate(self):
        self.process.send_signal(signal.SIGTERM)
        return self.finish()

    def finish(self, timeout=120):
        code = self.process.wait(timeout)
        self._err_thread.join(10)
        # Lines already read stay; the queue's end marker may follow.
        time.sleep(0.05)
        return code

    def out(self):
        return "\n".join(line for _, line in self.lines)


LEVEL_END = re.compile(r"level (\d+) \([^)]*\): (won|lost) in ")
PAYOUT = re.compile(r"level (\d+) \([^)]*\): result panel score -?\d+, coins (-?\d+)")
STARTED = re.compile(r"level (\d+) \([^)]*\) started")


def level_ends(lines):
    """The level ends a run printed, in order: dicts of level, won, coins (after the payout), the
    state (level, coins) it leaves, and whether a later line followed (so its frame, whose end
    writes the store, was over)."""
    ends = []
    outcome = {}
    for index, line in enumerate(lines):
        if match := LEVEL_END.search(line):
            outcome[int(match.group(1))] = match.group(2) == "won"
        elif match := PAYOUT.search(line):
            level = int(match.group(1))
            won = outcome.get(level, False)
            coins = int(match.group(2))
            ends.append({"level": level, "won": won, "coins": coins, "state": (level + 1 if won else level, coins),
                         "key": f"L{level:03d}{1 if won else 0}", "confirmed": index + 1 < len(lines)})
    return ends


def frame_stats(lines):
    for line in lines:
        if line.startswith("frame_stats "):
            return {k: float(v) for k, v in (item.split("=") for item in line.split()[1:])}
    return None


def read_store(data_dir):
    """The values the kill test compares, straight from the store's SQLite file, read-only. The
    game's own read (through its checks) is compared with them by the next launch."""
    path = os.path.join(data_dir, "prefs.db")
    if not os.path.exists(path):
        return None
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=30)
    try:
        rows = {key: (ivalue, svalue) for key, ivalue, svalue in
                db.execute("SELECT key, ivalue, svalue FROM prefs")}
    finally:
        db.close()

    def integer(key, default):
        value = rows.get(key, (None, None))[0]
        return default if value is None else int(value)

    pending = collections.Counter()
    text = rows.get("gmPlayerProgress", (None, None))[1]
    if text:
        stored = json.loads(text)
        for record in stored.get("m_values", []):
            pending[f"{record.get('stepName')}{record.get('status')}"] += int(record.get("stepCount", 0))
    return {"level": integer("PlayerLevel", 1), "coins": integer("CurrencyAmount", 0),
            "sdk_level": integer("gmProgressLevel", 1), "game_start": integer("gmProgressGameStart", 0),
            "pending": pending}
