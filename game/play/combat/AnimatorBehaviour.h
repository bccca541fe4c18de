#pragma once
// Drives a fighter's animation state machine by named triggers and tracks whether an attack
// or a parry animation is playing.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/anim/ClipEventHandler.h"

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "game/play/combat/CombatDirection.h"

namespace Engine {
class AnimatorComponent;
}  // namespace Engine

namespace Game::Scripts::Behaviours {

class AnimatorBehaviour : public Engine::Component, public Engine::ClipEventHandler {
public:
    // The clip events it acts on; a fighter's clips may raise no other (checked when its template
    // is built).
    static constexpr std::string_view AttackFinishedEventName = "AttackAnimationFinishedEvent";
    static constexpr std::string_view ParryFinishedEventName = "ParryAnimationFinishedEvent";
    static constexpr std::array<std::string_view, 2> ClipEventNames = {AttackFinishedEventName, ParryFinishedEventName};
    [[nodiscard]] std::span<const std::string_view> HandledClipEvents() const override { return ClipEventNames; }

    // Template component without fields.
    static void Bind(Engine::FieldBinder<AnimatorBehaviour>& binder);

    static constexpr const char* _HIT_ANIMATION_PREFIX = "Hit";
    static constexpr const char* _PARRY_ANIMATION_PREFIX = "Parry";
    static constexpr const char* _GET_PARRIED_ANIMATION_NAME = "GetParried";

    void ToggleRunAnimation(bool running);
    void PlayHitAnimation(CombatDirection dir);
    void PlayParryAnimation(CombatDirection dir);
    void StopParryAnimation();
    void PlayGetParriedAnimation();
    // Waits for the parry to be stopped (by the sword clash), attacks in a random direction,
    // waits for that attack to finish, then runs the callback.
    Engine::Routine ParryThenCounterAttack(std::function<void()> counterAttackCallback);
    void PlayCounterAttackAnimation(std::function<void()> counterAttackCallback);

    // Called by the clips' animation events. The parry clips fire ParryAnimationFinishedEvent
    // when their guard is over, long after any swing it could meet has passed.
    void AttackAnimationFinishedEvent() { _playingAttack = false; }
    void ParryAnimationFinishedEvent() { ParryFinished.Raise(); }
    // The guard of a parry is over; the player uses it so that a duel never waits for a clash
    // that cannot come any more.
    Engine::Event<> ParryFinished;

    [[nodiscard]] bool PlayingParry() const { return _playingParry; }
    [[nodiscard]] bool PlayingAttack() const { return _playingAttack; }
    [[nodiscard]] Engine::AnimatorComponent* Animator() const { return _selfAnimator.Get(); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Engine::AnimatorComponent* FetchAnimator();
    void OnClipEvent(std::string_view name);

    Engine::Ref<Engine::AnimatorComponent> _selfAnimator;
    Engine::Subscription _clipEvents;
    bool _playingParry = false;
    bool _playingAttack = false;
};

}  // namespace Game::Scripts::Behaviours
