#pragma once
// A headless UI scene for the navigation tests: a runtime with a tween system, the three
// managers on one root, and views made on demand, inactive, each on its own object and
// registered with its manager under its content type.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/tween/TweenSystem.h"
#include "sdk/log/CobLog.h"
#include "sdk/navigation/ContentManagerBase.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/navigation/PopupManager.h"

namespace NavigationTests {

class NavigationScene {
public:
    NavigationScene() { CobaltLog::CobLog::IsDebugModeOn = true; }
    ~NavigationScene() { CobaltLog::CobLog::IsDebugModeOn = false; }

    // A view of class V for `contentType`, registered with `manager`.
    template <class V>
    V& AddView(CobaltNavigation::ContentManagerBase& manager, const std::string& contentType) {
        Engine::GameObject& object = runtime.GetScene().CreateObject(contentType, &root.GetTransform());
        object.SetActive(false);
        V& view = object.template AddComponent<V>();
        view.ContentType = contentType;
        manager.AddDefinition(contentType, &view);
        return view;
    }

    void Frames(int count) { runtime.RunFrames(count, Dt); }
    // Frames until `done` holds, at most `seconds` of them; true when it held.
    template <class Predicate>
    bool RunUntil(Predicate done, float seconds) {
        return runtime.RunUntil(done, static_cast<int>(seconds / Dt) + 1, Dt);
    }
    [[nodiscard]] bool Logged(Engine::LogSeverity severity, const std::string& text) const {
        return log.Contains(severity, text);
    }

    static constexpr float Dt = 1.0f / 60.0f;

    Engine::Runtime runtime;
    Engine::TweenSystem tweens{runtime};
    Engine::LogCapture log;
    Engine::GameObject& root = runtime.GetScene().CreateObject("UI");
    CobaltNavigation::PanelManager& panels = root.AddComponent<CobaltNavigation::PanelManager>();
    CobaltNavigation::PopupManager& popups = root.AddComponent<CobaltNavigation::PopupManager>();
    CobaltNavigation::OverlayManager& overlays = root.AddComponent<CobaltNavigation::OverlayManager>();
};

}  // namespace NavigationTests
