#pragma once
// Base of the tutorial hints: a hand image that is animated over the game, with an optional
// caption. A hint ends on the first frame on which IsClicked is set (by the player doing what it
// shows, or by OnFinish from the game): its object is hidden, the hand's tweens are completed
// and killed, and the completion is called.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {
class TweenSystem;
}  // namespace Engine

namespace Game::Scripts::Views {

enum class TutorialType : int32_t { Tap = 0, Drag = 1 };

class TutorialBase : public Engine::Component {
public:
    // Template fields: "handImage" (path of the hand's element), "text" (path of the caption).
    static void BindBase(Engine::FieldBinder<TutorialBase>& binder);

    // Shows the hint and arranges its end; `onComplete` runs once it has ended.
    virtual void Animate(std::function<void()> onComplete, const std::string& text, float speedMultiplier);
    // Asks the hint to end (at the next per-frame check).
    virtual void OnFinish();
    // The key of this hint in the controller's dictionary.
    [[nodiscard]] virtual TutorialType Type() const = 0;

    Engine::Ref<Engine::UI::RectTransform> HandImage;
    Engine::Ref<Engine::UI::Text> Text;
    float SpeedMultiplier = 1.0f;
    bool IsClicked = false;

protected:
    [[nodiscard]] Engine::TweenSystem* Tweens() const;
};

}  // namespace Game::Scripts::Views
