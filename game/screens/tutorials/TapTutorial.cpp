/*
 * Pulses the hand's scale endlessly and ends the hint at the first pointer press. Animate
 * registers the end with the base before it starts the pulse; OnPointerDown then only sets the
 * base's flag through OnFinish, and the base's check hides the hint, kills the pulse and calls the
 * wrapped completion.
 */
#include "game/screens/tutorials/TapTutorial.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiTweens.h"
#include "game/screens/tutorials/DragInputLookup.h"

namespace Game::Scripts::Views {

void TapTutorial::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
    // The pulse is completed when the hint ends, which may leave the hand mid-pulse: it is put
    // back at rest before the caller hears of the end.
    TutorialBase::Animate(
        [self = Engine::Ref<TapTutorial>(this), onComplete = std::move(onComplete)] {
            if (TapTutorial* hint = self.Get())
                if (Engine::UI::RectTransform* hand = hint->HandImage.Get())
                    hand->GetTransform().SetLocalScale(hint->_initialScale);
            if (onComplete) onComplete();
        },
        text, 1.0f);
    Engine::UI::RectTransform* hand = HandImage.Get();
    if (!hand) return;
    // Must come before the tween, whose goal is taken from the current scale: from rest at 1 it is
    // 0.6, but from a leftover 0.6 it would be 0.36.
    hand->GetTransform().SetLocalScale(_initialScale);
    if (DragInputExists())
        _pointerDown = Helpers::InputController::PointerDown.Subscribe(this, &TapTutorial::OnPointerDown);
    // A speedMultiplier of 2 gives 0.2 s each way, 0.4 s for a full pulse; it must not be 0. The
    // loop has no end of its own and stops when the base kills the hand's tweens.
    if (Engine::TweenSystem* tweens = Tweens())
        Engine::UI::Scale(*tweens, *hand,
                          {.To = hand->GetTransform().LocalScale() * 0.6f,
                           .Duration = (1.0f / speedMultiplier) * 0.4f,
                           .Ease = Engine::Ease::InExpo,
                           .Loops = -1,
                           .LoopType = Engine::LoopType::Yoyo});
}

void TapTutorial::OnPointerDown(Engine::Vector2 /*position*/) {
    // One press is enough; the next Animate subscribes again.
    Helpers::InputController::PointerDown.Unsubscribe(this, &TapTutorial::OnPointerDown);
    OnFinish();
    if (Engine::UI::RectTransform* hand = HandImage.Get()) hand->GetTransform().SetLocalScale(_initialScale);
}

void TapTutorial::Bind(Engine::FieldBinder<TapTutorial>& b) {
    b.Type("TapTutorial");
    b.Inherit<TutorialBase>(&TutorialBase::BindBase);
}

}  // namespace Game::Scripts::Views
