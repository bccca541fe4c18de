/*
 * Gives drawn elements their shared bindable fields, a rectangle that is added on first need, and
 * a default hit test on that rectangle.
 */
#include "engine/ui/Graphic.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

void Graphic::BindCommon(FieldBinder<Graphic>& b) {
    b.Field("color", &Graphic::_color).Hint("with alpha: \"#RRGGBBAA\" or [r, g, b, a]");
    b.Field("raycastTarget", &Graphic::_raycastTarget).Hint("whether the pointer hits it");
}

RectTransform& Graphic::Rect() {
    if (RectTransform* rect = GetComponent<RectTransform>()) return *rect;
    return GetGameObject().AddComponent<RectTransform>();
}

// Colour and alpha play no part, so a transparent graphic is still hit.
bool Graphic::HitTest(Vector2 screenPoint) { return Rect().ContainsScreenPoint(screenPoint); }

}  // namespace Engine::UI
