/*
 * Plays a level's confetti as one routine: raising LaunchBegin starts it on an enabled component,
 * it works through the batches in order, and LaunchEnd is raised once the closing pause is over.
 * Bind fills the batches from the template beforehand.
 */
#include "game/play/levels/ConfettiBehaviour.h"

#include "engine/assets/FieldBinder.h"
#include "engine/graphics/ParticleEffect.h"

namespace Game::Scripts::Behaviours {

// A launch during a launch starts over from the first batch, and the interrupted sequence does not
// reach its LaunchEnd.
void ConfettiBehaviour::OnLaunchBegin() {
    StopRoutine(_confettiRoutine);
    _confettiRoutine = StartRoutine(ConfettiRoutine());
}

Engine::Routine ConfettiBehaviour::ConfettiRoutine() {
    for (size_t i = 0; i < _batches.size(); ++i) {
        // Each delay counts from the batch before, so delays of 0, 0.5 and 0.5 play at 0, 0.5 and
        // 1 second. A delay of 0.01 or less does not yield: the batch plays in the same step.
        if (_batches[i].Delay > 0.01f) co_yield Engine::Wait::Seconds(_batches[i].Delay);
        for (auto& ref : _batches[i].Confettis) {
            if (Engine::ParticleEffect* effect = ref.Get()) {
                effect->Stop();
                effect->Clear();
                effect->Play();
            }
        }
    }
    if (_delayAfterSequence > 0.01f) co_yield Engine::Wait::Seconds(_delayAfterSequence);
    if (LaunchEnd.HasHandlers()) LaunchEnd.Raise();
}

void ConfettiBatch::Bind(Engine::FieldBinder<ConfettiBatch>& b) {
    b.Field("delay", &ConfettiBatch::Delay).Hint("game seconds");
    b.Field("effects", &ConfettiBatch::Confettis).Hint("objects with a ParticleEffect");
}

void ConfettiBehaviour::Bind(Engine::FieldBinder<ConfettiBehaviour>& b) {
    b.Type("ConfettiBehaviour");
    b.Field("delayAfterSequence", &ConfettiBehaviour::_delayAfterSequence).Hint("game seconds");
    b.Field<nlohmann::json>(
        "batches", [](ConfettiBehaviour& confetti, const nlohmann::json& list, const Engine::FieldInput& in) {
            static const Engine::FieldBinder<ConfettiBatch> batch = [] {
                Engine::FieldBinder<ConfettiBatch> binder;
                ConfettiBatch::Bind(binder);
                return binder;
            }();
            if (!list.is_array()) {
                in.Expected("a list of batches {\"delay\": seconds, \"effects\": [paths]}");
                return;
            }
            // Sized first: the batches' references are resolved into them once the template exists.
            confetti._batches.resize(list.size());
            for (size_t i = 0; i < list.size(); ++i)
                batch.Read(list[i], confetti._batches[i], in.Inside().Entry(i), in.Template(), in.Self());
        });
}

}  // namespace Game::Scripts::Behaviours
