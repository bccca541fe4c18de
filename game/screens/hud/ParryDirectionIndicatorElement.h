#pragma once
// The parry arrow of the in-level panel: one arrow object per attack direction, indexed by the
// direction's value (Left, Right, Up). Each arrow shows the way to swipe for its attack, so the
// arrow of an attack from the left points to the right.

#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "game/play/combat/CombatDirection.h"

namespace Game::Scripts::Views {

class ParryDirectionIndicatorElement : public Engine::Component {
public:
    // Template field: "arrows" (paths of the three arrow images, in direction order).
    static void Bind(Engine::FieldBinder<ParryDirectionIndicatorElement>& binder);

    // Shows only the arrow of `direction`.
    void ShowDirection(Behaviours::CombatDirection direction);
    // Hides every arrow; before the first ShowDirection it leaves them as authored.
    void HideElement();

    void SetArrows(std::vector<Engine::Ref<Engine::UI::Image>> arrows) { _arrows = std::move(arrows); }
    [[nodiscard]] const std::vector<Engine::Ref<Engine::UI::Image>>& Arrows() const { return _arrows; }
    // The direction whose arrow is showing, or -1 when none is.
    [[nodiscard]] int ShownDirection() const;

    bool isHidden = true;

private:
    std::vector<Engine::Ref<Engine::UI::Image>> _arrows;
};

}  // namespace Game::Scripts::Views
