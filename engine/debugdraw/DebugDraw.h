#pragma once
// The debug-draw list: wireframe and solid shapes that scripts record for developers and the
// renderer draws over the scene. Shapes without a duration live for the frame they were
// recorded in (until the next BeginFrame); timed ones stay until their time runs out.
// Recording never allocates once the list has grown to its working size. Each runtime owns a
// DrawList; the free functions record into and read the current runtime's.

#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine::DebugDraw {

enum class ShapeKind { Line, WireSphere, SolidSphere, SolidCube };

struct Shape {
    ShapeKind Kind = ShapeKind::Line;
    Color Tint;  // the colour it is drawn in
    Vector3 From{0.0f}, To{0.0f};  // Line: end points in world space (metres)
    Vector3 Center{0.0f};  // spheres and cubes: centre in world space
    float Radius = 0.0f;  // spheres
    Vector3 Size{0.0f};  // SolidCube: full edge lengths along its own axes
    Quaternion Rotation = IdentityRotation();  // SolidCube
    float Remaining = 0.0f;  // seconds left; 0 = this frame only
};

// One runtime's shapes and gizmo colour.
class DrawList {
public:
    // The current gizmo colour, used by the shapes recorded without an explicit colour. White at start.
    [[nodiscard]] Color GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }

    // A line in its own colour; durationSeconds > 0 keeps it for that long (game time).
    void Line(const Vector3& from, const Vector3& to, const Color& color, float durationSeconds = 0.0f);
    void WireSphere(const Vector3& center, float radius);
    void SolidSphere(const Vector3& center, float radius);
    // A solid box of full size `size` turned by `rotation` around its centre.
    void SolidCube(const Vector3& center, const Vector3& size, const Quaternion& rotation = IdentityRotation());

    // Everything recorded and still alive, oldest first.
    [[nodiscard]] const std::vector<Shape>& Shapes() const { return _shapes; }
    // Drops every shape, timed ones included (the gizmo colour stays).
    void Clear() { _shapes.clear(); }
    // Start of a frame: drops last frame's untimed shapes and counts `deltaTime` seconds off the
    // timed ones, dropping those whose time is used up.
    void BeginFrame(float deltaTime = 0.0f);

private:
    std::vector<Shape> _shapes;
    Color _color = Color::White();
};

// The current runtime's list (a runtime must exist).
DrawList& Current();

inline Color GetColor() { return Current().GetColor(); }
inline void SetColor(const Color& color) { Current().SetColor(color); }
inline void Line(const Vector3& from, const Vector3& to) {
    DrawList& list = Current();
    list.Line(from, to, list.GetColor());
}
inline void Line(const Vector3& from, const Vector3& to, const Color& color, float durationSeconds = 0.0f) {
    Current().Line(from, to, color, durationSeconds);
}
inline void WireSphere(const Vector3& center, float radius) { Current().WireSphere(center, radius); }
inline void SolidSphere(const Vector3& center, float radius) { Current().SolidSphere(center, radius); }
inline void SolidCube(const Vector3& center, const Vector3& size, const Quaternion& rotation = IdentityRotation()) {
    Current().SolidCube(center, size, rotation);
}
inline const std::vector<Shape>& Shapes() { return Current().Shapes(); }
inline void Clear() { Current().Clear(); }

}  // namespace Engine::DebugDraw
