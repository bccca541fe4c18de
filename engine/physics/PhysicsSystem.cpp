/*
 * Keeps the scene's objects and the bodies of a physics world in agreement. FixedStep() composes
 * the objects' world poses, writes them to the bodies, steps the world, writes dynamic bodies back
 * and then hands new contacts to components on both sides. Each registered collider has an entry
 * in creation order, and its id travels as the body's user data, so a body leads back to its
 * collider. BuildBody() and DestroyBody() link collider, Rigidbody and body; joints that lack a
 * body wait for a later BuildBody(). Adding or removing an entry marks the pose nodes stale, and
 * the next step rebuilds them before reading them.
 */
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {

// Only the gravity comes from the settings; the rest of the definition keeps its defaults.
Physics::WorldDef MakeWorldDef(const PhysicsSettings& settings) {
    Physics::WorldDef def;
    def.Gravity = settings.Gravity;
    return def;
}

using StepClock = std::chrono::steady_clock;

double SecondsBetween(StepClock::time_point from, StepClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Fills a gap in the layer table, which cannot skip an index: an unnamed layer 9 becomes "(layer
// 9)".
std::string PlaceholderLayerName(int index) { return fmt::format("(layer {})", index); }

// A body's user data names its collider; never 0 (generations count from 1), which the world
// returns for a destroyed body.
uint64_t PackColliderId(ColliderId id) { return (uint64_t(id.Generation) << 32) | id.Index; }
// The narrowing cast keeps the low 32 bits, the index; the shift brings down the generation. Index
// 5 with generation 2 is packed as 0x0000000200000005 and comes back as {5, 2}.
ColliderId UnpackColliderId(uint64_t data) { return ColliderId{uint32_t(data), uint32_t(data >> 32)}; }

// The world position by mapping the local position up the hierarchy: the same point mapping as the
// transform's matrices (Transform::Position), exact under non-uniformly scaled parents too.
Vector3 MappedPosition(const Transform& transform) {
    // Each pass takes the point from one parent's space to the next one up: scale, then turn, then
    // shift. A local (1, 0, 0) under an unturned parent at (0, 3, 0) with scale (2, 1, 1) ends at
    // (2, 3, 0).
    Vector3 position = transform.LocalPosition();
    for (const Transform* parent = transform.Parent(); parent; parent = parent->Parent())
        position = parent->LocalPosition() + parent->LocalRotation() * (parent->LocalScale() * position);
    return position;
}

// Compared exactly: a scale that is off by rounding counts as non-uniform, which costs the longer
// path but not the right result.
bool IsUniform(const Vector3& scale) { return scale.x == scale.y && scale.y == scale.z; }

// Where the body's origin is for an object at `position`, `rotation`.
inline Vector3 BodyOrigin(const Vector3& position, const Quaternion& rotation, const Vector3& offset) {
    // The offset already contains the object's scale, so it is only turned here. For an object at
    // (1, 0, 0) turned 90 degrees about z, the offset (0, 1, 0) becomes (-1, 0, 0) and the body's
    // origin is (0, 0, 0).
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
    // Folds the parents from the nearest one up to the root. After each pass the three values map
    // the direct parent's space into the space that t itself lives in, so after the root they map
    // it to the world.
    for (const Transform* t = parent; t; t = t->Parent()) {
        const Vector3 scale = t->LocalScale();
        // One factor cannot describe uneven axes, and a zero scale cannot be divided out below.
        // Nothing has been written to the transform yet, so the general setters start from its
        // unchanged state.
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
    // The conjugate is the inverse of a unit quaternion only, and a product of several rotations
    // drifts from unit length, hence the normalize.
    const Quaternion inverse = glm::conjugate(glm::normalize(parentRotation));
    // Solves world = parentPosition + parentRotation * (parentScale * local) for local. With an
    // unturned parent at (10, 0, 0) of scale 2, the world position (14, 0, 0) gives the local
    // position (2, 0, 0).
    transform.SetLocalPosition(inverse * (position - parentPosition) / parentScale);
    transform.SetLocalRotation(inverse * rotation);
}

}  // namespace

// --- Lifetime ----------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Runtime& runtime, PhysicsSettings settings)
    : _layerNames(runtime.Context().Layers), _world(MakeWorldDef(settings)) {
    runtime.AddSystem(*this);
    // Contacts are copied into this list in each step; the reserve avoids allocations up to that
    // many.
    _pending.reserve(Physics::World::ContactsReserved);
    // RefreshLayerNames() returns true only when it replaced _layers, so the world is given a
    // table only when there is something new in it.
    if (RefreshLayerNames()) _world.SetLayers(_layers);
}

PhysicsSystem::~PhysicsSystem() {
    // The bodies die with the world; the components stay, inert.
    for (BodyEntry& entry : _entries) entry.Owner->_system = nullptr;
    // A joint id has no meaning without this world, so it is cleared together with the back
    // pointer. Unregister() then sees a foreign system and returns at once.
    for (CharacterJoint* joint : _joints) {
        joint->_system = nullptr;
        joint->_joint = {};
    }
}

// Looks in the component's own runtime, whereas CurrentSystem() further down uses whichever
// runtime is current.
PhysicsSystem* PhysicsSystem::Of(const Component& component) {
    return component.GetRuntime().FindSystem<PhysicsSystem>();
}

// --- The fixed step ----------------------------------------------------------------------------

void PhysicsSystem::FixedStep(float fixedDeltaTime) {
    // Handlers run while _pending and _recipients are being walked; a nested step would clear both
    // under the outer loops.
    if (_stepping) {
        Log::Warning("PhysicsSystem.FixedStep was called from inside a contact handler; the call is ignored.");
        return;
    }
    _stepping = true;
    const StepClock::time_point started = StepClock::now();

    // 1. Objects to bodies. No entry is added or removed here.
    const bool forces = _forcesPending;
    // The flag spares steps without forces from looking at each Rigidbody's pending force. It is
    // taken and lowered here, and a later force has to raise it again.
    _forcesPending = false;
    // Must come before the loop, which reads each object's pose from its node and relies on
    // entry.Node being current.
    UpdatePoseNodes();
    _poses.clear();
    for (BodyEntry& entry : _entries) {
        if (entry.Body.IsNone()) continue;
        const GameObject& object = *entry.Object;
        // Checked before the activity test, so the layer of an inactive object is followed as
        // well.
        if (object.Layer() != entry.Layer) UpdateLayer(entry);
        if (!object.ActiveInHierarchy()) continue;
        const ChainPose& pose = _nodes[entry.Node].Pose;
        if (!entry.Dynamic) {
            Physics::BodyPose& out = _poses.emplace_back();  // filled in place: no copy through the stack
            out.Body = entry.Body;
            out.Position = BodyOrigin(pose.Position, pose.Rotation, entry.Offset);
            out.Rotation = pose.Rotation;
            continue;
        }
        Collider& collider = *entry.Owner;
        // Compares with the pose recorded after the last sync. If the last step left the object at
        // (0, 1, 0) and its parent has since moved by 0.1 along x, the node says (0.1, 1, 0) and
        // the body is moved there. Only its pose is set; the velocity is left as it is.
        if (pose.Position != collider._syncedPosition || pose.Rotation != collider._syncedRotation) {
            // Game code or a moving parent moved the object: teleport.
            _world.SetTransform(entry.Body, BodyOrigin(pose.Position, pose.Rotation, entry.Offset), pose.Rotation);
            collider._syncedPosition = pose.Position;
            collider._syncedRotation = pose.Rotation;
        }
        // A force acts through the whole step, so it is applied as the impulse force * time: 50 N
        // over 0.02 s is 1 N*s, which adds 0.5 m/s to a 2 kg body. It is then cleared, so a
        // lasting push has to be added again for each step.
        if (Rigidbody* body = collider._rigidbody; forces && body && body->_pendingForce != Vector3(0.0f)) {
            _world.ApplyImpulse(entry.Body, body->_pendingForce * fixedDeltaTime);
            body->_pendingForce = Vector3(0.0f);
        }
    }
    // Moving one kinematic body does not touch any other, so they all go in one batch.
    _world.SetTransforms(_poses);

    // 2.
    const StepClock::time_point pushed = StepClock::now();
    _world.Step(fixedDeltaTime);
    const StepClock::time_point stepped = StepClock::now();

    // 3. Bodies to objects, in creation order (parents before children). The poses are recorded
    // in a second pass, after every parent has been written.
    _pulled.clear();
    // The order matters because writing a parent also moves its children: a child written first
    // would be carried off its body's pose when the parent follows.
    for (uint32_t i = 0; i < uint32_t(_entries.size()); ++i) {
        BodyEntry& entry = _entries[i];
        if (!entry.Dynamic || entry.Body.IsNone() || !entry.Object->ActiveInHierarchy()) continue;
        const Quaternion rotation = _world.Rotation(entry.Body);
        const Vector3 origin = _world.Position(entry.Body);
        // Undoes BodyOrigin(): a body at (0, 3, 0), unturned and with offset (0, 1, 0), puts its
        // object at (0, 2, 0).
        SetWorldPose(entry.Object->GetTransform(),
                     entry.Offset == Vector3(0.0f) ? origin : origin - rotation * entry.Offset, rotation);
        _pulled.push_back(i);
    }
    for (const uint32_t i : _pulled) {
        Collider& collider = *_entries[i].Owner;
        // Read back from the transforms and not taken from the body. Converting to local values
        // and back may change the last bits, and the exact comparison in the next step would take
        // that difference for a move and teleport the body.
        const ChainPose pose = PoseOf(_entries[i].Object->GetTransform());
        collider._syncedPosition = pose.Position;
        collider._syncedRotation = pose.Rotation;
    }
    _pulled.clear();

    const StepClock::time_point pulled = StepClock::now();

    // 4. A copy, so that handlers may change anything in the world while it is walked.
    const std::vector<Physics::Contact>& contacts = _world.Contacts();
    _pending.clear();
    for (const Physics::Contact& contact : contacts)
        _pending.push_back({contact.BodyA, contact.BodyB, contact.PointOnA, contact.PointOnB, contact.Normal});
    for (const PendingContact& contact : _pending) Deliver(contact);
    _pending.clear();

    const StepClock::time_point delivered = StepClock::now();
    // The times are running totals; divided by Steps they give averages. The delivery time
    // includes what the handlers themselves spend.
    _stepTimes.PushSeconds += SecondsBetween(started, pushed);
    _stepTimes.WorldSeconds += SecondsBetween(pushed, stepped);
    _stepTimes.PullSeconds += SecondsBetween(stepped, pulled);
    _stepTimes.DeliverSeconds += SecondsBetween(pulled, delivered);
    ++_stepTimes.Steps;
    _stepping = false;
}

// Everything is looked up and tested at the moment of delivery, because handlers of earlier
// contacts in the same step may have destroyed, disabled or excluded either collider.
void PhysicsSystem::Deliver(const PendingContact& contact) {
    Collider* a = Resolve(contact.A);
    Collider* b = Resolve(contact.B);
    if (!a || !b) return;  // a body made directly in the world, or one already gone
    if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) return;
    // Covers exclusions made since the world was stepped. If a sword touches an arm and a torso in
    // one step and the arm's handler excludes sword and torso, the torso's contact is dropped
    // here.
    if (_world.IsIgnoringContacts(contact.A, contact.B)) return;
    const Ref<Collider> refA(a);
    const Ref<Collider> refB(b);
    // The world's normal points from A towards B; each side gets it pointing towards itself.
    DeliverSide(*a, *b, contact.PointOnB, -contact.Normal);
    // The first side's handlers may have destroyed either collider, so both pointers are fetched
    // again. A collider that was only disabled meanwhile does not stop the second side;
    // DeliverSide() tests the object, not the collider.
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
    // The list is fixed before the first handler runs: a component added by a handler does not
    // receive this contact, and one destroyed by a handler resolves to null and is passed over.
    for (const std::unique_ptr<Component>& component : object.Components()) _recipients.emplace_back(component.get());
    const ContactInfo info{&self, &other, &other.GetGameObject(), point, normal};
    for (const Ref<Component>& recipient : _recipients) {
        // The info holds plain pointers to these four, so delivery stops as soon as one of them is
        // gone. Tested before each call, since any handler may be the one that destroys it.
        if (!selfRef || !otherRef || !objectRef || !otherObjectRef) break;
        if (!object.ActiveInHierarchy() || object.IsBeingDestroyed()) break;
        if (Component* component = recipient.Get()) ComponentHooks::Contact(*component, info);
    }
    _recipients.clear();
}

// --- World poses -------------------------------------------------------------------------------

PhysicsSystem::ChainPose PhysicsSystem::RootPose(const Transform& transform) {
    // Only the x scale is stored; it stands for all three axes as long as Uniform is true.
    const Vector3 scale = transform.LocalScale();
    return {transform.LocalPosition(), transform.LocalRotation(), scale.x, IsUniform(scale)};
}

// Rotations compose as the transform's do (Transform::Rotation): scale does not turn them. The
// local rotations are unit, and the world's bodies renormalize what drift the products gather.
PhysicsSystem::ChainPose PhysicsSystem::ChildPose(const ChainPose& parent, const Transform& transform) {
    const Vector3 scale = transform.LocalScale();
    ChainPose pose;
    // With evenly scaled parents one step from the parent's pose is enough: parent at (1, 0, 0),
    // unturned, scale 2, and local position (3, 0, 0) give (7, 0, 0). Below an unevenly scaled
    // parent a single factor would be wrong, so the point is mapped through the whole hierarchy.
    pose.Position = parent.Uniform ? parent.Position + parent.Rotation * (parent.Scale * transform.LocalPosition())
                                   : MappedPosition(transform);
    pose.Rotation = parent.Rotation * transform.LocalRotation();
    pose.Scale = parent.Scale * scale.x;
    // False for everything below the first uneven scale. That object's own position still takes
    // the short form, as its scale affects only its children.
    pose.Uniform = parent.Uniform && IsUniform(scale);
    return pose;
}

// Composed down the chain in the same order as the nodes are, so both give the same bits: a
// dynamic body's object is recorded with this pose and compared with its node's at the next step.
PhysicsSystem::ChainPose PhysicsSystem::PoseOf(const Transform& transform) {
    _chain.clear();
    // Collected from the object upwards, so the root is at the back and the composing loop runs
    // backwards. With three links i takes the values 1 and 0; a lone root skips the loop and keeps
    // RootPose().
    for (const Transform* t = &transform; t; t = t->Parent()) _chain.push_back(t);
    ChainPose pose = RootPose(*_chain.back());
    for (size_t i = _chain.size() - 1; i-- > 0;) pose = ChildPose(pose, *_chain[i]);
    _chain.clear();
    return pose;
}

void PhysicsSystem::UpdatePoseNodes() {
    // The stale flag has to be tested first: a newly registered entry has no node of its own yet,
    // so PoseNodesMatch() could not use its index.
    if (_nodesStale || !PoseNodesMatch()) RebuildPoseNodes();
    constexpr size_t Ahead = 8;  // the transforms are scattered on the heap
    for (size_t i = 0; i < _nodes.size(); ++i) {
        if (i + Ahead < _nodes.size()) {
            const char* next = reinterpret_cast<const char*>(_nodes[i + Ahead].Target);
            // First and last byte, because a transform may straddle cache lines. A prefetch is
            // only a hint and has no effect on the result.
            __builtin_prefetch(next);
            __builtin_prefetch(next + sizeof(Transform) - 1);
        }
        PoseNode& node = _nodes[i];
        // The parent's pose is already from this pass, since parents come earlier in the list. A
        // parent shared by ten colliders is composed once and not ten times.
        node.Pose =
            node.Parent < 0 ? RootPose(*node.Target) : ChildPose(_nodes[size_t(node.Parent)].Pose, *node.Target);
    }
}

// Whether every entry's chain of parents is still the one the nodes were built from (a SetParent
// anywhere changes it). Walked up from the entries' objects, which are alive, comparing each live
// parent with the node's pointer: a node whose object was re-parented away and freed is never read.
// Each link is checked once per pass.
bool PhysicsSystem::PoseNodesMatch() {
    // A new number for each pass makes all earlier marks out of date without a loop to clear them.
    const uint64_t pass = ++_nodeCheck;
    for (const BodyEntry& entry : _entries) {
        const Transform* transform = &entry.Object->GetTransform();
        for (int32_t n = int32_t(entry.Node);;) {
            PoseNode& node = _nodes[size_t(n)];
            if (node.Target != transform) return false;
            // Another entry has already come through here in this pass, so everything from this
            // node up to the root is verified.
            if (node.Checked == pass) break;
            node.Checked = pass;
            transform = transform->Parent();
            n = node.Parent;
            // Both chains must end together. A live parent above a root node means that the object
            // was put under something; a missing parent where the node has one means that it was
            // detached.
            if (n < 0) {
                if (transform) return false;
                break;
            }
            if (!transform) return false;
        }
    }
    return true;
}

// Allocates only while the scene grows: the scratch and the node list keep their capacity.
void PhysicsSystem::RebuildPoseNodes() {
    _nodesStale = false;
    _nodeKeys.clear();
    // Shared parents are pushed once per entry below them; sorting and unique() leave one of each,
    // in address order.
    for (const BodyEntry& entry : _entries)
        for (const Transform* t = &entry.Object->GetTransform(); t; t = t->Parent()) _nodeKeys.push_back(t);
    std::sort(_nodeKeys.begin(), _nodeKeys.end());
    _nodeKeys.erase(std::unique(_nodeKeys.begin(), _nodeKeys.end()), _nodeKeys.end());
    // Finds a transform's place by binary search. It must be in the list, which holds for the
    // entries' objects and all their parents, as whole chains were collected.
    auto keyOf = [this](const Transform* t) {
        return uint32_t(std::lower_bound(_nodeKeys.begin(), _nodeKeys.end(), t) - _nodeKeys.begin());
    };
    // By depth, so that every parent comes before its children.
    _nodeOrder.clear();
    for (uint32_t k = 0; k < _nodeKeys.size(); ++k) {
        uint32_t depth = 0;
        for (const Transform* t = _nodeKeys[k]->Parent(); t; t = t->Parent()) ++depth;
        _nodeOrder.emplace_back(depth, k);
    }
    // Pairs sort by depth first. For a child with key 0 and its root with key 1, the pairs (1, 0)
    // and (0, 1) become (0, 1), (1, 0): the root is node 0 and the child node 1.
    std::sort(_nodeOrder.begin(), _nodeOrder.end());
    _nodeOfKey.assign(_nodeKeys.size(), 0);
    // The reverse lookup, from key to node; {1, 0} in the example above. Links to parents and the
    // entries' node indices are both resolved through it.
    for (uint32_t n = 0; n < _nodeOrder.size(); ++n) _nodeOfKey[_nodeOrder[n].second] = n;
    _nodes.resize(_nodeOrder.size());
    for (uint32_t n = 0; n < _nodeOrder.size(); ++n) {
        PoseNode& node = _nodes[n];
        node.Target = _nodeKeys[_nodeOrder[n].second];
        node.Parent = node.Target->Parent() ? int32_t(_nodeOfKey[keyOf(node.Target->Parent())]) : -1;
        node.Checked = 0;
    }
    for (BodyEntry& entry : _entries) entry.Node = _nodeOfKey[keyOf(&entry.Object->GetTransform())];
}

// --- Bodies ------------------------------------------------------------------------------------

PhysicsSystem::BodyEntry& PhysicsSystem::EntryOf(const Collider& collider) { return _entries[collider._entry]; }
const PhysicsSystem::BodyEntry& PhysicsSystem::EntryOf(const Collider& collider) const {
    return _entries[collider._entry];
}

void PhysicsSystem::Register(Collider& collider) {
    collider._system = this;
    collider._id = _colliders.Add();
    _colliders[collider._id.Index] = &collider;
    collider._entry = uint32_t(_entries.size());
    BodyEntry entry;
    entry.Owner = &collider;
    entry.Object = &collider.GetGameObject();
    _entries.push_back(entry);
    _nodesStale = true;
    // Comes last because BuildBody() finds the entry through _entry and stores _id in the body. If
    // it fails, the collider stays registered with an entry that has no body, which the step
    // skips.
    BuildBody(collider);
}

void PhysicsSystem::Unregister(Collider& collider) {
    // Makes a second call, or a call after the system has gone, do nothing.
    if (collider._system != this) return;
    DestroyBody(collider);
    // Keeps the creation order: later entries move down by one.
    _entries.erase(_entries.begin() + std::ptrdiff_t(collider._entry));
    // Each collider stores its own index, so those behind the gap must be corrected: removing
    // entry 2 of 5 turns 3 and 4 into 2 and 3.
    for (size_t i = collider._entry; i < _entries.size(); ++i) _entries[i].Owner->_entry = uint32_t(i);
    _nodesStale = true;  // the nodes may hold its object, which may be freed before the next step
    if (Collider** slot = _colliders.Get(collider._id); slot && *slot == &collider) {
        *slot = nullptr;
        _colliders.Remove(collider._id);
    }
    collider._id = {};
    collider._system = nullptr;
}

// Expects a registered collider whose entry has no body. The links between collider and Rigidbody
// are made only after the world has accepted the body, so a failed attempt does not claim the
// Rigidbody. State kept from before the body existed is applied last.
void PhysicsSystem::BuildBody(Collider& collider) {
    GameObject& object = collider.GetGameObject();
    Rigidbody* rigidbody = object.GetComponent<Rigidbody>();
    // DestroyBody() clears _collider, so a collider that is being rebuilt passes this test.
    if (rigidbody && rigidbody->_collider && rigidbody->_collider != &collider) {
        Log::Error(
            fmt::format("Collider on \"{}\": a Rigidbody drives one collider and this object has two; the "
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
    const ChainPose pose = PoseOf(transform);
    // Recorded now, so that the first step does not take the starting pose for a move.
    collider._syncedPosition = pose.Position;
    collider._syncedRotation = pose.Rotation;
    def.Position = BodyOrigin(collider._syncedPosition, collider._syncedRotation, entry.Offset);
    def.Rotation = collider._syncedRotation;
    // Stored even when invalid: the step compares it with the object's layer, so a bad layer is
    // reported once and not in each step.
    entry.Layer = object.Layer();
    if (Physics::LayerTable::IsValidIndex(entry.Layer)) {
        def.Layer = entry.Layer;
        // Layers may have been named since the table was made, and the world needs them before a
        // body uses one. An unnamed layer below the highest named one differs each time, as the
        // table holds a placeholder for it; RefreshLayerNames() then finds nothing new and returns
        // false.
        if (_layers.NameOf(def.Layer) != _layerNames.NameOf(def.Layer) && RefreshLayerNames())
            _world.SetLayers(_layers);
    } else {
        Log::Error(fmt::format("Collider on \"{}\": layer {} is not a layer index 0..31; the body uses \"Default\".",
                               object.Name(), entry.Layer));
    }
    def.UserData = PackColliderId(collider._id);
    def.Enabled = collider.IsActiveAndEnabled();
    if (rigidbody) {
        def.Mass = rigidbody->_mass;
        def.Kinematic = rigidbody->_isKinematic;
        def.Continuous = collider._continuous && rigidbody->_isKinematic;
        def.Gravity = rigidbody->_useGravity;
        def.Constraints = rigidbody->_constraints;
    } else {
        def.Mass = 0.0f;  // never simulated: it follows its object
        def.Kinematic = true;
        def.Continuous = collider._continuous;
        def.Gravity = false;
    }
    const Physics::BodyId body = _world.CreateBody(def);
    if (body.IsNone()) {
        Log::Error(
            fmt::format("Collider on \"{}\" has no body because its shape is invalid (see the error before); "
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
            // The velocity is set first and the impulse added to it: 2 m/s and 3 N*s on a 1 kg
            // body give 5 m/s. In the other order the impulse would be overwritten.
            if (rigidbody->_hasPendingVelocity) _world.SetLinearVelocity(body, rigidbody->_pendingVelocity);
            if (rigidbody->_pendingImpulse != Vector3(0.0f)) _world.ApplyImpulse(body, rigidbody->_pendingImpulse);
            // The force itself stays in the Rigidbody, because its effect depends on the length of
            // the step that applies it.
            if (rigidbody->_pendingForce != Vector3(0.0f)) _forcesPending = true;
        } else {
            rigidbody->_pendingForce = Vector3(0.0f);
        }
        // Dropped for a kinematic body too, so that old values do not reappear when it is rebuilt
        // as dynamic later.
        rigidbody->_pendingVelocity = Vector3(0.0f);
        rigidbody->_pendingImpulse = Vector3(0.0f);
        rigidbody->_hasPendingVelocity = false;
    }
    // The world knows exclusions by body, so a new body needs them again. A partner without a body
    // is left out here; its own BuildBody() makes the exclusion, since both lists name each other.
    for (Collider* other : collider._ignored)
        if (other->IsAlive() && other->_system == this && !other->Body().IsNone())
            _world.IgnoreContacts(body, other->Body());
    RetryJoints();
}

// The entry stays and can be built again. Without a body there is nothing to unlink, so calling
// this twice does no harm.
void PhysicsSystem::DestroyBody(Collider& collider) {
    BodyEntry& entry = EntryOf(collider);
    if (entry.Body.IsNone()) return;
    _world.DestroyBody(entry.Body);  // and its joints
    entry.Body = {};
    entry.Dynamic = false;
    // Joints of this body went with it; the flag makes the next RetryJoints() look for them.
    _jointsMayWait = !_joints.empty();
    if (collider._rigidbody) {
        collider._rigidbody->_collider = nullptr;
        collider._rigidbody = nullptr;
    }
}

void PhysicsSystem::RebuildBody(Collider& collider) {
    const BodyEntry& entry = EntryOf(collider);
    const bool wasDynamic = entry.Dynamic && !entry.Body.IsNone();
    // The velocities must be read before the old body is destroyed.
    const Vector3 linear = wasDynamic ? _world.LinearVelocity(entry.Body) : Vector3(0.0f);
    const Vector3 angular = wasDynamic ? _world.AngularVelocity(entry.Body) : Vector3(0.0f);
    DestroyBody(collider);
    BuildBody(collider);
    const BodyEntry& rebuilt = EntryOf(collider);
    // Restored only from dynamic to dynamic. A body that was kinematic keeps what BuildBody() gave
    // it: the pending velocity and impulse, or rest.
    if (wasDynamic && rebuilt.Dynamic) {
        _world.SetLinearVelocity(rebuilt.Body, linear);
        _world.SetAngularVelocity(rebuilt.Body, angular);
    }
}

// Requires a body. Recording the pose as well keeps the next step from seeing a difference and
// moving a dynamic body again.
void PhysicsSystem::PlaceAtObject(BodyEntry& entry) {
    Collider& collider = *entry.Owner;
    const ChainPose pose = PoseOf(entry.Object->GetTransform());
    collider._syncedPosition = pose.Position;
    collider._syncedRotation = pose.Rotation;
    _world.SetTransform(entry.Body, BodyOrigin(collider._syncedPosition, collider._syncedRotation, entry.Offset),
                        collider._syncedRotation);
}

void PhysicsSystem::UpdateLayer(BodyEntry& entry) {
    const int layer = entry.Object->Layer();
    // Stored before the check, so that an invalid layer is reported once per change.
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
    // Makes the table's names match the registered ones and returns true if it had to be replaced;
    // the caller must then pass it to the world. With names at 0, 1 and 3 the highest is 3, so the
    // table needs four layers and index 2 gets a placeholder.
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
    // Starts at 1 because a new table already contains index 0.
    for (int i = 1; i <= highest; ++i) table.Add(expected(i));
    // The collision settings are carried over to the new table, or each new layer name would reset
    // them. Starting b at a visits each pair once, including a layer with itself.
    for (int a = 0; a < Physics::LayerTable::MaxLayers; ++a)
        for (int b = a; b < Physics::LayerTable::MaxLayers; ++b) table.SetCollides(a, b, _layers.Collides(a, b));
    _layers = table;
    return true;
}

void PhysicsSystem::SetLayerCollision(std::string_view a, std::string_view b, bool collides) {
    const std::optional<int> indexA = a.empty() ? std::nullopt : _layerNames.Register(a);
    const std::optional<int> indexB = b.empty() ? std::nullopt : _layerNames.Register(b);
    if (!indexA || !indexB) {
        Log::Error(
            fmt::format("PhysicsSystem.SetLayerCollision: layer \"{}\" cannot be used (empty name, or all 32 "
                        "layers are taken); nothing was changed.",
                        indexA ? b : a));
        return;
    }
    // Brings both layers into the table before their pair is set. The result can be ignored, as
    // the world receives the table below in either case.
    RefreshLayerNames();
    _layers.SetCollides(*indexA, *indexB, collides);
    _world.SetLayers(_layers);
}

// --- Joints ------------------------------------------------------------------------------------

void PhysicsSystem::Register(CharacterJoint& joint) {
    joint._system = this;
    _joints.push_back(&joint);
    // May turn out to be unneeded when TryCreate() succeeds; the next RetryJoints() then lowers
    // it.
    _jointsMayWait = true;
    if (!joint.GetComponent<Rigidbody>())
        Log::Error(
            fmt::format("CharacterJoint on \"{}\" needs a Rigidbody and a collider on the same object; the "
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

// Leaves an existing joint alone and otherwise notes that one is waiting.
void PhysicsSystem::TryCreate(CharacterJoint& joint) {
    if (_world.IsValid(joint._joint)) return;
    if (!CreateJoint(joint)) _jointsMayWait = true;
}

// False means "not yet": a Rigidbody, its collider or its body is missing, both ends are the same
// collider, one belongs to another system, or the world refused the joint. Nothing is logged here,
// as waiting is normal during set-up.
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
    // The axis is given in the object's space: the default (0, 1, 0) on an object turned 90
    // degrees about z becomes (-1, 0, 0) in the world.
    def.Axis = transform.Rotation() * joint._axis;
    def.SwingDegrees = joint._swing;
    def.TwistDegrees = joint._twist;
    joint._joint = _world.CreateJoint(def);
    return !joint._joint.IsNone();
}

// Runs after each successful BuildBody(), so the order of creation does not matter: a bone built
// before its parent waits, and its joint is made when the parent's body appears. The flag saves
// the walk when no joint can be waiting.
void PhysicsSystem::RetryJoints() {
    if (!_jointsMayWait) return;
    bool waiting = false;
    for (CharacterJoint* joint : _joints)
        if (!_world.IsValid(joint->_joint) && !CreateJoint(*joint)) waiting = true;
    _jointsMayWait = waiting;
}

// --- Queries -----------------------------------------------------------------------------------

Collider* PhysicsSystem::Resolve(Physics::BodyId body) const {
    // The id check rejects a collider that has been unregistered. The final comparison rejects a
    // body that is not the collider's present one, for instance one made directly in the world
    // whose user data happens to match an id.
    const uint64_t data = _world.UserData(body);  // 0 for a destroyed body
    if (data == 0) return nullptr;
    Collider* const* slot = _colliders.Get(UnpackColliderId(data));
    Collider* collider = slot ? *slot : nullptr;
    return (collider && EntryOf(*collider).Body == body) ? collider : nullptr;
}

Collider* PhysicsSystem::ColliderOf(Physics::BodyId body) const { return Resolve(body); }

std::optional<Physics::RaycastHit> PhysicsSystem::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                                          Physics::LayerMask layerMask) const {
    // The world is asked as it stands; no poses are synced first, so an object moved since the
    // last fixed step can still be hit at its old place.
    return _world.Raycast(origin, direction, maxDistance, layerMask);
}

namespace Physics {
namespace {
// Gives null both without a current runtime and when that runtime has no PhysicsSystem; the
// callers below treat the two alike.
PhysicsSystem* CurrentSystem() {
    return Runtime::HasCurrent() ? Runtime::Current().FindSystem<PhysicsSystem>() : nullptr;
}
}  // namespace

void SetLayerCollision(std::string_view a, std::string_view b, bool collides) {
    if (PhysicsSystem* system = CurrentSystem()) {
        system->SetLayerCollision(a, b, collides);
        return;
    }
    Log::Error(
        fmt::format("Physics.SetLayerCollision(\"{}\", \"{}\"): there is no PhysicsSystem in the current "
                    "runtime; create one first. Nothing was changed.",
                    a, b));
}

std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask layerMask) {
    if (PhysicsSystem* system = CurrentSystem()) return system->Raycast(origin, direction, maxDistance, layerMask);
    // To the caller this looks like a ray that hit nothing; only the log tells the two apart.
    Log::Error("Physics.Raycast: there is no PhysicsSystem in the current runtime; create one first. No hit.");
    return std::nullopt;
}

Collider* ColliderOf(BodyId body) {
    // Returns null without logging, unlike the two functions above: the answer is the same as for
    // a body that has no collider.
    PhysicsSystem* system = CurrentSystem();
    return system ? system->ColliderOf(body) : nullptr;
}

}  // namespace Physics

}  // namespace Engine
