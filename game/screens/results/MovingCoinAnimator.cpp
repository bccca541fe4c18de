/*
 * Plays a reward flight as a chain of tweens for each coin: Move scatters the coins with staggered
 * starts, the end of a burst calls Fly, and the end of a flight calls Land, which hides the coin
 * and runs the stored callbacks. The coin's index travels through the tween callbacks, so the coin
 * list must keep its size and order while a flight is running. Fly reads the target when its
 * coin's burst ends, so SetTargetPosition belongs before Move.
 */
#include "game/screens/results/MovingCoinAnimator.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/play/combat/GameSounds.h"

namespace Game::Scripts::Views {

void MovingCoinAnimator::Bind(Engine::FieldBinder<MovingCoinAnimator>& binder) {
    binder.Type("MovingCoinAnimator");
    binder.Field("coins", &MovingCoinAnimator::_coins);
    binder.Field("targetPosition", &MovingCoinAnimator::_targetPosition);
    binder.Field("targetPositionOffset", &MovingCoinAnimator::_targetPositionOffset);
}

// Looked up on each call, not cached; callers take null to mean that nothing can be animated.
Engine::TweenSystem* MovingCoinAnimator::Tweens() const {
    auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>();
    if (!tweens) Engine::Log::Error("MovingCoinAnimator: the runtime has no TweenSystem; add one so coins can fly");
    return tweens;
}

void MovingCoinAnimator::OnStart() {
    // A flight sent in the frame the panel first showed (before this start) keeps its coins.
    if (_moved) return;
    for (const auto& coin : _coins)
        if (Engine::GameObject* object = coin.Get()) object->SetActive(false);
}

void MovingCoinAnimator::Move(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected) {
    for (const auto& coin : _coins)
        if (Engine::GameObject* object = coin.Get()) {
            // The images are reused, and the last flight left them at the target: each burst has
            // to spread from the local origin again.
            object->GetTransform().SetLocalPosition(Engine::Vector3(0.0f));
            object->GetTransform().SetLocalScale(Engine::Vector3(1.0f));
        }
    // Keeps a later OnStart from hiding the coins activated below.
    _moved = true;
    _firstCoinCollected = std::move(onFirstCoinCollected);
    _lastCoinCollected = std::move(onLastCoinCollected);
    Engine::TweenSystem* tweens = Tweens();
    if (!tweens) return;
    for (size_t i = 0; i < _coins.size(); ++i) {
        Engine::GameObject* coin = _coins[i].Get();
        // A coin that does not resolve keeps its index but never lands, so the first and last
        // entries must resolve for both callbacks to run.
        if (!coin) continue;
        coin->SetActive(true);
        Engine::Random& random = Engine::Random::Default();
        const int x = random.Range(-BurstRadius, BurstRadius);
        const int y = random.Range(-BurstRadius, BurstRadius);
        // Coin 0 waits 0.05 s, bursts for 0.5 s, waits 0.2 s and flies for 1 s, landing after
        // about 1.75 s; coin 9 waits 0.5 s and lands at about 2.2 s.
        tweens->LocalPosition(*coin, {.To = Engine::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f),
                                      .Duration = BurstSeconds,
                                      .Delay = BurstStagger * static_cast<float>(i + 1),
                                      .OnComplete = [this, i] { Fly(i); }});
    }
}

void MovingCoinAnimator::Fly(size_t index) {
    Engine::GameObject* coin = _coins[index].Get();
    Engine::TweenSystem* tweens = Tweens();
    if (!coin || !tweens) return;
    // Until the first coin gets here, GetDuration returns 0.
    duration = FlightSeconds;
    const Engine::GameObject* target = _targetPosition.Get();
    const Engine::Vector3 to =
        (target ? target->GetTransform().Position() : Engine::Vector3(0.0f)) + _targetPositionOffset;
    // Unlike the burst, which is local to the parent, the flight goes to the target's own
    // position, so coins and target need not share a parent.
    tweens->Position(*coin, {.To = to,
                             .Duration = duration,
                             .Ease = Engine::Ease::InSine,
                             .Delay = FlightDelay,
                             .OnComplete = [this, index] { Land(index); }});
}

void MovingCoinAnimator::Land(size_t index) {
    Engine::GameObject* coin = _coins[index].Get();
    if (coin) {
        coin->SetActive(false);
        // False drops whatever tween is left on the coin without completing it.
        if (Engine::TweenSystem* tweens = Tweens()) tweens->KillTarget(*coin, false);
    }
    Sounds::Play(Sounds::Coin);
    // Copies: a callback may start the next flight, which replaces the stored ones.
    if (index == 0 && _firstCoinCollected) {
        auto first = _firstCoinCollected;
        first();
    }
    // Tests the index and does not count landings: equal durations and a growing delay make the
    // highest index land last.
    if (index + 1 == _coins.size() && _lastCoinCollected) {
        auto last = _lastCoinCollected;
        last();
    }
}

void MovingCoinAnimator::SetTargetPosition(const Engine::GameObject& target) {
    Engine::GameObject* point = _targetPosition.Get();
    if (!point) return;
    Engine::Vector3 at = target.GetTransform().Position();
    // An element's position is its pivot, which need not be its middle (the counter's coin
    // hangs from its left edge): a coin lands centred on the element.
    if (auto* rect = target.GetComponent<Engine::UI::RectTransform>()) {
        // The centre has only x and y, so the depth is kept from the element's position.
        const Engine::Vector2 centre = rect->ScreenRect().Center();
        at = Engine::Vector3(centre, at.z);
    }
    point->GetTransform().SetPosition(at);
}

}  // namespace Game::Scripts::Views
