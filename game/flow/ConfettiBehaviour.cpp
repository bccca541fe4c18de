/*
 * Plays batches of particle effects in order, each after its own delay, then waits a final delay
 * and raises LaunchEnd. Launching again stops the running sequence first, so an interrupted one
 * does not reach LaunchEnd.
 */
#include "game/flow/ConfettiBehaviour.h"

#include "engine/graphics/ParticleEffect.h"

namespace Game::Scripts::Behaviours {

void ConfettiBehaviour::OnLaunchBegin() {
    StopRoutine(_confettiRoutine);
    _confettiRoutine = StartRoutine(ConfettiRoutine());
}

Engine::Routine ConfettiBehaviour::ConfettiRoutine() {
    for (size_t i = 0; i < _batches.size(); ++i) {
        // Delays up to 0.01 s skip the wait, so such a batch plays together with the one before.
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

}  // namespace Game::Scripts::Behaviours
