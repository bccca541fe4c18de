// A duel scene of N fighters stepped at 1/60 s, through Engine::Physics::World and through the same
// Bullet world built and stepped by hand (same bodies, shapes, margins, filters, joints and
// motion-type switches), side by side.
//
// Each fighter: a kinematic capsule body ("Character"), a kinematic sword box ("Weapon") swung in an
// arc towards the opponent 1.6 m away, and 9 ragdoll bones ("Ragdoll") joined by 8 joints, animated
// while alive. Every 120 steps a fifth of the fighters dies (bones and sword turn dynamic with an
// impulse, the body collider switches off) and the previous fifth comes back to life.
// Layers: bones collide only with the ground; swords with swords, bodies and the ground; bodies with
// bodies and swords (each fighter's own sword-body pair is excluded). The raw world gets the same
// configuration as ours: explicit filters, and broadphase refresh of active bodies only. Both sides
// simulate bit for bit the same motion; ours also gathers the contact begins after every step.
//
// Run: parry_bench --benchmark_filter=Physics --benchmark_enable_random_interleaving=true
//      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/World.h"
#include "FighterRig.h"  // beside this file

namespace {

using namespace FighterRig;

// The values double as bit positions in the raw world's collision filters: Ragdoll = 3 becomes
// group 1 << 3 = 8. They follow the order in which MakeLayers adds the names, so change both
// together.
enum Layer : int { Default = 0, Weapon = 1, Character = 2, Ragdoll = 3 };

// Both scenes take their filters from this table. It lists only the pairs that must not meet;
// pairs left out, such as Weapon with Character, keep colliding.
P::LayerTable MakeLayers() {
    P::LayerTable layers;
    layers.Add("Weapon");
    layers.Add("Character");
    layers.Add("Ragdoll");
    layers.SetCollides(Ragdoll, Ragdoll, false);
    layers.SetCollides(Ragdoll, Character, false);
    layers.SetCollides(Ragdoll, Weapon, false);
    // A living body's capsule has its lowest point at 0.9 - 0.9 = 0, exactly the ground's top
    // face, so without this line each would touch the ground all the time.
    layers.SetCollides(Character, Default, false);
    return layers;
}

// --- The scene, independent of the backend (the rig in FighterRig.h) ------------------------------

struct JointSpec {
    P::JointType Type;
    // Indices into Bones(), so reordering that array means renumbering the joints.
    int A, B;
    // A point in the unswayed pose, measured from the feet; both scenes convert it with ToWorld
    // and a sway of 0.
    Vector3 Pivot;  // forward, up, side
    // A direction, so it goes through Local, which mirrors only the forward part. That part is 0
    // in every entry, so both facings get the same world axis.
    Vector3 Axis;  // forward, up, side
};

// The joints form a tree from the pelvis (0): chest, then head and arms, and each thigh with its
// shin. Eight joints link nine bones with no loop. Pivots sit near where the bones meet: the arm's
// centre at 1.22 plus half its 0.55 length gives 1.495, hence 1.5.
const std::array<JointSpec, 8>& Joints() {
    static const std::array<JointSpec, 8> joints{{
        {P::JointType::ConeTwist, 0, 1, {0.0f, 1.1f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {P::JointType::ConeTwist, 1, 2, {0.0f, 1.52f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {P::JointType::ConeTwist, 1, 3, {0.0f, 1.5f, 0.3f}, {0.0f, -1.0f, 0.0f}},
        {P::JointType::ConeTwist, 1, 4, {0.0f, 1.5f, -0.3f}, {0.0f, -1.0f, 0.0f}},
        {P::JointType::ConeTwist, 0, 5, {0.0f, 0.88f, 0.1f}, {0.0f, -1.0f, 0.0f}},
        {P::JointType::ConeTwist, 0, 6, {0.0f, 0.88f, -0.1f}, {0.0f, -1.0f, 0.0f}},
        {P::JointType::Hinge, 5, 7, {0.0f, 0.42f, 0.1f}, {0.0f, 0.0f, 1.0f}},
        {P::JointType::Hinge, 6, 8, {0.0f, 0.42f, -0.1f}, {0.0f, 0.0f, 1.0f}},
    }};
    return joints;
}

// --- Our world ----------------------------------------------------------------------------------

struct OurScene {
    P::World World;
    std::vector<Placement> Places;
    struct Fighter {
        P::BodyId Body, Sword;
        std::array<P::BodyId, 9> Bones;
    };
    // Parallel to Places: the same index names one fighter in both.
    std::vector<Fighter> Fighters;
    // Summed over the warm-up steps too. RunScene reports contacts only for a scene that has this
    // member.
    int64_t ContactCount = 0;

    // Creates ground, then per fighter the capsule, sword, bones and joints, in the same order as
    // RawScene. Bullet's results depend on the order of bodies and constraints, so keep the two
    // constructors in step.
    explicit OurScene(int count) : World(P::WorldDef{{0.0f, -9.81f, 0.0f}, MakeLayers()}), Places(Place(count)) {
        P::BodyDef ground;
        ground.Shape = P::ShapeDef::Box({200.0f, 0.5f, 200.0f});
        // A half-height of 0.5 centred at -0.5 puts the top face at y = 0, where the feet are.
        ground.Position = {0.0f, -0.5f, 0.0f};
        ground.Mass = 0.0f;
        World.CreateBody(ground);
        for (const Placement& p : Places) {
            Fighter f;
            P::BodyDef body;
            body.Shape = BodyShape;
            body.Kinematic = true;
            body.Mass = 70.0f;
            body.Layer = Character;
            body.Position = ToWorld(p, BodyCenter, 0.0f);
            f.Body = World.CreateBody(body);
            // Mass stays at the BodyDef default here, while RawScene passes 1.0 for its sword; a
            // change to one side must be matched on the other.
            P::BodyDef sword;
            sword.Shape = SwordShape;
            sword.Kinematic = true;
            sword.Gravity = false;
            sword.Constraints = P::Freeze::All;
            sword.Layer = Weapon;
            SwordPose(p, 0.0f, sword.Position, sword.Rotation);
            f.Sword = World.CreateBody(sword);
            World.IgnoreContacts(f.Sword, f.Body);
            for (size_t b = 0; b < Bones().size(); ++b) {
                P::BodyDef bone;
                bone.Shape = Bones()[b].Shape;
                bone.Mass = Bones()[b].Mass;
                bone.Kinematic = true;
                bone.Layer = Ragdoll;
                bone.AngularDamping = 0.2f;
                // Bones start without sway, like the joint pivots below, so that each joint is
                // created with its two bones in the rest pose.
                bone.Position = ToWorld(p, Bones()[b].Offset, 0.0f);
                f.Bones[b] = World.CreateBody(bone);
            }
            for (const JointSpec& j : Joints()) {
                P::JointDef joint;
                joint.Type = j.Type;
                joint.BodyA = f.Bones[size_t(j.A)];
                joint.BodyB = f.Bones[size_t(j.B)];
                joint.Pivot = ToWorld(p, j.Pivot, 0.0f);
                joint.Axis = Local(p, j.Axis);
                // Only the lower limit is set; the others stay at JointDef's defaults, where
                // RawScene writes out 30, 30 and 20 degrees for the cone twists and 0 for the
                // hinge's upper end.
                joint.LowerDegrees = -120.0f;
                World.CreateJoint(joint);
            }
            Fighters.push_back(f);
        }
    }

    // The sword and bones turn dynamic, and the sword loses its constraints, before the impulse,
    // because a kinematic or frozen body would not respond to it. Every part gets the same
    // impulse, so light parts fly faster: 2 units backwards give the 12 kg chest about 0.17 m/s
    // and a 2 kg arm 1 m/s.
    void Kill(size_t i) {
        Fighter& f = Fighters[i];
        const Vector3 push = Push(Places[i]);
        World.SetColliderEnabled(f.Body, false);
        World.SetKinematic(f.Sword, false);
        World.SetGravityEnabled(f.Sword, true);
        World.SetConstraints(f.Sword, P::Freeze::None);
        World.ApplyImpulse(f.Sword, push);
        for (const P::BodyId bone : f.Bones) {
            World.SetKinematic(bone, false);
            World.ApplyImpulse(bone, push);
        }
    }

    // Undoes Kill but moves nothing: the parts lie where they fell until Frame calls Animate later
    // in the same step and puts them back in the living pose.
    void Revive(size_t i) {
        Fighter& f = Fighters[i];
        World.SetColliderEnabled(f.Body, true);
        World.SetKinematic(f.Sword, true);
        World.SetGravityEnabled(f.Sword, false);
        World.SetConstraints(f.Sword, P::Freeze::All);
        for (const P::BodyId bone : f.Bones) World.SetKinematic(bone, true);
    }

    // For living fighters only, since it would overwrite the simulated pose of a ragdoll. One sway
    // value shifts all the bones together, which keeps the joints in their rest pose.
    void Animate(size_t i, float t) {
        const Placement& p = Places[i];
        const Fighter& f = Fighters[i];
        const float sway = Sway(p, t);
        const Quaternion identity = Engine::IdentityRotation();
        World.SetTransform(f.Body, ToWorld(p, BodyCenter, sway), identity);
        Vector3 position;
        Quaternion rotation;
        SwordPose(p, t, position, rotation);
        World.SetTransform(f.Sword, position, rotation);
        for (size_t b = 0; b < Bones().size(); ++b)
            World.SetTransform(f.Bones[b], ToWorld(p, Bones()[b].Offset, sway), identity);
    }

    void Step() {
        World.Step(Dt);
        // Read after each step, so that gathering the contacts is part of the measured cost.
        ContactCount += int64_t(World.Contacts().size());
        benchmark::DoNotOptimize(World.Contacts().data());
    }
};

// --- The same world on Bullet directly ----------------------------------------------------------

btTransform Bt(Vector3 position, Quaternion rotation) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                       btVector3(position.x, position.y, position.z));
}

std::unique_ptr<btCollisionShape> RawShape(const P::ShapeDef& s) {
    switch (s.Type) {
        case P::ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(btVector3(s.HalfExtents.x, s.HalfExtents.y, s.HalfExtents.z));
            // Bullet's usual margin of 0.04 would be thicker than the sword's thinnest
            // half-extent, 0.015, so small boxes use a quarter of that extent: 0.00375 for the
            // sword, 0.025 for the pelvis. The ground's 0.125 is capped at 0.04.
            box->setMargin(std::min(0.04f, std::min({s.HalfExtents.x, s.HalfExtents.y, s.HalfExtents.z}) * 0.25f));
            return box;
        }
        case P::ShapeType::Sphere:
            return std::make_unique<btSphereShape>(s.Radius);
        case P::ShapeType::Capsule:
            // Bullet wants the distance between the two cap centres, while Height is the full
            // length: the body capsule gives 1.8 - 2 * 0.35 = 1.1. A height below two radii is
            // clamped to 0, a sphere.
            return std::make_unique<btCapsuleShape>(s.Radius, std::max(0.0f, s.Height - 2.0f * s.Radius));
    }
    return nullptr;
}

// Builds a world-space joint frame at the pivot with the axis in the column Bullet's constraint
// turns about: x (0) for a cone twist, z (2) for a hinge. Any column other than 0 gives z.
btTransform RawFrame(Vector3 pivot, Vector3 axis, int column) {
    btVector3 a = btVector3(axis.x, axis.y, axis.z).normalized();
    btVector3 p, q;
    btPlaneSpace1(a, p, q);
    btVector3 x = p, y = q, z = a;
    // A cyclic shift of the three vectors, so the frame stays right-handed.
    if (column == 0) x = a, y = p, z = q;
    // The matrix constructor takes rows, so the components are interleaved to make x, y and z its
    // columns.
    return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()),
                       btVector3(pivot.x, pivot.y, pivot.z));
}

struct RawScene {
    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher{&Configuration};
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    // Declared after the four objects it points to, so it is built after them and destroyed before
    // them.
    btDiscreteDynamicsWorld World{&Dispatcher, &Broadphase, &Solver, &Configuration};
    P::LayerTable Layers = MakeLayers();
    std::vector<std::unique_ptr<btCollisionShape>> Shapes;
    // Owns the bodies; the Body records hold plain pointers, which stay valid when this vector
    // grows because each body has its own allocation.
    std::vector<std::unique_ptr<btRigidBody>> Bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> Constraints;
    std::vector<Placement> Places;
    struct Body {
        btRigidBody* Rigid;
        // The mass while dynamic. Bullet holds 0 for a kinematic body, so MakeDynamic needs this
        // copy.
        float Mass;
        int Layer;
    };
    struct Fighter {
        Body Capsule, Sword;
        std::array<Body, 9> Bones;
    };
    std::vector<Fighter> Fighters;

    // Builds a body and adds it to the world with its layer's filter. A kinematic body gets mass 0
    // and no inertia, but the real mass goes into the returned record. Without a motion state, the
    // start pose has to be passed through the construction info.
    Body Make(const P::ShapeDef& shape, float mass, bool kinematic, int layer, const btTransform& start,
              float angularDamping) {
        Shapes.push_back(RawShape(shape));
        btCollisionShape* s = Shapes.back().get();
        const float bodyMass = kinematic ? 0.0f : mass;
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (bodyMass > 0.0f) s->calculateLocalInertia(bodyMass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(bodyMass, nullptr, s, inertia);
        info.m_startWorldTransform = start;
        info.m_friction = 0.5f;
        info.m_angularDamping = angularDamping;
        Bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* rigid = Bodies.back().get();
        if (kinematic) {
            rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Must come before addRigidBody: a body of zero mass also counts as static, and Bullet
            // puts static bodies to sleep on adding unless this state is set. Asleep, its bounds
            // would no longer be refreshed.
            rigid->forceActivationState(DISABLE_DEACTIVATION);
        }
        World.addRigidBody(rigid, int(1u << layer), int(Layers.CollideMask(layer)));
        return {rigid, mass, layer};
    }

    // Bullet fixes the filter when a body is added, so changing it means removing and adding
    // again. A group and mask of 0 match nothing: the body stays in the world but collides with
    // nothing.
    void ReAdd(const Body& b, bool enabled) {
        World.removeRigidBody(b.Rigid);
        World.addRigidBody(b.Rigid, enabled ? int(1u << b.Layer) : 0, enabled ? int(Layers.CollideMask(b.Layer)) : 0);
    }

    // Taken out of the world while its type changes, because addRigidBody sorts bodies into static
    // and non-static when they are added. The caller applies any impulse afterwards, as the
    // velocities are cleared here.
    void MakeDynamic(const Body& b, bool gravity) {
        btRigidBody& r = *b.Rigid;
        World.removeRigidBody(&r);
        // Bullet derives a velocity for kinematic bodies from their movement; clearing it lets the
        // body leave the animation at rest.
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
        r.setInterpolationWorldTransform(r.getWorldTransform());
        r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia;
        r.getCollisionShape()->calculateLocalInertia(b.Mass, inertia);
        r.setMassProps(b.Mass, inertia);
        r.forceActivationState(ACTIVE_TAG);
        r.setDeactivationTime(0.0f);
        if (gravity) {
            // Needed for the sword, whose gravity was switched off and set to zero while it was
            // kinematic.
            r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(World.getGravity());
        }
        // setMassProps changes only the local inertia; this recomputes the world-space tensor for
        // the current rotation.
        r.updateInertiaTensor();
        World.addRigidBody(&r, int(1u << b.Layer), int(Layers.CollideMask(b.Layer)));
    }

    // The reverse of MakeDynamic. Zero mass keeps joints and contacts from pushing the body, and
    // the forced activation state wakes a ragdoll that had fallen asleep before it is added again.
    void MakeKinematic(const Body& b) {
        btRigidBody& r = *b.Rigid;
        World.removeRigidBody(&r);
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
        r.setInterpolationWorldTransform(r.getWorldTransform());
        r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.setMassProps(0.0f, btVector3(0, 0, 0));
        r.forceActivationState(DISABLE_DEACTIVATION);
        r.updateInertiaTensor();
        World.addRigidBody(&r, int(1u << b.Layer), int(Layers.CollideMask(b.Layer)));
    }

    explicit RawScene(int count) : Places(Place(count)) {
        World.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Only active bodies get their bounds refreshed each step, which is why the kinematic ones
        // are kept from deactivating.
        World.setForceUpdateAllAabbs(false);
        Make(P::ShapeDef::Box({200.0f, 0.5f, 200.0f}), 0.0f, false, Default,
             Bt({0.0f, -0.5f, 0.0f}, Engine::IdentityRotation()), 0.05f);
        for (const Placement& p : Places) {
            Fighter f;
            f.Capsule = Make(BodyShape, 70.0f, true, Character,
                             Bt(ToWorld(p, BodyCenter, 0.0f), Engine::IdentityRotation()), 0.05f);
            Vector3 position;
            Quaternion rotation;
            SwordPose(p, 0.0f, position, rotation);
            f.Sword = Make(SwordShape, 1.0f, true, Weapon, Bt(position, rotation), 0.05f);
            f.Sword.Rigid->setFlags(f.Sword.Rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            f.Sword.Rigid->setGravity(btVector3(0, 0, 0));
            // Zero factors on all axes are the raw counterpart of Freeze::All; Kill sets them back
            // to 1.
            f.Sword.Rigid->setLinearFactor(btVector3(0, 0, 0));
            f.Sword.Rigid->setAngularFactor(btVector3(0, 0, 0));
            // Each Bullet object keeps its own ignore list, so the pair is entered on both sides.
            f.Sword.Rigid->setIgnoreCollisionCheck(f.Capsule.Rigid, true);
            f.Capsule.Rigid->setIgnoreCollisionCheck(f.Sword.Rigid, true);
            for (size_t b = 0; b < Bones().size(); ++b)
                f.Bones[b] = Make(Bones()[b].Shape, Bones()[b].Mass, true, Ragdoll,
                                  Bt(ToWorld(p, Bones()[b].Offset, 0.0f), Engine::IdentityRotation()), 0.2f);
            for (const JointSpec& j : Joints()) {
                btRigidBody& a = *f.Bones[size_t(j.A)].Rigid;
                btRigidBody& b = *f.Bones[size_t(j.B)].Rigid;
                const Vector3 pivot = ToWorld(p, j.Pivot, 0.0f);
                const Vector3 axis = Local(p, j.Axis);
                if (j.Type == P::JointType::ConeTwist) {
                    const btTransform frame = RawFrame(pivot, axis, 0);
                    // Bullet wants the frame relative to each body. For pelvis and chest, a pivot
                    // at height 1.1 becomes 1.1 - 0.95 = 0.15 above the first centre and 1.1 - 1.3
                    // = -0.2 from the second.
                    auto c = std::make_unique<btConeTwistConstraint>(a, b, a.getWorldTransform().inverse() * frame,
                                                                     b.getWorldTransform().inverse() * frame);
                    c->setLimit(30.0f * SIMD_RADS_PER_DEG, 30.0f * SIMD_RADS_PER_DEG, 20.0f * SIMD_RADS_PER_DEG);
                    Constraints.push_back(std::move(c));
                } else {
                    const btTransform frame = RawFrame(pivot, axis, 2);
                    auto c = std::make_unique<btHingeConstraint>(a, b, a.getWorldTransform().inverse() * frame,
                                                                 b.getWorldTransform().inverse() * frame);
                    c->setLimit(-120.0f * SIMD_RADS_PER_DEG, 0.0f);
                    Constraints.push_back(std::move(c));
                }
                World.addConstraint(Constraints.back().get(), true);
            }
            Fighters.push_back(f);
        }
    }

    // Constraints and bodies are destroyed before World, being declared after it, so they are
    // taken out first, constraints ahead of the bodies they refer to.
    ~RawScene() {
        for (auto& c : Constraints) World.removeConstraint(c.get());
        for (auto& b : Bodies) World.removeRigidBody(b.get());
    }

    // Same sequence as OurScene::Kill. The factors return to 1 before the impulse because Bullet
    // scales an impulse by them.
    void Kill(size_t i) {
        Fighter& f = Fighters[i];
        // Same values as Push in FighterRig.h; keep them equal or the two scenes drift apart.
        const btVector3 push(-2.0f * Places[i].Dir, 1.0f, 0.0f);
        ReAdd(f.Capsule, false);
        MakeDynamic(f.Sword, true);
        f.Sword.Rigid->setLinearFactor(btVector3(1, 1, 1));
        f.Sword.Rigid->setAngularFactor(btVector3(1, 1, 1));
        f.Sword.Rigid->activate(true);
        f.Sword.Rigid->applyCentralImpulse(push);
        for (const Body& bone : f.Bones) {
            MakeDynamic(bone, true);
            bone.Rigid->activate(true);
            bone.Rigid->applyCentralImpulse(push);
        }
    }

    void Revive(size_t i) {
        Fighter& f = Fighters[i];
        ReAdd(f.Capsule, true);
        MakeKinematic(f.Sword);
        f.Sword.Rigid->setFlags(f.Sword.Rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        f.Sword.Rigid->setGravity(btVector3(0, 0, 0));
        f.Sword.Rigid->setLinearFactor(btVector3(0, 0, 0));
        f.Sword.Rigid->setAngularFactor(btVector3(0, 0, 0));
        for (const Body& bone : f.Bones) MakeKinematic(bone);
    }

    void Animate(size_t i, float t) {
        const Placement& p = Places[i];
        const Fighter& f = Fighters[i];
        const float sway = Sway(p, t);
        const Quaternion identity = Engine::IdentityRotation();
        f.Capsule.Rigid->setWorldTransform(Bt(ToWorld(p, BodyCenter, sway), identity));
        Vector3 position;
        Quaternion rotation;
        SwordPose(p, t, position, rotation);
        f.Sword.Rigid->setWorldTransform(Bt(position, rotation));
        for (size_t b = 0; b < Bones().size(); ++b)
            f.Bones[b].Rigid->setWorldTransform(Bt(ToWorld(p, Bones()[b].Offset, sway), identity));
    }

    // With 0 as the maximum number of substeps, Bullet takes exactly one step of length Dt and
    // keeps no leftover time.
    void Step() { World.stepSimulation(Dt, 0, Dt); }
};

// --- The shared driver ----------------------------------------------------------------------------

template <typename Scene>
void Frame(Scene& scene, int step) {
    // Computed from the step number, not accumulated, so both scenes see identical times.
    const float t = float(step) * Dt;
    // Deaths and revivals happen only on wave boundaries and before Animate, so revived fighters
    // are posed in the same step. With 10 fighters, step 0 kills 0 and 5; step 120 (wave 1)
    // revives them and kills 4 and 9. At step 0 the previous wave is -1, in which nobody is dead.
    if (step % WaveSteps == 0) {
        const int wave = step / WaveSteps;
        for (size_t i = 0; i < scene.Fighters.size(); ++i) {
            const bool wasDead = IsDeadInWave(int(i), wave - 1);
            const bool isDead = IsDeadInWave(int(i), wave);
            if (wasDead && !isDead)
                scene.Revive(i);
            else if (isDead && !wasDead)
                scene.Kill(i);
        }
    }
    for (size_t i = 0; i < scene.Fighters.size(); ++i)
        if (!IsDeadInWave(int(i), step / WaveSteps)) scene.Animate(i, t);
    scene.Step();
}

// Works with any scene that is built from a fighter count and offers Fighters, Kill, Revive,
// Animate and Step. The 120 warm-up steps cover wave 0, so the 600 timed steps run from step 120
// to 719 and include five wave changes.
template <typename Scene>
void RunScene(benchmark::State& state) {
    const int fighters = int(state.range(0));
    Scene scene(fighters);
    int step = 0;
    for (; step < WarmSteps; ++step) Frame(scene, step);
    for (auto _ : state) Frame(scene, step++);
    // The ground plus 11 bodies per fighter (capsule, sword, 9 bones): 551 for 50 fighters.
    state.counters["bodies"] = double(1 + fighters * 11);
    state.SetItemsProcessed(state.iterations());
    // Left out for RawScene, which has no such member. The division uses all steps, warm-up
    // included, because the count does too.
    if constexpr (requires { scene.ContactCount; })
        state.counters["contacts/step"] = double(scene.ContactCount) / double(step);
}

void PhysicsStep_World(benchmark::State& state) { RunScene<OurScene>(state); }
void PhysicsStep_RawBullet(benchmark::State& state) { RunScene<RawScene>(state); }

// A fixed number of steps, so both sides simulate exactly the same waves of deaths and revivals.
BENCHMARK(PhysicsStep_World)->Arg(10)->Arg(50)->Arg(200)->Iterations(TimedSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsStep_RawBullet)->Arg(10)->Arg(50)->Arg(200)->Iterations(TimedSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
