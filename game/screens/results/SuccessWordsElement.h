#pragma once
// Pops a word of praise ("Great", "Perfect", ...) that scales in, stays a second and scales
// away. A new word cuts the one on screen short.

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/TweenDef.h"

namespace Engine {
namespace UI {
class Text;
}
}  // namespace Engine

namespace Game::Scripts::Views {

class SuccessWordsElement : public Engine::Component {
public:
    // Template fields: "successWord" (path to the label), "successWords".
    static void Bind(Engine::FieldBinder<SuccessWordsElement>& binder);

    void ShootRandomWord(std::function<void()> onStartAction = {}, std::function<void()> onCompleteAction = {});

    [[nodiscard]] const std::vector<std::string>& Words() const { return _successWords; }
    [[nodiscard]] Engine::UI::Text* Label() const { return _successWord.Get(); }

    static constexpr float ScaleSeconds = 0.5f;
    static constexpr float StaySeconds = 1.0f;

protected:
    void OnStart() override;

private:
    Engine::Ref<Engine::UI::Text> _successWord;
    std::vector<std::string> _successWords{"Great", "Excellent", "Perfect", "Amazing", "VeryGood"};
    Engine::TweenHandle _successWordTween;
    std::function<void()> _onStart;
    std::function<void()> _onComplete;
};

}  // namespace Game::Scripts::Views
