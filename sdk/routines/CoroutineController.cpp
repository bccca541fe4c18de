/*
 * Keeps, for each runtime, a registry of routines by string key, and runs these and unregistered
 * ones on that runtime's worker. A keyed start goes through StartCoroutine, which settles the key
 * and any clash, to StartRegistered, which makes the handle, starts it, stores it and raises
 * CoroutineStarted. The entry is removed by OnCoroutineFinished when the routine ends by itself,
 * by StopCoroutine on request, or by ForgetRoutinesOf when the worker goes. The delayed actions
 * are small coroutines that wait once and then call the action.
 */
#include "sdk/routines/CoroutineController.h"

#include <fmt/format.h>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "sdk/routines/CoroutineWorker.h"

namespace CobaltCoroutine {

using CobaltLog::CobLog;
using CobaltLog::DebugLevels;

namespace {
// One runtime's registry: its keyed routines run on its worker and end with it.
struct ControllerState {
    std::unordered_map<std::string, std::shared_ptr<CobCoroutine>> Coroutines;
    Engine::Event<std::shared_ptr<CobCoroutine>> Started;
    Engine::Event<std::shared_ptr<CobCoroutine>, bool> Finished;
};
// Needs a live runtime, so a method that may be called without one, such as StopCoroutine, asks
// FindState first.
ControllerState& State() { return Engine::Runtime::Current().Context().Services.Get<ControllerState>(); }
// None when no runtime lives or this one never registered a routine: nothing runs there.
ControllerState* FindState() {
    return Engine::Runtime::HasCurrent() ? Engine::Runtime::Current().Context().Services.Find<ControllerState>()
                                         : nullptr;
}
}  // namespace

// The reference is to the live map: starting or stopping a routine while iterating over it can
// invalidate the iterators in use.
std::unordered_map<std::string, std::shared_ptr<CobCoroutine>>& CoroutineController::Coroutines() {
    return State().Coroutines;
}

const CobLog& CoroutineController::Log() {
    static const CobLog log("CoroutineController", DebugLevels::Warning);
    return log;
}

Engine::Event<std::shared_ptr<CobCoroutine>>& CoroutineController::CoroutineStarted() { return State().Started; }
Engine::Event<std::shared_ptr<CobCoroutine>, bool>& CoroutineController::CoroutineFinished() {
    return State().Finished;
}

void CoroutineController::ForgetRoutinesOf(const Engine::Component& worker) {
    ControllerState* state = FindState();
    if (!state) return;
    std::erase_if(state->Coroutines, [&](const auto& entry) {
        const Engine::Component* host = entry.second->Host();
        // A null host means that the routine's worker is already gone, so its entry is dropped
        // too; an entry hosted by another live worker stays.
        if (host != nullptr && host != &worker) return false;
        // Erasing alone would leave Running() true for whoever still holds the handle.
        entry.second->Stop();
        return true;
    });
}

std::string CoroutineController::GenerateKey(const Engine::Routine& routine) {
    // The only routine without a defining function is the none routine.
    if (!routine) return {};
    // The signature alone tells overloads apart but not two lambdas of one function, and
    // internal-linkage functions of two files may share it; the position of the definition
    // settles both, and names the routine's source in the "ALREADY exists" error.
    const Engine::SourceLocation where = routine.Definition();
    return fmt::format("{} at {}:{}:{}", Engine::PlainFunctionName(routine.Kind()), where.file_name(), where.line(),
                       where.column());
}

void CoroutineController::StartCoroutine(Engine::Routine routine, bool overrideIfExists,
                                         std::function<void(bool)> onFinished) {
    StartCoroutine(std::move(routine), Key{}, overrideIfExists, std::move(onFinished));
}

void CoroutineController::StartCoroutine(Engine::Routine routine, Key key, bool overrideIfExists,
                                         std::function<void(bool)> onFinished) {
    // Worked out before the routine is moved away below. Arguments play no part in a generated
    // key, so with Poll(1) live, starting Poll(2) without a key counts as a clash.
    const std::string resolved = key ? *key : GenerateKey(routine);
    if (Coroutines().contains(resolved)) {
        if (!overrideIfExists) {
            Log().Error(
                fmt::format("Coroutine ALREADY exists! Key: {0}\nHint: You can override it or if you want "
                            "multiple instances then give this coroutine a key!",
                            resolved));
            // The refused routine is dropped here without reaching the worker, and its onFinished
            // is not called.
            return;
        }
        Log().Info(fmt::format("Coroutine already exists! It will be OVERRIDEN! Key: {0}", resolved));
        // Frees the key before the new routine takes it. The old routine's own callback comes
        // later, when its wrapper resumes, so it can arrive after the replacement has been
        // registered.
        StopCoroutine(resolved);
    }
    StartRegistered(resolved, std::move(routine), std::move(onFinished));
}

void CoroutineController::StartRegistered(const std::string& key, Engine::Routine routine,
                                          std::function<void(bool)> onFinished) {
    Log().Debug("Coroutine will be started. Key: " + key);
    auto handle = std::make_shared<CobCoroutine>(key, std::move(routine), std::move(onFinished));
    // A plain function, removed by identity when the routine finishes; the event dies with the handle.
    handle->Finished.Subscribe(&CoroutineController::OnCoroutineFinished).Release();
    // Start comes before the registration and the event because it sets the host, which the
    // worker's CoroutineStarted handler compares with itself. The routine cannot finish before it
    // is registered, since the wrapper's first step is only a one-frame wait.
    handle->Start();
    Coroutines()[key] = handle;
    // Raised last, so that a handler already finds the key in the registry and can stop the
    // routine by it.
    CoroutineStarted().Raise(handle);
}

void CoroutineController::OnCoroutineFinished(std::shared_ptr<CobCoroutine> handle, bool isStopped) {
    handle->Finished.Unsubscribe(&CoroutineController::OnCoroutineFinished);
    // By now the key may belong to a replacement. If "poll" is overridden, the old wrapper reports
    // its stop after the new "poll" is stored, and going on from here would erase the new entry.
    if (isStopped) return;  // the stop already did the bookkeeping
    auto it = Coroutines().find(handle->Key);
    if (it == Coroutines().end()) {
        Log().Error("Coroutine does NOT exist! Key: " + handle->Key);
        return;
    }
    // Erased before the event, so that a handler finds the key free and may start a routine under
    // it.
    Coroutines().erase(it);
    CoroutineFinished().Raise(handle, false);
}

void CoroutineController::StopCoroutine(const std::string& key) {
    ControllerState* state = FindState();
    if (!state || !state->Coroutines.contains(key)) {
        Log().Error("Coroutine does NOT exist! Key: " + key);
        return;
    }
    auto it = state->Coroutines.find(key);
    // This copy keeps the handle alive once the registry lets go of it, as the event below still
    // passes it on.
    std::shared_ptr<CobCoroutine> handle = it->second;
    handle->Stop();
    state->Coroutines.erase(it);
    // Raised at once, whereas the handle's own Callback and Finished wait for the wrapper to
    // resume.
    CoroutineFinished().Raise(handle, true);
    Log().Debug("Coroutine is STOPPED! Key: " + key);
}

void CoroutineController::StopCoroutine(const Engine::Routine& routine) {
    if (!routine) return;
    StopCoroutine(GenerateKey(routine));
}

bool CoroutineController::IsCoroutineRunning(const std::string& key) {
    const ControllerState* state = FindState();
    if (!state) return false;
    auto it = state->Coroutines.find(key);
    // Being registered is not enough: the wrapper clears Running() before it calls onFinished, and
    // the entry goes only after that call. Inside onFinished this therefore gives false while the
    // key is still taken.
    return it != state->Coroutines.end() && it->second->Running();
}

// A freshly made routine will do as the argument, since just its key is used. A routine that was
// started under a key of its own is not found this way.
bool CoroutineController::IsCoroutineRunning(const Engine::Routine& routine) {
    return IsCoroutineRunning(GenerateKey(routine));
}

// Goes to the worker without a handle or wrapper, so there is no initial one-frame wait, no
// started or finished event, and nothing to stop it by.
void CoroutineController::RunUnregistered(Engine::Routine routine) {
    CoroutineWorker::Instance().StartRoutine(std::move(routine));
}

void CoroutineController::DoAfterGivenTime(float time, std::function<void()> actionToInvoke, Key key,
                                           bool overrideIfExists, bool ignoreTimeScale) {
    Engine::Routine routine =
        ignoreTimeScale ? WaitInRealtime(time, std::move(actionToInvoke)) : Wait(time, std::move(actionToInvoke));
    // A missing key is not replaced by a generated one here: all delays made by Wait share one
    // definition, so a second pending delay would be refused as a duplicate of the first.
    if (!key)
        RunUnregistered(std::move(routine));
    else
        StartCoroutine(std::move(routine), std::move(key), overrideIfExists);
}

void CoroutineController::DoAfterWallTime(float seconds, std::function<void()> actionToInvoke, Key key,
                                          bool overrideIfExists) {
    Engine::Routine routine = WaitInWallTime(seconds, std::move(actionToInvoke));
    if (!key)
        RunUnregistered(std::move(routine));
    else
        StartCoroutine(std::move(routine), std::move(key), overrideIfExists);
}

void CoroutineController::DoAfterCondition(std::function<bool()> predicate, std::function<void()> actionToInvoke,
                                           Key key) {
    Engine::Routine routine = WaitUntil(std::move(predicate), std::move(actionToInvoke));
    if (!key)
        RunUnregistered(std::move(routine));
    else
        StartRegistered(*key, std::move(routine), {});
}

void CoroutineController::DoAfterFixedStep(std::function<void()> actionToInvoke, Key key, bool ignoreTimeScale) {
    // Read once at the call; a later change of the fixed step does not alter a wait already begun.
    const float step = Engine::Time::FixedDeltaTime();
    Engine::Routine routine =
        ignoreTimeScale ? WaitInRealtime(step, std::move(actionToInvoke)) : Wait(step, std::move(actionToInvoke));
    if (!key)
        RunUnregistered(std::move(routine));
    else
        StartRegistered(*key, std::move(routine), {});
}

// The parameters are taken by value because the coroutine outlives the call: its frame keeps the
// copies until the wait ends, where references could dangle.
Engine::Routine CoroutineController::Wait(float time, std::function<void()> action) {
    co_yield Engine::Wait::Seconds(time);
    // Calling an empty std::function throws, so a delay without an action just ends.
    if (action) action();
}

Engine::Routine CoroutineController::WaitInRealtime(float time, std::function<void()> action) {
    co_yield Engine::Wait::RealSeconds(time);
    if (action) action();
}

Engine::Routine CoroutineController::WaitInWallTime(float time, std::function<void()> action) {
    co_yield Engine::Wait::WallSeconds(time);
    if (action) action();
}

Engine::Routine CoroutineController::WaitUntil(std::function<bool()> predicate, std::function<void()> action) {
    co_yield Engine::Wait::Until(std::move(predicate));
    if (action) action();
}

}  // namespace CobaltCoroutine
