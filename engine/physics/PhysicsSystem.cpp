#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {

static_assert(uint8_t(RigidbodyConstraints::FreezeAll) == uint8_t(Physics::Freeze::All) &&
                  uint8_t(RigidbodyConstraints::FreezeRotationY) == uint8_t(Physics::Freeze::RotationY),
              "RigidbodyConstraints and Physics::Freeze share their bits");

Physics::Freeze ToFreeze(RigidbodyConstraints constraints) { return Physics::Freeze(uint8_t(constraints)); }

Physics::WorldDef MakeWorldDef(const PhysicsSettings& settings) {
    Physics::WorldDef def;
    def.Gravity = settings.Gravity;
    return def;
}

constexpr size_t PrefetchAhead = 8;  // entries; a few hundred nanoseconds of work ahead

std::string PlaceholderLayerName(int index) { return fmt::format("(layer {})", index); }

// The world pose by composing local poses up the hierarchy: the same point mapping as the
// transform's matrices (Transform::Position), without building and multiplying them.
void WorldPose(const Transform& transform, Vector3& position, Quaternion& rotation) {
    position = transform.LocalPosition();
    rotation = transform.LocalRotation();
    for (const Transform* parent = transform.Parent(); parent; parent = parent->Parent()) {
        const Quaternion parentRotation = parent->LocalRotation();
        position = parent->LocalPosition() + parentRotation * (parent->LocalScale() * position);
        rotation = parentRotation * rotation;  // unit local rotations: the world's bodies renormalize the drift
    }
}

// Where the body's origin is for an object at `position`, `rotation`.
Vector3 BodyOrigin(const Vector3& position, const Quaternion& rotation, const Vector3& offset) {
    return offset == Vector3(0.0f) ? position : position + rotation * offset;
}

// Writes a world pose as local values. Under uniformly scaled parents (the usual case) the
// parent's pose is a position, a rotation and one scale factor, inverted directly; otherwise
// the transform inverts its parent's matrix.
void SetWorldPose(Transform& transform, Vector3 position, Quaternion rotation) {
    const Transform* parent = transform.Parent();
    if (!parent) {
        transform.SetLocalPosition(position);
        transform.SetLocalRotation(rotation);
        return;
    }
    Vector3 parentPosition{0.0f};
    Quaternion parentRotation = IdentityRotation();
    float parentScale = 1.0f;
    for (const Transform* t = parent; t; t = t->Parent()) {
        const Vector3 scale = t->LocalScale();
        if (scale.x != scale.y || scale.y != scale.z || scale.x == 0.0f) {
            transform.SetPosition(position);
            transform.SetRotation(rotation);
            return;
        }
        const Quaternion r = t->LocalRotation();
        parentPosition = t->LocalPosition() + r * (scale.x * parentPosition);
        parentRotation = r * parentRotation;
        parentScale *= scale.x;
    }
    const Quaternion inverse = glm::conjugate(glm::normalize(parentRotation));
    transform.SetLocalPosition(inverse * (position - parentPosition) / parentScale);
    transform.SetLocalRotation(inverse * rotation);
}

}  // namespace

// --- Lifetime ----------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Runtime& runtime, PhysicsSettings settings)
    : _layerNames(runtime.Context().Layers), _world(MakeWorldDef(settings)) {
    runtime.AddSystem(*this);
    if (RefreshLayerNames()) _world.SetLayers(_layers);
}

PhysicsSystem::~PhysicsSystem() {
    // The bodies die with the world; the components stay, inert.
    for (BodyEntry& entry : _entries) entry.Owner->_system = nullptr;
    for (CharacterJoint* joint : _joints) {
        joint->_system = nullptr;
        joint->_joint = {};
    }
}

PhysicsSystem* PhysicsSystem::Of(const Component& component) {
    return component.GetRuntime().FindSystem<PhysicsSystem>();
}

// --- The fixed step ----------------------------------------------------------------------------

void PhysicsSystem::FixedStep(float fixedDeltaTime) {
    if (_stepping) {
        Log::Warning("PhysicsSystem.FixedStep was called from inside a contact handler; the call is ignored.");
        return;
    }
    _stepping = true;

    // 1. Objects to bodies. No entry is added or removed here.
    const bool forces = _forcesPending;
    _forcesPending = false;
    const size_t count = _entries.size();
    for (size_t i = 0; i < count; ++i) {
        // The objects are scattered on the heap; ask for the next ones' transforms early.
        if (i + PrefetchAhead < count) __builtin_prefetch(&_entries[i + PrefetchAhead].Object->GetTransform());
        BodyEntry& entry = _entries[i];
        if (entry.Body.IsNone()) continue;
        const GameObject& object = *entry.Object;
        if (object.Layer() != entry.Layer) UpdateLayer(entry);
        if (!object.ActiveInHierarchy()) continue;
        Vector3 position;
        Quaternion rotation;
        WorldPose(object.GetTransform(), position, rotation);
        if (!entry.Dynamic) {
            _world.SetTransform(entry.Body, BodyOrigin(position, rotation, entry.Offset), rotation);
            continue;
        }
        Collider& collider = *entry.Owner;
        if (position != collider._syncedPosition || rotation != collider._syncedRotation) {
            // Game code or a moving parent moved the object: teleport.
            _world.SetTransform(entry.Body, BodyOrigin(position, rotation, entry.Offset), rotation);
            collider._syncedPosition = position;
            collider._syncedRotation = rotation;
        }
        if (Rigidbody* body = collider._rigidbody; forces && body && body->_pendingForce != Vector3(0.0f)) {
            _world.ApplyImpulse(entry.Body, body->_pendingForce * fixedDeltaTime);
            body->_pendingForce = Vector3(0.0f);
        }
    }

    // 2.
    _world.Step(fixedDeltaTime);

    // 3. Bodies to objects, in creation order (parents before children). The poses are recorded
    // in a second pass, after every parent has been written.
    _pulled.clear();
    for (uint32_t i = 0; i < uint32_t(_entries.size()); ++i) {
        BodyEntry& entry = _entries[i];
        if (!entry.Dynamic || entry.Body.IsNone() || !entry.Object->ActiveInHierarchy()) continue;
        const Quaternion rotation = _world.Rotation(entry.Body);
        const Vector3 origin = _world.Position(entry.Body);
        SetWorldPose(entry.Object->GetTransform(), entry.Offset == Vector3(0.0f) ? origin : origin - rotation * entry.Offset,
                     rotation);
        _pulled.push_back(i);
    }
    for (const uint32_t i : _pulled) {
        Collider& collider = *_entries[i].Owner;
        WorldPose(_entries[i].Object->GetTransform(), collider._syncedPosition, collider._syncedRotation);
    }
    _pulled.clear();

    // 4. A copy, so that handlers may change anything in the world while it is walked.
    const std::vector<Physics::Contact>& contacts = _world.Contacts();
    _pending.clear();
    for (const Physics::Contact& contact : contacts)
        _pending.push_back({contact.BodyA, contact.BodyB, contact.PointOnA, contact.PointOnB, contact.Normal});
    for (const PendingContact& contact : _pending) Deliver(contact);
    _pending.clear();

    _stepping = false;
}

void PhysicsSystem::Deliver(const PendingContact& contact) {
    Collider* a = Resolve(contact.A);
    Collider* b = Resolve(contact.B);
    if (!a || !b) return;  // a body made directly in the world, or one already gone
    if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) return;
    if (_world.IsIgnoringContacts(contact.A, contact.B)) return;
    const Ref<Collider> refA(a);
    const Ref<Collider> refB(b);
    // The world's normal points from A towards B; each side gets it pointing towards itself.
    DeliverSide(*a, *b, contact.PointOnB, -contact.Normal);
    a = refA.Get();
    b = refB.Get();
    if (!a || !b) return;
    DeliverSide(*b, *a, contact.PointOnA, contact.Normal);
}

void PhysicsSystem::DeliverSide(Collider& self, Collider& other, Vector3 point, Vector3 normal) {
    GameObject& object = self.GetGameObject();
    if (!object.ActiveInHierarchy() || object.IsBeingDestroyed()) return;
    const Ref<Collider> selfRef(&self);
    const Ref<Collider> otherRef(&other);
    const Ref<GameObject> objectRef(&object);
    const Ref<GameObject> otherObjectRef(&other.GetGameObject());
    // Weak references: a handler may add, destroy or disable components of this object.
    _recipients.clear();
    for (const std::unique_ptr<Component>& component : object.Components()) _recipients.emplace_back(component.get());
    const ContactInfo info{&self, &other, &other.GetGameObject(), point, normal};
    for (const Ref<Component>& recipient : _recipients) {
        if (!selfRef || !otherRef || !objectRef || !otherObjectRef) break;
        if (!object.ActiveInHierarchy() || object.IsBeingDestroyed()) break;
        if (Component* component = recipient.Get()) ComponentHooks::Contact(*component, info);
    }
    _recipients.clear();
}

// --- Bodies ------------------------------------------------------------------------------------

PhysicsSystem::BodyEntry& PhysicsSystem::EntryOf(const Collider& collider) { return _entries[collider._entry]; }
const PhysicsSystem::BodyEntry& PhysicsSystem::EntryOf(const Collider& collider) const {
    return _entries[collider._entry];
}

void PhysicsSystem::Register(Collider& collider) {
    collider._system = this;
    uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
        _slots[slot] = &collider;
    } else {
        slot = uint32_t(_slots.size());
        _slots.push_back(&collider);
    }
    collider._slot = slot;
    collider._entry = uint32_t(_entries.size());
    BodyEntry entry;
    entry.Owner = &collider;
    entry.Object = &collider.GetGameObject();
    _entries.push_back(entry);
    BuildBody(collider);
}

void PhysicsSystem::Unregister(Collider& collider) {
    if (collider._system != this) return;
    DestroyBody(collider);
    // Keeps the creation order: later entries move down by one.
    _entries.erase(_entries.begin() + std::ptrdiff_t(collider._entry));
    for (size_t i = collider._entry; i < _entries.size(); ++i) _entries[i].Owner->_entry = uint32_t(i);
    if (collider._slot < _slots.size() && _slots[collider._slot] == &collider) {
        _slots[collider._slot] = nullptr;
        _freeSlots.push_back(collider._slot);
    }
    collider._system = nullptr;
}

void PhysicsSystem::BuildBody(Collider& collider) {
    GameObject& object = collider.GetGameObject();
    Rigidbody* rigidbody = object.GetComponent<Rigidbody>();
    if (rigidbody && rigidbody->_collider && rigidbody->_collider != &collider) {
        Log::Error(fmt::format("Collider on \"{}\": a Rigidbody drives one collider and this object has two; the "
                               "second stays inert. Put it on a child object.",
                               object.Name()));
        return;
    }
    BodyEntry& entry = EntryOf(collider);
    const Transform& transform = object.GetTransform();
    Physics::BodyDef def;
    def.Shape = collider.MakeShape(transform.LossyScale());
    // The body's origin is the shape's centre (its centre of mass), so that an offset shape
    // needs no compound; every sync applies the offset.
    entry.Offset = def.Shape.Center;
    def.Shape.Center = Vector3(0.0f);
    WorldPose(transform, collider._syncedPosition, collider._syncedRotation);
    def.Position = BodyOrigin(collider._syncedPosition, collider._syncedRotation, entry.Offset);
    def.Rotation = collider._syncedRotation;
    entry.Layer = object.Layer();
    if (Physics::LayerTable::IsValidIndex(entry.Layer)) {
        def.Layer = entry.Layer;
        if (_layers.NameOf(def.Layer) != _layerNames.NameOf(def.Layer) && RefreshLayerNames()) _world.SetLayers(_layers);
    } else {
        Log::Error(fmt::format("Collider on \"{}\": layer {} is not a layer index 0..31; the body uses \"Default\".",
                               object.Name(), entry.Layer));
    }
    def.UserData = uint64_t(collider._slot) + 1;
    def.Enabled = collider.IsActiveAndEnabled();
    if (rigidbody) {
        def.Mass = rigidbody->_mass;
        def.Kinematic = rigidbody->_isKinematic;
        def.Continuous = collider._continuous && rigidbody->_isKinematic;
        def.Gravity = rigidbody->_useGravity;
        def.Constraints = ToFreeze(rigidbody->_constraints);
    } else {
        def.Mass = 0.0f;  // never simulated: it follows its object
        def.Kinematic = true;
        def.Continuous = collider._continuous;
        def.Gravity = false;
    }
    const Physics::BodyId body = _world.CreateBody(def);
    if (body.IsNone()) {
        Log::Error(fmt::format("Collider on \"{}\" has no body because its shape is invalid (see the error before); "
                               "give it a positive size and a non-zero scale.",
                               object.Name()));
        return;
    }
    entry.Body = body;
    entry.Dynamic = rigidbody && !rigidbody->_isKinematic;
    collider._rigidbody = rigidbody;
    if (rigidbody) {
        rigidbody->_collider = &collider;
        if (entry.Dynamic) {
            if (rigidbody->_hasPendingVelocity) _world.SetLinearVelocity(body, rigidbody->_pendingVelocity);
            if (rigidbody->_pendingImpulse != Vector3(0.0f)) _world.ApplyImpulse(body, rigidbody->_pendingImpulse);
            if (rigidbody->_pendingForce != Vector3(0.0f)) _forcesPending = true;
        } else {
            rigidbody->_pendingForce = Vector3(0.0f);
        }
        rigidbody->_pendingVelocity = Vector3(0.0f);
        rigidbody->_pendingImpulse = Vector3(0.0f);
        rigidbody->_hasPendingVelocity = false;
    }
    for (Collider* other : collider._ignored)
        if (other->IsAlive() && other->_system == this && !other->Body().IsNone())
            _world.IgnoreContacts(body, other->Body());
    RetryJoints();
}

void PhysicsSystem::DestroyBody(Collider& collider) {
    BodyEntry& entry = EntryOf(collider);
    if (entry.Body.IsNone()) return;
    _world.DestroyBody(entry.Body);  // and its joints
    entry.Body = {};
    entry.Dynamic = false;
    _jointsMayWait = !_joints.empty();
    if (collider._rigidbody) {
        collider._rigidbody->_collider = nullptr;
        collider._rigidbody = nullptr;
    }
}

void PhysicsSystem::RebuildBody(Collider& collider) {
    const BodyEntry& entry = EntryOf(collider);
    const bool wasDynamic = entry.Dynamic && !entry.Body.IsNone();
    const Vector3 linear = wasDynamic ? _world.LinearVelocity(entry.Body) : Vector3(0.0f);
    const Vector3 angular = wasDynamic ? _world.AngularVelocity(entry.Body) : Vector3(0.0f);
    DestroyBody(collider);
    BuildBody(collider);
    const BodyEntry& rebuilt = EntryOf(collider);
    if (wasDynamic && rebuilt.Dynamic) {
        _world.SetLinearVelocity(rebuilt.Body, linear);
        _world.SetAngularVelocity(rebuilt.Body, angular);
    }
}

void PhysicsSystem::PlaceAtObject(BodyEntry& entry) {
    Collider& collider = *entry.Owner;
    WorldPose(entry.Object->GetTransform(), collider._syncedPosition, collider._syncedRotation);
    _world.SetTransform(entry.Body, BodyOrigin(collider._syncedPosition, collider._syncedRotation, entry.Offset),
                        collider._syncedRotation);
}

void PhysicsSystem::UpdateLayer(BodyEntry& entry) {
    const int layer = entry.Object->Layer();
    entry.Layer = layer;
    if (!Physics::LayerTable::IsValidIndex(layer)) {
        Log::Error(fmt::format("Collider on \"{}\": layer {} is not a layer index 0..31; the body keeps its layer.",
                               entry.Object->Name(), layer));
        return;
    }
    if (_layers.NameOf(layer) != _layerNames.NameOf(layer) && RefreshLayerNames()) _world.SetLayers(_layers);
    _world.SetLayer(entry.Body, layer);
}

// --- Layers ------------------------------------------------------------------------------------

bool PhysicsSystem::RefreshLayerNames() {
    int highest = 0;
    for (int i = 0; i < LayerNames::Count; ++i)
        if (!_layerNames.NameOf(i).empty()) highest = i;
    auto expected = [this](int i) {
        const std::string_view name = _layerNames.NameOf(i);
        return name.empty() ? PlaceholderLayerName(i) : std::string(name);
    };
    bool same = _layers.Count() == highest + 1;
    for (int i = 0; same && i <= highest; ++i) same = _layers.NameOf(i) == expected(i);
    if (same) return false;
    // LayerTable hands out indices in order, so every index up to the highest gets a name.
    Physics::LayerTable table;
    for (int i = 1; i <= highest; ++i) table.Add(expected(i));
    for (int a = 0; a < Physics::LayerTable::MaxLayers; ++a)
        for (int b = a; b < Physics::LayerTable::MaxLayers; ++b) table.SetCollides(a, b, _layers.Collides(a, b));
    _layers = table;
    return true;
}

void PhysicsSystem::SetLayerCollision(std::string_view a, std::string_view b, bool collides) {
    const std::optional<int> indexA = a.empty() ? std::nullopt : _layerNames.Register(a);
    const std::optional<int> indexB = b.empty() ? std::nullopt : _layerNames.Register(b);
    if (!indexA || !indexB) {
        Log::Error(fmt::format("PhysicsSystem.SetLayerCollision: layer \"{}\" cannot be used (empty name, or all 32 "
                               "layers are taken); nothing was changed.",
                               indexA ? b : a));
        return;
    }
    RefreshLayerNames();
    _layers.SetCollides(*indexA, *indexB, collides);
    _world.SetLayers(_layers);
}

// --- Joints ------------------------------------------------------------------------------------

void PhysicsSystem::Register(CharacterJoint& joint) {
    joint._system = this;
    _joints.push_back(&joint);
    _jointsMayWait = true;
    if (!joint.GetComponent<Rigidbody>())
        Log::Error(fmt::format("CharacterJoint on \"{}\" needs a Rigidbody and a collider on the same object; the "
                               "joint waits until they exist.",
                               joint.Name()));
    TryCreate(joint);
}

void PhysicsSystem::Unregister(CharacterJoint& joint) {
    if (joint._system != this) return;
    _world.DestroyJoint(joint._joint);
    joint._joint = {};
    std::erase(_joints, &joint);
    joint._system = nullptr;
}

void PhysicsSystem::TryCreate(CharacterJoint& joint) {
    if (_world.IsValid(joint._joint)) return;
    if (!CreateJoint(joint)) _jointsMayWait = true;
}

bool PhysicsSystem::CreateJoint(CharacterJoint& joint) {
    Rigidbody* own = joint.GetComponent<Rigidbody>();
    Rigidbody* connected = joint._connectedBody.Get();
    if (!own || !connected) return false;
    Collider* colliderA = connected->_collider;
    Collider* colliderB = own->_collider;
    if (!colliderA || !colliderB || colliderA == colliderB) return false;
    if (colliderA->_system != this || colliderB->_system != this) return false;
    BodyEntry& entryA = EntryOf(*colliderA);
    BodyEntry& entryB = EntryOf(*colliderB);
    if (entryA.Body.IsNone() || entryB.Body.IsNone()) return false;
    // The joint is defined at the bodies' current poses; kinematic ones may lag their objects.
    if (!entryA.Dynamic) PlaceAtObject(entryA);
    if (!entryB.Dynamic) PlaceAtObject(entryB);
    const Transform& transform = joint.GetTransform();
    Physics::JointDef def;
    def.Type = Physics::JointType::ConeTwist;
    def.BodyA = entryA.Body;
    def.BodyB = entryB.Body;
    def.Pivot = transform.Position();
    def.Axis = transform.Rotation() * joint._axis;
    def.SwingDegrees = joint._swing;
    def.TwistDegrees = joint._twist;
    joint._joint = _world.CreateJoint(def);
    return !joint._joint.IsNone();
}

void PhysicsSystem::RetryJoints() {
    if (!_jointsMayWait) return;
    bool waiting = false;
    for (CharacterJoint* joint : _joints)
        if (!_world.IsValid(joint->_joint) && !CreateJoint(*joint)) waiting = true;
    _jointsMayWait = waiting;
}

// --- Queries -----------------------------------------------------------------------------------

Collider* PhysicsSystem::Resolve(Physics::BodyId body) const {
    const uint64_t data = _world.UserData(body);  // 0 for a destroyed body
    if (data == 0 || data > _slots.size()) return nullptr;
    Collider* collider = _slots[size_t(data - 1)];
    return (collider && EntryOf(*collider).Body == body) ? collider : nullptr;
}

Collider* PhysicsSystem::ColliderOf(Physics::BodyId body) const { return Resolve(body); }

std::optional<Physics::RaycastHit> PhysicsSystem::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                                          Physics::LayerMask layerMask) const {
    return _world.Raycast(origin, direction, maxDistance, layerMask);
}

namespace Physics {
namespace {
PhysicsSystem* CurrentSystem() { return Runtime::HasCurrent() ? Runtime::Current().FindSystem<PhysicsSystem>() : nullptr; }
}  // namespace

void SetLayerCollision(std::string_view a, std::string_view b, bool collides) {
    if (PhysicsSystem* system = CurrentSystem()) {
        system->SetLayerCollision(a, b, collides);
        return;
    }
    Log::Error(fmt::format("Physics.SetLayerCollision(\"{}\", \"{}\"): there is no PhysicsSystem in the current "
                           "runtime; create one first. Nothing was changed.",
                           a, b));
}

std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask) {
    if (PhysicsSystem* system = CurrentSystem()) return system->Raycast(origin, direction, maxDistance, layerMask);
    Log::Error("Physics.Raycast: there is no PhysicsSystem in the current runtime; create one first. No hit.");
    return std::nullopt;
}

Collider* ColliderOf(BodyId body) {
    PhysicsSystem* system = CurrentSystem();
    return system ? system->ColliderOf(body) : nullptr;
}

}  // namespace Physics

}  // namespace Engine
