/*
 * Shows a randomly picked word on one label with two chained scale tweens: up to full size, then,
 * after a pause, down to zero and hidden. The completion of the first tween creates the second, so
 * the handle in _successWordTween belongs to the shrinking stage only. The callbacks sit in
 * members that both stages read when they fire; a new call replaces them, and the completion of a
 * word cut short is not run.
 */
#include "game/screens/results/SuccessWordsElement.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"

namespace Game::Scripts::Views {

void SuccessWordsElement::Bind(Engine::FieldBinder<SuccessWordsElement>& binder) {
    binder.Type("SuccessWordsElement");
    binder.Field("successWord", &SuccessWordsElement::_successWord).Required();
    binder.Field("successWords", &SuccessWordsElement::_successWords);
}

void SuccessWordsElement::OnStart() {
    // Keeps the label out of sight until the first word is shot.
    if (Engine::UI::Text* label = _successWord.Get()) label->GetGameObject().SetActive(false);
}

void SuccessWordsElement::ShootRandomWord(std::function<void()> onStartAction, std::function<void()> onCompleteAction) {
    Engine::UI::Text* label = _successWord.Get();
    auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>();
    // On this path neither callback runs, so a caller must not rely on onCompleteAction to
    // continue its flow.
    if (!label || !tweens || _successWords.empty()) {
        Engine::Log::Error("SuccessWordsElement: needs its label, a TweenSystem and at least one word");
        return;
    }
    // The upper bound is exclusive: five words give Range(0, 5), a pick from 0 to 4.
    const int pick = Engine::Random::Default().Range(0, static_cast<int>(_successWords.size()));
    label->SetText(_successWords[static_cast<size_t>(pick)]);
    Engine::GameObject& object = label->GetGameObject();
    // Shrunk before it is activated, so the new word does not show at full size before it grows.
    object.GetTransform().SetLocalScale(Engine::Vector3(0.0f));
    object.SetActive(true);
    // The handle covers an earlier word's shrinking stage; KillTarget also catches the growing
    // stage, whose handle is not kept. False stops both without running their completions, which
    // would otherwise start a shrink or report an end for the old word.
    tweens->Kill(_successWordTween, false);
    tweens->KillTarget(object, false);
    // Kept here rather than in the tween callbacks, which hold at most a pointer and a callable.
    _onStart = std::move(onStartAction);
    _onComplete = std::move(onCompleteAction);
    // A word lasts 2 s in all: 0.5 s growing, 1 s at rest as the delay of the second tween, 0.5 s
    // shrinking.
    tweens->LocalScale(object, {.To = Engine::Vector3(1.0f),
                                .Duration = ScaleSeconds,
                                .Ease = Engine::Ease::OutBack,
                                .OnStart =
                                    [this] {
                                        if (_onStart) _onStart();
                                    },
                                .OnComplete =
                                    [this, tweens, &object] {
                                        _successWordTween = tweens->LocalScale(object, {.To = Engine::Vector3(0.0f),
                                                                                        .Duration = ScaleSeconds,
                                                                                        .Ease = Engine::Ease::InBack,
                                                                                        .Delay = StaySeconds,
                                                                                        .OnComplete = [this, &object] {
                                                                                            if (_onComplete)
                                                                                                _onComplete();
                                                                                            object.SetActive(false);
                                                                                        }});
                                    }});
}

}  // namespace Game::Scripts::Views
