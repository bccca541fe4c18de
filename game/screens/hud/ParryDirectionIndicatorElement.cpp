/*
 * Shows one arrow image out of a list by switching the images' objects on and off. The direction's
 * numeric value is the index into the list, so the list's order must match the enum. The shown
 * state is read back from the objects themselves, not from a stored index.
 */
#include "game/screens/hud/ParryDirectionIndicatorElement.h"

#include <algorithm>
#include <cstdio>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"

namespace Game::Scripts::Views {

void ParryDirectionIndicatorElement::ShowDirection(Behaviours::CombatDirection direction) {
    isHidden = false;
    // Clearing all arrows first means a direction that follows another without a hide between them
    // still leaves only one showing.
    for (const auto& arrow : _arrows)
        if (Engine::UI::Image* image = arrow.Get()) image->GetGameObject().SetActive(false);
    // A negative value would turn into a huge unsigned index, so the one comparison below rejects
    // it along with values past the end of the list.
    const auto index = static_cast<size_t>(direction);
    if (index < _arrows.size())
        if (Engine::UI::Image* image = _arrows[index].Get()) {
            image->GetGameObject().SetActive(true);
            // Which arrow a player sees, for whoever drives the game from outside (the end-to-end
            // test reads it); written into a buffer, since duel frames allocate nothing.
            char line[96];
            // The fixed text has 19 characters and the name is cut at 60, so the line needs at
            // most 79 of the 96 bytes. snprintf returns a negative number on failure, and nothing
            // is logged then.
            const int length =
                std::snprintf(line, sizeof line, "parry arrow shown: %.60s", image->GetGameObject().Name().c_str());
            if (length > 0) Engine::Log::Info(std::string_view(line, std::min<size_t>(length, sizeof line - 1)));
        }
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
    // Not required, unlike the fields of the panel: with an empty list ShowDirection lights
    // nothing and ShownDirection gives -1.
    b.Field("arrows", &ParryDirectionIndicatorElement::_arrows).Hint("one per attack direction: Left, Right, Up");
}

}  // namespace Game::Scripts::Views
