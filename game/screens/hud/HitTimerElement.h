#pragma once
// The parry countdown label of the in-level panel: the seconds left with three decimals.

#include <string>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace Game::Scripts::Views {

class HitTimerElement : public Engine::Component {
public:
    // Template field: "timerText" (path of the label).
    static void Bind(Engine::FieldBinder<HitTimerElement>& binder);

    // "0.000" at or below zero, otherwise the seconds with three decimals (1.5 shows "1.500").
    void SetTimerText(float timeInSeconds);
    // Shows or hides the label's object.
    void ToggleTimer(bool toggle);

    // The label's text ("" without a label) and whether its object is active.
    [[nodiscard]] std::string TimerText() const;
    [[nodiscard]] bool TimerShown() const;
    void SetTimerTextLabel(Engine::UI::Text* label) { _timerText = label; }

private:
    Engine::Ref<Engine::UI::Text> _timerText;
};

}  // namespace Game::Scripts::Views
