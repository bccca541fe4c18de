#include "engine/debugdraw/DebugDraw.h"

#include <algorithm>

namespace Engine::DebugDraw {
namespace {
struct State {
    std::vector<Shape> Shapes;
    Color Current = Color::White();
};
State& Get() {
    static State state;
    return state;
}
void Add(Shape shape) { Get().Shapes.push_back(shape); }
}  // namespace

Color GetColor() { return Get().Current; }
void SetColor(const Color& color) { Get().Current = color; }

void Line(const Vector3& from, const Vector3& to) { Line(from, to, Get().Current, 0.0f); }

void Line(const Vector3& from, const Vector3& to, const Color& color, float durationSeconds) {
    Shape s;
    s.Kind = ShapeKind::Line;
    s.Tint = color;
    s.From = from;
    s.To = to;
    s.Remaining = std::max(durationSeconds, 0.0f);
    Add(s);
}

void WireSphere(const Vector3& center, float radius) {
    Shape s;
    s.Kind = ShapeKind::WireSphere;
    s.Tint = Get().Current;
    s.Center = center;
    s.Radius = radius;
    Add(s);
}

void SolidSphere(const Vector3& center, float radius) {
    Shape s;
    s.Kind = ShapeKind::SolidSphere;
    s.Tint = Get().Current;
    s.Center = center;
    s.Radius = radius;
    Add(s);
}

void SolidCube(const Vector3& center, const Vector3& size, const Quaternion& rotation) {
    Shape s;
    s.Kind = ShapeKind::SolidCube;
    s.Tint = Get().Current;
    s.Center = center;
    s.Size = size;
    s.Rotation = rotation;
    Add(s);
}

const std::vector<Shape>& Shapes() { return Get().Shapes; }

void Clear() {
    Get().Shapes.clear();
}

void BeginFrame(float deltaTime) {
    auto& shapes = Get().Shapes;
    size_t kept = 0;
    for (Shape& s : shapes) {
        if (s.Remaining <= 0.0f) continue;
        s.Remaining -= deltaTime;
        if (s.Remaining > 0.0f) shapes[kept++] = s;
    }
    shapes.resize(kept);
}

}  // namespace Engine::DebugDraw
