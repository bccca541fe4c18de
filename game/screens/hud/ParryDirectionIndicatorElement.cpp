#include "game/screens/hud/ParryDirectionIndicatorElement.h"

#include "engine/assets/FieldBinder.h"

namespace Game::Scripts::Views {

void ParryDirectionIndicatorElement::ShowDirection(Behaviours::CombatDirection direction) {
    isHidden = false;
    for (const auto& arrow : _arrows)
        if (Engine::UI::Image* image = arrow.Get()) image->GetGameObject().SetActive(false);
    const auto index = static_cast<size_t>(direction);
    if (index < _arrows.size())
        if (Engine::UI::Image* image = _arrows[index].Get()) image->GetGameObject().SetActive(true);
}

void ParryDirectionIndicatorElement::HideElement() {
    if (isHidden) return;
    for (const auto& arrow : _arrows)
        if (Engine::UI::Image* image = arrow.Get()) image->GetGameObject().SetActive(false);
}

int ParryDirectionIndicatorElement::ShownDirection() const {
    for (size_t i = 0; i < _arrows.size(); ++i)
        if (Engine::UI::Image* image = _arrows[i].Get(); image && image->GetGameObject().ActiveSelf())
            return static_cast<int>(i);
    return -1;
}

void ParryDirectionIndicatorElement::Bind(Engine::FieldBinder<ParryDirectionIndicatorElement>& b) {
    b.Type("ParryDirectionIndicatorElement");
    b.Field("arrows", &ParryDirectionIndicatorElement::_arrows).Hint("one per attack direction: Left, Right, Up");
}

}  // namespace Game::Scripts::Views
