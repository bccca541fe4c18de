#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Time.h"
#include "engine/debugdraw/DebugDraw.h"

namespace Engine {

Runtime::Runtime(RuntimeSettings settings) : _previous(s_current), _settings(settings) {
    Time::Reset();
    Time::SetFixedDeltaTime(settings.FixedDeltaTime);
    s_current = this;
}

Runtime::~Runtime() {
    _scene.Clear();
    _routines.Clear();
    if (s_current == this) s_current = _previous;
}

Runtime& Runtime::Current() {
    assert(s_current && "No engine Runtime exists: construct one before using scene objects or routines");
    return *s_current;
}

void Runtime::AddSystem(FrameSystem& system) {
    if (std::find(_systems.begin(), _systems.end(), &system) == _systems.end()) _systems.push_back(&system);
}

void Runtime::RemoveSystem(FrameSystem& system) { std::erase(_systems, &system); }

void Runtime::Frame(float realDeltaSeconds) {
    const float unscaled = std::clamp(realDeltaSeconds, 0.0f, _settings.MaxFrameDelta);
    const float scaled = unscaled * Time::s_timeScale;
    Time::s_unscaledDeltaTime = unscaled;
    Time::s_deltaTime = scaled;
    Time::s_realTime += unscaled;
    Time::s_gameTime += scaled;
    ++Time::s_frameCount;
    _routines.BeginFrame(Time::s_frameCount, Time::s_gameTime, Time::s_realTime);

    // Index loops over systems: a system may add another.
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->PollInput();

    const double fixed = Time::s_fixedDeltaTime;
    _fixedAccumulator += scaled;
    int steps = 0;
    // A small tolerance keeps exact multiples (headless 1/60 frames) from losing a step to rounding.
    while (_fixedAccumulator + 1e-7 >= fixed && steps < _settings.MaxFixedStepsPerFrame) {
        _fixedAccumulator -= fixed;
        ++steps;
        Time::s_inFixedStep = true;
        _scene.FixedUpdateAll();
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->PrepareFixedStep(static_cast<float>(fixed));
        for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->FixedStep(static_cast<float>(fixed));
        Time::s_inFixedStep = false;
    }
    if (steps == _settings.MaxFixedStepsPerFrame) _fixedAccumulator = std::min(_fixedAccumulator, fixed);
    if (_fixedAccumulator < 0.0) _fixedAccumulator = 0.0;

    _scene.StartPending();
    _scene.UpdateAll();
    _routines.ResumeDue(Time::s_gameTime, Time::s_realTime);
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->AfterUpdate(scaled);

    _routines.ResumeEndOfFrame();
    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->EndOfFrame();
    _scene.EndOfFrame(Time::s_gameTime);

    for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->Render();
    // This frame's one-frame debug shapes have been drawn; timed ones count down in game time.
    DebugDraw::BeginFrame(scaled);
}

void Runtime::RunFrames(int count, float deltaSeconds) {
    for (int i = 0; i < count; ++i) Frame(deltaSeconds);
}

}  // namespace Engine
