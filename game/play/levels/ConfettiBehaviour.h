#pragma once
// Confetti launched when a level is won: batches of particle effects played one after another.

#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/graphics/ParticleEffect.h"

namespace Game::Scripts::Behaviours {

struct ConfettiBatch {
    std::vector<Engine::Ref<Engine::ParticleEffect>> Confettis;
    float Delay = 0.0f;  // seconds of game time before the batch plays

    // Template fields of a batch: "delay", "effects" (paths from the confetti object).
    static void Bind(Engine::FieldBinder<ConfettiBatch>& binder);
};

// The confetti's class-level events, per runtime.
struct ConfettiEvents {
    Engine::Event<> LaunchBegin;
    Engine::Event<> LaunchEnd;
};

class ConfettiBehaviour : public Engine::Component {
public:
    static constexpr Engine::RuntimeEvent<&ConfettiEvents::LaunchBegin> LaunchBegin{};
    static constexpr Engine::RuntimeEvent<&ConfettiEvents::LaunchEnd> LaunchEnd{};

    // Template fields: "batches" ({"delay": seconds, "effects": [paths]}, played in order) and
    // "delayAfterSequence" (seconds before LaunchEnd).
    static void Bind(Engine::FieldBinder<ConfettiBehaviour>& binder);

    void AddBatch(ConfettiBatch batch) { _batches.push_back(std::move(batch)); }
    void SetDelayAfterSequence(float seconds) { _delayAfterSequence = seconds; }

    // True when an enabled confetti component listens.
    [[nodiscard]] static bool SceneHasConfetti() { return LaunchBegin.HasHandlers(); }
    static void Launch() {
        if (SceneHasConfetti()) LaunchBegin.Raise();
    }
    [[nodiscard]] bool IsLaunching() const { return IsRoutineRunning(_confettiRoutine); }

protected:
    void OnEnable() override { _launchBegin = LaunchBegin.Subscribe(this, &ConfettiBehaviour::OnLaunchBegin); }
    void OnDisable() override { LaunchBegin.Unsubscribe(this, &ConfettiBehaviour::OnLaunchBegin); }

private:
    void OnLaunchBegin();
    Engine::Routine ConfettiRoutine();

    std::vector<ConfettiBatch> _batches;
    float _delayAfterSequence = 0.0f;
    Engine::RoutineHandle _confettiRoutine;
    Engine::Subscription _launchBegin;  // also removed by identity when disabled
};

}  // namespace Game::Scripts::Behaviours
