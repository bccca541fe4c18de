#pragma once
// The base of drawn elements (images, text labels): a colour with alpha, whether the pointer can
// hit it, and how it adds itself to the frame's draw list. It lays out on the RectTransform of
// its object (one is added when the object has none).

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/ui/UiTypes.h"

namespace Engine::UI {

class RectTransform;
class UiDrawList;

class Graphic : public Component {
public:
    // The fields every graphic reads: "color" and "raycastTarget" (binders Inherit them).
    static void BindCommon(FieldBinder<Graphic>& b);

    [[nodiscard]] Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    // The colour itself, for colour tweens (TweenSystem::ColorOf targets this graphic).
    [[nodiscard]] Color& ColorRef() { return _color; }
    [[nodiscard]] float Alpha() const { return _color.a; }
    void SetAlpha(float alpha) { _color.a = alpha; }
    // Hit by the pointer (and so blocking what is behind it) even when drawn fully transparent.
    [[nodiscard]] bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }
    // A multiplier a button puts on its target graphic for its pressed and disabled looks.
    [[nodiscard]] Color StateTint() const { return _stateTint; }
    void SetStateTint(Color tint) { _stateTint = tint; }
    // The colour drawn: colour x state tint.
    [[nodiscard]] Color DrawnColor() const {
        return {_color.r * _stateTint.r, _color.g * _stateTint.g, _color.b * _stateTint.b, _color.a * _stateTint.a};
    }

    [[nodiscard]] RectTransform& Rect();
    // Adds this graphic's triangles and text to the list (only called while it is live).
    virtual void Populate(UiDrawList& list) = 0;
    // Whether the pointer at `screenPoint` hits it (inside its rectangle).
    [[nodiscard]] virtual bool HitTest(Vector2 screenPoint);

protected:
    explicit Graphic(bool raycastTarget) : _raycastTarget(raycastTarget) {}
    void OnCreate() override { (void)Rect(); }

    Color _color = Color::White();
    Color _stateTint = Color::White();
    bool _raycastTarget;
};

}  // namespace Engine::UI
