#pragma once
// The debug-draw list: wireframe and solid shapes that scripts record for developers and the
// renderer draws over the scene. Shapes without a duration live for the frame they were
// recorded in (until the next BeginFrame); timed ones stay until their time runs out.
// Recording never allocates once the list has grown to its working size.

#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine::DebugDraw {

enum class ShapeKind { Line, WireSphere, SolidSphere, SolidCube };

struct Shape {
    ShapeKind Kind = ShapeKind::Line;
    Color Tint;                         // the colour it is drawn in
    Vector3 From{0.0f}, To{0.0f};       // Line: end points in world space (metres)
    Vector3 Center{0.0f};               // spheres and cubes: centre in world space
    float Radius = 0.0f;                // spheres
    Vector3 Size{0.0f};                 // SolidCube: full edge lengths along its own axes
    Quaternion Rotation = IdentityRotation();  // SolidCube
    float Remaining = 0.0f;             // seconds left; 0 = this frame only
};

// The current gizmo colour, used by the shapes recorded without an explicit colour. White at start.
Color GetColor();
void SetColor(const Color& color);

void Line(const Vector3& from, const Vector3& to);
// A line in its own colour; durationSeconds > 0 keeps it for that long (game time).
void Line(const Vector3& from, const Vector3& to, const Color& color, float durationSeconds = 0.0f);
void WireSphere(const Vector3& center, float radius);
void SolidSphere(const Vector3& center, float radius);
// A solid box of full size `size` turned by `rotation` around its centre.
void SolidCube(const Vector3& center, const Vector3& size, const Quaternion& rotation = IdentityRotation());

// Everything recorded and still alive, oldest first.
const std::vector<Shape>& Shapes();
// Drops every shape, timed ones included (the gizmo colour stays).
void Clear();
// Start of a frame: drops last frame's untimed shapes and counts `deltaTime` seconds off the
// timed ones, dropping those whose time is used up.
void BeginFrame(float deltaTime = 0.0f);

}  // namespace Engine::DebugDraw
