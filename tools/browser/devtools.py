#!/usr/bin/env python3
"""Drives Debian's headless Chromium through its DevTools protocol, for the tests that need a real browser.

One Browser is one Chromium process with a fresh profile and one page, shown as a phone screen
(portrait, touch, device pixel ratio) when asked. Everything is synchronous: each call sends one
command and reads the socket until its answer arrives, keeping the events it passes on the way
(console lines are kept for error messages).

    with Browser(width=540, height=960, touch=True) as browser:
        browser.navigate("http://127.0.0.1:8080/play/")
        browser.wait_for("window.gameReady === true", timeout=60, what="the first frame")
        browser.swipe(270, 600, 470, 600)
        browser.screenshot("shot.png")

Touch is a real phone's: a sideways swipe over an element without `touch-action: none` pans the
page or goes back in the history, as it would on a phone.

`python3 tools/browser/devtools.py` checks that the browser starts and has WebGL 2.
Needs the "browser" group of scripts/install-deps.sh (chromium, python3-websocket).
"""
import base64
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import websocket
except ImportError:
    # Debian's python3-websocket lives in Debian's own dist-packages, which another python3 on
    # the PATH (a pyenv one, say) does not search.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import websocket
    except ImportError:
        sys.exit("error: the python module \"websocket\" is missing: run `bash scripts/install-deps.sh browser` "
                 "(installs python3-websocket and chromium)")


class BrowserError(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise BrowserError("no chromium found: run `bash scripts/install-deps.sh browser`")


class Browser:
    # The flags that give WebGL 2 in Debian's headless Chromium (swiftshader through ANGLE; the
    # plain GL swiftshader path does not work there).
    FLAGS = [
        "--headless=new",
        "--use-angle=swiftshader",
        "--enable-unsafe-swiftshader",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-extensions",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--mute-audio",
        "--remote-debugging-address=127.0.0.1",
        "--remote-debugging-port=0",
    ]

    def __init__(self, width=540, height=960, touch=True, scale=1.0, timeout=30.0, extra_flags=()):
        self.width, self.height, self.touch, self.scale = width, height, touch, scale
        self.timeout = timeout
        self.extra_flags = list(extra_flags)
        self.console = collections.deque(maxlen=500)  # "level: text" lines of the page
        self.events = collections.deque(maxlen=2000)  # every other event, newest last
        self._next_id = 0
        self._process = None
        self._socket = None
        self._profile = None

    # --- lifetime ---

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        self._profile = tempfile.mkdtemp(prefix="parry-chromium-")
        flags = self.FLAGS + [f"--user-data-dir={self._profile}", f"--window-size={self.width},{self.height}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
        log = open(os.path.join(self._profile, "chromium.log"), "w")
        self._process = subprocess.Popen([find_chromium()] + flags + self.extra_flags + ["about:blank"],
                                         stdout=log, stderr=subprocess.STDOUT)
        log.close()
        port = self._wait_for_port()
        page = self._wait_for_page(port)
        self._socket = websocket.create_connection(page, timeout=self.timeout, suppress_origin=True)
        for domain in ("Page", "Runtime", "Log"):
            self.send(f"{domain}.enable")
        if self.touch:
            self.send("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                      deviceScaleFactor=self.scale, mobile=True)
            self.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        else:
            self.send("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                      deviceScaleFactor=self.scale, mobile=False)

    def close(self):
        if self._socket:
            try:
                self._socket.close()
            except OSError:
                pass
            self._socket = None
        if self._process:
            self._process.terminate()
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
            self._process = None
        if self._profile:
            shutil.rmtree(self._profile, ignore_errors=True)
            self._profile = None

    def _chromium_log(self):
        try:
            with open(os.path.join(self._profile, "chromium.log")) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def _wait_for_port(self):
        # Chromium writes the port it chose, then the browser's socket path, into this file.
        marker = os.path.join(self._profile, "DevToolsActivePort")
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self._process.poll() is not None:
                raise BrowserError(f"chromium exited with status {self._process.returncode}:\n{self._chromium_log()}")
            try:
                with open(marker) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise BrowserError(f"chromium did not open its DevTools port within {self.timeout:.0f} s:\n{self._chromium_log()}")

    def _wait_for_page(self, port):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as answer:
                    targets = json.load(answer)
                for target in targets:
                    if target.get("type") == "page" and "webSocketDebuggerUrl" in target:
                        return target["webSocketDebuggerUrl"]
            except OSError:
                pass
            time.sleep(0.05)
        raise BrowserError("chromium showed no page to drive")

    # --- protocol ---

    def send(self, method, **params):
        """Sends one command and returns its result; a protocol error raises BrowserError."""
        self._next_id += 1
        command_id = self._next_id
        self._socket.send(json.dumps({"id": command_id, "method": method, "params": params}))
        deadline = time.monotonic() + self.timeout
        while True:
            if time.monotonic() > deadline:
                raise BrowserError(f"no answer to {method} within {self.timeout:.0f} s")
            message = json.loads(self._socket.recv())
            if message.get("id") == command_id:
                if "error" in message:
                    raise BrowserError(f"{method} failed: {message['error'].get('message')}")
                return message.get("result", {})
            self._keep_event(message)

    def _keep_event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append(f"{params.get('type')}: {text}")
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append(f"{entry.get('level')}: {entry.get('text')}")
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.console.append(f"exception: {details.get('exception', {}).get('description', details.get('text'))}")
        elif method:
            self.events.append(message)

    def _wait_for_event(self, name, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for event in self.events:
                if event.get("method") == name:
                    self.events.remove(event)
                    return event
            self._socket.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                self._keep_event(json.loads(self._socket.recv()))
            except websocket.WebSocketTimeoutException:
                break
            finally:
                self._socket.settimeout(self.timeout)
        raise BrowserError(f"no {name} within {timeout:.0f} s")

    # --- pages ---

    def navigate(self, url, timeout=None):
        """Opens the url and waits for its load event."""
        self.events.clear()
        result = self.send("Page.navigate", url=url)
        if result.get("errorText"):
            raise BrowserError(f"could not open {url}: {result['errorText']}")
        self._wait_for_event("Page.loadEventFired", timeout or self.timeout)

    def reload(self, timeout=None):
        self.events.clear()
        self.send("Page.reload", ignoreCache=False)
        self._wait_for_event("Page.loadEventFired", timeout or self.timeout)

    def evaluate(self, expression, await_promise=True):
        """The value of a JavaScript expression in the page (JSON-like values only)."""
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"the page threw evaluating {expression[:80]!r}: {text}")
        return result.get("result", {}).get("value")

    def wait_for(self, expression, timeout=30.0, interval=0.1, what=None):
        """Polls the expression until it is truthy and returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                console = "\n".join(list(self.console)[-15:])
                raise BrowserError(f"timed out after {timeout:.0f} s waiting for {what or expression}; "
                                   f"last console lines:\n{console}")
            time.sleep(interval)

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    # --- input (CSS pixels of the page) ---

    def tap(self, x, y, hold=0.05):
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        time.sleep(hold)
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def swipe(self, x0, y0, x1, y1, duration=0.25, steps=12):
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x0, "y": y0}])
        for i in range(1, steps + 1):
            time.sleep(duration / steps)
            t = i / steps
            point = {"x": x0 + (x1 - x0) * t, "y": y0 + (y1 - y0) * t}
            self.send("Input.dispatchTouchEvent", type="touchMove", touchPoints=[point])
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def drag(self, x0, y0, x1, y1, duration=0.25, steps=12):
        """The same gesture with the mouse."""
        self.send("Input.dispatchMouseEvent", type="mousePressed", x=x0, y=y0, button="left", clickCount=1)
        for i in range(1, steps + 1):
            time.sleep(duration / steps)
            t = i / steps
            self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x0 + (x1 - x0) * t, y=y0 + (y1 - y0) * t,
                      button="left", buttons=1)
        self.send("Input.dispatchMouseEvent", type="mouseReleased", x=x1, y=y1, button="left", clickCount=1)


def main():
    with Browser() as browser:
        browser.navigate("data:text/html,<canvas id=c></canvas>")
        has_webgl2 = browser.evaluate("!!document.getElementById('c').getContext('webgl2')")
        size = browser.evaluate("[innerWidth, innerHeight, devicePixelRatio, navigator.maxTouchPoints]")
        print(f"chromium started; page {size[0]}x{size[1]} at ratio {size[2]}, touch points {size[3]}; "
              f"WebGL 2: {'yes' if has_webgl2 else 'NO'}")
        return 0 if has_webgl2 else 1


if __name__ == "__main__":
    sys.exit(main())
