#pragma once
// Lets plain objects run routines and delayed actions on the shared worker, and address a
// running routine by a string key: start it, refuse or replace a second one under the same
// key, stop it, ask whether it still runs.
//
//   CoroutineController::StartCoroutine(Poll(), "poll");            // keyed
//   CoroutineController::DoAfterGivenTime(1.0f, [] { Retry(); });   // unkeyed, cannot be stopped
//
// The registry and its events belong to the current runtime, whose worker runs the routines:
// keys are unique within a runtime, and a runtime that goes takes its routines and keys along.
// With no runtime alive nothing runs: IsCoroutineRunning is false and StopCoroutine logs that the
// key does not exist; every other call needs a runtime (Engine::Runtime::Current stops the
// process with a message naming the fix).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "sdk/routines/CobCoroutine.h"
#include "sdk/log/CobLog.h"

namespace CobaltCoroutine {

using Key = std::optional<std::string>;  // none: the key generated from the routine

class CoroutineController {
public:
    // The current runtime's registry of live keyed routines: at most one per key.
    static std::unordered_map<std::string, std::shared_ptr<CobCoroutine>>& Coroutines();
    static const CobaltLog::CobLog& Log();

    // Raised after a keyed routine is registered / when it leaves the registry (handle, isStopped).
    static Engine::Event<std::shared_ptr<CobCoroutine>>& CoroutineStarted();
    static Engine::Event<std::shared_ptr<CobCoroutine>, bool>& CoroutineFinished();

    static void StartCoroutine(Engine::Routine routine, bool overrideIfExists = false,
                               std::function<void(bool)> onFinished = {});
    static void StartCoroutine(Engine::Routine routine, Key key, bool overrideIfExists = false,
                               std::function<void(bool)> onFinished = {});
    // Keeps a string literal key from converting to the bool of the unkeyed form.
    static void StartCoroutine(Engine::Routine routine, const char* key, bool overrideIfExists = false,
                               std::function<void(bool)> onFinished = {}) {
        StartCoroutine(std::move(routine), Key(key), overrideIfExists, std::move(onFinished));
    }

    static void StopCoroutine(const std::string& key);
    static void StopCoroutine(const char* key) { StopCoroutine(std::string(key)); }
    // Stops by the key generated from `routine` (used only for its identity); nothing for none.
    static void StopCoroutine(const Engine::Routine& routine);

    static bool IsCoroutineRunning(const std::string& key);
    static bool IsCoroutineRunning(const char* key) { return IsCoroutineRunning(std::string(key)); }
    static bool IsCoroutineRunning(const Engine::Routine& routine);

    static void DoAfterGivenTime(float time, std::function<void()> actionToInvoke, Key key = std::nullopt,
                                 bool overrideIfExists = false, bool ignoreTimeScale = true);
    // As DoAfterGivenTime, timed by the wall clock: for waits on the outside world (retrying a
    // tracker), which keep their rhythm whatever the frames simulate.
    static void DoAfterWallTime(float seconds, std::function<void()> actionToInvoke, Key key = std::nullopt,
                                bool overrideIfExists = false);
    static void DoAfterCondition(std::function<bool()> predicate, std::function<void()> actionToInvoke,
                                 Key key = std::nullopt);
    static void DoAfterFixedStep(std::function<void()> actionToInvoke, Key key = std::nullopt,
                                 bool ignoreTimeScale = true);

    // The defining function's signature and the position of its definition
    // ("Engine::Routine Game::Stage::ArrivalCheck(float) at game/play/levels/Stage.cpp:88:1"): equal for
    // every routine of one routine function or lambda, distinct across definitions (overloads
    // and the lambdas of one function included), empty for the none routine.
    static std::string GenerateKey(const Engine::Routine& routine);

private:
    friend class CoroutineWorker;
    // Drops the registrations of routines that ran on `worker`, which is going with its runtime
    // (its routines end with it, unfinished): their keys are free again and nothing is raised.
    static void ForgetRoutinesOf(const Engine::Component& worker);
    static void StartRegistered(const std::string& key, Engine::Routine routine, std::function<void(bool)> onFinished);
    static void OnCoroutineFinished(std::shared_ptr<CobCoroutine> handle, bool isStopped);
    static void RunUnregistered(Engine::Routine routine);

    static Engine::Routine Wait(float time, std::function<void()> action);
    static Engine::Routine WaitInRealtime(float time, std::function<void()> action);
    static Engine::Routine WaitInWallTime(float time, std::function<void()> action);
    static Engine::Routine WaitUntil(std::function<bool()> predicate, std::function<void()> action);
};

// Call-site conveniences that forward to the controller.
namespace EnumeratorExtensions {
inline void StartCoroutine(Engine::Routine routine, bool overrideIfExists = false,
                           std::function<void(bool)> onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), overrideIfExists, std::move(onFinished));
}
inline void StartCoroutine(Engine::Routine routine, const std::string& key, bool overrideIfExists = false,
                           std::function<void(bool)> onFinished = {}) {
    CoroutineController::StartCoroutine(std::move(routine), Key(key), overrideIfExists, std::move(onFinished));
}
inline void StopCoroutine(const Engine::Routine& routine) { CoroutineController::StopCoroutine(routine); }
// Stops by `key` alone; the routine is ignored.
inline void StopCoroutine(const Engine::Routine& /*routine*/, const std::string& key) {
    CoroutineController::StopCoroutine(key);
}
}  // namespace EnumeratorExtensions

namespace ActionExtensions {
inline void DoAfterGivenTime(std::function<void()> action, float time, Key key = std::nullopt) {
    CoroutineController::DoAfterGivenTime(time, std::move(action), std::move(key), false, true);
}
}  // namespace ActionExtensions

}  // namespace CobaltCoroutine
