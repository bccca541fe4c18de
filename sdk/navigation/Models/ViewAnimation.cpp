/*
 * Scales a view in or out with one tween at a time and calls back when it ends. Both directions go
 * through Scale, which remembers the current tween so that a new animation or Stop can end it.
 */
#include "sdk/navigation/Models/ViewAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace CobaltNavigation::Models {

namespace {
constexpr float StartScale = 0.3f;
constexpr float OpenSeconds = 0.3f;
constexpr float CloseSeconds = 0.2f;
}  // namespace

void ViewAnimation::Scale(Engine::Component& view, float to, float seconds, Engine::Ease ease,
                          Engine::TweenCallback done) {
    Engine::GameObject& object = view.GetGameObject();
    Engine::TweenSystem* tweens = view.GetRuntime().FindSystem<Engine::TweenSystem>();
    if (!tweens) {
        Engine::Log::Error("The view " + object.Name() +
                           " animates through a TweenSystem, but its runtime has none: construct one with the "
                           "runtime. The view takes its end state at once.");
        object.GetTransform().SetLocalScale(Engine::Vector3(to));
        // Here the callback runs before Scale returns, so callers must not count on a delay.
        done();
        return;
    }
    // A close during an opening replaces it; two tweens would otherwise drive the same scale.
    tweens->Kill(_tween);
    _tween = tweens->LocalScale(
        object,
        {.To = Engine::Vector3(to), .Duration = seconds, .Ease = ease, .Speed = 1.0f, .OnComplete = std::move(done)});
}

void ViewAnimation::ScaleIn(Engine::Component& view, Engine::TweenCallback opened) {
    // Set by hand because the tween is given only its end value.
    view.GetGameObject().GetTransform().SetLocalScale(Engine::Vector3(StartScale));
    Scale(view, 1.0f, OpenSeconds, Engine::Ease::OutBack, std::move(opened));
}

void ViewAnimation::ScaleOut(Engine::Component& view, Engine::TweenCallback closed) {
    // The view is left at 0.3 scale, so whoever shows it next must set the scale again.
    Scale(view, StartScale, CloseSeconds, Engine::Ease::InBack, std::move(closed));
}

void ViewAnimation::Stop(Engine::Component& view) {
    if (Engine::TweenSystem* tweens = view.GetRuntime().FindSystem<Engine::TweenSystem>()) tweens->Kill(_tween);
    _tween = {};
}

}  // namespace CobaltNavigation::Models
