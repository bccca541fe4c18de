#pragma once
// The physics world: rigid bodies with box, sphere, capsule and compound colliders, joints for
// ragdolls, named collision layers, contact-begin events polled after each fixed step, and rays.
//
// Typical frame: the frame loop accumulates time and calls Step(1/60) once per fixed step; after
// each Step the caller reads Contacts() and dispatches them. Animation moves kinematic bodies with
// SetTransform before the step. Bodies and joints are owned by the world and addressed by ids.
//
// Kinematic bodies (animated swords and bodies) report contacts with each other and with static
// bodies; no collision response is applied between them, only to dynamic bodies. A continuous
// kinematic body (BodyDef::Continuous) also reports the bodies it passed through between two
// steps: its motion from the pose of the last step to this one is swept against the other body's
// motion over the same step (conservative advancement), and the pair begins touching at the first
// time of impact.
//
// Cost: Step and SetTransform do not allocate once warm; a kinematic body given the pose it already
// has skips Bullet altogether. Creating a body, switching it kinematic,
// toggling its collider or changing its layer re-adds it to Bullet's broadphase, which allocates:
// fine for events (a death, a duel), not for every frame.

#include "engine/core/MathTypes.h"
#include "engine/physics/LayerTable.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
class btTransform;

namespace Engine::Physics {

struct WorldDef {
    Vector3 Gravity{0.0f, -9.81f, 0.0f};  // m/s^2
    LayerTable Layers;  // copied; "Default" only, all pairs colliding, unless set up
};

class World {
public:
    explicit World(const WorldDef& def = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Advances exactly one step of `fixedDelta` seconds (usually 1/60), then gathers the contact
    // begins of that step into Contacts(). A non-positive delta logs an error and does nothing.
    void Step(float fixedDelta);
    // Pairs that began touching during the last Step, in a stable order. Replaced by the next Step
    // only, so bodies may be changed or destroyed while iterating it (their ids then read as inert).
    [[nodiscard]] const std::vector<Contact>& Contacts() const { return _contacts; }
    static constexpr size_t ContactsReserved = 256;  // contact begins of one step held without growing

    void SetGravity(Vector3 gravity);  // m/s^2, applies to every dynamic body with gravity on
    [[nodiscard]] Vector3 Gravity() const { return _gravity; }

    [[nodiscard]] const LayerTable& Layers() const { return _layers; }
    // Replaces the layer table and re-filters every body with the new collide matrix.
    void SetLayers(const LayerTable& layers);

    // --- Bodies ---------------------------------------------------------------------------------
    // Returns none (and logs) for a shape with a non-positive size, a negative mass or a layer out
    // of 0..31.
    BodyId CreateBody(const BodyDef& def);
    // Destroys the body and its joints; later uses of the id are inert.
    void DestroyBody(BodyId id);
    [[nodiscard]] bool IsValid(BodyId id) const;
    [[nodiscard]] int BodyCount() const { return int(_bodies.Count()); }

    [[nodiscard]] Vector3 Position(BodyId id) const;
    [[nodiscard]] Quaternion Rotation(BodyId id) const;
    // Moves the body. Kinematic bodies get the velocity implied by the move at the next step, so they
    // push dynamic bodies and report contacts where they are now; dynamic and static bodies teleport.
    // Giving a kinematic body the very pose it already has costs next to nothing.
    void SetTransform(BodyId id, Vector3 position, Quaternion rotation);
    // SetTransform for each pose in order, with the bodies' memory fetched ahead of their turn:
    // the way to move every animated body before a step.
    void SetTransforms(std::span<const BodyPose> poses);

    [[nodiscard]] bool IsKinematic(BodyId id) const;
    // Switches between kinematic and dynamic (a body defined with mass 0 becomes static when made
    // non-kinematic). Velocities are cleared on the way to kinematic.
    void SetKinematic(BodyId id, bool kinematic);
    // Mass from the definition, kg (0 = static); a kinematic body keeps it for when it turns dynamic.
    [[nodiscard]] float Mass(BodyId id) const;

    [[nodiscard]] bool IsGravityEnabled(BodyId id) const;
    void SetGravityEnabled(BodyId id, bool enabled);

    [[nodiscard]] Freeze Constraints(BodyId id) const;
    // Frozen world axes; velocity along newly frozen axes is cleared.
    void SetConstraints(BodyId id, Freeze constraints);

    // Instant change of momentum at the centre of mass, N*s: velocity changes by impulse / mass on
    // the free axes. No effect on kinematic or static bodies.
    void ApplyImpulse(BodyId id, Vector3 impulse);
    [[nodiscard]] Vector3 LinearVelocity(BodyId id) const;  // m/s
    [[nodiscard]] Vector3 AngularVelocity(BodyId id) const;  // radians/s, world axes
    void SetLinearVelocity(BodyId id, Vector3 velocity);
    void SetAngularVelocity(BodyId id, Vector3 velocity);

    [[nodiscard]] bool IsColliderEnabled(BodyId id) const;
    // A disabled collider collides with nothing, reports no contacts and is missed by rays; the body
    // itself keeps moving (a dynamic one still falls). Re-enabling finds current overlaps again.
    void SetColliderEnabled(BodyId id, bool enabled);

    // World-space box around the collider (empty bounds for an inert id).
    [[nodiscard]] Bounds WorldBounds(BodyId id) const;

    [[nodiscard]] int Layer(BodyId id) const;  // 0 for an inert id
    void SetLayer(BodyId id, int layer);  // out-of-range layers are logged and ignored

    [[nodiscard]] uint64_t UserData(BodyId id) const;  // 0 for an inert id
    void SetUserData(BodyId id, uint64_t userData);

    // From now on the pair neither collides nor reports contacts, for the life of both bodies.
    // Other pairs of either body are unaffected.
    void IgnoreContacts(BodyId a, BodyId b);
    [[nodiscard]] bool IsIgnoringContacts(BodyId a, BodyId b) const;

    // --- Joints ---------------------------------------------------------------------------------
    // Returns none (and logs) when a body is inert or both are the same body.
    JointId CreateJoint(const JointDef& def);
    void DestroyJoint(JointId id);
    [[nodiscard]] bool IsValid(JointId id) const;

    // --- Queries --------------------------------------------------------------------------------
    // Closest hit of enabled colliders on layers in `layerMask` along the ray; `direction` need not
    // be unit length. None for a zero direction or a non-positive distance.
    [[nodiscard]] std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                                    LayerMask layerMask = AllLayers) const;

private:
    struct BodySlot;
    struct JointSlot;
    struct PairRecord;

    BodySlot* Find(BodyId id);
    const BodySlot* Find(BodyId id) const;
    BodyId IdOfSlot(int index) const;
    void Pose(BodySlot& body, const Vector3& position, const Quaternion& rotation);
    static void KeepPrevious(BodySlot& body);
    [[nodiscard]] static btTransform PreviousPose(const BodySlot& body);
    void AddToWorld(BodySlot& body);
    void ReAddToWorld(BodySlot& body);
    void DestroyJointAt(uint32_t index);
    void ForgetTouchingPairsOf(uint32_t index);
    void GatherContacts();
    // Adds the contact begins of continuous bodies that passed through others during the step.
    void SweepContinuousBodies();

    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;

    Vector3 _gravity;
    LayerTable _layers;

    // Bullet's bodies carry their slot index as user index; pair keys and contact order use it.
    SlotPool<BodySlot, BodyId> _bodies;
    SlotPool<JointSlot, JointId> _joints;

    // Contact tracking: pair keys (lower slot << 32 | higher slot) touching after the last step,
    // sorted, and scratch for the step being gathered. All reused, so a warm step does not allocate.
    std::vector<uint64_t> _touching;
    std::vector<uint64_t> _nextTouching;
    std::vector<PairRecord> _records;
    std::vector<Contact> _contacts;
    std::vector<uint32_t> _continuous;  // slots of live continuous bodies
    std::vector<int> _sweepCandidates;  // scratch: slots near a swept body
    uint64_t _stepCount = 0;  // steps taken; poses are stamped with it

    // A moved body's broadphase box is refreshed by the next step; rays in between refresh first.
    mutable bool _boundsStale = false;
};

}  // namespace Engine::Physics
