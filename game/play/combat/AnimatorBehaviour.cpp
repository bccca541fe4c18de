/*
 * Turns fight commands into animator parameters and keeps one flag for an attack and one for a
 * parry. A flag goes up when its play method is called, not when the animator responds. The attack
 * flag falls with a clip event routed through OnClipEvent, the parry flag with StopParryAnimation.
 * The counter-attack routine waits on both in turn, so PlayParryAnimation has to come before
 * PlayCounterAttackAnimation, or the swing starts without waiting.
 */
#include "game/play/combat/AnimatorBehaviour.h"

#include "engine/anim/AnimatorComponent.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/play/combat/GameSounds.h"

namespace Game::Scripts::Behaviours {

namespace {
std::string TriggerName(const char* prefix, CombatDirection dir) {
    std::string name(prefix);
    name += ToString(dir);
    return name;
}
}  // namespace

void AnimatorBehaviour::OnCreate() { FetchAnimator(); }

void AnimatorBehaviour::OnDestroy() { _clipEvents.Reset(); }

// Looks the animator up on first need and keeps it. The clip events are subscribed to only after a
// fresh lookup, so repeated calls add no second handler; while no animator is found, each call
// tries again.
Engine::AnimatorComponent* AnimatorBehaviour::FetchAnimator() {
    if (Engine::AnimatorComponent* cached = _selfAnimator.Get()) return cached;
    Engine::AnimatorComponent* animator = GetComponent<Engine::AnimatorComponent>();
    _selfAnimator = Engine::Ref<Engine::AnimatorComponent>(animator);
    if (animator) _clipEvents = animator->ClipEvent.Subscribe(this, &AnimatorBehaviour::OnClipEvent);
    return animator;
}

void AnimatorBehaviour::OnClipEvent(std::string_view name) {
    if (name == AttackFinishedEventName)
        AttackAnimationFinishedEvent();
    else if (name == ParryFinishedEventName)
        ParryAnimationFinishedEvent();
}

void AnimatorBehaviour::ToggleRunAnimation(bool running) {
    if (Engine::AnimatorComponent* animator = FetchAnimator()) animator->SetBool("Running", running);
}

void AnimatorBehaviour::PlayHitAnimation(CombatDirection dir) {
    _playingAttack = true;
    if (Engine::AnimatorComponent* animator = FetchAnimator())
        animator->SetTrigger(TriggerName(_HIT_ANIMATION_PREFIX, dir));
}

void AnimatorBehaviour::PlayParryAnimation(CombatDirection dir) {
    _playingParry = true;
    if (Engine::AnimatorComponent* animator = FetchAnimator()) {
        // A stop left over from an earlier guard (two clashes in one duel) must not end this one.
        animator->ResetTrigger("StopParry");
        animator->SetTrigger(TriggerName(_PARRY_ANIMATION_PREFIX, dir));
    }
}

void AnimatorBehaviour::StopParryAnimation() {
    _playingParry = false;
    if (Engine::AnimatorComponent* animator = FetchAnimator()) animator->SetTrigger("StopParry");
}

void AnimatorBehaviour::PlayGetParriedAnimation() {
    if (Engine::AnimatorComponent* animator = FetchAnimator()) animator->SetTrigger(_GET_PARRIED_ANIMATION_NAME);
}

Engine::Routine AnimatorBehaviour::ParryThenCounterAttack(std::function<void()> counterAttackCallback) {
    // The parry clip's own finish event does not clear this flag; it only raises ParryFinished.
    co_yield Engine::Wait::Until([this] { return !_playingParry; });
    Sounds::Play(Sounds::Swipe);
    // The upper bound is excluded, so the cast gets 0 to CombatDirectionCount - 1. The call raises
    // _playingAttack itself, so the wait below cannot pass before the swing has begun.
    PlayHitAnimation(static_cast<CombatDirection>(Engine::Random::Default().Range(0, CombatDirectionCount)));
    co_yield Engine::Wait::Until([this] { return !_playingAttack; });
    if (counterAttackCallback) counterAttackCallback();
}

void AnimatorBehaviour::PlayCounterAttackAnimation(std::function<void()> counterAttackCallback) {
    StartRoutine(ParryThenCounterAttack(std::move(counterAttackCallback)));
}

void AnimatorBehaviour::Bind(Engine::FieldBinder<AnimatorBehaviour>& b) { b.Type("AnimatorBehaviour"); }

}  // namespace Game::Scripts::Behaviours
