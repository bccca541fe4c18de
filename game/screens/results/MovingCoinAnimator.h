#pragma once
// The coins of a reward: a fixed set of coin images that burst out around the panel, then fly
// to a target point (the coin counter). The same images are reused on every flight.
//
//   coins.SetTargetPosition(counter);
//   coins.Move([] { /* first coin landed */ }, [] { /* last coin landed */ });

#include <functional>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"

namespace Engine {
class TweenSystem;
}  // namespace Engine

namespace Game::Scripts::Views {

class MovingCoinAnimator : public Engine::Component {
public:
    // Template fields: "coins" (paths to the coin images), "targetPosition" (the point they fly
    // to), "targetPositionOffset".
    static void Bind(Engine::FieldBinder<MovingCoinAnimator>& binder);

    // Sends every coin on its way; `onFirstCoinCollected` runs when coin 0 lands and
    // `onLastCoinCollected` when the last one does (both, in that order, with one coin).
    // Replaces the callbacks of an earlier flight. With no coins nothing ever lands.
    void Move(std::function<void()> onFirstCoinCollected = {}, std::function<void()> onLastCoinCollected = {});
    // Moves the target point to where `target` is now: the centre of its rectangle for an
    // element, else its position.
    void SetTargetPosition(const Engine::GameObject& target);
    // Seconds of a coin's flight to the target (1 once a flight has begun).
    [[nodiscard]] float GetDuration() const { return duration; }

    [[nodiscard]] const std::vector<Engine::Ref<Engine::GameObject>>& Coins() const { return _coins; }
    void SetCoins(std::vector<Engine::Ref<Engine::GameObject>> coins) { _coins = std::move(coins); }
    [[nodiscard]] Engine::GameObject* TargetPosition() const { return _targetPosition.Get(); }

    // Burst and flight timings.
    static constexpr float BurstSeconds = 0.5f;
    static constexpr float BurstStagger = 0.05f;  // coin i waits (i + 1) x this before its burst
    static constexpr float FlightSeconds = 1.0f;
    static constexpr float FlightDelay = 0.2f;
    static constexpr int BurstRadius = 150;  // offsets are drawn from [-150, 150)

protected:
    void OnStart() override;

private:
    void Fly(size_t index);
    void Land(size_t index);
    [[nodiscard]] Engine::TweenSystem* Tweens() const;

    std::vector<Engine::Ref<Engine::GameObject>> _coins;
    Engine::Ref<Engine::GameObject> _targetPosition;
    float duration = 0.0f;
    Engine::Vector3 _targetPositionOffset{0.0f};
    bool _moved = false;
    std::function<void()> _firstCoinCollected;
    std::function<void()> _lastCoinCollected;
};

}  // namespace Game::Scripts::Views
