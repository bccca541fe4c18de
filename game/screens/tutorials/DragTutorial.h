#pragma once
// The drag hint: the hand swings 120 units to one side and back, then to the other, until the
// player begins a drag.

#include "engine/core/MathTypes.h"
#include "engine/events/Subscription.h"
#include "game/screens/tutorials/TutorialBase.h"

namespace Game::Scripts::Views {

class DragTutorial : public TutorialBase {
public:
    static constexpr float MoveAmount = 120.0f;  // canvas units

    static void Bind(Engine::FieldBinder<DragTutorial>& binder);

    void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) override;
    [[nodiscard]] TutorialType Type() const override { return TutorialType::Drag; }

private:
    void SlideStep();
    void OnDragBegin(Engine::Vector3 direction);

    float _moveAmount = MoveAmount;
    float _swingSeconds = 0.5f;  // one half swing (out or back)
    Engine::Subscription _dragBegin;
};

}  // namespace Game::Scripts::Views
