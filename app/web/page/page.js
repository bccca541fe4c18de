// The game's page: checks that the browser can run it, makes sure only one tab plays, keeps the
// preferences in the browser's storage (IndexedDB, under /data), shows the download and compile
// progress, starts the sound with the first touch, and then hands the canvas to the game.
"use strict";

(function () {
  var overlay = document.getElementById("overlay");
  var fill = document.getElementById("fill");
  var message = document.getElementById("message");
  var canvas = document.getElementById("canvas");
  var openedAt = performance.now();
  var DataDir = "/data";

  // What the tests and the performance notes read: the stage reached and when.
  var page = window.parryPage = { state: "loading", openedAt: openedAt, firstPlayableMs: null, problem: null };

  function show(text, isProblem) {
    overlay.classList.remove("hidden");
    message.textContent = text;
    message.className = isProblem ? "problem" : "";
    if (isProblem) {
      page.state = "refused";
      page.problem = text;
      document.getElementById("bar").style.display = "none";
      console.error(text);
    }
  }
  function progress(fraction, text) {
    fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + "%";
    if (text) message.textContent = text;
  }

  function hasWebGl2() {
    try {
      return !!document.createElement("canvas").getContext("webgl2");
    } catch (e) {
      return false;
    }
  }

  // One tab of the game per browser and site: a second one would write the same preferences.
  // Web Locks where the page is a secure context (loopback or https), else a BroadcastChannel
  // roll call (a tab that plays answers within a moment).
  function claimSingleTab(onClaimed, onRefused) {
    var refusal = "The game is already open in another tab or window of this browser. Close it there " +
                  "(or close this tab) and reload: two copies would overwrite each other's progress.";
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request("parry-game", { ifAvailable: true }, function (lock) {
        if (!lock) {
          onRefused(refusal);
          return undefined;
        }
        onClaimed();
        return new Promise(function () {});  // held for the life of the page
      });
      return;
    }
    if (typeof BroadcastChannel === "undefined") {
      onClaimed();  // nothing to coordinate with: one tab is all such a browser can tell
      return;
    }
    var channel = new BroadcastChannel("parry-game");
    var answered = false;
    channel.onmessage = function (event) {
      if (event.data === "playing?" && page.state !== "refused" && page.state !== "loading-check") {
        channel.postMessage("playing");
      } else if (event.data === "playing") {
        answered = true;
      }
    };
    page.state = "loading-check";
    channel.postMessage("playing?");
    setTimeout(function () {
      if (answered) {
        onRefused(refusal);
        return;
      }
      page.state = "loading";
      onClaimed();
    }, 400);
  }

  // The first touch, click or key lets the browser play sound: resume the game's audio then.
  function unlockAudioOnGesture() {
    var unlock = function () {
      var sdl = window.Module && Module.SDL2;
      if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
      if (sdl && sdl.audioContext && sdl.audioContext.state === "running") {
        ["touchend", "mousedown", "keydown"].forEach(function (name) {
          window.removeEventListener(name, unlock, true);
        });
      }
    };
    ["touchend", "mousedown", "keydown"].forEach(function (name) {
      window.addEventListener(name, unlock, true);
    });
  }

  function isLoopback(host) {
    return host === "127.0.0.1" || host === "localhost" || host === "[::1]" || host === "::1";
  }

  function startGame() {
    var args = ["--data-dir", DataDir];
    // The local tracker serves this page: the game reports to it on the same origin. Elsewhere
    // the game uses its configured https tracker (plain http is only for loopback).
    if (isLoopback(location.hostname)) args.push("--tracker", location.origin + "/tracker");
    var query = new URLSearchParams(location.search);
    if (query.get("seed")) args.push("--seed", query.get("seed"));

    window.Module = {
      canvas: canvas,
      arguments: args,
      parrySyncsToIndexedDb: true,
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      setStatus: function (text) {
        // "Downloading data... (123/456)" while the assets arrive.
        var m = /\((\d+)\/(\d+)\)/.exec(text || "");
        if (m) progress(0.1 + 0.6 * (Number(m[1]) / Math.max(1, Number(m[2]))), "Downloading…");
        else if (text) message.textContent = text;
      },
      monitorRunDependencies: function (left) {
        if (left === 0) progress(0.9, "Starting…");
      },
      preRun: [function () {
        // The preferences live in IndexedDB; loaded into /data before the game opens them.
        FS.mkdir(DataDir);
        FS.mount(IDBFS, {}, DataDir);
        Module.addRunDependency("parry-storage");
        FS.syncfs(true, function (error) {
          if (error) console.error("Could not read the saved progress from the browser's storage: " + error);
          Module.removeRunDependency("parry-storage");
        });
      }],
      onRuntimeInitialized: function () { progress(0.85, "Starting…"); },
      onGameState: function (state, detail) {
        if (state === "playable") {
          page.state = "playable";
          page.firstPlayableMs = performance.now();  // since the page was opened (navigation start)
          progress(1);
          overlay.classList.add("hidden");
          canvas.focus();
        } else if (state === "stopped") {
          page.state = "stopped";
          show(detail || "The game stopped.", true);
        }
      },
      onAbort: function (what) { show("The game stopped with an error: " + what + ". Reload the page to play again.", true); }
    };
    // Closing or reloading the page quits the game, which saves (as closing the window does).
    window.addEventListener("pagehide", function () {
      if (window.Module && Module._parry_page_closing) Module._parry_page_closing();
    });
    unlockAudioOnGesture();
    progress(0.05, "Downloading…");
    var script = document.createElement("script");
    script.src = "parry.js";
    script.onerror = function () { show("The game could not be downloaded (parry.js). Check the connection and reload.", true); };
    document.body.appendChild(script);
  }

  if (!hasWebGl2()) {
    show("This browser cannot show the game: it has no WebGL 2. Use a current Chrome, Firefox, Safari (15 or " +
         "later) or Edge, and check that hardware acceleration is on.", true);
    return;
  }
  claimSingleTab(startGame, function (text) { show(text, true); });
})();
