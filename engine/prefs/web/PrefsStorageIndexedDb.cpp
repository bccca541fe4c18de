#include <emscripten/emscripten.h>

#include "engine/prefs/PrefsStorage.h"

namespace Engine::PrefsStorage {

namespace {

// Copies the module's persistent folders (IDBFS mounts, made by the page) to IndexedDB. One copy
// at a time; a commit during a copy asks for one more after it, so the last save always lands.
// Outside a browser (node, the headless tests) there is no IndexedDB and nothing is mounted.
// clang-format off
EM_JS(void, SyncToIndexedDb, (), {
    if (typeof indexedDB === "undefined" || !Module["parrySyncsToIndexedDb"]) return;
    // committedAt: the last commit; syncedFrom: when the last finished copy began. Everything
    // committed is in IndexedDB once syncedFrom >= committedAt and no copy runs.
    var state = Module["parrySync"] ||
                (Module["parrySync"] = { running: false, again: false, done: 0, committedAt: 0, syncedFrom: -1 });
    state.committedAt = performance.now();
    if (state.running) { state.again = true; return; }
    var run = function() {
        var startedAt = performance.now();
        state.running = true;
        state.again = false;
        FS.syncfs(false, function(error) {
            state.running = false;
            if (error) console.error("Could not save the preferences to the browser's storage (IndexedDB): " + error +
                                     ". Check that the site may store data; the next save tries again.");
            else { state.done++; state.syncedFrom = startedAt; }
            if (state.again) run();
        });
    };
    run();
});
// clang-format on

}  // namespace

void Committed(const std::filesystem::path& /*file*/) noexcept { SyncToIndexedDb(); }

}  // namespace Engine::PrefsStorage
