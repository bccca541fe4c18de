#pragma once
// The frame loop and the owner of the scene and the routine scheduler.
//
// Order of work inside one frame (Frame):
//   1. time: advance real and game time (game time by delta x time scale, slowed by a hit-stop)
//   2. systems' PollInput (input devices or scripted input)
//   3. fixed steps (as many as the scaled time allows): components' OnFixedUpdate, then the
//      systems' PrepareFixedStep (animation poses the bones for this step), then their
//      FixedStep (physics step, contact delivery). Whatever decides a duel (animated swords,
//      contacts) therefore advances in the same steps at any frame rate.
//   4. OnStart of components that have not started, then OnUpdate of every live component
//   5. routines: next-frame waits, timed waits that are due, predicate waits
//   6. systems' AfterUpdate (particles, tweens)
//   7. end of frame: end-of-frame waits, destruction of objects that are due, memory release
//   8. systems' Render, then the render-end hooks of services (the debug-draw list starts a new
//      frame: the one-frame shapes just drawn are dropped, timed ones count down)
//   9. frame-end hooks: process-wide work of services that gather what the frame asked for
//      and finish it once (the preference store commits the frame's saves in one transaction)
//
// The runtime owns the engine-wide state (EngineContext: time, input, layers, and the slots where
// each service keeps its own: clocks, the live animator and effect lists, the debug-draw list,
// lighting, screen, cameras, renderers, canvases) and hands it to its systems and to its scene's
// components. The static facades (Time, Input, Layers, ...) use the current
// runtime: the one whose Frame() (or teardown) is running, else the most recently constructed
// one that still lives. Two runtimes may live in one process; each frame sees its own state.

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/RoutineScheduler.h"

namespace Engine {

struct EngineContext;
class Runtime;

// An engine service that takes part in the frame (physics, input, animation, rendering).
class FrameSystem {
public:
    FrameSystem() = default;
    FrameSystem(const FrameSystem&) = delete;
    FrameSystem& operator=(const FrameSystem&) = delete;
    // Leaves its runtime, if it is still in one: systems and runtimes may go in either order.
    virtual ~FrameSystem();
    virtual void PollInput() {}
    // Every system's PrepareFixedStep runs before any system's FixedStep of the same step.
    virtual void PrepareFixedStep(float /*fixedDeltaTime*/) {}
    virtual void FixedStep(float /*fixedDeltaTime*/) {}
    virtual void AfterUpdate(float /*deltaTime*/) {}
    virtual void EndOfFrame() {}
    virtual void Render() {}

    // The runtime it was added to; none before AddSystem, after RemoveSystem or once the
    // runtime is gone.
    [[nodiscard]] Runtime* OwningRuntime() const { return _runtime; }

private:
    friend class Runtime;
    Runtime* _runtime = nullptr;
};

struct RuntimeSettings {
    float FixedDeltaTime = 1.0f / 60.0f;  // physics step in game seconds
    float MaxFrameDelta = 0.1f;  // longer real frames (a stall, a debugger) are clamped
    int MaxFixedStepsPerFrame = 8;  // keeps a slow machine from spiralling
};

class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime whose Frame() is running, else the most recently constructed live one.
    [[nodiscard]] static Runtime& Current();
    [[nodiscard]] static bool HasCurrent() { return s_framing != nullptr || !s_live.empty(); }

    // True while a Frame() of any runtime runs (not in a runtime's teardown, not between frames).
    [[nodiscard]] static bool InFrame() { return s_frameDepth > 0; }
    // A function run at the end of every frame, after Render, also when the frame is left by an
    // exception; a frame run inside another frame leaves it to the outer one. A service above the
    // core installs its hook once (adding it again does nothing), so the core knows no service.
    using FrameEndHook = void (*)() noexcept;
    static void AddFrameEndHook(FrameEndHook hook);
    // A function run for a runtime at the end of each of its frames, after its systems' Render
    // (the debug-draw list starts its next frame). Installed once for the process like a
    // frame-end hook; it finds its service's state in the runtime's slots.
    using RenderEndHook = void (*)(Runtime& runtime) noexcept;
    static void AddRenderEndHook(RenderEndHook hook);

    [[nodiscard]] EngineContext& Context() { return *_context; }
    [[nodiscard]] Scene& GetScene() { return _scene; }
    [[nodiscard]] RoutineScheduler& Routines() { return _routines; }
    [[nodiscard]] const RuntimeSettings& Settings() const { return _settings; }

    // Systems are not owned; they take part in the order they were added. A system belongs to
    // one runtime at a time: adding it here takes it out of any other.
    void AddSystem(FrameSystem& system);
    void RemoveSystem(FrameSystem& system);
    // The first added system of type T, or none.
    template <class T>
    [[nodiscard]] T* FindSystem() const {
        for (FrameSystem* system : _systems)
            if (auto* found = dynamic_cast<T*>(system)) return found;
        return nullptr;
    }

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
    // Makes this runtime current for a scope (a frame, the teardown).
    class CurrentScope {
    public:
        explicit CurrentScope(Runtime& runtime) : _outer(s_framing) { s_framing = &runtime; }
        ~CurrentScope() { s_framing = _outer; }
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Runtime* _outer;
    };

    // Counts the frames running (one, or more when a frame runs another runtime's frame).
    class FrameDepth {
    public:
        FrameDepth() { ++s_frameDepth; }
        ~FrameDepth();
        FrameDepth(const FrameDepth&) = delete;
        FrameDepth& operator=(const FrameDepth&) = delete;
    };

    // A hit-stop begun in the fixed step just run slows the part of the frame not stepped yet.
    void SlowRestOfFrame();

    static inline Runtime* s_framing = nullptr;
    static inline int s_frameDepth = 0;
    static std::vector<FrameEndHook>& FrameEndHooks();
    static std::vector<RenderEndHook>& RenderEndHooks();
    static inline std::vector<Runtime*> s_live;  // construction order
    std::unique_ptr<EngineContext> _context;  // first: everything below may use it while it goes
    RuntimeSettings _settings;
    RoutineScheduler _routines;  // declared before the scene: the scene's teardown stops routines
    Scene _scene;
    std::vector<FrameSystem*> _systems;
    double _fixedAccumulator = 0.0;
};

}  // namespace Engine
