#include "game/hud/HitTimerElement.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Format.h"

namespace Game::Scripts::Views {

void HitTimerElement::SetTimerText(float timeInSeconds) {
    // At most "dddd.ddd": the short-string buffer holds it, so a countdown allocates nothing per frame.
    _shown = timeInSeconds <= 0.0f ? std::string("0.000") : Engine::Format::Fixed(timeInSeconds, 3);
}

void HitTimerElement::ToggleTimer(bool toggle) {
    if (Engine::GameObject* label = _timerText.Get()) label->SetActive(toggle);
}

bool HitTimerElement::TimerShown() const {
    Engine::GameObject* label = _timerText.Get();
    return label && label->ActiveSelf();
}

void HitTimerElement::Bind(Engine::FieldBinder<HitTimerElement>& b) {
    b.Type("HitTimerElement");
    b.Field("timerText", &HitTimerElement::_timerText).Required();
}

}  // namespace Game::Scripts::Views
