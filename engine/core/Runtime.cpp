#include "engine/core/Runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/EngineContext.h"

namespace Engine {

FrameSystem::~FrameSystem() {
    if (_runtime) _runtime->RemoveSystem(*this);
}

Runtime::Runtime(RuntimeSettings settings)
    : _context(std::make_unique<EngineContext>()), _settings(settings), _scene(*this) {
    _context->Time.SetFixedDeltaTime(settings.FixedDeltaTime);
    s_live.push_back(this);
}

Runtime::~Runtime() {
    {
        // Components' teardown hooks see this runtime's state, whichever runtime is newer.
        CurrentScope current(*this);
        _scene.Clear();
        _routines.Clear();
        // Services leave while this runtime is still current, after every component that used them.
        _context->Services.Clear();
    }
    for (FrameSystem* system : _systems) system->_runtime = nullptr;
    std::erase(s_live, this);
}

Runtime& Runtime::Current() {
    // A runtime set as current by a scope wins over the newest one, so hooks run inside Frame
    // reach their own runtime's state even when several exist.
    if (s_framing) return *s_framing;
    if (s_live.empty()) {
        std::fputs(
            "No engine Runtime exists: construct an Engine::Runtime before using scene objects, routines, "
            "time, input, layers, clocks or debug drawing.\n",
            stderr);
        std::abort();
    }
    return *s_live.back();
}

void Runtime::AddSystem(FrameSystem& system) {
    if (system._runtime == this) return;
    // A system belongs to one runtime at a time, so adding it here first takes it out of the
    // previous one.
    if (system._runtime) system._runtime->RemoveSystem(system);
    system._runtime = this;
    _systems.push_back(&system);
}

void Runtime::RemoveSystem(FrameSystem& system) {
    if (system._runtime != this) return;
    system._runtime = nullptr;
    std::erase(_systems, &system);
}

std::vector<Runtime::FrameEndHook>& Runtime::FrameEndHooks() {
    static std::vector<FrameEndHook> hooks;
    return hooks;
}

void Runtime::AddFrameEndHook(FrameEndHook hook) {
    std::vector<FrameEndHook>& hooks = FrameEndHooks();
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

std::vector<Runtime::RenderEndHook>& Runtime::RenderEndHooks() {
    static std::vector<RenderEndHook> hooks;
    return hooks;
}

void Runtime::AddRenderEndHook(RenderEndHook hook) {
    std::vector<RenderEndHook>& hooks = RenderEndHooks();
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

Runtime::FrameDepth::~FrameDepth() {
    if (--s_frameDepth > 0) return;
    // Index loop: a hook may add another.
    std::vector<FrameEndHook>& hooks = FrameEndHooks();
    for (size_t i = 0; i < hooks.size(); ++i) hooks[i]();
}

void Runtime::Frame(float realDeltaSeconds) {
    // Declared first, so the hooks run once this runtime is no longer the one framing.
    FrameDepth depth;
    CurrentScope current(*this);
    FrameTime& time = _context->Time;
    const float unscaled = std::clamp(realDeltaSeconds, 0.0f, _settings.MaxFrameDelta);
    // The real time of this frame that falls inside a hit-stop runs at the stop's scale.
    const double held = std::min<double>(unscaled, time._hitStopLeft);
    time._hitStopLeft -= held;
    const float scaled =
        static_cast<float>(((static_cast<double>(unscaled) - held) + held * time._hitStopScale) * time._timeScale);
    time._unscaledDeltaTime = unscaled;
    time._deltaTime = scaled;
    time._realTime += unscaled;
    time._gameTime += scaled;
    ++time._frameCount;
    _routines.BeginFrame(time._frameCount, time._gameTime, time._realTime);

    // Index loops over systems: a system may add another.
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->PollInput();

    const double fixed = time._fixedDeltaTime;
    _fixedAccumulator += scaled;
    int steps = 0;
    // A small tolerance keeps exact multiples (headless 1/60 frames) from losing a step to rounding.
    while (_fixedAccumulator + 1e-7 >= fixed && steps < _settings.MaxFixedStepsPerFrame) {
        _fixedAccumulator -= fixed;
        ++steps;
        time._inFixedStep = true;
        _scene.FixedUpdateAll();
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->PrepareFixedStep(static_cast<float>(fixed));
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->FixedStep(static_cast<float>(fixed));
        time._inFixedStep = false;
        if (time._hitStopBegun) SlowRestOfFrame();
    }
    if (steps == _settings.MaxFixedStepsPerFrame) _fixedAccumulator = std::min(_fixedAccumulator, fixed);
    if (_fixedAccumulator < 0.0) _fixedAccumulator = 0.0;

    _scene.StartPending();
    _scene.UpdateAll();
    _routines.ResumeDue(time._gameTime, time._realTime);
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->AfterUpdate(time._deltaTime);

    _routines.ResumeEndOfFrame();
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->EndOfFrame();
    _scene.EndOfFrame(time._gameTime);

    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->Render();
    // Index loop: a hook may add another.
    std::vector<RenderEndHook>& renderEnd = RenderEndHooks();
    for (size_t i = 0; i < renderEnd.size(); ++i) renderEnd[i](*this);
}

void Runtime::SlowRestOfFrame() {
    FrameTime& time = _context->Time;
    time._hitStopBegun = false;
    if (time._timeScale <= 0.0f) return;
    // The game time of this frame not stepped yet was counted at full speed; the stop begun in
    // the step just run covers it (or its first part), as it would had the frame ended here.
    const double rest = _fixedAccumulator / time._timeScale;  // real seconds
    const double held = std::min(rest, time._hitStopLeft);
    const double lost = held * (1.0 - time._hitStopScale) * time._timeScale;
    time._hitStopLeft -= held;
    _fixedAccumulator -= lost;
    time._gameTime -= lost;
    time._deltaTime = static_cast<float>(std::max(0.0, static_cast<double>(time._deltaTime) - lost));
}

void Runtime::RunFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count; ++i) Frame(deltaSeconds);
}

// The facades over the current runtime's state.
FrameTime& Time::Current() { return Runtime::Current().Context().Time; }
LayerNames& Layers::Current() { return Runtime::Current().Context().Layers; }

}  // namespace Engine
