/*
 * Ties game objects to the simulated world. A collider registers with the PhysicsSystem found in
 * OnCreate and turns its own sizes and the object's scale into a shape, and a Rigidbody steers the
 * body of the one collider it is paired with. The pair is two raw pointers, Rigidbody::_collider
 * and Collider::_rigidbody, so whichever side goes first must clear the other's. Values set before
 * a body exists are kept in the component; afterwards they go to the world directly, through
 * RebuildBody for mass and shape, or through Recreate for joints. The binders at the end feed
 * template fields into the same setters.
 */
#include "engine/physics/PhysicsComponents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"

namespace Engine {

namespace {

// One NaN or infinite component refuses the whole vector. Callers test this before adding to a
// pending sum, because a NaN once added would never leave it.
bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Both callers return right after this without registering. The other methods test _system before
// they touch the world, which is what keeps the component inert.
void NoSystemError(std::string_view type, const Component& component) {
    Log::Error(
        fmt::format("{} on \"{}\" found no PhysicsSystem: create an Engine::PhysicsSystem for the runtime "
                    "before building physics objects. This {} stays inert.",
                    type, component.Name(), type));
}

}  // namespace

// --- Rigidbody ---------------------------------------------------------------------------------

Rigidbody::~Rigidbody() {
    // Does nothing after OnDestroy, which has already cleared _collider; it matters when the
    // object is deleted without that call.
    if (_collider) _collider->_rigidbody = nullptr;
}

void Rigidbody::OnCreate() {
    if (_collider) return;  // a collider listed before it has already taken it over
    // Colliders built before this Rigidbody existed are kinematic followers: the first becomes
    // this Rigidbody's body, any other cannot be driven by it.
    bool taken = false;
    for (Collider* collider : GetGameObject().GetComponents<Collider>()) {
        // Passes over colliders without a system or a body, and those already paired with a
        // Rigidbody.
        if (!collider->_system || collider->Body().IsNone() || collider->_rigidbody) continue;
        if (!taken) {
            collider->_system->RebuildBody(*collider);
            // The pairing is read back instead of assumed: if RebuildBody did not link this
            // collider, the next one still gets its turn.
            taken = _collider == collider;
        } else {
            Log::Error(
                fmt::format("Collider on \"{}\": a Rigidbody drives one collider and this object has two; "
                            "the second stays inert. Put it on a child object.",
                            Name()));
            collider->_system->DestroyBody(*collider);
        }
    }
}

void Rigidbody::OnDestroy() {
    Collider* collider = _collider;
    if (!collider) return;
    // Both links are cut before the rebuild, so that RebuildBody finds a collider without a
    // Rigidbody.
    _collider = nullptr;
    collider->_rigidbody = nullptr;
    // A collider that outlives its Rigidbody goes back to following its object.
    if (collider->_system && !GetGameObject().IsBeingDestroyed()) collider->_system->RebuildBody(*collider);
}

// Switches an existing body in place, without a rebuild. With no body yet, only the flag is
// stored.
void Rigidbody::SetIsKinematic(bool kinematic) {
    if (_isKinematic == kinematic) return;
    _isKinematic = kinematic;
    Collider* collider = _collider;
    if (!collider || !collider->_system || collider->Body().IsNone()) return;
    PhysicsSystem& system = *collider->_system;
    // A reference to the system's own record, so the Dynamic flag changed below is the one the
    // system holds. It must stay the opposite of _isKinematic.
    PhysicsSystem::BodyEntry& entry = system.EntryOf(*collider);
    if (!kinematic) {
        // The body last took its object's pose at the previous step; the object may have been
        // animated since, so it starts from where the object is now.
        system.PlaceAtObject(entry);
        system._world.SetKinematic(entry.Body, false);
        entry.Dynamic = true;
    } else {
        system._world.SetKinematic(entry.Body, true);
        entry.Dynamic = false;
        // Force summed up earlier would otherwise still be waiting when the body turns dynamic
        // again.
        _pendingForce = Vector3(0.0f);
    }
}

void Rigidbody::SetUseGravity(bool useGravity) {
    _useGravity = useGravity;
    if (_collider && _collider->_system) _collider->_system->_world.SetGravityEnabled(_collider->Body(), useGravity);
}

// Replaces the whole set of flags. To add one, combine it with the current flags before the call.
void Rigidbody::SetConstraints(Physics::Freeze constraints) {
    _constraints = constraints;
    if (_collider && _collider->_system) _collider->_system->_world.SetConstraints(_collider->Body(), constraints);
}

// Force is summed up for later, while Impulse and VelocityChange act at once on an existing body.
// Without a body all three are kept in pending fields.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!IsFinite(force)) {
        Log::Error(
            fmt::format("Rigidbody.AddForce on \"{}\": the force must be finite, got ({}, {}, {}); it is ignored.",
                        Name(), force.x, force.y, force.z));
        return;
    }
    const bool hasBody = _collider && _collider->_system && !_collider->Body().IsNone();
    // Only an existing kinematic body drops the request; before there is a body it is still
    // recorded, whatever the flag says.
    if (hasBody && _isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            // Calls add up: (0, 10, 0) followed by (5, 0, 0) leaves (5, 10, 0) pending.
            _pendingForce += force;
            if (hasBody) _collider->_system->_forcesPending = true;
            break;
        case ForceMode::Impulse:
            if (hasBody)
                _collider->_system->_world.ApplyImpulse(_collider->Body(), force);
            else
                _pendingImpulse += force;
            break;
        case ForceMode::VelocityChange:
            if (hasBody) {
                // An impulse is mass times change of velocity: for 2 kg and a wanted change of (0,
                // 3, 0) the impulse is (0, 6, 0), so the change comes out the same for any mass.
                _collider->_system->_world.ApplyImpulse(_collider->Body(), force * _mass);
            } else {
                // Adds to what SetVelocity may have stored: (0, 0, 5) set first and a change of
                // (0, 3, 0) leave (0, 3, 5).
                _pendingVelocity += force;
                _hasPendingVelocity = true;
            }
            break;
    }
}

Vector3 Rigidbody::Velocity() const {
    if (_collider && _collider->_system && !_collider->Body().IsNone())
        return _collider->_system->_world.LinearVelocity(_collider->Body());
    // Before there is a body this is the velocity asked for so far; a pending impulse is not
    // counted in it.
    return _pendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 velocity) {
    if (!IsFinite(velocity)) {
        Log::Error(fmt::format("Rigidbody.SetVelocity on \"{}\": the velocity must be finite; it is ignored.", Name()));
        return;
    }
    if (_collider && _collider->_system && !_collider->Body().IsNone()) {
        _collider->_system->_world.SetLinearVelocity(_collider->Body(), velocity);
        return;
    }
    _pendingVelocity = velocity;
    // The flag tells a velocity deliberately set to zero from one that was never set.
    _hasPendingVelocity = true;
}

void Rigidbody::SetMass(float mass) {
    // The finite test is needed as well, since NaN compares false with everything and would pass
    // the <= 0 test.
    if (!std::isfinite(mass) || mass <= 0.0f) {
        Log::Error(fmt::format("Rigidbody.SetMass on \"{}\": the mass must be more than 0 kg, got {}; it stays {}.",
                               Name(), mass, _mass));
        return;
    }
    // An unchanged mass must not cost a rebuild of the body.
    if (mass == _mass) return;
    _mass = mass;
    if (_collider && _collider->_system && !_collider->Body().IsNone()) _collider->_system->RebuildBody(*_collider);
}

// --- Collider ----------------------------------------------------------------------------------

Collider::~Collider() {
    // The same steps as OnDestroy, for a collider deleted without it. Skipping them would leave
    // dangling pointers in the system, in other colliders' _ignored lists and in the Rigidbody.
    if (_system) _system->Unregister(*this);
    ForgetIgnored();
    if (_rigidbody) _rigidbody->_collider = nullptr;
}

void Collider::OnCreate() {
    // Room for the pairs duels exclude (the player's sword keeps one per slain enemy's sword
    // until that sword goes, seconds later) without allocating then.
    _ignored.reserve(4);
    PhysicsSystem* system = PhysicsSystem::Of(*this);
    if (!system) {
        NoSystemError("Collider", *this);
        return;
    }
    system->Register(*this);
}

// Looked up afresh on each call, because a rebuild can give the collider another body. Do not keep
// the id across a call that may rebuild.
Physics::BodyId Collider::Body() const { return _system ? _system->EntryOf(*this).Body : Physics::BodyId{}; }

void Collider::OnEnable() {
    if (!_system) return;
    PhysicsSystem::BodyEntry& entry = _system->EntryOf(*this);
    if (entry.Body.IsNone()) return;
    _system->_world.SetColliderEnabled(entry.Body, true);
    // A dynamic body is not synced while its object is inactive: put it back at its object.
    if (entry.Dynamic) _system->PlaceAtObject(entry);
}

// The body is kept and only switched off, so OnEnable can switch it on again. During destruction
// this is skipped, as OnDestroy unregisters the collider anyway.
void Collider::OnDisable() {
    if (!_system || Body().IsNone() || GetGameObject().IsBeingDestroyed()) return;
    _system->_world.SetColliderEnabled(Body(), false);
}

void Collider::OnDestroy() {
    if (_system) _system->Unregister(*this);
    ForgetIgnored();
    // The Rigidbody may outlive its collider, and its setters would otherwise follow a dead
    // pointer.
    if (_rigidbody) {
        _rigidbody->_collider = nullptr;
        _rigidbody = nullptr;
    }
}

// Exclusions are stored on both sides, so each partner must drop this collider too.
// IgnoreCollision refuses a collider paired with itself, so the loop never alters the list it is
// walking.
void Collider::ForgetIgnored() {
    for (Collider* other : _ignored) std::erase(other->_ignored, this);
    _ignored.clear();
}

void Collider::SetCenter(Vector3 center) {
    _center = center;
    ShapeChanged();
}

void Collider::SetContinuous(bool continuous) {
    if (_continuous == continuous) return;
    _continuous = continuous;
    ShapeChanged();
}

// Before the body exists the setters only store their value. Afterwards each call rebuilds, so
// changing both radius and height of a capsule costs two rebuilds.
void Collider::ShapeChanged() {
    if (_system && !Body().IsNone()) _system->RebuildBody(*this);
}

// Worked out from the Transform and the shape, not from the world, so it needs no body and follows
// the object even before the next physics step.
Bounds Collider::GetBounds() const {
    const Transform& transform = GetTransform();
    const Physics::ShapeDef shape = MakeShape(transform.LossyScale());
    const Quaternion rotation = transform.Rotation();
    const glm::mat3 axes = glm::mat3_cast(rotation);  // column i: the object's local axis i in world space
    Bounds bounds;
    bounds.Center = transform.Position() + rotation * shape.Center;
    switch (shape.Type) {
        case Physics::ShapeType::Box:
            // The world-aligned box around the rotated one: each local axis adds its absolute
            // share. Half extents (1, 2, 3) turned 90 degrees about z give (2, 1, 3).
            bounds.Extents = glm::abs(axes[0]) * shape.HalfExtents.x + glm::abs(axes[1]) * shape.HalfExtents.y +
                             glm::abs(axes[2]) * shape.HalfExtents.z;
            break;
        case Physics::ShapeType::Sphere:
            bounds.Extents = Vector3(shape.Radius);
            break;
        case Physics::ShapeType::Capsule:
            // The capsule is a segment along local Y, widened by the radius on all sides. Height 2
            // and radius 0.5 give a half segment of 0.5, so an upright capsule has extents (0.5,
            // 1, 0.5). The max keeps a height below two radii from giving a negative segment.
            bounds.Extents =
                glm::abs(axes[1]) * std::max(0.0f, shape.Height * 0.5f - shape.Radius) + Vector3(shape.Radius);
            break;
    }
    return bounds;
}

// --- Concrete colliders ------------------------------------------------------------------------

void BoxCollider::SetSize(Vector3 size) {
    _size = size;
    ShapeChanged();
}

Physics::ShapeDef BoxCollider::MakeShape(Vector3 scale) const {
    // Size is the full edge length, the shape wants halves: size (2, 1, 4) at scale (1, -2, 1)
    // gives (1, 1, 2). The centre keeps the sign of the scale, so a mirrored object mirrors its
    // offset.
    return Physics::ShapeDef::Box(glm::abs(_size * scale) * 0.5f, Center() * scale);
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

Physics::ShapeDef SphereCollider::MakeShape(Vector3 scale) const {
    const Vector3 s = glm::abs(scale);
    // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 3, 2) becomes
    // 1.5.
    return Physics::ShapeDef::Sphere(_radius * std::max({s.x, s.y, s.z}), Center() * scale);
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

Physics::ShapeDef CapsuleCollider::MakeShape(Vector3 scale) const {
    const Vector3 s = glm::abs(scale);
    const float radius = _radius * std::max(s.x, s.z);
    // The height never falls below two radii. Radius 0.5 and height 2 at scale (2, 1, 1) give
    // radius 1 and height 2, which is just a sphere.
    return Physics::ShapeDef::Capsule(radius, std::max(_height * s.y, 2.0f * radius), Center() * scale);
}

// --- CharacterJoint ----------------------------------------------------------------------------

CharacterJoint::~CharacterJoint() {
    if (_system) _system->Unregister(*this);
}

void CharacterJoint::OnCreate() {
    PhysicsSystem* system = PhysicsSystem::Of(*this);
    if (!system) {
        NoSystemError("CharacterJoint", *this);
        return;
    }
    system->Register(*this);
}

void CharacterJoint::OnDestroy() {
    if (_system) _system->Unregister(*this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
    if (body && &body->GetGameObject() == &GetGameObject()) {
        Log::Error(
            fmt::format("CharacterJoint on \"{}\": the connected body must be another object's Rigidbody "
                        "(the parent bone), not this object's own; it is left unchanged.",
                        Name()));
        return;
    }
    _connectedBody = body;
    Recreate();
}

void CharacterJoint::SetAxis(Vector3 axis) {
    _axis = axis;
    Recreate();
}

void CharacterJoint::SetSwingLimit(float degrees) {
    // Out-of-range angles are pulled in without a message: -10 becomes 0 and 200 becomes 180.
    _swing = std::clamp(degrees, 0.0f, 180.0f);
    Recreate();
}

void CharacterJoint::SetTwistLimit(float degrees) {
    _twist = std::clamp(degrees, 0.0f, 180.0f);
    Recreate();
}

// Asks the world instead of trusting the stored handle, so a joint the world has since dropped
// reads as not created.
bool CharacterJoint::IsCreated() const { return _system && _system->_world.IsValid(_joint); }

void CharacterJoint::Recreate() {
    if (!_system) return;
    _system->_world.DestroyJoint(_joint);
    // Reset before the new attempt, so that if TryCreate makes no joint, no handle to the
    // destroyed one is left behind.
    _joint = {};
    _system->TryCreate(*this);
}

// --- Pair exclusion ----------------------------------------------------------------------------

namespace Physics {

void IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    const bool ignoring = IsIgnoringCollision(a, b);
    // Keeps the lists free of duplicates, so that repeated calls are harmless and one call with
    // false undoes any number with true.
    if (ignore == ignoring) return;
    PhysicsSystem* system = (a._system && a._system == b._system) ? a._system : nullptr;
    // Without two bodies in the same system only the lists change.
    const bool bodies = system && !a.Body().IsNone() && !b.Body().IsNone();
    if (ignore) {
        a._ignored.push_back(&b);
        b._ignored.push_back(&a);
        if (bodies) system->_world.IgnoreContacts(a.Body(), b.Body());
        return;
    }
    // The lists must be updated before the rebuild, which applies the listed exclusions again and
    // would bring this pair back.
    std::erase(a._ignored, &b);
    std::erase(b._ignored, &a);
    // The world keeps an exclusion for the life of the bodies; a fresh body for one of them
    // drops it (its other exclusions are applied again).
    if (bodies && system->_world.IsIgnoringContacts(a.Body(), b.Body())) system->RebuildBody(b);
}

bool IsIgnoringCollision(const Collider& a, const Collider& b) {
    // Searching one side is enough, since a pair is added to and removed from both lists together.
    return std::find(a._ignored.begin(), a._ignored.end(), &b) != a._ignored.end();
}

}  // namespace Physics

}  // namespace Engine

// --- Template fields ---------------------------------------------------------------------------

namespace Engine {

namespace {

// Keep the stated size equal to the number of rows. A larger size would add rows with an empty
// name and no flags, and an empty string would then be accepted as a constraint.
constexpr std::array<std::pair<std::string_view, Physics::Freeze>, 10> ConstraintNames{{
    {"None", Physics::Freeze::None},
    {"FreezePositionX", Physics::Freeze::PositionX},
    {"FreezePositionY", Physics::Freeze::PositionY},
    {"FreezePositionZ", Physics::Freeze::PositionZ},
    {"FreezeRotationX", Physics::Freeze::RotationX},
    {"FreezeRotationY", Physics::Freeze::RotationY},
    {"FreezeRotationZ", Physics::Freeze::RotationZ},
    {"FreezePosition", Physics::Freeze::Position},
    {"FreezeRotation", Physics::Freeze::Rotation},
    {"FreezeAll", Physics::Freeze::All},
}};

// Strips spaces only, not tabs. The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Adds the flags named in `names` ("FreezePositionY|FreezeRotation"); false, with the name
// in `unknown`, on one that is not a flag.
bool AddConstraintNames(std::string_view names, Physics::Freeze& out, std::string& unknown) {
    while (true) {
        const size_t bar = names.find('|');
        const std::string_view name = Trim(names.substr(0, bar));
        const auto* flag = std::find_if(ConstraintNames.begin(), ConstraintNames.end(),
                                        [&](const auto& entry) { return entry.first == name; });
        // An empty name also ends here, as from "" or a trailing bar. Flags found before the bad
        // name are already in `out`, so the caller must discard it on false.
        if (flag == ConstraintNames.end()) {
            unknown = std::string(name);
            return false;
        }
        out = out | flag->second;
        // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and
        // the last name would be read forever.
        if (bar == std::string_view::npos) return true;
        names.remove_prefix(bar + 1);
    }
}

// "FreezeAll", "FreezePositionY|FreezeRotation" or a list of such names.
void ReadConstraints(Rigidbody& body, const nlohmann::json& value, const FieldInput& in) {
    // Gathered in a local first, so one bad name leaves the body's constraints untouched.
    Physics::Freeze constraints = Physics::Freeze::None;
    std::string unknown;
    bool ok = value.is_string() || value.is_array();
    // A list entry may itself be joined with bars, and the first bad entry ends the loop with ok
    // false. An empty list is valid and means no constraints.
    if (value.is_string())
        ok = AddConstraintNames(value.get_ref<const std::string&>(), constraints, unknown);
    else if (value.is_array())
        for (const nlohmann::json& names : value)
            if (!(ok = names.is_string() &&
                       AddConstraintNames(names.get_ref<const std::string&>(), constraints, unknown)))
                break;
    if (ok) {
        body.SetConstraints(constraints);
        return;
    }
    // `unknown` is empty when the value or an entry has the wrong type, or the name was blank; the
    // message then leaves out the quoted name.
    in.Expected(
        "names of None, FreezePositionX/Y/Z, FreezeRotationX/Y/Z, FreezePosition, FreezeRotation or FreezeAll, "
        "joined with | or listed",
        unknown.empty() ? std::string() : " (\"" + unknown + "\" is not one)");
}

}  // namespace

void Rigidbody::Bind(FieldBinder<Rigidbody>& b) {
    b.Type("Rigidbody");
    b.Field("mass", &Rigidbody::SetMass).Above(0).Hint("kilograms");
    b.Field("isKinematic", &Rigidbody::SetIsKinematic);
    b.Field("useGravity", &Rigidbody::SetUseGravity);
    // Taken as raw JSON because the value may be either a string or a list.
    b.Field<nlohmann::json>("constraints", ReadConstraints);
}

// Sets no type name, because these are the shared fields that each concrete collider pulls in
// through Inherit.
void Collider::Bind(FieldBinder<Collider>& b) {
    b.Field("center", &Collider::SetCenter).Hint("metres, object space");
    // A collider starts enabled; "enabled": false keeps its body out of the world until enabled.
    b.Field<bool>("enabled", [](Collider& collider, bool enabled) {
        if (!enabled) collider.SetEnabled(false);
    });
    b.Field("continuous", &Collider::SetContinuous);
}

void BoxCollider::Bind(FieldBinder<BoxCollider>& b) {
    b.Type("BoxCollider");
    b.Field("size", &BoxCollider::SetSize).Hint("metres");
    b.Inherit(&Collider::Bind);
}

void SphereCollider::Bind(FieldBinder<SphereCollider>& b) {
    b.Type("SphereCollider");
    b.Field("radius", &SphereCollider::SetRadius).Hint("metres");
    b.Inherit(&Collider::Bind);
}

void CapsuleCollider::Bind(FieldBinder<CapsuleCollider>& b) {
    b.Type("CapsuleCollider");
    b.Field("radius", &CapsuleCollider::SetRadius).Hint("metres");
    b.Field("height", &CapsuleCollider::SetHeight).Hint("metres, tip to tip");
    b.Inherit(&Collider::Bind);
}

void CharacterJoint::Bind(FieldBinder<CharacterJoint>& b) {
    b.Type("CharacterJoint");
    b.Field("swing", &CharacterJoint::SetSwingLimit).Hint("degrees");
    b.Field("twist", &CharacterJoint::SetTwistLimit).Hint("degrees");
    b.Field("axis", &CharacterJoint::SetAxis);
    // Bones are built in any order; the path is resolved once the whole template exists.
    b.Field("connectedBody", &CharacterJoint::SetConnectedBody).FromRoot().Hint("an object with a Rigidbody");
}

}  // namespace Engine
