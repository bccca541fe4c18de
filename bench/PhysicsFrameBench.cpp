// The physics step of a duel scene through the scene components (PhysicsSystem::FixedStep with
// colliders, Rigidbodies and CharacterJoints on scene objects) against the same bodies stepped on
// Engine::Physics::World directly. The world-against-raw-Bullet comparison is PhysicsBench.cpp.
//
// Each fighter: a root object with a kinematic capsule that follows it ("Character"), a sword child
// with a kinematic Rigidbody ("Weapon") swung in an arc towards the opponent 1.6 m away, and 9 bone
// children with kinematic Rigidbodies ("BenchRagdoll") joined by 8 CharacterJoints. The ground is a
// kinematic scenery box. Every 120 steps a fifth of the fighters dies (bones and sword turn dynamic
// with an impulse, the body collider switches off) and the previous fifth comes back to life. Alive
// fighters are animated through their objects' transforms (ours) or the bodies' poses (direct).
// Contact begins reach a small listener component on every object (ours) or are counted.
//
// Counters: bodies; contacts/step; allocs/step, the heap allocations (operator new and Bullet's
// allocator) per step outside the death and revival steps, which re-add bodies to the broadphase.
// Through the components also world_us and bridge_us per step: the time inside World::Step
// (Bullet's step, contact gathering, continuous sweeps) and the rest of PhysicsSystem::FixedStep
// (poses pushed and pulled, contacts delivered).
//
// Run: parry_bench --benchmark_filter=PhysicsFrame --benchmark_enable_random_interleaving=true
//      --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/World.h"
#include "FighterRig.h"  // beside this file

// --- Allocation counting (this binary only) ------------------------------------------------------

namespace {
size_t g_allocations = 0;

void* CountedMalloc(size_t size) {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* BulletAlloc(size_t size) { return CountedMalloc(size); }
void BulletFree(void* p) { std::free(p); }
}  // namespace

// Replacements of the global allocation functions: they pair malloc with free, which is sound here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = CountedMalloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedMalloc(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too (std::stable_sort's buffer): otherwise they come from the library (or
// the sanitizer) while their delete is the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedMalloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedMalloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace FighterRig;

struct Layers {
    int Weapon, Character, Ragdoll;
};

Layers RegisterLayers() {
    return {*Engine::Layers::Register("Weapon"), *Engine::Layers::Register("Character"),
            *Engine::Layers::Register("BenchRagdoll")};
}

// --- The scene, independent of the backend (the rig in FighterRig.h) ------------------------------

// The ragdoll's character joints: joint j joins bone Parent to bone Child, pivot at the child's origin.
struct JointSpec {
    int Parent, Child;
    Vector3 Axis;  // forward, up, side
};
constexpr std::array<JointSpec, 8> Joints{{
    {0, 1, {0.0f, 1.0f, 0.0f}},
    {1, 2, {0.0f, 1.0f, 0.0f}},
    {1, 3, {0.0f, -1.0f, 0.0f}},
    {1, 4, {0.0f, -1.0f, 0.0f}},
    {0, 5, {0.0f, -1.0f, 0.0f}},
    {0, 6, {0.0f, -1.0f, 0.0f}},
    {5, 7, {0.0f, -1.0f, 0.0f}},
    {6, 8, {0.0f, -1.0f, 0.0f}},
}};

// --- Through the scene components ----------------------------------------------------------------

class ContactListener : public Engine::Component {
public:
    int64_t* Count = nullptr;

protected:
    void OnContact(const Engine::ContactInfo&) override { ++*Count; }
};

struct ComponentScene {
    Engine::Runtime Runtime;
    Engine::PhysicsSystem Physics{Runtime};
    std::vector<Placement> Places;
    struct Fighter {
        Engine::GameObject* Root;
        Engine::CapsuleCollider* Body;
        Engine::GameObject* Sword;
        Engine::Rigidbody* SwordBody;
        std::array<Engine::GameObject*, 9> Bones;
        std::array<Engine::Rigidbody*, 9> BoneBodies;
    };
    std::vector<Fighter> Fighters;
    int64_t ContactCount = 0;

    explicit ComponentScene(int count) : Places(Place(count)) {
        const Layers layers = RegisterLayers();
        Physics.SetLayerCollision("BenchRagdoll", "BenchRagdoll", false);
        Physics.SetLayerCollision("BenchRagdoll", "Character", false);
        Physics.SetLayerCollision("BenchRagdoll", "Weapon", false);
        Physics.SetLayerCollision("Character", "Default", false);

        Engine::GameObject& ground = Engine::GameObject::Create("Ground");
        ground.GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<Engine::BoxCollider>().SetSize({400.0f, 1.0f, 400.0f});
        ground.AddComponent<ContactListener>().Count = &ContactCount;

        for (const Placement& p : Places) {
            Fighter f;
            f.Root = &Engine::GameObject::Create("Fighter");
            f.Root->SetLayer(layers.Character);
            f.Root->GetTransform().SetPosition(RootPosition(p, 0.0f));
            f.Body = &f.Root->AddComponent<Engine::CapsuleCollider>();
            f.Body->SetCenter(BodyCenter);
            f.Body->SetRadius(BodyShape.Radius);
            f.Body->SetHeight(BodyShape.Height);
            f.Root->AddComponent<ContactListener>().Count = &ContactCount;

            f.Sword = &Engine::GameObject::Create("Sword", &f.Root->GetTransform());
            f.Sword->SetLayer(layers.Weapon);
            Vector3 local;
            Quaternion rotation;
            SwordLocalPose(p, 0.0f, local, rotation);
            f.Sword->GetTransform().SetLocalPosition(local);
            f.Sword->GetTransform().SetLocalRotation(rotation);
            f.SwordBody = &f.Sword->AddComponent<Engine::Rigidbody>();
            f.SwordBody->SetIsKinematic(true);
            f.SwordBody->SetUseGravity(false);
            f.SwordBody->SetConstraints(Engine::Physics::Freeze::All);
            auto& blade = f.Sword->AddComponent<Engine::BoxCollider>();
            blade.SetSize(SwordShape.HalfExtents * 2.0f);
            f.Sword->AddComponent<ContactListener>().Count = &ContactCount;
            Engine::Physics::IgnoreCollision(blade, *f.Body);

            for (size_t b = 0; b < Bones().size(); ++b) {
                const BoneSpec& spec = Bones()[b];
                Engine::GameObject& bone = Engine::GameObject::Create("Bone", &f.Root->GetTransform());
                bone.SetLayer(layers.Ragdoll);
                bone.GetTransform().SetLocalPosition(Local(p, spec.Offset));
                auto& body = bone.AddComponent<Engine::Rigidbody>();
                body.SetMass(spec.Mass);
                body.SetIsKinematic(true);
                switch (spec.Shape.Type) {
                    case P::ShapeType::Box:
                        bone.AddComponent<Engine::BoxCollider>().SetSize(spec.Shape.HalfExtents * 2.0f);
                        break;
                    case P::ShapeType::Sphere:
                        bone.AddComponent<Engine::SphereCollider>().SetRadius(spec.Shape.Radius);
                        break;
                    case P::ShapeType::Capsule: {
                        auto& capsule = bone.AddComponent<Engine::CapsuleCollider>();
                        capsule.SetRadius(spec.Shape.Radius);
                        capsule.SetHeight(spec.Shape.Height);
                        break;
                    }
                }
                bone.AddComponent<ContactListener>().Count = &ContactCount;
                f.Bones[b] = &bone;
                f.BoneBodies[b] = &body;
            }
            for (const JointSpec& j : Joints) {
                auto& joint = f.Bones[size_t(j.Child)]->AddComponent<Engine::CharacterJoint>();
                joint.SetAxis(Local(p, j.Axis));
                joint.SetConnectedBody(f.BoneBodies[size_t(j.Parent)]);
            }
            Fighters.push_back(f);
        }
    }

    void Kill(size_t i) {
        Fighter& f = Fighters[i];
        const Vector3 push = Push(Places[i]);
        f.Body->SetEnabled(false);
        f.SwordBody->SetIsKinematic(false);
        f.SwordBody->SetUseGravity(true);
        f.SwordBody->SetConstraints(Engine::Physics::Freeze::None);
        f.SwordBody->AddForce(push, Engine::ForceMode::Impulse);
        for (Engine::Rigidbody* bone : f.BoneBodies) {
            bone->SetIsKinematic(false);
            bone->AddForce(push, Engine::ForceMode::Impulse);
        }
    }

    void Revive(size_t i) {
        Fighter& f = Fighters[i];
        f.Body->SetEnabled(true);
        f.SwordBody->SetIsKinematic(true);
        f.SwordBody->SetUseGravity(false);
        f.SwordBody->SetConstraints(Engine::Physics::Freeze::All);
        for (Engine::Rigidbody* bone : f.BoneBodies) bone->SetIsKinematic(true);
    }

    void Animate(size_t i, float t) {
        const Placement& p = Places[i];
        const Fighter& f = Fighters[i];
        f.Root->GetTransform().SetLocalPosition(RootPosition(p, t));
        Vector3 local;
        Quaternion rotation;
        SwordLocalPose(p, t, local, rotation);
        f.Sword->GetTransform().SetLocalPosition(local);
        f.Sword->GetTransform().SetLocalRotation(rotation);
        for (size_t b = 0; b < Bones().size(); ++b) {
            Engine::Transform& bone = f.Bones[b]->GetTransform();
            bone.SetLocalPosition(Local(p, Bones()[b].Offset));
            bone.SetLocalRotation(Engine::IdentityRotation());
        }
    }

    void Step() { Physics.FixedStep(Dt); }
    [[nodiscard]] int BodyCount() const { return Physics.GetWorld().BodyCount(); }
    void ResetTimes() { Physics.ResetStepTimes(); }
    void ReportTimes(benchmark::State& state) const {
        const Engine::PhysicsStepTimes& times = Physics.StepTimes();
        const double steps = double(std::max<uint64_t>(times.Steps, 1));
        state.counters["world_us"] = times.WorldSeconds * 1e6 / steps;
        state.counters["bridge_us"] = times.BridgeSeconds() * 1e6 / steps;
    }
};

// --- The same bodies on the world directly -------------------------------------------------------

struct WorldScene {
    P::World World;
    std::vector<Placement> Places;
    struct Fighter {
        P::BodyId Body, Sword;
        std::array<P::BodyId, 9> Bones;
    };
    std::vector<Fighter> Fighters;
    int64_t ContactCount = 0;

    // The same layer table as the component scene's world: same indices (`l`), same matrix. The
    // world needs no runtime, so the indices come from the component scene's.
    WorldScene(int count, const P::LayerTable& layers, const Layers& l)
        : World(P::WorldDef{{0.0f, -9.81f, 0.0f}, layers}), Places(Place(count)) {
        P::BodyDef ground;
        ground.Shape = P::ShapeDef::Box({200.0f, 0.5f, 200.0f});
        ground.Position = {0.0f, -0.5f, 0.0f};
        ground.Mass = 0.0f;
        ground.Kinematic = true;
        ground.Gravity = false;
        World.CreateBody(ground);
        for (const Placement& p : Places) {
            Fighter f;
            const Vector3 root = RootPosition(p, 0.0f);
            P::BodyDef body;
            // Like a collider's body: its origin at the shape's centre.
            body.Shape = BodyShape;
            body.Mass = 0.0f;
            body.Kinematic = true;
            body.Gravity = false;
            body.Layer = l.Character;
            body.Position = root + BodyCenter;
            f.Body = World.CreateBody(body);
            P::BodyDef sword;
            sword.Shape = SwordShape;
            sword.Kinematic = true;
            sword.Gravity = false;
            sword.Constraints = P::Freeze::All;
            sword.Layer = l.Weapon;
            Vector3 local;
            SwordLocalPose(p, 0.0f, local, sword.Rotation);
            sword.Position = root + local;
            f.Sword = World.CreateBody(sword);
            World.IgnoreContacts(f.Sword, f.Body);
            for (size_t b = 0; b < Bones().size(); ++b) {
                P::BodyDef bone;
                bone.Shape = Bones()[b].Shape;
                bone.Mass = Bones()[b].Mass;
                bone.Kinematic = true;
                bone.Layer = l.Ragdoll;
                bone.Position = root + Local(p, Bones()[b].Offset);
                f.Bones[b] = World.CreateBody(bone);
            }
            for (const JointSpec& j : Joints) {
                P::JointDef joint;
                joint.BodyA = f.Bones[size_t(j.Parent)];
                joint.BodyB = f.Bones[size_t(j.Child)];
                joint.Pivot = root + Local(p, Bones()[size_t(j.Child)].Offset);
                joint.Axis = Local(p, j.Axis);
                World.CreateJoint(joint);
            }
            Fighters.push_back(f);
        }
    }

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

    void Revive(size_t i) {
        Fighter& f = Fighters[i];
        World.SetColliderEnabled(f.Body, true);
        World.SetKinematic(f.Sword, true);
        World.SetGravityEnabled(f.Sword, false);
        World.SetConstraints(f.Sword, P::Freeze::All);
        for (const P::BodyId bone : f.Bones) World.SetKinematic(bone, true);
    }

    void Animate(size_t i, float t) {
        const Placement& p = Places[i];
        const Fighter& f = Fighters[i];
        const Vector3 root = RootPosition(p, t);
        const Quaternion identity = Engine::IdentityRotation();
        World.SetTransform(f.Body, root + BodyCenter, identity);
        Vector3 local;
        Quaternion rotation;
        SwordLocalPose(p, t, local, rotation);
        World.SetTransform(f.Sword, root + local, rotation);
        for (size_t b = 0; b < Bones().size(); ++b)
            World.SetTransform(f.Bones[b], root + Local(p, Bones()[b].Offset), identity);
    }

    void Step() {
        World.Step(Dt);
        // Both sides of every contact, as the component scene's listeners count them.
        ContactCount += 2 * int64_t(World.Contacts().size());
        benchmark::DoNotOptimize(World.Contacts().data());
    }
    [[nodiscard]] int BodyCount() const { return World.BodyCount(); }
    void ResetTimes() {}
    void ReportTimes(benchmark::State&) const {}
};

// --- The shared driver ----------------------------------------------------------------------------

template <typename Scene>
bool Frame(Scene& scene, int step) {
    const float t = float(step) * Dt;
    const bool wave = step % WaveSteps == 0;
    if (wave) {
        const int w = step / WaveSteps;
        for (size_t i = 0; i < scene.Fighters.size(); ++i) {
            const bool wasDead = IsDeadInWave(int(i), w - 1);
            const bool isDead = IsDeadInWave(int(i), w);
            if (wasDead && !isDead)
                scene.Revive(i);
            else if (isDead && !wasDead)
                scene.Kill(i);
        }
    }
    for (size_t i = 0; i < scene.Fighters.size(); ++i)
        if (!IsDeadInWave(int(i), step / WaveSteps)) scene.Animate(i, t);
    scene.Step();
    return wave;
}

template <typename Scene>
void Run(benchmark::State& state, Scene& scene) {
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    int step = 0;
    for (; step < WarmSteps; ++step) Frame(scene, step);
    const int64_t contactsBefore = scene.ContactCount;
    scene.ResetTimes();
    size_t steadyAllocations = 0;
    int steadySteps = 0;
    for (auto _ : state) {
        const size_t before = g_allocations;
        if (!Frame(scene, step++)) {
            steadyAllocations += g_allocations - before;
            ++steadySteps;
        }
    }
    state.counters["bodies"] = double(scene.BodyCount());
    state.counters["contacts/step"] = double(scene.ContactCount - contactsBefore) / double(step - WarmSteps);
    state.counters["allocs/step"] = steadySteps ? double(steadyAllocations) / double(steadySteps) : 0.0;
    scene.ReportTimes(state);
    state.SetItemsProcessed(state.iterations());
}

void PhysicsFrame_Components(benchmark::State& state) {
    auto scene = std::make_unique<ComponentScene>(int(state.range(0)));
    Run(state, *scene);
}

void PhysicsFrame_WorldDirect(benchmark::State& state) {
    // Only for its layer table and indices, so that both worlds filter pairs the same way. Its
    // runtime (which holds the layer names) is gone before the timed steps.
    P::LayerTable layers;
    Layers indices{};
    {
        ComponentScene reference(0);
        layers = reference.Physics.GetWorld().Layers();
        indices = RegisterLayers();  // already registered: the scene's indices
    }
    auto scene = std::make_unique<WorldScene>(int(state.range(0)), layers, indices);
    Run(state, *scene);
}

// A fixed number of steps, so both sides simulate exactly the same waves of deaths and revivals.
BENCHMARK(PhysicsFrame_Components)->Arg(10)->Arg(50)->Arg(200)->Iterations(TimedSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(PhysicsFrame_WorldDirect)->Arg(10)->Arg(50)->Arg(200)->Iterations(TimedSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
