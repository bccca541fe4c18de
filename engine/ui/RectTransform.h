#pragma once
// The rectangle of a user-interface element, laid out inside its parent element's rectangle.
//
// Anchors (0..1 of the parent's size) say where the element hangs in its parent: equal anchors
// pin a point, different ones stretch with the parent. The pivot (0..1 of the element's own
// size) is the point the anchored position places, and the point scale and rotation turn about.
// Size = parent size x (AnchorMax - AnchorMin) + SizeDelta. Units are the canvas's reference
// units (a 1080 x 1920 reference: a full-width bar is 1080 wide on every screen shape).
//
// The object's Transform carries the layout: its local position is the pivot's place in the
// parent's rectangle (relative to the parent's pivot), and its local scale and rotation apply
// to the rectangle. The anchored position is the authority while nothing else moves the
// Transform, so an element keeps its place against its anchors when the screen changes size;
// code that moves the Transform (position tweens, SetPosition to another element's world
// position) moves the element, and the anchored position follows at the next layout.
// World positions of elements are screen pixels (x to the right, y upwards), like the pointer.
//
// An element's parent should be an element (or the canvas); a root element without a canvas is
// laid out against the whole screen in pixels.

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/ui/UiTypes.h"

namespace Engine::UI {

class RectTransform : public Component {
public:
    static void Bind(FieldBinder<RectTransform>& b);

    [[nodiscard]] Vector2 AnchorMin() const { return _anchorMin; }
    [[nodiscard]] Vector2 AnchorMax() const { return _anchorMax; }
    [[nodiscard]] Vector2 Pivot() const { return _pivot; }
    [[nodiscard]] Vector2 SizeDelta() const { return _sizeDelta; }
    // The pivot's offset from the anchors' reference point, in the parent's units.
    [[nodiscard]] Vector2 AnchoredPosition();
    void SetAnchorMin(Vector2 anchor);
    void SetAnchorMax(Vector2 anchor);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 pivot);
    void SetSizeDelta(Vector2 sizeDelta);
    void SetAnchoredPosition(Vector2 position);
    // Stretches over the whole parent (anchors 0 and 1, no size delta, centred).
    void Stretch();

    // Width and height in own units.
    [[nodiscard]] Vector2 Size() const;
    // The rectangle in own units, relative to the pivot (what the reference toolkit calls rect).
    [[nodiscard]] Rect LocalRect() const;
    // The corners on the screen in pixels, with every scale and rotation on the way applied.
    [[nodiscard]] Corners ScreenCorners();
    // The screen-aligned box around the corners, in pixels.
    [[nodiscard]] Rect ScreenRect();
    // Whether a screen point lies inside the (possibly rotated) rectangle.
    [[nodiscard]] bool ContainsScreenPoint(Vector2 screenPoint);
    // A screen point in own units relative to the pivot.
    [[nodiscard]] Vector2 ScreenToLocal(Vector2 screenPoint);
    // Own units to screen pixels at this element's scale (y of the world scale).
    [[nodiscard]] float PixelsPerUnit();

    // The parent's element, or none.
    [[nodiscard]] RectTransform* ParentRect() const;
    // Brings the Transform in line with the layout (this element and its ancestors). The
    // queries above do it themselves; layout passes call it once per element.
    void Sync();

private:
    void SyncSelf();
    [[nodiscard]] Vector2 ParentSize() const;
    [[nodiscard]] Vector2 AnchorReference() const;
    void Changed(void (*change)(RectTransform&, Vector2), Vector2 value);

    Vector2 _anchorMin{0.5f};
    Vector2 _anchorMax{0.5f};
    Vector2 _pivot{0.5f};
    Vector2 _sizeDelta{100.0f};
    Vector2 _anchoredPosition{0.0f};
    // The local position the layout last wrote: a different one was set by someone else.
    Vector2 _written{0.0f};
};

}  // namespace Engine::UI
