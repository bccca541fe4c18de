#pragma once
// The full-screen fade around every level load: BeginTransition covers the screen and calls
// back once it is covered; EndTransition uncovers it, taking CrossfadeOut seconds from fully
// covered (less from part-covered), and calls back once it is clear. Fades run in real time, so
// the game's slow motion does not slow them. One per scene: a second one destroys itself.

#include <functional>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"

namespace Engine {
class TweenSystem;
namespace UI {
class Image;
}
}  // namespace Engine

namespace Game::Scripts::Behaviours {

class CrossfadeBehaviour : public Engine::Component {
public:
    // Template fields: "crossfadeIn", "crossfadeOut" (seconds). The image is the object's own.
    static void Bind(Engine::FieldBinder<CrossfadeBehaviour>& binder);

    // The scene's crossfade; none when there is none.
    [[nodiscard]] static CrossfadeBehaviour* Instance();

    float CrossfadeIn = 0.35f;
    float CrossfadeOut = 0.35f;

    void BeginTransition(std::function<void()> transitionActiveCallback);
    void EndTransition(std::function<void()> transitionCompleteCallback = {});

    // The full-screen image of this object; its authored colour is captured on first use.
    [[nodiscard]] Engine::UI::Image* Image();
    [[nodiscard]] bool Triggered() const { return _triggered; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    [[nodiscard]] Engine::TweenSystem* Tweens() const;
    void KillFade();

    Engine::Ref<Engine::UI::Image> _image;
    Engine::Color _openColor{0.0f, 0.0f, 0.0f, 1.0f};
    Engine::Color _closeColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool _triggered = false;
};

}  // namespace Game::Scripts::Behaviours
