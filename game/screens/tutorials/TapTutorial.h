#pragma once
// The tap hint: the hand pulses in place until the player presses anywhere.

#include "engine/core/MathTypes.h"
#include "engine/events/Subscription.h"
#include "game/screens/tutorials/TutorialBase.h"

namespace Game::Scripts::Views {

class TapTutorial : public TutorialBase {
public:
    static void Bind(Engine::FieldBinder<TapTutorial>& binder);

    void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) override;
    [[nodiscard]] TutorialType Type() const override { return TutorialType::Tap; }

private:
    void OnPointerDown(Engine::Vector2 position);

    Engine::Vector3 _initialScale{1.0f, 1.0f, 1.0f};
    Engine::Subscription _pointerDown;
};

}  // namespace Game::Scripts::Views
