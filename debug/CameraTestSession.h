#pragma once
// A run of the camera test: a runtime of its own with the systems the test scene needs
// (input, animation, the interface's events), the preference store of the data folder (where
// the camera choice is kept) and the test scene assets/Debug/CameraTestScene.json, with the debug
// options panel and the fake cursor over it. Used by the executable's --camera-test and by tests.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/EventSystem.h"

namespace Game::Scripts::DebugScripts {

class PlayerCameraTestBehaviour;

class CameraTestSession {
public:
    explicit CameraTestSession(std::filesystem::path dataDir);
    ~CameraTestSession();
    CameraTestSession(const CameraTestSession&) = delete;
    CameraTestSession& operator=(const CameraTestSession&) = delete;

    // Opens the store and builds the scene; false with `error` naming the problem and the fix.
    bool Start(std::string& error);
    void Frame(float deltaSeconds) { _runtime.Frame(deltaSeconds); }
    // Saves the store (the camera choice is saved as it is made; this catches the rest).
    void Save();

    [[nodiscard]] Engine::Runtime& GetRuntime() { return _runtime; }
    [[nodiscard]] PlayerCameraTestBehaviour* CameraTest();
    [[nodiscard]] Engine::GameObject* DebugOptions() const { return _debugOptions.Get(); }
    [[nodiscard]] Engine::GameObject* FakeCursor() const { return _fakeCursor.Get(); }
    [[nodiscard]] std::filesystem::path StorePath() const { return _dataDir / "prefs.db"; }

private:
    std::filesystem::path _dataDir;
    // The systems come before the runtime, so that its scene goes first; those made for the
    // runtime come after it.
    Engine::InputSystem _input;
    std::unique_ptr<Engine::PhysicsSystem> _physics;
    Engine::AnimationSystem _animation;
    Engine::ParticleSystem _particles;
    Engine::Runtime _runtime;
    std::unique_ptr<Engine::TweenSystem> _tweens;
    std::unique_ptr<Engine::UI::EventSystem> _events;
    Engine::Ref<Engine::GameObject> _scene;
    Engine::Ref<Engine::GameObject> _debugOptions;
    Engine::Ref<Engine::GameObject> _fakeCursor;
    bool _storeOpened = false;
};

}  // namespace Game::Scripts::DebugScripts
