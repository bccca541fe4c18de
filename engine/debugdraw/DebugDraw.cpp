/*
 * Records debug shapes in a list owned by the current runtime and ages them after each rendered
 * frame. Current() creates that list on first use and registers the hook that ages it. The
 * recording methods append to the vector, and BeginFrame compacts it in place, so its capacity is
 * kept.
 */
#include "engine/debugdraw/DebugDraw.h"

#include <algorithm>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace Engine::DebugDraw {
namespace {

// After a frame's Render: that frame's one-frame shapes have been drawn; timed ones count down
// in game time.
void StartNextFrame(Runtime& runtime) noexcept {
    EngineContext& context = runtime.Context();
    if (DrawList* list = context.Services.Find<DrawList>()) list->BeginFrame(context.Time.DeltaTime());
}

}  // namespace

DrawList& Current() {
    ServiceSlots& slots = Runtime::Current().Context().Services;
    if (DrawList* list = slots.Find<DrawList>()) return *list;
    // Reached only while the current runtime has no list yet, not on every recording.
    Runtime::AddRenderEndHook(&StartNextFrame);
    return slots.Get<DrawList>();
}

void DrawList::Line(const Vector3& from, const Vector3& to, const Color& color, float durationSeconds) {
    Shape s;
    s.Kind = ShapeKind::Line;
    s.Tint = color;
    s.From = from;
    s.To = to;
    s.Remaining = std::max(durationSeconds, 0.0f);
    _shapes.push_back(s);
}

void DrawList::WireSphere(const Vector3& center, float radius) {
    Shape s;
    s.Kind = ShapeKind::WireSphere;
    s.Tint = _color;
    s.Center = center;
    s.Radius = radius;
    _shapes.push_back(s);
}

void DrawList::SolidSphere(const Vector3& center, float radius) {
    Shape s;
    s.Kind = ShapeKind::SolidSphere;
    s.Tint = _color;
    s.Center = center;
    s.Radius = radius;
    _shapes.push_back(s);
}

void DrawList::SolidCube(const Vector3& center, const Vector3& size, const Quaternion& rotation) {
    Shape s;
    s.Kind = ShapeKind::SolidCube;
    s.Tint = _color;
    s.Center = center;
    s.Size = size;
    s.Rotation = rotation;
    _shapes.push_back(s);
}

void DrawList::BeginFrame(float deltaTime) {
    size_t kept = 0;
    for (Shape& s : _shapes) {
        if (s.Remaining <= 0.0f) continue;
        s.Remaining -= deltaTime;
        // Survivors move down over dropped shapes, keeping their order. With deltaTime 0.02, a
        // shape with 0.05 left goes to 0.03, then 0.01, and the third call drops it.
        if (s.Remaining > 0.0f) _shapes[kept++] = s;
    }
    _shapes.resize(kept);
}

}  // namespace Engine::DebugDraw
