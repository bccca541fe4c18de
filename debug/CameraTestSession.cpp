/*
 * Assembles a runtime, fills it with one scene and ties the process-wide preference store to the
 * session's lifetime. The constructor only wires up the systems; Start does all that can fail, in
 * the order component registration, store, scene, options panel, cursor. It stops at the first
 * failure, and what was made by then stays until the session is destroyed, except a store that
 * another copy holds, which is closed at once.
 */
#include "debug/CameraTestSession.h"

#include <fmt/format.h>

#include "debug/DebugTools.h"
#include "debug/PlayerCameraTestBehaviour.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Scene.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/UiComponents.h"

namespace Game::Scripts::DebugScripts {

// _physics needs the runtime to be constructed, yet is declared before it so as to outlive its
// scene; hence a pointer filled in here.
CameraTestSession::CameraTestSession(std::filesystem::path dataDir) : _dataDir(std::move(dataDir)) {
    _runtime.AddSystem(_input);
    // The fighter's template carries the play's physics components; the world stays empty of
    // anything that moves them.
    _physics = std::make_unique<Engine::PhysicsSystem>(_runtime);
    _runtime.AddSystem(_animation);
    _runtime.AddSystem(_particles);
    _tweens = std::make_unique<Engine::TweenSystem>(_runtime);
    _events = std::make_unique<Engine::UI::EventSystem>(_runtime);
}

// Runs before the members are destroyed, so the scene is torn down with the store already closed.
CameraTestSession::~CameraTestSession() {
    if (_storeOpened && Engine::Preferences::IsOpen()) Engine::Preferences::Close();
}

bool CameraTestSession::Start(std::string& error) {
    // The scene is the fighter's look and animation only, so the engine's own components build it.
    Engine::RegisterGraphicsComponents();
    Engine::RegisterAnimationComponents();
    Engine::UI::RegisterUiComponents();
    RegisterDebugComponents();

    Engine::Preferences& prefs = Engine::Preferences::Open(StorePath());
    // Set before the checks, so that any later failure leaves the closing to the destructor.
    _storeOpened = true;
    if (!prefs.InUseBy().empty()) {
        error = fmt::format(
            "the data folder {} is in use by {}; close that copy, or pass another --data-dir for the camera test",
            _dataDir.string(), prefs.InUseBy());
        Engine::Preferences::Close();
        // Cleared so that Save and the destructor leave alone a store this session no longer
        // holds.
        _storeOpened = false;
        return false;
    }

    constexpr const char* SceneAsset = "Debug/CameraTestScene";
    std::string problem;
    Engine::GameObject* scene = Engine::Instantiate(SceneAsset, nullptr, &problem);
    if (!scene) {
        error = "the camera test's scene " + Engine::Resources::DescribeFile(SceneAsset) +
                " cannot be built: " + problem + "; fix the file or reinstall the assets folder";
        return false;
    }
    _scene = Engine::Ref<Engine::GameObject>(scene);
    if (!CameraTest()) {
        error = "the camera test's scene " + Engine::Resources::DescribeFile(SceneAsset) +
                " has no PlayerCameraTestBehaviour; add one to its fighter";
        return false;
    }
    Engine::GameObject* options = AddDebugOptions(error);
    if (!options) return false;
    _debugOptions = Engine::Ref<Engine::GameObject>(options);
    Engine::GameObject* cursor = AddFakeCursor(error);
    if (!cursor) return false;
    _fakeCursor = Engine::Ref<Engine::GameObject>(cursor);
    return true;
}

void CameraTestSession::Save() {
    if (_storeOpened && Engine::Preferences::IsOpen()) Engine::Preferences::Instance().Save();
}

// Searches on every call instead of caching, so it gives null before Start.
PlayerCameraTestBehaviour* CameraTestSession::CameraTest() {
    const auto found = _runtime.GetScene().FindAll<PlayerCameraTestBehaviour>(true);
    return found.empty() ? nullptr : found.front();
}

}  // namespace Game::Scripts::DebugScripts
