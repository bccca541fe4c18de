/*
 * Keeps a component's enabled flag in step with its OnEnable and OnDisable hooks, and hosts
 * routines on its behalf. The runtime's scheduler runs the routines; the component holds just
 * their handles, so that StopAllRoutines can end them together. The runtime is reached through the
 * owning object and its scene, so _gameObject must be set before a routine is started.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {

Transform& Component::GetTransform() const { return _gameObject->GetTransform(); }
const std::string& Component::Name() const { return _gameObject->Name(); }
Runtime& Component::GetRuntime() const { return _gameObject->OwningScene().GetRuntime(); }

bool Component::IsActiveAndEnabled() const {
    return _enabled && !_destroying && _gameObject && _gameObject->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _destroying) return;
    _enabled = enabled;
    // On an inactive object only the flag changes; no hook runs here.
    if (!_gameObject->ActiveInHierarchy()) return;
    if (enabled && !_live) {
        if (!_created) {
            _created = true;
            OnCreate();
        }
        // Set before the hook, so that an OnEnable which disables its own component still gets the
        // matching OnDisable.
        _live = true;
        OnEnable();
    } else if (!enabled && _live) {
        _live = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (_destroying || !_gameObject->ActiveInHierarchy()) {
        Log::Error("Routine " + std::string(routine.Kind()) + " could not be started because the object \"" +
                   _gameObject->Name() + "\" is inactive. Activate it first.");
        return {};
    }
    RoutineScheduler& scheduler = GetRuntime().Routines();
    const RoutineHandle handle = scheduler.Start(std::move(routine));
    if (handle.IsNone()) return handle;
    // Forget ended routines now and then (amortised so that hosts of many routines stay cheap),
    // and always before the list would have to grow.
    if (_routines.size() >= 2 * _routinesAtLastPrune + 8 || _routines.size() == _routines.capacity()) {
        std::erase_if(_routines, [&](RoutineHandle h) { return !scheduler.IsRunning(h); });
        // Sets the next size threshold: 10 survivors give 2 * 10 + 8 = 28 entries.
        _routinesAtLastPrune = _routines.size();
    }
    _routines.push_back(handle);
    return handle;
}

void Component::StopRoutine(RoutineHandle handle) {
    if (_gameObject) GetRuntime().Routines().Stop(handle);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return _gameObject && GetRuntime().Routines().IsRunning(handle);
}

void Component::StopAllRoutines() {
    if (_routines.empty() || !_gameObject) return;
    RoutineScheduler& scheduler = GetRuntime().Routines();
    std::vector<RoutineHandle> routines;
    // Empties the member list first, so the loop does not depend on _routines staying unchanged
    // while routines are stopped.
    routines.swap(_routines);
    for (RoutineHandle h : routines) scheduler.Stop(h);
    _routinesAtLastPrune = 0;
}

}  // namespace Engine
