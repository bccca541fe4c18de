#include "engine/physics/World.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletMath.h"

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine::Physics {

using Detail::ToBt;
using Detail::ToGlm;

namespace {
// Bullet's rigid body, able to ask for the memory that moving it writes: the push before a step
// moves every animated body, and the bodies are scattered on the heap.
class PosedRigidBody final : public btRigidBody {
public:
    using btRigidBody::btRigidBody;
    void PrefetchPose() const {
        __builtin_prefetch(&m_worldTransform, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_worldTransform) + sizeof(btTransform) - 1, 1);
        __builtin_prefetch(&m_updateRevision, 1);
    }
};
}  // namespace

struct World::BodySlot {
    std::unique_ptr<PosedRigidBody> Rigid;
    std::unique_ptr<btCollisionShape> Shape;
    std::vector<std::unique_ptr<btCollisionShape>> Parts;  // children of a compound Shape
    float Mass = 0.0f;  // the definition's mass, kept while kinematic
    int Layer = 0;
    uint64_t UserData = 0;
    bool Kinematic = false;
    bool Continuous = false;
    // A kinematic body's pose before the move of the current step, and the step it was taken in:
    // what a sweep starts from (PreviousPose). Valid only when the body was also posed in the step
    // before. It is kept as the pose it was given (PreviousFromPose), which reproduces Bullet's
    // transform exactly without reading it, or else as that transform; PreviousIsCurrent: posed
    // this step at the pose it had, so the current pose is the previous one.
    btTransform PreviousTransform = btTransform::getIdentity();
    Vector3 PreviousPosition{0.0f};
    Quaternion PreviousRotation = IdentityRotation();
    uint64_t PosedInStep = 0;
    bool SweepFromPrevious = false;
    bool PreviousIsCurrent = false;
    bool PreviousFromPose = false;
    // The pose a kinematic body was given last (while PoseKnown): the same pose again leaves Bullet
    // alone. Compared bit for bit, so that skipping gives exactly the state setting it would.
    bool PoseKnown = false;
    Vector3 PosedPosition{0.0f};
    Quaternion PosedRotation = IdentityRotation();
    bool Enabled = true;
    bool Gravity = true;
    Freeze Constraints = Freeze::None;
    std::vector<uint32_t> Ignored;  // slots of the bodies this one ignores (kept mutual)
    std::vector<uint32_t> Joints;  // joint slots attached to this body
};

struct World::JointSlot {
    std::unique_ptr<btTypedConstraint> Constraint;
    uint32_t BodyA = 0;
    uint32_t BodyB = 0;
};

struct World::PairRecord {
    uint64_t Key;
    int Manifold;
    int Point;  // first touching point, -1 when the pair is only near
    bool WasTouching;
};

namespace {

constexpr uint64_t PairKey(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a; }

// Bullet's default box margin (4 cm) is larger than a sword blade is thick; a margin above a
// quarter of the thinnest half extent would shrink the box's core to nothing.
btScalar BoxMargin(const Vector3& halfExtents) {
    const float thinnest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    return std::min(btScalar(0.04), btScalar(thinnest * 0.25f));
}

bool IsPositive(float v) { return std::isfinite(v) && v > 0.0f; }

// Returns an empty text when the shape is valid, otherwise what is wrong with it.
std::string ShapeProblem(const ShapeDef& shape) {
    switch (shape.Type) {
        case ShapeType::Box:
            if (!IsPositive(shape.HalfExtents.x) || !IsPositive(shape.HalfExtents.y) ||
                !IsPositive(shape.HalfExtents.z))
                return fmt::format("box half extents must be positive, got ({}, {}, {})", shape.HalfExtents.x,
                                   shape.HalfExtents.y, shape.HalfExtents.z);
            return {};
        case ShapeType::Sphere:
            if (!IsPositive(shape.Radius)) return fmt::format("sphere radius must be positive, got {}", shape.Radius);
            return {};
        case ShapeType::Capsule:
            if (!IsPositive(shape.Radius) || !IsPositive(shape.Height))
                return fmt::format("capsule radius and height must be positive, got radius {} height {}", shape.Radius,
                                   shape.Height);
            return {};
    }
    return "unknown shape type";
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDef& shape) {
    switch (shape.Type) {
        case ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(shape.HalfExtents));
            box->setMargin(BoxMargin(shape.HalfExtents));
            return box;
        }
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(shape.Radius);
        case ShapeType::Capsule:
            // Bullet's capsule height is the distance between the two sphere centres.
            return std::make_unique<btCapsuleShape>(shape.Radius, std::max(0.0f, shape.Height - 2.0f * shape.Radius));
    }
    return nullptr;
}

bool IsCentered(const ShapeDef& shape) {
    const Quaternion& r = shape.Rotation;
    return shape.Center == Vector3(0.0f) && r.x == 0.0f && r.y == 0.0f && r.z == 0.0f;
}

btVector3 LinearFactor(Freeze f) {
    return btVector3(HasAny(f, Freeze::PositionX) ? 0.0f : 1.0f, HasAny(f, Freeze::PositionY) ? 0.0f : 1.0f,
                     HasAny(f, Freeze::PositionZ) ? 0.0f : 1.0f);
}

btVector3 AngularFactor(Freeze f) {
    return btVector3(HasAny(f, Freeze::RotationX) ? 0.0f : 1.0f, HasAny(f, Freeze::RotationY) ? 0.0f : 1.0f,
                     HasAny(f, Freeze::RotationZ) ? 0.0f : 1.0f);
}

// A world-space joint frame at `pivot` whose column `column` (0 = x, 2 = z) is `axis`.
btTransform JointFrame(Vector3 pivot, Vector3 axis, int column) {
    btVector3 a = ToBt(axis);
    a = a.length2() > 1e-12f ? a.normalized() : btVector3(0.0f, 1.0f, 0.0f);
    btVector3 p, q;
    btPlaneSpace1(a, p, q);
    btVector3 x, y, z;
    if (column == 0) {
        x = a, y = p, z = q;
    } else {
        z = a, x = p, y = q;
    }
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(pivot));
}

float Radians(float degrees) { return degrees * SIMD_RADS_PER_DEG; }

}  // namespace

World::World(const WorldDef& def) : _gravity(def.Gravity), _layers(def.Layers) {
    // Room for the contact begins of a busy step (a dozen fighters, their ragdolls falling), so a
    // step that touches more pairs than any before it does not grow the list mid-level.
    _contacts.reserve(ContactsReserved);
    _configuration = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get());
    _world->setGravity(ToBt(_gravity));
    // Only active bodies move, so only they need their broadphase boxes refreshed each step;
    // SetTransform refreshes a moved static body itself.
    _world->setForceUpdateAllAabbs(false);
}

World::~World() {
    for (uint32_t i = 0; i < _joints.SlotCount(); ++i)
        if (_joints.IsLive(i)) _world->removeConstraint(_joints[i].Constraint.get());
    for (uint32_t i = 0; i < _bodies.SlotCount(); ++i)
        if (_bodies.IsLive(i)) _world->removeRigidBody(_bodies[i].Rigid.get());
}

// --- Stepping and contacts ---------------------------------------------------------------------

void World::Step(float fixedDelta) {
    if (!(fixedDelta > 0.0f) || !std::isfinite(fixedDelta)) {
        Log::Error(
            fmt::format("Physics World.Step: the fixed delta must be a positive number of seconds (usually "
                        "1/60), got {}.",
                        fixedDelta));
        return;
    }
    // Our frame loop accumulates time itself: exactly one internal step of fixedDelta.
    _world->stepSimulation(fixedDelta, 0, fixedDelta);
    _boundsStale = false;
    GatherContacts();
    SweepContinuousBodies();
    ++_stepCount;
}

namespace {

// Collects the slots of the broadphase proxies overlapping a box.
struct CandidateCollector : btBroadphaseAabbCallback {
    std::vector<int>* Slots = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Slots->push_back(object->getUserIndex());
        return true;
    }
};

// The convex pieces of a shape in its body's frame: the shape itself, or a compound's children.
template <class Visit>
void ForEachConvexPart(const btCollisionShape& shape, Visit visit) {
    if (shape.isCompound()) {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (compound.getChildShape(i)->isConvex())
                visit(*static_cast<const btConvexShape*>(compound.getChildShape(i)), compound.getChildTransform(i));
    } else if (shape.isConvex()) {
        visit(static_cast<const btConvexShape&>(shape), btTransform::getIdentity());
    }
}

}  // namespace

btTransform World::PreviousPose(const BodySlot& body) {
    if (body.PreviousIsCurrent) return body.Rigid->getWorldTransform();
    return body.PreviousFromPose ? ToBt(body.PreviousPosition, body.PreviousRotation) : body.PreviousTransform;
}

// Only pairs that touched neither before nor after the step, that collide by layer and are not
// ignored: exactly
// the pairs the discrete step would have reported had it seen them meet. The swept pair is marked
// touching, so a pair still overlapping at the next step does not begin twice.
void World::SweepContinuousBodies() {
    for (const uint32_t index : _continuous) {
        BodySlot& body = _bodies[index];
        if (!_bodies.IsLive(index) || !body.Enabled || !body.Kinematic || !body.SweepFromPrevious ||
            body.PosedInStep != _stepCount)
            continue;
        const btTransform& to = body.Rigid->getWorldTransform();
        const btTransform from = PreviousPose(body);
        btVector3 minFrom, maxFrom, minTo, maxTo;
        body.Shape->getAabb(from, minFrom, maxFrom);
        body.Shape->getAabb(to, minTo, maxTo);
        minFrom.setMin(minTo);
        maxFrom.setMax(maxTo);
        _sweepCandidates.clear();
        CandidateCollector collector;
        collector.Slots = &_sweepCandidates;
        _broadphase->aabbTest(minFrom, maxFrom, collector);
        const btBroadphaseProxy* proxy = body.Rigid->getBroadphaseHandle();
        for (const int otherSlot : _sweepCandidates) {
            if (otherSlot < 0 || uint32_t(otherSlot) == index || !_bodies.IsLive(uint32_t(otherSlot))) continue;
            BodySlot& other = _bodies[uint32_t(otherSlot)];
            const btBroadphaseProxy* otherProxy = other.Rigid ? other.Rigid->getBroadphaseHandle() : nullptr;
            if (!other.Enabled || proxy == nullptr || otherProxy == nullptr) continue;
            if ((proxy->m_collisionFilterGroup & otherProxy->m_collisionFilterMask) == 0 ||
                (otherProxy->m_collisionFilterGroup & proxy->m_collisionFilterMask) == 0)
                continue;
            if (std::find(body.Ignored.begin(), body.Ignored.end(), uint32_t(otherSlot)) != body.Ignored.end())
                continue;
            const uint64_t key = PairKey(index, uint32_t(otherSlot));
            const auto at = std::lower_bound(_touching.begin(), _touching.end(), key);
            if (at != _touching.end() && *at == key) continue;
            // Touching before this step (GatherContacts left last step's pairs in _nextTouching):
            // a blade leaving an overlap has not begun a new contact.
            if (std::binary_search(_nextTouching.begin(), _nextTouching.end(), key)) continue;
            const bool otherMoved = other.Kinematic && other.SweepFromPrevious && other.PosedInStep == _stepCount;
            const btTransform& otherTo = other.Rigid->getWorldTransform();
            const btTransform otherFrom = otherMoved ? PreviousPose(other) : otherTo;

            bool hit = false;
            btConvexCast::CastResult first;
            first.m_fraction = btScalar(2);
            ForEachConvexPart(*body.Shape, [&](const btConvexShape& part, const btTransform& local) {
                ForEachConvexPart(*other.Shape, [&](const btConvexShape& otherPart, const btTransform& otherLocal) {
                    btVoronoiSimplexSolver simplex;
                    btGjkEpaPenetrationDepthSolver penetration;
                    btContinuousConvexCollision cast(&part, &otherPart, &simplex, &penetration);
                    btConvexCast::CastResult result;
                    if (cast.calcTimeOfImpact(from * local, to * local, otherFrom * otherLocal, otherTo * otherLocal,
                                              result) &&
                        result.m_fraction < first.m_fraction) {
                        first = result;
                        hit = true;
                    }
                });
            });
            if (!hit) continue;
            Contact contact;
            const auto lower = uint32_t(key >> 32);
            contact.BodyA = IdOfSlot(int(lower));
            contact.BodyB = IdOfSlot(int(uint32_t(key)));
            // The cast's normal points from the other body towards the swept one.
            const btVector3 normalToSwept =
                first.m_normal.length2() > 0 ? first.m_normal.normalized() : btVector3(0, 1, 0);
            const bool sweptIsA = lower == index;
            contact.PointOnA = ToGlm(first.m_hitPoint);
            contact.PointOnB = ToGlm(first.m_hitPoint);
            contact.Normal = ToGlm(sweptIsA ? normalToSwept : -normalToSwept);
            _contacts.push_back(contact);
            _touching.insert(at, key);
        }
    }
}

// A pair begins touching when one of its manifolds holds a point at or below zero distance, and
// stays touching while any of its manifolds keeps points (Bullet keeps points up to a couple of
// centimetres apart). That hysteresis keeps a resting body from reporting a begin whenever it
// jitters a fraction of a millimetre off the ground. Kinematic pairs need nothing special here:
// the dispatcher builds their manifolds like any other pair once the broadphase filters let them
// through, and the island solver skips their response.
void World::GatherContacts() {
    _records.clear();
    const int manifoldCount = _dispatcher->getNumManifolds();
    btPersistentManifold** manifolds = _dispatcher->getInternalManifoldPointer();
    for (int m = 0; m < manifoldCount; ++m) {
        const btPersistentManifold* manifold = manifolds[m];
        const int points = manifold->getNumContacts();
        if (points == 0) continue;
        const uint64_t key =
            PairKey(uint32_t(manifold->getBody0()->getUserIndex()), uint32_t(manifold->getBody1()->getUserIndex()));
        int touching = -1;
        for (int p = 0; p < points; ++p) {
            if (manifold->getContactPoint(p).getDistance() <= 0.0f) {
                touching = p;
                break;
            }
        }
        const bool was = std::binary_search(_touching.begin(), _touching.end(), key);
        if (!was && touching < 0) continue;
        _records.push_back(PairRecord{key, m, touching, was});
    }
    std::sort(_records.begin(), _records.end(), [](const PairRecord& a, const PairRecord& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Manifold < b.Manifold;
    });

    _nextTouching.clear();
    _contacts.clear();
    for (size_t i = 0; i < _records.size();) {
        const uint64_t key = _records[i].Key;
        size_t end = i;
        while (end < _records.size() && _records[end].Key == key) ++end;
        _nextTouching.push_back(key);
        if (!_records[i].WasTouching) {
            const PairRecord* first = &_records[i];
            while (first->Point < 0) ++first;  // a group that was not touching holds only records with a touching point
            const btPersistentManifold* manifold = manifolds[first->Manifold];
            const btManifoldPoint& point = manifold->getContactPoint(first->Point);
            Contact contact;
            const auto lower = uint32_t(key >> 32);
            contact.BodyA = IdOfSlot(int(lower));
            contact.BodyB = IdOfSlot(int(uint32_t(key)));
            // Bullet's normal points from the manifold's body 1 towards body 0.
            const bool aIsBody0 = uint32_t(manifold->getBody0()->getUserIndex()) == lower;
            contact.PointOnA = ToGlm(aIsBody0 ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
            contact.PointOnB = ToGlm(aIsBody0 ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
            contact.Normal = ToGlm(aIsBody0 ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
            _contacts.push_back(contact);
        }
        i = end;
    }
    _touching.swap(_nextTouching);
}

void World::ForgetTouchingPairsOf(uint32_t index) {
    std::erase_if(_touching, [index](uint64_t key) { return uint32_t(key >> 32) == index || uint32_t(key) == index; });
}

// --- World settings ----------------------------------------------------------------------------

void World::SetGravity(Vector3 gravity) {
    _gravity = gravity;
    _world->setGravity(ToBt(gravity));
    // Bullet only updates awake bodies; a sleeping body would wake up under the old gravity.
    for (uint32_t i = 0; i < _bodies.SlotCount(); ++i)
        if (_bodies.IsLive(i) && _bodies[i].Gravity) _bodies[i].Rigid->setGravity(ToBt(gravity));
}

void World::SetLayers(const LayerTable& layers) {
    _layers = layers;
    for (uint32_t i = 0; i < _bodies.SlotCount(); ++i)
        if (_bodies.IsLive(i)) ReAddToWorld(_bodies[i]);
}

// --- Bodies ------------------------------------------------------------------------------------

World::BodySlot* World::Find(BodyId id) { return _bodies.Get(id); }

const World::BodySlot* World::Find(BodyId id) const { return _bodies.Get(id); }

BodyId World::IdOfSlot(int index) const { return _bodies.IdAt(uint32_t(index)); }

bool World::IsValid(BodyId id) const { return Find(id) != nullptr; }

// Explicit groups and masks: Bullet's default filters put kinematic bodies in the static group,
// which would drop kinematic-kinematic pairs (an animated sword against an animated body).
void World::AddToWorld(BodySlot& body) {
    const int group = body.Enabled ? int(LayerMask(1) << body.Layer) : 0;
    const int mask = body.Enabled ? int(_layers.CollideMask(body.Layer)) : 0;
    _world->addRigidBody(body.Rigid.get(), group, mask);
}

// Removing and adding again is the way to change a body's filters or motion type: a fresh
// broadphase proxy searches for its overlaps at once, while a proxy that merely changed its
// filters would only find new pairs after it moves.
void World::ReAddToWorld(BodySlot& body) {
    _world->removeRigidBody(body.Rigid.get());
    AddToWorld(body);
}

BodyId World::CreateBody(const BodyDef& def) {
    std::string problem;
    if (!std::isfinite(def.Mass) || def.Mass < 0.0f)
        problem = fmt::format("mass must be 0 (static) or positive kilograms, got {}", def.Mass);
    else if (!LayerTable::IsValidIndex(def.Layer))
        problem = fmt::format("layer must be 0..{}, got {}", LayerTable::MaxLayers - 1, def.Layer);
    else if (def.Compound.empty())
        problem = ShapeProblem(def.Shape);
    else
        for (const ShapeDef& part : def.Compound)
            if (problem = ShapeProblem(part); !problem.empty()) break;
    if (!problem.empty()) {
        Log::Error(fmt::format("Physics World.CreateBody: {}; no body was created.", problem));
        return {};
    }

    const BodyId id = _bodies.Add();
    const uint32_t index = id.Index;
    BodySlot& body = _bodies[index];

    const bool single = def.Compound.empty() && IsCentered(def.Shape);
    if (single) {
        body.Shape = MakeShape(def.Shape);
    } else {
        const std::vector<ShapeDef> one{def.Shape};
        const std::vector<ShapeDef>& parts = def.Compound.empty() ? one : def.Compound;
        // Bullet's child tree only pays off for many parts; a fighter's few parts are tested linearly.
        auto compound = std::make_unique<btCompoundShape>(parts.size() > 8, int(parts.size()));
        for (const ShapeDef& part : parts) {
            body.Parts.push_back(MakeShape(part));
            compound->addChildShape(ToBt(part.Center, part.Rotation), body.Parts.back().get());
        }
        body.Shape = std::move(compound);
    }

    body.Mass = def.Mass;
    body.Layer = def.Layer;
    body.UserData = def.UserData;
    body.Kinematic = def.Kinematic;
    body.Continuous = def.Continuous;
    body.SweepFromPrevious = false;
    body.PreviousIsCurrent = false;
    body.PreviousFromPose = false;
    body.PosedInStep = UINT64_MAX;  // a reused slot must not sweep from its previous body's pose
    // The pairs duels exclude, without allocating then: the player's sword excludes one per enemy
    // sword it has met, up to the enemies of a whole level.
    body.Ignored.reserve(16);
    // Bullet starts the body at ToBt(def.Position, def.Rotation), as SetTransform would set it.
    body.PoseKnown = def.Kinematic;
    body.PosedPosition = def.Position;
    body.PosedRotation = def.Rotation;
    body.Enabled = def.Enabled;
    body.Gravity = def.Gravity;
    body.Constraints = def.Constraints;

    const float mass = def.Kinematic ? 0.0f : def.Mass;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (mass > 0.0f) body.Shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body.Shape.get(), inertia);
    info.m_startWorldTransform = ToBt(def.Position, def.Rotation);
    info.m_friction = def.Friction;
    info.m_restitution = def.Restitution;
    info.m_linearDamping = def.LinearDamping;
    info.m_angularDamping = def.AngularDamping;
    body.Rigid = std::make_unique<PosedRigidBody>(info);
    btRigidBody& rigid = *body.Rigid;
    rigid.setUserIndex(int(index));
    if (def.Kinematic) {
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid.forceActivationState(DISABLE_DEACTIVATION);
    }
    if (!def.Gravity) {
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    rigid.setLinearFactor(LinearFactor(def.Constraints));
    rigid.setAngularFactor(AngularFactor(def.Constraints));

    if (body.Continuous) _continuous.push_back(index);
    AddToWorld(body);
    return id;
}

void World::DestroyBody(BodyId id) {
    BodySlot* body = Find(id);
    if (body == nullptr) return;
    while (!body->Joints.empty()) DestroyJointAt(body->Joints.back());
    for (const uint32_t other : body->Ignored) {
        BodySlot& partner = _bodies[other];
        partner.Rigid->setIgnoreCollisionCheck(body->Rigid.get(), false);
        std::erase(partner.Ignored, id.Index);
    }
    _world->removeRigidBody(body->Rigid.get());
    ForgetTouchingPairsOf(id.Index);
    std::erase(_continuous, id.Index);

    body->Rigid.reset();
    body->Shape.reset();
    body->Parts.clear();
    body->Ignored.clear();
    _bodies.RemoveAt(id.Index);
}

Vector3 World::Position(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? ToGlm(body->Rigid->getWorldTransform().getOrigin()) : Vector3(0.0f);
}

Quaternion World::Rotation(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? ToGlm(body->Rigid->getWorldTransform().getRotation()) : IdentityRotation();
}

void World::SetTransform(BodyId id, Vector3 position, Quaternion rotation) {
    if (BodySlot* body = Find(id)) Pose(*body, position, rotation);
}

void World::SetTransforms(std::span<const BodyPose> poses) {
    // The slots sit in one array and are walked about in order; the rigid bodies are scattered.
    constexpr size_t Ahead = 8;
    for (size_t i = 0; i < poses.size(); ++i) {
        if (i + Ahead < poses.size())
            if (const BodySlot* next = Find(poses[i + Ahead].Body)) next->Rigid->PrefetchPose();
        if (BodySlot* body = Find(poses[i].Body)) Pose(*body, poses[i].Position, poses[i].Rotation);
    }
}

void World::KeepPrevious(BodySlot& body) {
    body.PreviousFromPose = body.PoseKnown;
    if (body.PoseKnown) {
        body.PreviousPosition = body.PosedPosition;
        body.PreviousRotation = body.PosedRotation;
    } else {
        body.PreviousTransform = body.Rigid->getWorldTransform();
    }
}

void World::Pose(BodySlot& body, const Vector3& position, const Quaternion& rotation) {
    btRigidBody& rigid = *body.Rigid;
    if (body.Kinematic) {
        // The same bits as the last pose, not merely equal floats.
        // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
        const bool unchanged = body.PoseKnown && std::memcmp(&position, &body.PosedPosition, sizeof(Vector3)) == 0 &&
                               std::memcmp(&rotation, &body.PosedRotation, sizeof(Quaternion)) == 0;
        // NOLINTEND(bugprone-suspicious-memory-comparison)
        if (body.PosedInStep != _stepCount) {
            // The first move of this step: the pose it leaves is where a sweep starts, provided the
            // body was posed in the step before too (not a teleport after a pause or a deactivation).
            body.SweepFromPrevious = _stepCount > 0 && body.PosedInStep == _stepCount - 1;
            body.PosedInStep = _stepCount;
            body.PreviousIsCurrent = unchanged;
            if (!unchanged) KeepPrevious(body);
        } else if (body.PreviousIsCurrent && !unchanged) {
            KeepPrevious(body);  // held earlier in this step: still at the pose the step began with
            body.PreviousIsCurrent = false;
        }
        if (unchanged) return;
        // The step derives the kinematic velocity from the previous pose (the interpolation transform).
        rigid.setWorldTransform(ToBt(position, rotation));
        body.PoseKnown = true;
        body.PosedPosition = position;
        body.PosedRotation = rotation;
        _boundsStale = true;
        return;
    }
    const btTransform transform = ToBt(position, rotation);
    rigid.setWorldTransform(transform);
    rigid.setInterpolationWorldTransform(transform);
    if (body.Mass > 0.0f) {
        rigid.activate(true);
        _boundsStale = true;
    } else {
        _world->updateSingleAabb(&rigid);  // static bodies are not refreshed by the step
    }
}

bool World::IsKinematic(BodyId id) const {
    const BodySlot* body = Find(id);
    return body && body->Kinematic;
}

float World::Mass(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? body->Mass : 0.0f;
}

void World::SetKinematic(BodyId id, bool kinematic) {
    BodySlot* body = Find(id);
    if (body == nullptr || body->Kinematic == kinematic) return;
    body->Kinematic = kinematic;
    body->PoseKnown = false;  // a dynamic body moves by itself
    btRigidBody& rigid = *body->Rigid;
    _world->removeRigidBody(&rigid);
    rigid.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    rigid.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    rigid.clearForces();
    rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
    if (kinematic) {
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        rigid.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rigid.setCollisionFlags(rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (body->Mass > 0.0f) body->Shape->calculateLocalInertia(body->Mass, inertia);
        rigid.setMassProps(body->Mass, inertia);
        // DISABLE_DEACTIVATION only yields to a forced state; adding a static body then puts it to sleep.
        rigid.forceActivationState(ACTIVE_TAG);
        rigid.setDeactivationTime(0.0f);
        if (body->Gravity) rigid.setGravity(ToBt(_gravity));
    }
    rigid.updateInertiaTensor();
    AddToWorld(*body);
}

bool World::IsGravityEnabled(BodyId id) const {
    const BodySlot* body = Find(id);
    return body && body->Gravity;
}

void World::SetGravityEnabled(BodyId id, bool enabled) {
    BodySlot* body = Find(id);
    if (body == nullptr || body->Gravity == enabled) return;
    body->Gravity = enabled;
    btRigidBody& rigid = *body->Rigid;
    if (enabled) {
        rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(ToBt(_gravity));
    } else {
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    if (!body->Kinematic && body->Mass > 0.0f) rigid.activate(true);
}

Freeze World::Constraints(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? body->Constraints : Freeze::None;
}

void World::SetConstraints(BodyId id, Freeze constraints) {
    BodySlot* body = Find(id);
    if (body == nullptr) return;
    body->Constraints = constraints;
    btRigidBody& rigid = *body->Rigid;
    const btVector3 linear = LinearFactor(constraints);
    const btVector3 angular = AngularFactor(constraints);
    rigid.setLinearFactor(linear);
    rigid.setAngularFactor(angular);
    rigid.setLinearVelocity(rigid.getLinearVelocity() * linear);
    rigid.setAngularVelocity(rigid.getAngularVelocity() * angular);
}

void World::ApplyImpulse(BodyId id, Vector3 impulse) {
    BodySlot* body = Find(id);
    if (body == nullptr || body->Kinematic || body->Mass <= 0.0f) return;
    body->Rigid->activate(true);
    body->Rigid->applyCentralImpulse(ToBt(impulse));
}

Vector3 World::LinearVelocity(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? ToGlm(body->Rigid->getLinearVelocity()) : Vector3(0.0f);
}

Vector3 World::AngularVelocity(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? ToGlm(body->Rigid->getAngularVelocity()) : Vector3(0.0f);
}

void World::SetLinearVelocity(BodyId id, Vector3 velocity) {
    BodySlot* body = Find(id);
    if (body == nullptr) return;
    body->Rigid->setLinearVelocity(ToBt(velocity) * body->Rigid->getLinearFactor());
    if (!body->Kinematic && body->Mass > 0.0f) body->Rigid->activate(true);
}

void World::SetAngularVelocity(BodyId id, Vector3 velocity) {
    BodySlot* body = Find(id);
    if (body == nullptr) return;
    body->Rigid->setAngularVelocity(ToBt(velocity) * body->Rigid->getAngularFactor());
    if (!body->Kinematic && body->Mass > 0.0f) body->Rigid->activate(true);
}

bool World::IsColliderEnabled(BodyId id) const {
    const BodySlot* body = Find(id);
    return body && body->Enabled;
}

void World::SetColliderEnabled(BodyId id, bool enabled) {
    BodySlot* body = Find(id);
    if (body == nullptr || body->Enabled == enabled) return;
    body->Enabled = enabled;
    // A body without a collider still moves; only its filters change (group and mask 0 pair with nothing).
    ReAddToWorld(*body);
}

Bounds World::WorldBounds(BodyId id) const {
    const BodySlot* body = Find(id);
    if (body == nullptr) return {};
    btVector3 min, max;
    body->Shape->getAabb(body->Rigid->getWorldTransform(), min, max);
    return Bounds::FromMinMax(ToGlm(min), ToGlm(max));
}

int World::Layer(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? body->Layer : 0;
}

void World::SetLayer(BodyId id, int layer) {
    BodySlot* body = Find(id);
    if (body == nullptr || body->Layer == layer) return;
    if (!LayerTable::IsValidIndex(layer)) {
        Log::Error(fmt::format("Physics World.SetLayer: layer must be 0..{}, got {}; the body keeps layer {}.",
                               LayerTable::MaxLayers - 1, layer, body->Layer));
        return;
    }
    body->Layer = layer;
    ReAddToWorld(*body);
}

uint64_t World::UserData(BodyId id) const {
    const BodySlot* body = Find(id);
    return body ? body->UserData : 0;
}

void World::SetUserData(BodyId id, uint64_t userData) {
    if (BodySlot* body = Find(id)) body->UserData = userData;
}

void World::IgnoreContacts(BodyId a, BodyId b) {
    BodySlot* bodyA = Find(a);
    BodySlot* bodyB = Find(b);
    if (bodyA == nullptr || bodyB == nullptr || a == b || IsIgnoringContacts(a, b)) return;
    bodyA->Ignored.push_back(b.Index);
    bodyB->Ignored.push_back(a.Index);
    // The dispatcher skips ignored pairs but leaves their existing manifold in place, which would
    // keep reporting stale points; dropping the pair's algorithm drops the manifold with it.
    bodyA->Rigid->setIgnoreCollisionCheck(bodyB->Rigid.get(), true);
    bodyB->Rigid->setIgnoreCollisionCheck(bodyA->Rigid.get(), true);
    btBroadphaseProxy* proxyA = bodyA->Rigid->getBroadphaseHandle();
    btBroadphaseProxy* proxyB = bodyB->Rigid->getBroadphaseHandle();
    if (proxyA != nullptr && proxyB != nullptr) {
        btOverlappingPairCache* pairs = _world->getPairCache();
        if (btBroadphasePair* pair = pairs->findPair(proxyA, proxyB))
            pairs->cleanOverlappingPair(*pair, _dispatcher.get());
    }
    std::erase(_touching, PairKey(a.Index, b.Index));
}

bool World::IsIgnoringContacts(BodyId a, BodyId b) const {
    const BodySlot* bodyA = Find(a);
    if (bodyA == nullptr || Find(b) == nullptr) return false;
    return std::find(bodyA->Ignored.begin(), bodyA->Ignored.end(), b.Index) != bodyA->Ignored.end();
}

// --- Joints ------------------------------------------------------------------------------------

JointId World::CreateJoint(const JointDef& def) {
    BodySlot* bodyA = Find(def.BodyA);
    BodySlot* bodyB = Find(def.BodyB);
    if (bodyA == nullptr || bodyB == nullptr || def.BodyA == def.BodyB) {
        Log::Error("Physics World.CreateJoint: a joint needs two different live bodies; no joint was created.");
        return {};
    }
    btRigidBody& rigidA = *bodyA->Rigid;
    btRigidBody& rigidB = *bodyB->Rigid;
    std::unique_ptr<btTypedConstraint> constraint;
    if (def.Type == JointType::ConeTwist) {
        // The cone-twist frame twists about its x axis.
        const btTransform frame = JointFrame(def.Pivot, def.Axis, 0);
        auto cone = std::make_unique<btConeTwistConstraint>(
            rigidA, rigidB, rigidA.getWorldTransform().inverse() * frame, rigidB.getWorldTransform().inverse() * frame);
        cone->setLimit(Radians(def.SwingDegrees), Radians(def.SwingDegrees), Radians(def.TwistDegrees));
        constraint = std::move(cone);
    } else {
        // The hinge turns about its frame's z axis; both frames coincide now, so the angle reads 0 as created.
        const btTransform frame = JointFrame(def.Pivot, def.Axis, 2);
        auto hinge = std::make_unique<btHingeConstraint>(rigidA, rigidB, rigidA.getWorldTransform().inverse() * frame,
                                                         rigidB.getWorldTransform().inverse() * frame);
        hinge->setLimit(Radians(def.LowerDegrees), Radians(def.UpperDegrees));
        constraint = std::move(hinge);
    }
    _world->addConstraint(constraint.get(), !def.CollideConnected);

    const JointId id = _joints.Add();
    const uint32_t index = id.Index;
    JointSlot& joint = _joints[index];
    joint.Constraint = std::move(constraint);
    joint.BodyA = def.BodyA.Index;
    joint.BodyB = def.BodyB.Index;
    bodyA->Joints.push_back(index);
    bodyB->Joints.push_back(index);
    if (!bodyA->Kinematic && bodyA->Mass > 0.0f) rigidA.activate(true);
    if (!bodyB->Kinematic && bodyB->Mass > 0.0f) rigidB.activate(true);
    return id;
}

bool World::IsValid(JointId id) const { return _joints.Contains(id); }

void World::DestroyJoint(JointId id) {
    if (IsValid(id)) DestroyJointAt(id.Index);
}

void World::DestroyJointAt(uint32_t index) {
    JointSlot& joint = _joints[index];
    _world->removeConstraint(joint.Constraint.get());
    for (const uint32_t bodyIndex : {joint.BodyA, joint.BodyB}) {
        BodySlot& body = _bodies[bodyIndex];
        std::erase(body.Joints, index);
        if (!body.Kinematic && body.Mass > 0.0f) body.Rigid->activate(true);
    }
    joint.Constraint.reset();
    _joints.RemoveAt(index);
}

// --- Queries -----------------------------------------------------------------------------------

std::optional<RaycastHit> World::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                         LayerMask layerMask) const {
    const float length = glm::length(direction);
    if (!(maxDistance > 0.0f) || !(length > 1e-6f)) return std::nullopt;
    if (_boundsStale) {
        _world->updateAabbs();
        _boundsStale = false;
    }
    const btVector3 from = ToBt(origin);
    const btVector3 to = from + ToBt(direction / length) * maxDistance;
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    // Any group passes each body's own mask; a disabled collider has mask 0 and is never hit.
    callback.m_collisionFilterGroup = int(AllLayers);
    callback.m_collisionFilterMask = int(layerMask);
    _world->rayTest(from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.Body = IdOfSlot(callback.m_collisionObject->getUserIndex());
    hit.Point = ToGlm(callback.m_hitPointWorld);
    hit.Normal = ToGlm(callback.m_hitNormalWorld.normalized());
    hit.Distance = callback.m_closestHitFraction * maxDistance;
    return hit;
}

}  // namespace Engine::Physics
