/*
 * Writes the parry countdown onto a UI text label and switches that label's object on and off. The
 * binder fills the label reference, and each method fetches it afresh and copes with it being
 * gone: the setters do nothing and the getters answer "" or false.
 */
#include "game/screens/hud/HitTimerElement.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Format.h"

namespace Game::Scripts::Views {

void HitTimerElement::SetTimerText(float timeInSeconds) {
    Engine::UI::Text* label = _timerText.Get();
    if (!label) return;
    // At most "dddd.ddd": the short-string buffer holds it, so a countdown allocates nothing per frame.
    if (timeInSeconds <= 0.0f)
        label->SetText("0.000");
    else
        label->SetText(Engine::Format::Fixed(timeInSeconds, 3));
}

// Switches the whole object rather than the text, so the last written time is still there when it
// is shown again.
void HitTimerElement::ToggleTimer(bool toggle) {
    if (Engine::UI::Text* label = _timerText.Get()) label->GetGameObject().SetActive(toggle);
}

std::string HitTimerElement::TimerText() const {
    Engine::UI::Text* label = _timerText.Get();
    return label ? label->GetText() : std::string();
}

bool HitTimerElement::TimerShown() const {
    Engine::UI::Text* label = _timerText.Get();
    return label && label->GetGameObject().ActiveSelf();
}

void HitTimerElement::Bind(Engine::FieldBinder<HitTimerElement>& b) {
    b.Type("HitTimerElement");
    b.Field("timerText", &HitTimerElement::_timerText).Required();
}

}  // namespace Game::Scripts::Views
