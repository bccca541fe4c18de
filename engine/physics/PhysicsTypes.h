#pragma once
// Value types of the physics world: ids, definition structs, contacts and ray hits.
// Units: metres, kilograms, seconds; angles in degrees unless a name says radians.

#include "engine/containers/SlotPool.h"
#include "engine/core/MathTypes.h"

#include <cstdint>
#include <vector>

namespace Engine::Physics {

// A body owned by a World, addressed by slot and generation (SlotPool.h). The default id is none;
// an id whose body was destroyed stays inert: every operation on it does nothing or returns a
// default, also once its slot holds another body.
using BodyId = SlotId<struct BodyTag>;

// A joint owned by a World; same rules as BodyId. Destroying either body destroys the joint.
using JointId = SlotId<struct JointTag>;

// Bit mask of layer indices (bit i = layer i), for ray queries.
using LayerMask = uint32_t;
inline constexpr LayerMask AllLayers = 0xFFFFFFFFu;

enum class ShapeType : uint8_t { Box, Sphere, Capsule };

// One collision shape, placed in the body's local frame.
struct ShapeDef {
    ShapeType Type = ShapeType::Box;
    Vector3 HalfExtents{0.5f, 0.5f, 0.5f};  // Box: half size per axis, metres
    float Radius = 0.5f;  // Sphere and Capsule, metres
    float Height = 2.0f;  // Capsule: total height along local y, tip to tip (>= 2 * Radius)
    Vector3 Center{0.0f};  // offset from the body origin, body space
    Quaternion Rotation = IdentityRotation();  // orientation relative to the body

    static ShapeDef Box(Vector3 halfExtents, Vector3 center = Vector3{0.0f}) {
        ShapeDef s;
        s.Type = ShapeType::Box;
        s.HalfExtents = halfExtents;
        s.Center = center;
        return s;
    }
    static ShapeDef Sphere(float radius, Vector3 center = Vector3{0.0f}) {
        ShapeDef s;
        s.Type = ShapeType::Sphere;
        s.Radius = radius;
        s.Center = center;
        return s;
    }
    static ShapeDef Capsule(float radius, float height, Vector3 center = Vector3{0.0f}) {
        ShapeDef s;
        s.Type = ShapeType::Capsule;
        s.Radius = radius;
        s.Height = height;
        s.Center = center;
        return s;
    }
};

// Movement constraints: frozen world axes of translation and rotation.
enum class Freeze : uint8_t {
    None = 0,
    PositionX = 1 << 0,
    PositionY = 1 << 1,
    PositionZ = 1 << 2,
    RotationX = 1 << 3,
    RotationY = 1 << 4,
    RotationZ = 1 << 5,
    Position = PositionX | PositionY | PositionZ,
    Rotation = RotationX | RotationY | RotationZ,
    All = Position | Rotation,
};
constexpr Freeze operator|(Freeze a, Freeze b) { return Freeze(uint8_t(a) | uint8_t(b)); }
constexpr Freeze operator&(Freeze a, Freeze b) { return Freeze(uint8_t(a) & uint8_t(b)); }
constexpr bool HasAny(Freeze set, Freeze bits) { return (uint8_t(set) & uint8_t(bits)) != 0; }

// Everything needed to create a body. Defaults give an enabled 1 kg dynamic unit box at the
// origin on layer 0 with gravity on.
struct BodyDef {
    // The collider. When Compound is not empty the collider is the union of its parts and Shape is
    // ignored (a fighter's torso built from a few boxes and capsules).
    ShapeDef Shape;
    std::vector<ShapeDef> Compound;

    float Mass = 1.0f;  // kg; 0 = static (never moves unless teleported)
    bool Kinematic = false;  // moved only by SetTransform (animation); pushes dynamic bodies, is never pushed
    bool Gravity = true;  // world gravity applies (dynamic bodies only)
    Freeze Constraints = Freeze::None;
    Vector3 Position{0.0f};  // world, metres; the centre of mass is the body origin
    Quaternion Rotation = IdentityRotation();
    int Layer = 0;  // index into the world's LayerTable (0 = "Default")
    uint64_t UserData = 0;  // caller's handle, returned by World::UserData (a component id or pointer)
    bool Enabled = true;  // collider on: a disabled collider neither collides nor reports contacts
    // Kinematic only: the motion between two steps is swept, so a thin fast blade (a sword swing,
    // several centimetres per step) reports the contact it would otherwise pass through.
    bool Continuous = false;

    float Friction = 0.5f;  // typical 0.2 (ice) .. 1 (rubber)
    float Restitution = 0.0f;  // bounciness 0 .. 1
    float LinearDamping = 0.0f;  // fraction of velocity lost per second, 0 .. 1
    float AngularDamping = 0.05f;  // ragdolls settle with 0.05 .. 0.3
};

enum class JointType : uint8_t {
    ConeTwist,  // ball joint with a swing cone around Axis and a twist range about it (shoulder, hip, neck)
    Hinge,  // one rotation axis with a range (knee, elbow)
};

// A joint between two bodies, defined in world space at creation from their current poses.
struct JointDef {
    JointType Type = JointType::ConeTwist;
    BodyId BodyA;
    BodyId BodyB;
    Vector3 Pivot{0.0f};  // world, metres: the point both bodies keep together
    Vector3 Axis{0.0f, 1.0f, 0.0f};  // world: twist axis (ConeTwist) or rotation axis (Hinge)
    float SwingDegrees = 30.0f;  // ConeTwist: half-angle of the swing cone, 0 .. 180
    float TwistDegrees = 20.0f;  // ConeTwist: half-range of twist about Axis, 0 .. 180
    float LowerDegrees = -90.0f;  // Hinge: lowest angle about Axis (0 = as created)
    float UpperDegrees = 0.0f;  // Hinge: highest angle
    bool CollideConnected = false;  // jointed limbs overlap at the pivot, so they usually do not collide
};

// A contact begin: the two bodies touch after this step and did not after the previous one.
struct Contact {
    BodyId BodyA;
    BodyId BodyB;
    // World positions of the pair's first touching manifold point on each body's surface; they
    // differ by the penetration depth (a few millimetres at rest, up to a step's travel on impact).
    Vector3 PointOnA{0.0f};
    Vector3 PointOnB{0.0f};
    Vector3 Normal{0.0f};  // unit, pointing from BodyA towards BodyB

    // The point on the surface of `body` (one of the pair), e.g. where blood appears on a hit body.
    [[nodiscard]] Vector3 PointOn(BodyId body) const { return body == BodyB ? PointOnB : PointOnA; }
};

// A pose for World::SetTransforms.
struct BodyPose {
    BodyId Body;
    Vector3 Position{0.0f};  // world, metres: the body's origin
    Quaternion Rotation = IdentityRotation();
};

struct RaycastHit {
    BodyId Body;
    Vector3 Point{0.0f};  // world
    Vector3 Normal{0.0f};  // unit surface normal at Point
    float Distance = 0.0f;  // metres from the ray origin
};

}  // namespace Engine::Physics
