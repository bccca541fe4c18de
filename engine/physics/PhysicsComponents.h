#pragma once
// Scene components of the physics service: Rigidbody, the colliders and CharacterJoint, and the
// contact record that components receive in OnContact. The PhysicsSystem (PhysicsSystem.h)
// owns the world and runs the bodies; these components describe them.
//
//   auto& sword = GameObject::Create("Sword", &hand);
//   sword.SetLayer(*Layers::Register("Weapon"));
//   auto& body = sword.AddComponent<Rigidbody>();           // settings may precede the collider
//   body.SetIsKinematic(true);
//   sword.AddComponent<BoxCollider>().SetSize({0.06f, 1.0f, 0.02f});
//
// Bodies:
// - Every collider is its own body in the world, created in the collider's creation hook (on an
//   inactive object: when it is first activated) from its object's world pose; the object's
//   scale sizes the shape at that moment and is ignored afterwards.
// - A collider with a Rigidbody on the same object takes the Rigidbody's mass, kinematic flag,
//   gravity and constraints. One collider per such object: a second collider on it logs an error
//   and stays inert (put it on a child object). A Rigidbody needs a collider to have a body.
// - A collider without a Rigidbody is a kinematic body that follows its object (scenery, or
//   animated parts such as a fighter's body and sword).
// - Kinematic bodies are moved to their objects' world poses before every fixed step; dynamic
//   bodies write their poses back into their objects after it. Moving a dynamic body's object
//   (or one of its parents) teleports the body there at the next step, keeping its velocity:
//   a dynamic sword with FreezeAll and no gravity is carried by the animated hand this way.
// - While its object is inactive a body neither collides nor syncs; a dynamic one is put back
//   at its object when the collider is enabled again.
// - Changing a collider's shape, a Rigidbody's mass, or adding or removing a Rigidbody after the
//   body exists rebuilds the body: fine for set-up and events, not for every frame. A rebuilt
//   body keeps its velocity, its collision exclusions and its joints (joints are recreated at
//   the current poses, which become their rest pose); a pair it was touching begins again.
//
// Contacts: after each fixed step, for every pair of enabled colliders that began touching,
// OnContact is called on every component of both objects (disabled components included; the
// object must be active and not destroyed), first for one side, then for the other.

#include <cstdint>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {

class Collider;
class GameObject;
class PhysicsSystem;
class Rigidbody;
// A registered collider in its PhysicsSystem (the system's own bookkeeping).
using ColliderId = SlotId<struct ColliderTag>;

namespace Physics {
// From now on (ignore = true) the two colliders neither collide nor report contacts with each
// other, until called again with false; other pairs of either collider are unaffected. Kept for
// the life of both colliders, also when called before their bodies exist. Undoing an exclusion
// rebuilds one of the two bodies.
void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
[[nodiscard]] bool IsIgnoringCollision(const Collider& a, const Collider& b);
}  // namespace Physics

enum class ForceMode : uint8_t {
    Force,  // newtons, applied over the next fixed step (velocity += F * dt / mass)
    Impulse,  // newton-seconds, at once (velocity += impulse / mass)
    VelocityChange,  // metres per second, at once, whatever the mass
};

// One side of a contact begin, as the components of ThisCollider's object receive it.
struct ContactInfo {
    Collider* ThisCollider;  // the collider of the receiving object
    Collider* OtherCollider;  // the collider it touched
    GameObject* OtherObject;  // OtherCollider's object
    // World position of the first contact point on OtherCollider's surface: where the blade
    // touched the body (for the sword's handlers) or where the body was touched by the blade
    // (for the body's handlers). The two sides' points differ by the penetration depth.
    Vector3 Point;
    // Unit, pointing from OtherCollider towards ThisCollider: the way to push this one out.
    Vector3 Normal;
};

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    // Template fields: "mass", "isKinematic", "useGravity", "constraints" (see PhysicsSystem.h).
    static void Bind(FieldBinder<Rigidbody>& binder);

    // Kinematic: moved by its object (animation), pushes dynamic bodies, is never pushed.
    // Turning dynamic starts from where the object is now, at rest.
    [[nodiscard]] bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    [[nodiscard]] bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool useGravity);
    [[nodiscard]] Physics::Freeze Constraints() const { return _constraints; }
    void SetConstraints(Physics::Freeze constraints);
    // Ignored by a kinematic body. Before the body exists it is kept, and applied if the body
    // is created dynamic.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // Linear velocity, m/s (before the body exists: the velocity it will start with).
    [[nodiscard]] Vector3 Velocity() const;
    void SetVelocity(Vector3 velocity);
    // Kilograms, more than 0 (typical: a sword 1, a limb 2 to 10); 1 by default.
    [[nodiscard]] float Mass() const { return _mass; }
    void SetMass(float mass);

    // The collider this Rigidbody drives (none until a collider on its object has a body).
    [[nodiscard]] Collider* DrivenCollider() const { return _collider; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class Collider;
    friend class PhysicsSystem;

    float _mass = 1.0f;
    bool _isKinematic = false;
    bool _useGravity = true;
    Physics::Freeze _constraints = Physics::Freeze::None;
    Collider* _collider = nullptr;
    Vector3 _pendingVelocity{0.0f};  // before the body exists
    Vector3 _pendingImpulse{0.0f};  // N*s, before the body exists
    Vector3 _pendingForce{0.0f};  // N, applied at the next fixed step
    bool _hasPendingVelocity = false;
};

class Collider : public Component {
public:
    ~Collider() override;

    // Template fields of every collider: "center", "enabled", "continuous".
    static void Bind(FieldBinder<Collider>& binder);

    // World axis-aligned box around the collider at its object's current pose.
    [[nodiscard]] Bounds GetBounds() const;
    // The Rigidbody on this object that drives this collider (none for a kinematic follower).
    [[nodiscard]] Rigidbody* AttachedRigidbody() const { return _rigidbody; }

    // Offset of the shape from the object's origin, object space, metres.
    [[nodiscard]] Vector3 Center() const { return _center; }
    void SetCenter(Vector3 center);

    // A kinematic collider that sweeps its motion between steps (a sword), so that it cannot pass
    // through another collider unseen however fast it moves. Template field "continuous".
    [[nodiscard]] bool Continuous() const { return _continuous; }
    void SetContinuous(bool continuous);

    // The body in the PhysicsSystem's world (none while inert), for direct world queries; its
    // origin is the shape's centre.
    [[nodiscard]] Physics::BodyId Body() const;

protected:
    Collider() = default;
    // The shape at object scale `scale`, centred at Center() * scale.
    [[nodiscard]] virtual Physics::ShapeDef MakeShape(Vector3 scale) const = 0;
    // Rebuilds the body for changed shape settings.
    void ShapeChanged();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    friend class CharacterJoint;
    friend void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore);
    friend bool Physics::IsIgnoringCollision(const Collider& a, const Collider& b);

    void ForgetIgnored();

    Vector3 _center{0.0f};
    bool _continuous = false;
    PhysicsSystem* _system = nullptr;  // set while registered
    uint32_t _entry = 0;  // index of its body entry in the system (creation order)
    ColliderId _id;  // in the system's collider table; its body's user data
    Rigidbody* _rigidbody = nullptr;  // driving Rigidbody, when the body was built with one
    std::vector<Collider*> _ignored;  // colliders this one does not touch (kept mutual)
    // The object's world pose at the last sync of its body, to notice moves of a dynamic body's
    // object or of its parents.
    Vector3 _syncedPosition{0.0f};
    Quaternion _syncedRotation = IdentityRotation();
};

class BoxCollider : public Collider {
public:
    static void Bind(FieldBinder<BoxCollider>& binder);

    // Full size along the object's axes, metres (default 1 x 1 x 1).
    [[nodiscard]] Vector3 Size() const { return _size; }
    void SetSize(Vector3 size);

protected:
    [[nodiscard]] Physics::ShapeDef MakeShape(Vector3 scale) const override;

private:
    Vector3 _size{1.0f};
};

class SphereCollider : public Collider {
public:
    static void Bind(FieldBinder<SphereCollider>& binder);

    // Metres (default 0.5); scaled by the largest axis of the object's scale.
    [[nodiscard]] float Radius() const { return _radius; }
    void SetRadius(float radius);

protected:
    [[nodiscard]] Physics::ShapeDef MakeShape(Vector3 scale) const override;

private:
    float _radius = 0.5f;
};

// A capsule along the object's local y axis.
class CapsuleCollider : public Collider {
public:
    static void Bind(FieldBinder<CapsuleCollider>& binder);

    // Metres (default 0.5); scaled by the larger of the object's x and z scale.
    [[nodiscard]] float Radius() const { return _radius; }
    void SetRadius(float radius);
    // Total height tip to tip, metres (default 2); raised to 2 x Radius when smaller.
    [[nodiscard]] float Height() const { return _height; }
    void SetHeight(float height);

protected:
    [[nodiscard]] Physics::ShapeDef MakeShape(Vector3 scale) const override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
};

// A ball joint with a swing cone and a twist range, from the Rigidbody of this object to the
// connected Rigidbody (a ragdoll bone to its parent bone). The joint is created as soon as both
// bodies exist, at their poses at that moment: the pivot is this object's world position and
// the twist axis is Axis() turned by this object's rotation. While both bodies are kinematic it
// holds nothing; it matters once they turn dynamic.
class CharacterJoint : public Component {
public:
    ~CharacterJoint() override;

    // Template fields: "connectedBody" (a path from the template's root), "swing", "twist", "axis".
    static void Bind(FieldBinder<CharacterJoint>& binder);

    [[nodiscard]] Rigidbody* ConnectedBody() const { return _connectedBody.Get(); }
    void SetConnectedBody(Rigidbody* body);
    // Twist axis in this object's space (default +y, along a limb's capsule).
    [[nodiscard]] Vector3 Axis() const { return _axis; }
    void SetAxis(Vector3 axis);
    // Half-angle of the swing cone, degrees 0..180 (shoulder 60..90, neck 30).
    [[nodiscard]] float SwingLimit() const { return _swing; }
    void SetSwingLimit(float degrees);
    // Half-range of the twist about the axis, degrees 0..180.
    [[nodiscard]] float TwistLimit() const { return _twist; }
    void SetTwistLimit(float degrees);

    // True while the joint exists in the world.
    [[nodiscard]] bool IsCreated() const;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class PhysicsSystem;

    void Recreate();

    Ref<Rigidbody> _connectedBody;
    Vector3 _axis{0.0f, 1.0f, 0.0f};
    float _swing = 30.0f;
    float _twist = 20.0f;
    PhysicsSystem* _system = nullptr;
    Physics::JointId _joint;
};

}  // namespace Engine
