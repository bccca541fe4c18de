#pragma once
// Wireframe debug shapes over the engine's debug-draw list: points, rays, bounds, circles,
// cylinders, cones, arrows, capsules, frustums, planes, boxes and box casts.
//
// Every operation takes an optional colour. The all-zero colour (0, 0, 0, 0), the default,
// means "the current gizmo colour"; any other colour is used for that call only, and the
// current colour is the same afterwards. Shapes live for the current frame.

#include "engine/core/MathTypes.h"

namespace Engine {
class Transform;
}

namespace Game::Scripts::Extensions {

// What DrawFrustum needs to know of a camera.
struct FrustumCamera {
    Engine::Vector3 Position{0.0f};
    Engine::Quaternion Rotation = Engine::IdentityRotation();  // looks along its +z
    float FieldOfView = 60.0f;  // vertical, degrees
    float NearClipPlane = 0.3f;  // metres
    float FarClipPlane = 1000.0f;  // metres
    float Aspect = 16.0f / 9.0f;  // width / height
};

class GizmosExtensions {
public:
    using Color = Engine::Color;
    using Vector3 = Engine::Vector3;
    using Quaternion = Engine::Quaternion;

    // Makes `color` the current gizmo colour for its lifetime (the all-zero colour keeps the
    // current one) and restores the previous colour when it ends.
    class ColorScope {
    public:
        explicit ColorScope(const Color& color);
        ~ColorScope();
        ColorScope(const ColorScope&) = delete;
        ColorScope& operator=(const ColorScope&) = delete;

    private:
        Color _oldColor;
    };

    // The same for editor handles. This engine has no editor: it remembers white and restores nothing.
    class HandleColorScope {
    public:
        explicit HandleColorScope(const Color&) {}

    private:
        [[maybe_unused]] Color _oldColor = Color::White();
    };

    // An oriented box: origin plus four front corners; the back corners mirror the front ones
    // through the origin.
    struct Box {
        Vector3 origin{0.0f};
        Vector3 localFrontTopLeft{0.0f};
        Vector3 localFrontTopRight{0.0f};
        Vector3 localFrontBottomLeft{0.0f};
        Vector3 localFrontBottomRight{0.0f};

        Box() = default;
        // Axis-aligned; the front face is at -z.
        Box(const Vector3& origin, const Vector3& halfExtents);
        Box(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation);

        Vector3 localBackTopLeft() const { return -localFrontBottomRight; }
        Vector3 localBackTopRight() const { return -localFrontBottomLeft; }
        Vector3 localBackBottomLeft() const { return -localFrontTopRight; }
        Vector3 localBackBottomRight() const { return -localFrontTopLeft; }

        Vector3 frontTopLeft() const { return origin + localFrontTopLeft; }
        Vector3 frontTopRight() const { return origin + localFrontTopRight; }
        Vector3 frontBottomLeft() const { return origin + localFrontBottomLeft; }
        Vector3 frontBottomRight() const { return origin + localFrontBottomRight; }
        Vector3 backTopLeft() const { return origin + localBackTopLeft(); }
        Vector3 backTopRight() const { return origin + localBackTopRight(); }
        Vector3 backBottomLeft() const { return origin + localBackBottomLeft(); }
        Vector3 backBottomRight() const { return origin + localBackBottomRight(); }

        // Turns the four front corners (and so the whole box) about the origin.
        void Rotate(const Quaternion& orientation);
    };

    static constexpr bool IsHandleHackAvailable = false;

    // Three lines of length `scale` through position, one along each world axis.
    static void DrawPoint(const Vector3& position, const Color& color = Color::Clear(), float scale = 1.0f);
    // From position along direction (its length is the ray's length).
    static void DrawRay(const Vector3& position, const Vector3& direction, const Color& color = Color::Clear());
    static void DrawLine(const Vector3& from, const Vector3& to, const Color& color = Color::Clear());
    // The 12 edges of the bounds.
    static void DrawBounds(const Engine::Bounds& bounds, const Color& color = Color::Clear());
    // A circle about position in the plane with normal `up` (world up when zero): 91 joined
    // points 4 degrees apart, the first segment of zero length.
    static void DrawCircle(const Vector3& position, const Vector3& up, const Color& color = Color::Clear(),
                           float radius = 1.0f);
    // Circles at start, end and halfway, four side lines and two diameters across each end.
    static void DrawCylinder(const Vector3& start, const Vector3& end, const Color& color = Color::Clear(),
                             float radius = 1.0f);
    // Apex at position, axis `direction` (its length the cone's), half-angle clamped to 0..90:
    // the axis, four edge rays, and circles at the base and at half length.
    static void DrawCone(const Vector3& position, const Vector3& direction, const Color& color = Color::Clear(),
                         float angle = 45.0f);
    // A shaft and, for |angle| > 0, a cone head at its tip pointing back, headLength of the shaft long.
    static void DrawArrow(const Vector3& position, const Vector3& direction, const Color& color = Color::Clear(),
                          float angle = 15.0f, float headLength = 0.3f);
    // Circles at both ends, four side lines and two half circles of 25 steps over each end;
    // a single wire sphere when the two points coincide.
    static void DrawCapsule(const Vector3& point1, const Vector3& point2, float radius,
                            const Color& color = Color::Clear());
    // The 12 edges of the camera's view frustum between its near and far planes.
    static void DrawFrustum(const FrustumCamera& camera, const Color& color = Color::Clear());
    // A flat solid rectangle standing on the line from start to end, `height` high along
    // `upward` (made square to the line), as thin as a float allows. Nothing when start == end.
    static void DrawPlane(const Vector3& start, const Vector3& end, const Vector3& upward, float height,
                          const Color& color = Color::Clear());
    // From the object's position along its forward axis for `width`, with its up axis as upward.
    static void DrawPlane(const Engine::Transform& self, float width, float height,
                          const Color& color = Color::Clear());
    static void DrawSphere(const Vector3& position, float radius, const Color& color = Color::Clear());
    // At the object's position, the x of its local scale as radius.
    static void DrawSphere(const Engine::Transform& self, const Color& color = Color::Clear());
    static void DrawDirection(const Vector3& position, const Vector3& direction, float distance,
                              const Color& color = Color::Clear());
    // From the object's position along world forward (0, 0, 1), the x of its local scale long.
    static void DrawDirection(const Engine::Transform& self, const Color& color = Color::Clear());
    static void DrawBox(const Box& box, const Color& color = Color::Clear());
    static void DrawBox(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation,
                        const Color& color = Color::Clear());
    // origin + unit direction * hitInfoDistance: where a box cast's box was when it hit.
    static Vector3 CastCenterOnCollision(const Vector3& origin, const Vector3& direction, float hitInfoDistance);
    static void DrawBoxCastOnHit(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation,
                                 const Vector3& direction, float hitInfoDistance, const Color& color = Color::Clear());
    // The box at origin, at origin + unit direction * distance, and the 8 lines joining their corners.
    static void DrawBoxCastBox(const Vector3& origin, const Vector3& halfExtents, const Quaternion& orientation,
                               const Vector3& direction, float distance, const Color& color = Color::Clear());
    static Vector3 RotatePointAroundPivot(const Vector3& point, const Vector3& pivot, const Quaternion& rotation);
    // The 12 edges between eight corners: left/right, bottom/up, back/front.
    static void DrawLocalCube(const Color& color, const Vector3& lbb, const Vector3& rbb, const Vector3& lbf,
                              const Vector3& rbf, const Vector3& lub, const Vector3& rub, const Vector3& luf,
                              const Vector3& ruf);
    // The cube of full size `size` about `center`, its corners mapped through `space`.
    static void DrawLocalCube(const Engine::Matrix4x4& space, const Vector3& size, const Color& color = Color::Clear(),
                              const Vector3& center = Vector3(0.0f));
    static void DrawLocalCube(const Vector3& position, const Quaternion& rotation, const Vector3& size,
                              const Color& color = Color::Clear());
    // The box of full size `size` at the object's position and in its rotation; `center` is
    // accepted for compatibility and has no effect.
    static void DrawLocalCube(const Engine::Transform& transform, const Vector3& size,
                              const Color& color = Color::Clear(), const Vector3& center = Vector3(0.0f));

    // Editor handle drawing; this engine has no editor, so these draw nothing and the size is 1.
    static float GetHandleSize(const Vector3&) { return 1.0f; }
    static void DrawLabel(const Vector3&, const char*, const Color& = Color::Clear()) {}
    static void DrawArc(const Vector3&, const Vector3&, const Vector3&, float, float, const Color& = Color::Clear()) {}
    static void DrawAngleBetween(const Vector3&, const Vector3&, const Vector3&, float, const Color& = Color::Clear(),
                                 bool = true) {}
};

}  // namespace Game::Scripts::Extensions
