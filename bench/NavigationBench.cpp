// A full panel change: the open panel closes, and one fixed step of real time later the next
// opens (the frames in between included), with a popup and an overlay open over the panels.
// Also the cost of a frame in which the screens only stay open.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/tween/TweenSystem.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/navigation/PopupManager.h"
#include "sdk/navigation/Samples/SampleViews.h"

namespace {

using namespace CobaltNavigation;

struct NavigationBenchScene {
    NavigationBenchScene() {
        for (const char* type : {"InGamePanel", "GameOverPanel"}) Add<Samples::MyPanel>(panels, type);
        Add<Samples::MyPopup>(popups, "Settings");
        Add<Samples::MyOverlay>(overlays, "LoadingOverlay");
        panels.ChangePanel("InGamePanel");
        popups.Register("Settings");
        overlays.Open("LoadingOverlay");
        runtime.RunFrames(60);
    }
    template <class V>
    void Add(ContentManagerBase& manager, const char* type) {
        Engine::GameObject& object = runtime.GetScene().CreateObject(type, &root.GetTransform());
        object.SetActive(false);
        V& view = object.AddComponent<V>();
        view.ContentType = type;
        manager.AddDefinition(type, &view);
    }

    Engine::Runtime runtime;
    Engine::TweenSystem tweens{runtime};
    Engine::GameObject& root = runtime.GetScene().CreateObject("UI");
    PanelManager& panels = root.AddComponent<PanelManager>();
    PopupManager& popups = root.AddComponent<PopupManager>();
    OverlayManager& overlays = root.AddComponent<OverlayManager>();
};

// One change, InGamePanel <-> GameOverPanel, run to the frame in which the new panel is open
// (two frames of 1/60 s at the default fixed step); reports the frames it took.
void BM_NavigationPanelChange(benchmark::State& state) {
    Engine::Log::SetEchoToStderr(false);  // the popup manager warns once: no canvas in this scene
    NavigationBenchScene scene;
    const std::string types[2] = {"InGamePanel", "GameOverPanel"};
    int next = 1;
    int64_t frames = 0;
    for (auto _ : state) {
        const std::string& type = types[next];
        scene.panels.ChangePanel(type);
        while (!scene.panels.CompareActiveContentType(type)) {
            scene.runtime.Frame(1.0f / 60.0f);
            ++frames;
        }
        next = 1 - next;
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    Engine::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_NavigationPanelChange)->Unit(benchmark::kMicrosecond);

// A frame with a panel, a popup and an overlay open and nothing changing.
void BM_NavigationIdleFrame(benchmark::State& state) {
    Engine::Log::SetEchoToStderr(false);
    NavigationBenchScene scene;
    for (auto _ : state) scene.runtime.Frame(1.0f / 60.0f);
    Engine::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_NavigationIdleFrame)->Unit(benchmark::kNanosecond);

}  // namespace
