#include "game/screens/tutorials/DragTutorial.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiTweens.h"
#include "game/screens/tutorials/DragInputLookup.h"

namespace Game::Scripts::Views {

void DragTutorial::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
    TutorialBase::Animate(std::move(onComplete), text, 1.0f);
    _moveAmount = MoveAmount;
    _swingSeconds = (1.0f / speedMultiplier) * 0.5f;  // from the argument; the stored multiplier is 1
    if (DragInputExists()) _dragBegin = Helpers::InputController::DragBegin.Subscribe(this, &DragTutorial::OnDragBegin);
    SlideStep();
}

void DragTutorial::SlideStep() {
    Engine::UI::RectTransform* hand = HandImage.Get();
    Engine::TweenSystem* tweens = Tweens();
    if (!hand || !tweens) return;
    // Out and back to one side; then the same to the other side, until the hint ends (its end
    // kills this tween with completion, which must not start another).
    Engine::UI::AnchorPosX(*tweens, *hand,
                           {.To = _moveAmount,
                            .Duration = _swingSeconds,
                            .Ease = Engine::Ease::Linear,
                            .Loops = 2,
                            .LoopType = Engine::LoopType::Yoyo,
                            .OnComplete = [this] {
                                _moveAmount = -_moveAmount;
                                if (GetGameObject().ActiveSelf()) SlideStep();
                            }});
}

void DragTutorial::OnDragBegin(Engine::Vector3 /*direction*/) {
    Helpers::InputController::DragBegin.Unsubscribe(this, &DragTutorial::OnDragBegin);
    OnFinish();
}

void DragTutorial::Bind(Engine::FieldBinder<DragTutorial>& b) {
    b.Type("DragTutorial");
    b.Inherit<TutorialBase>(&TutorialBase::BindBase);
}

}  // namespace Game::Scripts::Views
