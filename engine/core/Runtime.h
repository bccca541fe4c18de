#pragma once
// The frame loop and the owner of the scene and the routine scheduler.
//
// Order of work inside one frame (Frame):
//   1. time: advance real and game time (game time by delta x time scale)
//   2. systems' PollInput (input devices or scripted input)
//   3. fixed steps (as many as the scaled time allows): components' OnFixedUpdate, then the
//      systems' PrepareFixedStep (animation poses the bones for this step), then their
//      FixedStep (physics step, contact delivery). Whatever decides a duel (animated swords,
//      contacts) therefore advances in the same steps at any frame rate.
//   4. OnStart of components that have not started, then OnUpdate of every live component
//   5. routines: next-frame waits, timed waits that are due, predicate waits
//   6. systems' AfterUpdate (particles, tweens)
//   7. end of frame: end-of-frame waits, destruction of objects that are due, memory release
//   8. systems' Render, then a new debug-draw frame (the one-frame shapes just drawn are
//      dropped, timed ones count down)
// One Runtime is current at a time (the most recently constructed one that still lives).

#include <vector>

#include "engine/core/Scene.h"
#include "engine/routines/RoutineScheduler.h"

namespace Engine {

// An engine service that takes part in the frame (physics, input, animation, rendering).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void PollInput() {}
    // Every system's PrepareFixedStep runs before any system's FixedStep of the same step.
    virtual void PrepareFixedStep(float /*fixedDeltaTime*/) {}
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    virtual void AfterUpdate(float /*deltaTime*/) {}
    virtual void EndOfFrame() {}
    virtual void Render() {}
};

struct RuntimeSettings {
    float FixedDeltaTime = 1.0f / 60.0f;  // physics step in game seconds
    float MaxFrameDelta = 0.1f;           // longer real frames (a stall, a debugger) are clamped
    int MaxFixedStepsPerFrame = 8;        // keeps a slow machine from spiralling
};

class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    [[nodiscard]] static Runtime& Current();
    [[nodiscard]] static bool HasCurrent() { return s_current != nullptr; }

    [[nodiscard]] Scene& GetScene() { return _scene; }
    [[nodiscard]] RoutineScheduler& Routines() { return _routines; }
    [[nodiscard]] const RuntimeSettings& Settings() const { return _settings; }

    // Systems are not owned; they take part in the order they were added.
    void AddSystem(FrameSystem& system);
    void RemoveSystem(FrameSystem& system);

    // One frame of `realDeltaSeconds` (clamped to MaxFrameDelta).
    void Frame(float realDeltaSeconds);
    // Headless: `count` frames of exactly `deltaSeconds` each.
    void RunFrames(int count, float deltaSeconds = 1.0f / 60.0f);
    // Runs frames until `done` holds or `maxFrames` have run; true when `done` held.
    template <class Predicate>
    bool RunUntil(Predicate done, int maxFrames, float deltaSeconds = 1.0f / 60.0f) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(deltaSeconds);
        }
        return done();
    }

private:
    static inline Runtime* s_current = nullptr;
    Runtime* _previous = nullptr;
    RuntimeSettings _settings;
    RoutineScheduler _routines;  // declared before the scene: the scene's teardown stops routines
    Scene _scene;
    std::vector<FrameSystem*> _systems;
    double _fixedAccumulator = 0.0;
};

}  // namespace Engine
