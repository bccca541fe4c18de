/*
 * Takes a hint from being shown to its end. Animate activates the object and registers a wait on
 * IsClicked, OnFinish sets that flag, and the wait's action hides the hint, completes the hand's
 * tweens and calls back. OnFinish therefore returns before the hint has ended. The tap and drag
 * hints call this Animate first and then start their own hand tween.
 */
#include "game/screens/tutorials/TutorialBase.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenSystem.h"
#include "sdk/routines/CoroutineController.h"

namespace Game::Scripts::Views {

using CobaltCoroutine::CoroutineController;

Engine::TweenSystem* TutorialBase::Tweens() const {
    auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>();
    if (!tweens) Engine::Log::Error("Tutorials: the runtime has no TweenSystem; construct one for it at start-up.");
    return tweens;
}

void TutorialBase::Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier) {
    // A flag left set by the last play would end this one at the first check.
    IsClicked = false;
    GetGameObject().SetActive(true);
    SpeedMultiplier = speedMultiplier;
    // An empty text keeps the caption of the last play.
    if (!text.empty())
        if (Engine::UI::Text* caption = Text.Get()) caption->SetText(text);
    Engine::Ref<TutorialBase> self(this);
    // A destroyed hint also satisfies the condition, so the wait does not go on forever; its
    // action then returns without calling onComplete.
    CoroutineController::DoAfterCondition([self] { return !self || self->IsClicked; },
                                          [self, onComplete = std::move(onComplete)] {
                                              TutorialBase* hint = self.Get();
                                              if (!hint) return;
                                              // Hidden before the tweens are completed: the drag
                                              // hint's tween completion starts another swing while
                                              // the object is still active.
                                              hint->GetGameObject().SetActive(false);
                                              if (Engine::UI::RectTransform* hand = hint->HandImage.Get())
                                                  if (Engine::TweenSystem* tweens = hint->Tweens())
                                                      tweens->KillTarget(*hand, true);
                                              // Runs last, so a caller that plays this hint again
                                              // from here does not get its new tweens killed.
                                              if (onComplete) onComplete();
                                          });
}

void TutorialBase::OnFinish() { IsClicked = true; }

void TutorialBase::BindBase(Engine::FieldBinder<TutorialBase>& b) {
    // Only the hand is required; Animate skips a missing caption.
    b.Field("handImage", &TutorialBase::HandImage).Required().Hint("the hand's element, which is animated");
    b.Field("text", &TutorialBase::Text).Hint("the caption label");
}

}  // namespace Game::Scripts::Views
