/*
 * Derives sizes from the layout fields by walking up the parents on each request, and keeps the
 * object's Transform in step with them. SyncSelf is the meeting point: it adopts a position
 * written by other code, then writes back the position the anchors ask for, with _written telling
 * the two apart. Setters run it on both sides of a change, while the screen queries go through
 * Sync, which also settles the ancestors. A root element with a Canvas takes size, position and
 * scale from the screen instead of its anchors.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

namespace Engine::UI {

void RectTransform::Bind(FieldBinder<RectTransform>& b) {
    b.Type("RectTransform");
    // Bound through the setters, so each assigned value passes through Changed and moves the
    // Transform at once.
    b.Field("anchorMin", &RectTransform::SetAnchorMin).Hint("0..1 of the parent's size, x and y");
    b.Field("anchorMax", &RectTransform::SetAnchorMax).Hint("0..1 of the parent's size, x and y");
    b.Field("pivot", &RectTransform::SetPivot).Hint("0..1 of the element's own size");
    b.Field("sizeDelta", &RectTransform::SetSizeDelta).Hint("reference units added to the anchors' span");
    b.Field("anchoredPosition", &RectTransform::SetAnchoredPosition)
        .Hint("reference units from the anchors' reference point to the pivot");
}

RectTransform* RectTransform::ParentRect() const {
    const Transform* parent = GetTransform().Parent();
    return parent ? parent->Owner().GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::ParentSize() const {
    if (const RectTransform* parent = ParentRect()) return parent->Size();
    return Screen::Size();
}

// The recursion through ParentSize ends at a root element. A root canvas ignores its anchors and
// size delta: a 1080-pixel-wide screen at scale factor 0.5 makes it 2160 units wide, and a child
// with x anchors 0 and 1 and size delta -40 is then 2120 wide.
Vector2 RectTransform::Size() const {
    if (!ParentRect())
        if (const Canvas* canvas = GetComponent<Canvas>()) return Screen::Size() / canvas->ScaleFactor();
    return ParentSize() * (_anchorMax - _anchorMin) + _sizeDelta;
}

Rect RectTransform::LocalRect() const {
    const Vector2 size = Size();
    const Vector2 min = -_pivot * size;
    return {min, min + size};
}

// Where the anchors put the pivot before the anchored position is added, relative to the
// parent's pivot (a root element: to the screen's lower-left corner).
Vector2 RectTransform::AnchorReference() const {
    const RectTransform* parent = ParentRect();
    const Vector2 parentMin = parent ? parent->LocalRect().Min : Vector2(0.0f);
    const Vector2 parentSize = ParentSize();
    // With equal anchors the pivot drops out. Otherwise it picks a point within the span: parent
    // 1000 wide with pivot 0.5, anchors 0.2 and 0.6, own pivot 0.5 gives -500 + 1000 * 0.4 = -100.
    return parentMin + parentSize * (_anchorMin + (_anchorMax - _anchorMin) * _pivot);
}

void RectTransform::Sync() {
    // Ancestors first: their positions and scales feed this element's place on the screen.
    if (RectTransform* parent = ParentRect()) parent->Sync();
    SyncSelf();
}

void RectTransform::SyncSelf() {
    Transform& transform = GetTransform();
    if (!ParentRect()) {
        if (Canvas* canvas = GetComponent<Canvas>()) {
            // A root canvas covers the screen: its pivot sits at the pivot's place on the screen.
            const float scale = canvas->ScaleFactor();
            const Vector2 at = Screen::Size() * _pivot;
            const Vector3 world(at.x, at.y, 0.0f);
            // Other code's moves of a root canvas are overridden here, not taken into the anchored
            // position.
            if (transform.Position() != world) transform.SetPosition(world);
            const Transform* holder = transform.Parent();
            const Vector3 parentScale = holder ? holder->LossyScale() : Vector3(1.0f);
            // Divides out the holder's scale so the world scale equals the canvas factor: factor 2
            // under a holder scaled 4 needs a local scale of 0.5.
            const Vector3 local(scale / parentScale.x, scale / parentScale.y, scale / parentScale.z);
            if (transform.LocalScale() != local) transform.SetLocalScale(local);
            const Vector3 localPosition = transform.LocalPosition();
            _written = {localPosition.x, localPosition.y};
            return;
        }
    }
    const Vector2 reference = AnchorReference();
    const Vector3 local = transform.LocalPosition();
    const Vector2 current(local.x, local.y);
    // With reference 100 and anchored 20 the layout wrote 120; a tween that sets 150 makes the
    // anchored position 50. If only the reference changes, to 200, the test fails and the element
    // goes to 220. _written starts at zero, so a non-zero local position found by the first sync
    // counts as such a move.
    if (current != _written) _anchoredPosition = current - reference;  // moved by someone else
    const Vector2 wanted = reference + _anchoredPosition;
    if (wanted != current) transform.SetLocalPosition({wanted.x, wanted.y, local.z});
    _written = wanted;
}

// Needs no ancestor sync: the reference comes from the parent's size and pivot, not from its
// Transform.
Vector2 RectTransform::AnchoredPosition() {
    SyncSelf();
    return _anchoredPosition;
}

// Without the first sync, a pending outside move would be measured against the new layout, and a
// new anchored position would be overwritten by the second sync.
void RectTransform::Changed(void (*change)(RectTransform&, Vector2), Vector2 value) {
    SyncSelf();  // takes in a move made by someone else before the layout changes
    change(*this, value);
    SyncSelf();
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
    Changed([](RectTransform& r, Vector2 v) { r._anchorMin = v; }, anchor);
}
void RectTransform::SetAnchorMax(Vector2 anchor) {
    Changed([](RectTransform& r, Vector2 v) { r._anchorMax = v; }, anchor);
}
// Both anchors change between one pair of syncs, so no position for a half-changed pair reaches
// the Transform.
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    SyncSelf();
    _anchorMin = min;
    _anchorMax = max;
    SyncSelf();
}
void RectTransform::SetPivot(Vector2 pivot) {
    Changed([](RectTransform& r, Vector2 v) { r._pivot = v; }, pivot);
}
void RectTransform::SetSizeDelta(Vector2 sizeDelta) {
    Changed([](RectTransform& r, Vector2 v) { r._sizeDelta = v; }, sizeDelta);
}
void RectTransform::SetAnchoredPosition(Vector2 position) {
    Changed([](RectTransform& r, Vector2 v) { r._anchoredPosition = v; }, position);
}

void RectTransform::Stretch() {
    SyncSelf();
    _anchorMin = Vector2(0.0f);
    _anchorMax = Vector2(1.0f);
    _pivot = Vector2(0.5f);
    _sizeDelta = Vector2(0.0f);
    _anchoredPosition = Vector2(0.0f);
    SyncSelf();
}

Corners RectTransform::ScreenCorners() {
    Sync();
    const Rect r = LocalRect();
    // The matrix includes every ancestor's Transform, hence the full Sync before it.
    const Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    auto at = [&m](float x, float y) {
        const Vector4 p = m * Vector4(x, y, 0.0f, 1.0f);
        return Vector2(p.x, p.y);
    };
    return {at(r.Min.x, r.Min.y), at(r.Min.x, r.Max.y), at(r.Max.x, r.Max.y), at(r.Max.x, r.Min.y)};
}

Rect RectTransform::ScreenRect() {
    const Corners c = ScreenCorners();
    // Starts from a real corner; a zero box would stretch the result to the screen's origin.
    Rect box{c[0], c[0]};
    for (const Vector2& p : c) {
        box.Min = glm::min(box.Min, p);
        box.Max = glm::max(box.Max, p);
    }
    return box;
}

Vector2 RectTransform::ScreenToLocal(Vector2 screenPoint) {
    Sync();
    const Vector3 local = GetTransform().InverseTransformPoint({screenPoint.x, screenPoint.y, 0.0f});
    return {local.x, local.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) {
    const Vector2 local = ScreenToLocal(screenPoint);  // NaN for a zero scale: contains nothing
    // Edges count as inside, so a point on a border shared by two elements is in both.
    return LocalRect().Contains(local);
}

float RectTransform::PixelsPerUnit() {
    Sync();
    // The absolute value keeps a vertically mirrored element's factor positive.
    return std::abs(GetTransform().LossyScale().y);
}

}  // namespace Engine::UI
