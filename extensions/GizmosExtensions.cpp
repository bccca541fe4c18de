/*
 * Builds debug shapes from lines, spheres and cubes handed to DebugDraw. A drawing call opens a
 * ColorScope, or passes its colour to a call that does, works out corner points or a set of
 * perpendicular axes, and emits the lines between them. The current colour in DebugDraw is the
 * shared state: nested scopes restore it in reverse order, so larger shapes can be composed of
 * smaller ones such as DrawCircle and DrawBox. Round shapes take their side axes from a halfway
 * Slerp between an axis and its opposite.
 */
#include "extensions/GizmosExtensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"
#include "engine/debugdraw/DebugDraw.h"
#include "extensions/Vector3Extensions.h"

namespace Game::Scripts::Extensions {

namespace DebugDraw = Engine::DebugDraw;
using Engine::Color;
using Engine::Quaternion;
using Engine::Vector3;

namespace {
constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// DrawCircle has the matching 4 degrees written into its angle, so the two must change together:
// 90 x 4 = 360 closes the circle.
constexpr int CircleSteps = 90;  // 4 degrees each
constexpr int CapsuleCapSteps = 25;  // per half circle

Vector3 Unit(const Vector3& v) { return Vector3Extensions::Normalized(v); }

// w = 1 makes the matrix's translation count. The resulting w is dropped without a division, so
// this suits affine matrices, not projections.
Vector3 TransformPoint(const Engine::Matrix4x4& m, const Vector3& p) { return Vector3(m * Engine::Vector4(p, 1.0f)); }

// A half circle over `center` from +side to -side through center + out.
void HalfCircle(const Vector3& center, const Vector3& side, const Vector3& out) {
    // The point for i = 0, where cos is 1 and sin is 0, so the loop starts at 1. The arc is round
    // only when side and out are perpendicular and equally long; their length is the radius.
    Vector3 last = center + side;
    for (int i = 1; i <= CapsuleCapSteps; ++i) {
        const float phi = std::numbers::pi_v<float> * static_cast<float>(i) / CapsuleCapSteps;
        const Vector3 next = center + side * std::cos(phi) + out * std::sin(phi);
        DebugDraw::Line(last, next);
        last = next;
    }
}
}  // namespace

// ---- Scopes and boxes ---------------------------------------------------------------------

GizmosExtensions::ColorScope::ColorScope(const Color& color) : _oldColor(DebugDraw::GetColor()) {
    // The old colour is already saved by the initialiser, so the destructor restores it whether or
    // not this line changes anything. A nested call given the all-zero colour therefore draws in
    // the colour of the enclosing scope.
    if (color != Color::Clear()) DebugDraw::SetColor(color);
}

GizmosExtensions::ColorScope::~ColorScope() { DebugDraw::SetColor(_oldColor); }

// Only the front face is stored, as offsets from origin. The back is derived by negation: the back
// top left is minus the front bottom right, (-x, y, z) in half extents.
GizmosExtensions::Box::Box(const Vector3& origin, const Vector3& halfExtents)
    : origin(origin),
      localFrontTopLeft(-halfExtents.x, halfExtents.y, -halfExtents.z),
      localFrontTopRight(halfExtents.x, halfExtents.y, -halfExtents.z),
      localFrontBottomLeft(-halfExtents.x, -halfExtents.y, -halfExtents.z),
      localFrontBottomRight(halfExtents.x, -halfExtents.y, -halfExtents.z) {}

GizmosExtensions::Box::Box(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation)
    : Box(origin, halfExtents) {
    Rotate(orientation);
}

// Turns the offsets, not the origin, so the box spins in place. Repeated calls add up, each
// turning the already turned corners.
void GizmosExtensions::Box::Rotate(const Quaternion& orientation) {
    localFrontTopLeft = orientation * localFrontTopLeft;
    localFrontTopRight = orientation * localFrontTopRight;
    localFrontBottomLeft = orientation * localFrontBottomLeft;
    localFrontBottomRight = orientation * localFrontBottomRight;
}

// ---- Lines and circles --------------------------------------------------------------------

void GizmosExtensions::DrawPoint(const Vector3& position, const Color& color, float scale) {
    ColorScope scope(color);
    const float half = scale * 0.5f;
    for (const Vector3& axis : {Engine::Axis::Up, Engine::Axis::Right, Engine::Axis::Forward})
        DebugDraw::Line(position + axis * half, position - axis * half);
}

void GizmosExtensions::DrawRay(const Vector3& position, const Vector3& direction, const Color& color) {
    ColorScope scope(color);
    DebugDraw::Line(position, position + direction);
}

void GizmosExtensions::DrawLine(const Vector3& from, const Vector3& to, const Color& color) {
    ColorScope scope(color);
    DebugDraw::Line(from, to);
}

void GizmosExtensions::DrawBounds(const Engine::Bounds& bounds, const Color& color) {
    const Vector3 c = bounds.Center, e = bounds.Extents;
    // x, y and z are signs of -1 or 1, which makes Extents half the box's size along each axis.
    const auto corner = [&](float x, float y, float z) { return c + Vector3(e.x * x, e.y * y, e.z * z); };
    DrawLocalCube(color, corner(-1, -1, -1), corner(1, -1, -1), corner(-1, -1, 1), corner(1, -1, 1), corner(-1, 1, -1),
                  corner(1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1));
}

void GizmosExtensions::DrawCircle(const Vector3& position, const Vector3& up, const Color& color, float radius) {
    ColorScope scope(color);
    const Vector3 u = Unit(up == Vector3(0.0f) ? Engine::Axis::Up : up) * radius;
    // Relies on Slerp giving, halfway between opposite vectors, a vector perpendicular to u and of
    // the same length. A plain linear blend would give zero here and the circle would collapse.
    const Vector3 f = Vector3Extensions::Slerp(u, -u, 0.5f);
    // The cross product has length radius squared, so it is normalised and scaled again. r and f
    // then span the circle's plane as equal, perpendicular radii.
    const Vector3 r = Unit(glm::cross(u, f)) * radius;
    Vector3 last = position + r;
    for (int i = 0; i <= CircleSteps; ++i) {
        const float theta = static_cast<float>(i * 4) * DegreesToRadians;
        const Vector3 next = position + r * std::cos(theta) + f * std::sin(theta);
        DebugDraw::Line(last, next);
        last = next;
    }
}

void GizmosExtensions::DrawCylinder(const Vector3& start, const Vector3& end, const Color& color, float radius) {
    ColorScope scope(color);
    // The three axes are scaled to the radius once, so the lines below can add them straight to
    // the end points.
    const Vector3 up = Unit(end - start) * radius;
    const Vector3 forward = Vector3Extensions::Slerp(up, -up, 0.5f);
    const Vector3 right = Unit(glm::cross(up, forward)) * radius;

    DrawCircle(start, up, color, radius);
    // The flipped normal leaves the circle in the same plane and only reverses the direction in
    // which it is traced.
    DrawCircle(end, -up, color, radius);
    DrawCircle((start + end) * 0.5f, up, color, radius);

    // Four lines along the side, a quarter turn apart, followed by two crossing diameters on each
    // end.
    DebugDraw::Line(start + right, end + right);
    DebugDraw::Line(start - right, end - right);
    DebugDraw::Line(start + forward, end + forward);
    DebugDraw::Line(start - forward, end - forward);

    DebugDraw::Line(start - right, start + right);
    DebugDraw::Line(start - forward, start + forward);
    DebugDraw::Line(end - right, end + right);
    DebugDraw::Line(end - forward, end + forward);
}

void GizmosExtensions::DrawCone(const Vector3& position, const Vector3& direction, const Color& color, float angle) {
    ColorScope scope(color);
    angle = std::clamp(angle, 0.0f, 90.0f);
    const float length = glm::length(direction);
    const Vector3 d = direction;
    const Vector3 f = Vector3Extensions::Slerp(d, -d, 0.5f);
    const Vector3 r = glm::cross(d, f);
    // f and r stand at 90 degrees to d, so the fraction of the quarter turn equals the fraction of
    // 90: an angle of 45 gives t = 0.5, halfway between axis and side.
    const float t = angle / 90.0f;
    // r has length |d| x |f|, the square of the cone's length, so the blends differ in length.
    // Unit and the multiplication bring each edge back to the length of the axis.
    const std::array<Vector3, 4> edges{
        Unit(Vector3Extensions::Slerp(d, f, t)) * length, Unit(Vector3Extensions::Slerp(d, -f, t)) * length,
        Unit(Vector3Extensions::Slerp(d, r, t)) * length, Unit(Vector3Extensions::Slerp(d, -r, t)) * length};

    DebugDraw::Line(position, position + d);
    for (const Vector3& edge : edges) DebugDraw::Line(position, position + edge);
    // The straight distance from the tip of the axis to the tip of an edge. With length 1 and
    // angle 60 it is 1; with angle 0 the edges fall on the axis and it is 0.
    const float baseRadius = glm::length(d - edges[0]);
    const Vector3 axis = Unit(d);
    DrawCircle(position + d, axis, color, baseRadius);
    DrawCircle(position + d * 0.5f, axis, color, baseRadius * 0.5f);
}

void GizmosExtensions::DrawArrow(const Vector3& position, const Vector3& direction, const Color& color, float angle,
                                 float headLength) {
    if (direction == Vector3(0.0f)) return;
    ColorScope scope(color);
    DebugDraw::Line(position, position + direction);
    // The head's apex sits on the arrow's tip and its axis runs back along the shaft: a direction
    // of length 2 with headLength 0.3 gives a head 0.6 long. The sign of the angle is ignored.
    if (std::abs(angle) > 0.0f) DrawCone(position + direction, -direction * headLength, color, std::abs(angle));
}

void GizmosExtensions::DrawCapsule(const Vector3& point1, const Vector3& point2, float radius, const Color& color) {
    ColorScope scope(color);
    const Vector3 axis = point2 - point1;
    // Points this close give no reliable axis to normalise, so the shape becomes a sphere about
    // their midpoint.
    if (glm::length(axis) < 1e-5f) {
        DebugDraw::WireSphere((point1 + point2) * 0.5f, radius);
        return;
    }
    // The two points are the centres of the round ends, so the capsule's full length is their
    // distance plus twice the radius.
    const Vector3 up = Unit(axis) * radius;
    const Vector3 forward = Vector3Extensions::Slerp(up, -up, 0.5f);
    const Vector3 right = Unit(glm::cross(up, forward)) * radius;

    DrawCircle(point1, up, color, radius);
    DrawCircle(point2, up, color, radius);
    for (const Vector3& side : {right, -right, forward, -forward}) DebugDraw::Line(point1 + side, point2 + side);
    // The caps must bulge away from each other: up points from point1 to point2, so the caps at
    // point1 use -up.
    HalfCircle(point2, right, up);
    HalfCircle(point2, forward, up);
    HalfCircle(point1, right, -up);
    HalfCircle(point1, forward, -up);
}

void GizmosExtensions::DrawFrustum(const FrustumCamera& camera, const Color& color) {
    ColorScope scope(color);
    // The field of view spans the full height, hence the half angle. At 60 degrees and distance
    // 0.3 the half height is about 0.577 x 0.3 = 0.173, and an aspect of 16/9 makes the half width
    // about 0.308.
    const float tanHalf = std::tan(camera.FieldOfView * 0.5f * DegreesToRadians);
    const auto corners = [&](float distance) {
        const float halfHeight = tanHalf * distance;
        const float halfWidth = halfHeight * camera.Aspect;
        // The corners run around the rectangle, so neighbours in the array share an edge. The near
        // and far sets use the same order, which lets one index join them.
        std::array<Vector3, 4> c{Vector3(-halfWidth, -halfHeight, distance), Vector3(halfWidth, -halfHeight, distance),
                                 Vector3(halfWidth, halfHeight, distance), Vector3(-halfWidth, halfHeight, distance)};
        // Rotation comes before the offset, so the corners turn about the camera and not about the
        // world origin.
        for (Vector3& p : c) p = camera.Position + camera.Rotation * p;
        return c;
    };
    const auto nearCorners = corners(camera.NearClipPlane);
    const auto farCorners = corners(camera.FarClipPlane);
    for (size_t i = 0; i < 4; ++i) {
        // Wraps from 3 back to 0 to close both rectangles.
        const size_t next = (i + 1) % 4;
        DebugDraw::Line(nearCorners[i], nearCorners[next]);
        DebugDraw::Line(farCorners[i], farCorners[next]);
        DebugDraw::Line(nearCorners[i], farCorners[i]);
    }
}

// ---- Solids -------------------------------------------------------------------------------

void GizmosExtensions::DrawPlane(const Vector3& start, const Vector3& end, const Vector3& upward, float height,
                                 const Color& color) {
    // Without a length there is no direction to build the rotation from.
    if (Vector3Extensions::Approximately(start, end)) return;
    ColorScope scope(color);
    const Vector3 along = end - start;
    // Look along the line, then a quarter turn about up so the box's x runs along it.
    const Quaternion rotation = Engine::LookRotation(along, upward) * Engine::EulerDegrees(Vector3(0.0f, -90.0f, 0.0f));
    // The cube is placed by its centre, so it is lifted by half its height to keep its lower edge
    // on the line; a height of 2 lifts it by 1. The quarter turn about up leaves the up axis
    // unchanged.
    const Vector3 center = (start + end) * 0.5f + (rotation * Engine::Axis::Up) * (height * 0.5f);
    DebugDraw::SolidCube(center, Vector3(glm::length(along), height, std::numeric_limits<float>::denorm_min()),
                         rotation);
}

void GizmosExtensions::DrawPlane(const Engine::Transform& self, float width, float height, const Color& color) {
    // Forward becomes the rectangle's long side, so a width of 0 makes start and end equal and
    // nothing is drawn.
    const Vector3 start = self.Position();
    DrawPlane(start, start + self.Forward() * width, self.Up(), height, color);
}

void GizmosExtensions::DrawSphere(const Engine::Transform& self, const Color& color) {
    DrawSphere(self.Position(), self.LocalScale().x, color);
}

void GizmosExtensions::DrawDirection(const Engine::Transform& self, const Color& color) {
    DrawDirection(self.Position(), Engine::Axis::Forward, self.LocalScale().x, color);
}

void GizmosExtensions::DrawSphere(const Vector3& position, float radius, const Color& color) {
    ColorScope scope(color);
    DebugDraw::SolidSphere(position, radius);
}

void GizmosExtensions::DrawDirection(const Vector3& position, const Vector3& direction, float distance,
                                     const Color& color) {
    ColorScope scope(color);
    DebugDraw::Line(position, position + direction * distance);
}

// ---- Boxes --------------------------------------------------------------------------------

void GizmosExtensions::DrawBox(const Box& box, const Color& color) {
    ColorScope scope(color);
    // Front outline, back outline, then the four edges joining them; both outlines visit the
    // corners in the same order.
    DebugDraw::Line(box.frontTopLeft(), box.frontTopRight());
    DebugDraw::Line(box.frontTopRight(), box.frontBottomRight());
    DebugDraw::Line(box.frontBottomRight(), box.frontBottomLeft());
    DebugDraw::Line(box.frontBottomLeft(), box.frontTopLeft());

    DebugDraw::Line(box.backTopLeft(), box.backTopRight());
    DebugDraw::Line(box.backTopRight(), box.backBottomRight());
    DebugDraw::Line(box.backBottomRight(), box.backBottomLeft());
    DebugDraw::Line(box.backBottomLeft(), box.backTopLeft());

    DebugDraw::Line(box.frontTopLeft(), box.backTopLeft());
    DebugDraw::Line(box.frontTopRight(), box.backTopRight());
    DebugDraw::Line(box.frontBottomRight(), box.backBottomRight());
    DebugDraw::Line(box.frontBottomLeft(), box.backBottomLeft());
}

void GizmosExtensions::DrawBox(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation,
                               const Color& color) {
    DrawBox(Box(origin, halfExtents, orientation), color);
}

Vector3 GizmosExtensions::CastCenterOnCollision(const Vector3& origin, const Vector3& direction,
                                                float hitInfoDistance) {
    // Normalising makes the distance independent of the direction's length: direction (0, 0, 5)
    // and distance 2 move the centre 2 along z.
    return origin + Unit(direction) * hitInfoDistance;
}

void GizmosExtensions::DrawBoxCastOnHit(const Vector3& origin, const Vector3& halfExtents,
                                        const Quaternion& orientation, const Vector3& direction, float hitInfoDistance,
                                        const Color& color) {
    DrawBox(CastCenterOnCollision(origin, direction, hitInfoDistance), halfExtents, orientation, color);
}

void GizmosExtensions::DrawBoxCastBox(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation,
                                      const Vector3& direction, float distance, const Color& color) {
    ColorScope scope(color);
    // Bottom and top are the start and end of the cast, whatever its direction. Both share extents
    // and orientation, so equally named corners differ only by the cast's offset.
    const Box bottom(origin, halfExtents, orientation);
    const Box top(origin + Unit(direction) * distance, halfExtents, orientation);
    DrawBox(bottom, color);
    DrawBox(top, color);
    // The DrawBox calls have ended their own scopes by now, so these lines take their colour from
    // the scope opened at the top.
    DebugDraw::Line(bottom.frontTopLeft(), top.frontTopLeft());
    DebugDraw::Line(bottom.frontTopRight(), top.frontTopRight());
    DebugDraw::Line(bottom.frontBottomLeft(), top.frontBottomLeft());
    DebugDraw::Line(bottom.frontBottomRight(), top.frontBottomRight());
    DebugDraw::Line(bottom.backTopLeft(), top.backTopLeft());
    DebugDraw::Line(bottom.backTopRight(), top.backTopRight());
    DebugDraw::Line(bottom.backBottomLeft(), top.backBottomLeft());
    DebugDraw::Line(bottom.backBottomRight(), top.backBottomRight());
}

Vector3 GizmosExtensions::RotatePointAroundPivot(const Vector3& point, const Vector3& pivot,
                                                 const Quaternion& rotation) {
    // Moves the pivot to the origin, turns, and moves back: (2, 0, 0) about (1, 0, 0) by a half
    // turn about y becomes (0, 0, 0).
    return rotation * (point - pivot) + pivot;
}

void GizmosExtensions::DrawLocalCube(const Color& color, const Vector3& lbb, const Vector3& rbb, const Vector3& lbf,
                                     const Vector3& rbf, const Vector3& lub, const Vector3& rub, const Vector3& luf,
                                     const Vector3& ruf) {
    ColorScope scope(color);
    // Bottom ring, top ring, then four uprights. The callers pass corners with x changing fastest,
    // then z, then y, and their front is at +z, whereas Box has its front at -z. Swapping two
    // arguments would draw diagonals instead of edges.
    DebugDraw::Line(lbb, rbb);
    DebugDraw::Line(rbb, rbf);
    DebugDraw::Line(rbf, lbf);
    DebugDraw::Line(lbf, lbb);

    DebugDraw::Line(lub, rub);
    DebugDraw::Line(rub, ruf);
    DebugDraw::Line(ruf, luf);
    DebugDraw::Line(luf, lub);

    DebugDraw::Line(lbb, lub);
    DebugDraw::Line(rbb, rub);
    DebugDraw::Line(lbf, luf);
    DebugDraw::Line(rbf, ruf);
}

void GizmosExtensions::DrawLocalCube(const Engine::Matrix4x4& space, const Vector3& size, const Color& color,
                                     const Vector3& center) {
    const Vector3 h = size * 0.5f;
    const auto corner = [&](float x, float y, float z) {
        // The centre is added before the mapping, so it is an offset in the cube's own space that
        // turns and scales with it.
        return TransformPoint(space, center + Vector3(h.x * x, h.y * y, h.z * z));
    };
    DrawLocalCube(color, corner(-1, -1, -1), corner(1, -1, -1), corner(-1, -1, 1), corner(1, -1, 1), corner(-1, 1, -1),
                  corner(1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1));
}

void GizmosExtensions::DrawLocalCube(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                                     const Color& color) {
    // The rightmost factor acts first: the cube turns about its own centre and is then moved. In
    // the opposite order its position would swing about the world origin.
    const Engine::Matrix4x4 space = glm::translate(Engine::Matrix4x4(1.0f), position) * glm::mat4_cast(rotation);
    DrawLocalCube(space, size, color, Vector3(0.0f));
}

void GizmosExtensions::DrawLocalCube(const Engine::Transform& transform, const Vector3& size, const Color& color,
                                     const Vector3& /*center*/) {
    // DrawBox takes half extents, so the full size is halved. Only position and rotation are read
    // from the transform, so its scale does not change the box.
    DrawBox(transform.Position(), size * 0.5f, transform.Rotation(), color);
}

}  // namespace Game::Scripts::Extensions
