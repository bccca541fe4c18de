#pragma once
// The frame system that runs the physics world for the scene's physics components
// (PhysicsComponents.h).
//
//   Engine::Runtime runtime;
//   Engine::PhysicsSystem physics{runtime};  // added to `runtime`; runtime and system may go in either order
//   Engine::RegisterPhysicsComponents();     // once per runtime, before templates with physics components
//   Engine::Physics::SetLayerCollision("Weapon", "Weapon", true);
//
// Components find the system of their scene's runtime (PhysicsSystem::Of) when they are created
// and leave it when they are destroyed; one created with no system logs an error and stays inert.
//
// FixedStep(dt), once per fixed step of the frame loop (after the components' OnFixedUpdate):
//   1. kinematic bodies take their objects' world poses; dynamic bodies whose objects moved
//      since the last step (written by game code, or carried by a moving parent) are teleported
//      there, and forces added with ForceMode::Force are applied. The world poses are composed
//      from the root down, each transform once per step however many bodies hang below it;
//   2. the world advances by dt;
//   3. dynamic bodies write their world poses into their objects (as local values under their
//      parents), in the order the colliders were created, so a parent bone created before its
//      child is written first (a child written before its parent ends up moved by the parent's
//      write, so build hierarchies parent first, as templates do);
//   4. contact begins are delivered (see PhysicsComponents.h). Each contact is checked when its
//      turn comes: a handler that destroys an object, disables a collider or excludes a pair
//      stops the contacts of this step that are not yet delivered for them. Once a contact is
//      being delivered, both sides receive it unless an object or collider is destroyed or its
//      object deactivated meanwhile.
// Queries (Raycast, Collider::Body poses) see the bodies as of the last step.
//
// Layers: bodies use their objects' layer indices (GameObject::Layer, the layer names of the
// system's runtime), so ray masks are Engine::Layers::Mask bits. The world's LayerTable carries
// the same names at the same indices (unused indices in between get placeholder names) and is
// re-synced when a new layer name shows up on an object or in SetLayerCollision. Every pair of layers collides until
// switched off. An object's layer change reaches its bodies at the next step.
//
// Cost: steps 1 to 4 do not allocate once warm (Bullet itself allocates now and then when bodies
// meet in new pairs); they visit every collider and every ancestor of one once or twice, and a
// kinematic body whose pose did not change costs Bullet nothing. A collider created or destroyed,
// or a collider's object or one of its ancestors re-parented, makes the next step list the transforms again
// (sorting them; it allocates only while the scene grows). Creating or destroying bodies,
// switching kinematic, toggling colliders and changing layers re-add bodies to the broadphase,
// which allocates: fine for events, not for every frame.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/World.h"

namespace Engine {

struct PhysicsSettings {
    Vector3 Gravity{0.0f, -9.81f, 0.0f};  // m/s^2
};

// Wall-clock time of the fixed steps, split by phase, summed since the last ResetStepTimes.
// World is the world's own step (Bullet's step, contact gathering, continuous sweeps); the rest
// of a FixedStep (Push, Pull, Deliver) is the bridge between the scene and the world.
struct PhysicsStepTimes {
    double PushSeconds = 0.0;  // objects' poses to bodies, forces
    double WorldSeconds = 0.0;  // World::Step
    double PullSeconds = 0.0;  // dynamic bodies' poses to objects
    double DeliverSeconds = 0.0;  // contact begins to components (their handlers included)
    uint64_t Steps = 0;

    [[nodiscard]] double BridgeSeconds() const { return PushSeconds + PullSeconds + DeliverSeconds; }
    [[nodiscard]] double TotalSeconds() const { return BridgeSeconds() + WorldSeconds; }
};

class PhysicsSystem : public FrameSystem {
public:
    // Adds itself to `runtime`, whose layer names it uses. Components find it there, so it
    // must stay added while its runtime's scene uses physics.
    explicit PhysicsSystem(Runtime& runtime, PhysicsSettings settings = {});
    // Leaves its runtime and makes every component inert. A runtime that goes first empties it
    // (its scene's colliders leave); it is not used after that.
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system of the runtime `component` lives in, or none.
    [[nodiscard]] static PhysicsSystem* Of(const Component& component);

    [[nodiscard]] Physics::World& GetWorld() { return _world; }
    [[nodiscard]] const Physics::World& GetWorld() const { return _world; }

    void FixedStep(float fixedDeltaTime) override;

    // Switches collisions between two layers by name (registering unknown names with its
    // runtime's layer names); symmetric.
    void SetLayerCollision(std::string_view a, std::string_view b, bool collides);
    [[nodiscard]] bool LayersCollide(int layerA, int layerB) const { return _layers.Collides(layerA, layerB); }

    // Closest enabled collider hit along the ray on the layers in `layerMask` (Engine::Layers
    // bits); `direction` need not be unit length.
    [[nodiscard]] std::optional<Physics::RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                                             Physics::LayerMask layerMask = Physics::AllLayers) const;
    // The collider of a body of this world (none for bodies made directly in the world).
    [[nodiscard]] Collider* ColliderOf(Physics::BodyId body) const;
    // Registered colliders (with or without a body) and joints.
    [[nodiscard]] size_t ColliderCount() const { return _entries.size(); }
    [[nodiscard]] size_t JointCount() const { return _joints.size(); }

    // Where the fixed steps' time went (four clock reads a step).
    [[nodiscard]] const PhysicsStepTimes& StepTimes() const { return _stepTimes; }
    void ResetStepTimes() { _stepTimes = {}; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterJoint;
    friend void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore);

    struct PendingContact {
        Physics::BodyId A, B;
        Vector3 PointOnA, PointOnB, Normal;
    };
    // What a fixed step reads of a collider, kept together and in creation order so that the
    // sync loops walk one dense array instead of the components themselves.
    struct BodyEntry {
        Collider* Owner = nullptr;
        GameObject* Object = nullptr;
        Physics::BodyId Body;  // none while the collider is inert
        Vector3 Offset{0.0f};  // body origin (the shape's centre), object space
        int Layer = 0;  // object layer the body was last given
        bool Dynamic = false;  // simulated: a non-kinematic Rigidbody drives it
        uint32_t Node = 0;  // its object's pose node
    };
    // A world pose composed from the root down: each transform's pose from its parent's. Scale is
    // the world scale while every scale from the root down is uniform (the usual case); below a
    // non-uniform one, positions are mapped up the chain the exact way instead.
    struct ChainPose {
        Vector3 Position{0.0f};
        Quaternion Rotation = IdentityRotation();
        float Scale = 1.0f;
        bool Uniform = true;
    };
    // The entries' objects and their ancestors, once each, parents before children: each step
    // composes every node's pose once, so a shared parent is not walked again for every child.
    struct PoseNode {
        const Transform* Target = nullptr;
        int32_t Parent = -1;  // node index
        uint64_t Checked = 0;  // the pass of PoseNodesMatch that last checked its link to its parent
        ChainPose Pose;
    };

    [[nodiscard]] BodyEntry& EntryOf(const Collider& collider);
    [[nodiscard]] const BodyEntry& EntryOf(const Collider& collider) const;
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void BuildBody(Collider& collider);
    void DestroyBody(Collider& collider);
    void RebuildBody(Collider& collider);
    void PlaceAtObject(BodyEntry& entry);  // the body to its object's pose, recorded as synced
    // The object's world pose as the fixed step computes it, without the step's nodes.
    [[nodiscard]] ChainPose PoseOf(const Transform& transform);
    [[nodiscard]] static ChainPose RootPose(const Transform& transform);
    [[nodiscard]] static ChainPose ChildPose(const ChainPose& parent, const Transform& transform);
    void UpdatePoseNodes();
    [[nodiscard]] bool PoseNodesMatch();
    void RebuildPoseNodes();
    void UpdateLayer(BodyEntry& entry);
    void Register(CharacterJoint& joint);
    void Unregister(CharacterJoint& joint);
    void TryCreate(CharacterJoint& joint);
    bool CreateJoint(CharacterJoint& joint);
    void RetryJoints();
    bool RefreshLayerNames();  // true when the names changed (the world still needs SetLayers)
    void Deliver(const PendingContact& contact);
    void DeliverSide(Collider& self, Collider& other, Vector3 point, Vector3 normal);
    [[nodiscard]] Collider* Resolve(Physics::BodyId body) const;

    LayerNames& _layerNames;  // its runtime's
    Physics::World _world;
    Physics::LayerTable _layers;  // collide matrix by Engine::Layers index, names mirrored
    std::vector<BodyEntry> _entries;  // one per registered collider, creation order: the sync order
    SlotPool<Collider*, ColliderId> _colliders;  // body user data (a packed ColliderId) -> collider
    std::vector<CharacterJoint*> _joints;
    std::vector<PendingContact> _pending;  // this step's contacts; reused
    std::vector<Ref<Component>> _recipients;  // one side's components; reused
    std::vector<uint32_t> _pulled;  // entries written this step; reused
    std::vector<Physics::BodyPose> _poses;  // kinematic poses of this step; reused
    std::vector<PoseNode> _nodes;
    bool _nodesStale = true;  // entries came or went since the nodes were built
    uint64_t _nodeCheck = 0;
    // Scratch of RebuildPoseNodes and PoseOf; reused.
    std::vector<const Transform*> _nodeKeys;
    std::vector<std::pair<uint32_t, uint32_t>> _nodeOrder;
    std::vector<uint32_t> _nodeOfKey;
    std::vector<const Transform*> _chain;
    bool _forcesPending = false;  // some Rigidbody has a ForceMode::Force to apply
    bool _jointsMayWait = false;  // some joint may wait for a body
    bool _stepping = false;
    PhysicsStepTimes _stepTimes;
};

namespace Physics {
// Forwarders to the current runtime's PhysicsSystem; with none they log an error and do nothing.
void SetLayerCollision(std::string_view a, std::string_view b, bool collides);
[[nodiscard]] std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance = 1000.0f,
                                                LayerMask layerMask = AllLayers);
// The collider of a ray hit's body (none when no system or a body of no collider).
[[nodiscard]] Collider* ColliderOf(BodyId body);
}  // namespace Physics

// Registers the template component types of physics with the current runtime's ComponentRegistry:
//   {"type": "Rigidbody", "mass": 1, "isKinematic": true, "useGravity": false,
//    "constraints": "FreezeAll"}          (also "FreezePosition|FreezeRotationY", or a list of names)
//   {"type": "BoxCollider", "center": [0, 0, 0], "size": [1, 1, 1]}
//   {"type": "SphereCollider", "center": [0, 0, 0], "radius": 0.5}
//   {"type": "CapsuleCollider", "center": [0, 0, 0], "radius": 0.5, "height": 2}
//   {"type": "CharacterJoint", "connectedBody": "Hips", "swing": 40, "twist": 20, "axis": [0, 1, 0]}
// Colliders also take "enabled": false. "connectedBody" is a path from the template root to an
// object with a Rigidbody. Every field is optional. Call once per runtime, before building
// templates that use them; calling again is harmless.
void RegisterPhysicsComponents();

}  // namespace Engine
