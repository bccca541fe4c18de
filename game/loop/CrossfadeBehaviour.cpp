/*
 * Fades a full-screen image in and out around a transition and runs a callback at the end of each
 * fade. BeginTransition activates the object and tweens from clear to the authored colour;
 * EndTransition tweens back to clear and deactivates it. Both first kill the fade in progress, so
 * one tween at a time drives the image. If the image or the tween system is missing, the callback
 * runs at once, so the caller's flow still goes on.
 */
#include "game/loop/CrossfadeBehaviour.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"

namespace Game::Scripts::Behaviours {

void CrossfadeBehaviour::Bind(Engine::FieldBinder<CrossfadeBehaviour>& binder) {
    binder.Type("CrossfadeBehaviour");
    binder.Field("crossfadeIn", &CrossfadeBehaviour::CrossfadeIn).AtLeast(0);
    binder.Field("crossfadeOut", &CrossfadeBehaviour::CrossfadeOut).AtLeast(0);
}

namespace {
// The scene's crossfade, per runtime.
struct CrossfadeInstance {
    Engine::Ref<CrossfadeBehaviour> Instance;
};
}  // namespace

CrossfadeBehaviour* CrossfadeBehaviour::Instance() {
    // FindState can give null when no crossfade has registered in this runtime yet, and callers
    // then get null.
    const CrossfadeInstance* found = Engine::FindState<CrossfadeInstance>();
    return found ? found->Instance.Get() : nullptr;
}

void CrossfadeBehaviour::OnCreate() {
    // Starts hidden, unless BeginTransition has already set _triggered; hiding the object then
    // would cancel the cover it has just shown.
    if (!_triggered) GetGameObject().SetActive(false);
    if (CrossfadeBehaviour* other = Instance(); other && other != this) {
        Engine::GameObject::Destroy(&GetGameObject());
        return;
    }
    Engine::CurrentState<CrossfadeInstance>().Instance = Engine::Ref<CrossfadeBehaviour>(this);
}

void CrossfadeBehaviour::OnDestroy() { KillFade(); }

Engine::TweenSystem* CrossfadeBehaviour::Tweens() const {
    auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>();
    if (!tweens)
        Engine::Log::Error("CrossfadeBehaviour: the runtime has no TweenSystem; add one so the screen can fade");
    return tweens;
}

Engine::UI::Image* CrossfadeBehaviour::Image() {
    // The colours are taken once, before any fade has touched the image. Reading them again later
    // could take a half-faded colour as the covered one. The clear colour differs only in alpha,
    // so a fade does not shift the hue.
    if (!_image) {
        Engine::UI::Image* image = GetGameObject().GetComponent<Engine::UI::Image>();
        if (!image) return nullptr;
        _image = Engine::Ref<Engine::UI::Image>(image);
        _openColor = image->GetColor();
        _closeColor = _openColor;
        _closeColor.a = 0.0f;
    }
    return _image.Get();
}

void CrossfadeBehaviour::KillFade() {
    // Uses _image directly, not Image(): if no fade has ever looked the image up, there is no
    // tween to kill, and OnDestroy has nothing to search for.
    Engine::UI::Image* image = _image.Get();
    if (!image) return;
    if (auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>()) tweens->KillTarget(*image, true);
}

void CrossfadeBehaviour::BeginTransition(std::function<void()> transitionActiveCallback) {
    Engine::Log::Info("Begin TRANSITION");
    Engine::UI::Image* image = Image();
    Engine::TweenSystem* tweens = Tweens();
    if (!image || !tweens) {
        // Without an image (or tweens) there is nothing to fade: go on at once, uncovered.
        if (!image) Engine::Log::Error("CrossfadeBehaviour: its object has no Image; give it a full-screen one");
        if (transitionActiveCallback) transitionActiveCallback();
        return;
    }
    // Killed before the colour is reset, so the old fade cannot write over the clear starting
    // colour.
    KillFade();
    image->SetColor(_closeColor);
    // Set before the object is activated, so that an OnCreate run by the activation sees it and
    // does not hide the object again.
    _triggered = true;
    GetGameObject().SetActive(true);
    tweens->To(
        image, [image] { return image->GetColor(); }, [image](Engine::Color c) { image->SetColor(c); },
        Engine::TweenDef<Engine::Color>{.To = _openColor,
                                        .Duration = CrossfadeIn,
                                        .Ease = Engine::Ease::Linear,
                                        .RealTime = true,
                                        .OnComplete = [callback = std::move(transitionActiveCallback)]() mutable {
                                            if (callback) callback();
                                        }});
}

void CrossfadeBehaviour::EndTransition(std::function<void()> transitionCompleteCallback) {
    Engine::Log::Info("End TRANSITION");
    Engine::UI::Image* image = Image();
    Engine::TweenSystem* tweens = Tweens();
    if (!image || !tweens) {
        GetGameObject().SetActive(false);
        if (transitionCompleteCallback) transitionCompleteCallback();
        return;
    }
    KillFade();
    // The duration scales with the current alpha, so a part-covered screen clears sooner: with
    // CrossfadeOut at 0.35 and alpha 0.5 it takes 0.175 s.
    tweens->To(
        image, [image] { return image->GetColor(); }, [image](Engine::Color c) { image->SetColor(c); },
        Engine::TweenDef<Engine::Color>{
            .To = _closeColor,
            .Duration = CrossfadeOut * image->GetColor().a,
            .Ease = Engine::Ease::Linear,
            .RealTime = true,
            .OnComplete = [this, callback = std::move(transitionCompleteCallback)]() mutable {
                // Deactivated before the callback, so a callback that begins a new transition
                // keeps the object active.
                GetGameObject().SetActive(false);
                if (callback) callback();
            }});
}

}  // namespace Game::Scripts::Behaviours
