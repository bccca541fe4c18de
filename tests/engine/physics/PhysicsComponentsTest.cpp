/*
 * Drives the physics components through whole frames of a runtime and checks what the game sees:
 * contacts delivered to objects, transforms written back by simulated bodies, and bodies created
 * and removed with their objects. The fixture holds a runtime with a physics system on it, and its
 * helpers build a capsule fighter and a blade that record their contacts. A typical test places
 * objects, moves a transform step by step or lets gravity act, then reads the recorders and the
 * physics world. Contact records add up over a test, so later expectations build on the counts
 * before them. The last test runs without a physics system to pin down what a collider still does
 * alone.
 */
#include "engine/physics/PhysicsComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsSystem.h"

using namespace Engine;

namespace {

// Serves both as frame length and as the step length in the closed-form fall distances below, so
// those formulas hold only while one frame runs exactly one physics step of this size.
constexpr float Dt = 1.0f / 60.0f;

// The pointers are kept for identity checks. The tests compare them but do not dereference them,
// so a record may outlive the objects it names.
struct SeenContact {
    Collider* This;
    Collider* Other;
    GameObject* OtherObject;
    Vector3 Point;
    Vector3 Normal;
};

// Records every contact its object receives; OnHit lets a test act inside the handler.
class ContactRecorder : public Component {
public:
    // Nothing clears this list, so a count after a second sweep includes the contacts of the
    // first.
    std::vector<SeenContact> Contacts;
    // Empty unless a test assigns it; an empty std::function converts to false, which the handler
    // tests before calling.
    std::function<void(const ContactInfo&)> OnHit;

    // Matches by collider address, so two objects with the same name or shape are still counted
    // apart.
    [[nodiscard]] int CountWith(const Collider* other) const {
        int count = 0;
        for (const SeenContact& c : Contacts) count += c.Other == other ? 1 : 0;
        return count;
    }

protected:
    void OnContact(const ContactInfo& info) override {
        // Stored before the handler runs, because the handler may destroy the other object and the
        // record must already be complete by then.
        Contacts.push_back({info.ThisCollider, info.OtherCollider, info.OtherObject, info.Point, info.Normal});
        if (OnHit) OnHit(info);
    }
};

class PhysicsComponentsTest : public ::testing::Test {
protected:
    // The runtime and physics system are members, so they exist before this runs and before a test
    // adds its first collider. Registering the components lets the template test name them by type
    // string.
    void SetUp() override {
        RegisterPhysicsComponents();
        weaponLayer = *Layers::Register("Weapon");
        characterLayer = *Layers::Register("Character");
    }

    // A fighter's body: a kinematic capsule that follows its object, 1.8 m tall, feet at y = 0.
    GameObject& Body(const std::string& name, Vector3 feet) {
        GameObject& object = GameObject::Create(name);
        object.SetLayer(characterLayer);
        // The capsule is centred on its object, so the origin is raised by half the height: feet
        // at y = 0 put it at 0.9 and the top at 1.8.
        object.GetTransform().SetPosition(feet + Vector3(0.0f, 0.9f, 0.0f));
        auto& capsule = object.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.35f);
        capsule.SetHeight(1.8f);
        object.AddComponent<ContactRecorder>();
        return object;
    }
    // An animated sword: a kinematic Rigidbody with a blade 1 m long, upright, centred at `position`.
    GameObject& Sword(Vector3 position) {
        GameObject& object = GameObject::Create("Sword");
        object.SetLayer(weaponLayer);
        object.GetTransform().SetPosition(position);
        auto& body = object.AddComponent<Rigidbody>();
        body.SetIsKinematic(true);
        body.SetUseGravity(false);
        body.SetConstraints(Physics::Freeze::All);
        // Sizes are full edge lengths. A sword centred at y = 1 spans 0.5 to 1.5 and reaches 0.03
        // m to either side along x, well within a fighter's height.
        object.AddComponent<BoxCollider>().SetSize({0.06f, 1.0f, 0.03f});
        object.AddComponent<ContactRecorder>();
        return object;
    }
    // Moves `object` in a straight line, one fixed step per frame.
    void Sweep(GameObject& object, Vector3 from, Vector3 to, int frames = 60) {
        // Both ends are included, so the default 60 gives 61 frames, the first at `from` and the
        // last at `to`. A 4 m path moves about 0.067 m per frame. The float casts keep the ratio
        // from being cut to 0 by integer division.
        for (int i = 0; i <= frames; ++i) {
            object.GetTransform().SetPosition(glm::mix(from, to, float(i) / float(frames)));
            runtime.Frame(Dt);
        }
    }
    // Requires an object that has a recorder, as the result is dereferenced unchecked. It yields a
    // single one, so a test with two on one object keeps its own reference to the second.
    static ContactRecorder& Recorder(GameObject& object) { return *object.GetComponent<ContactRecorder>(); }
    // Looks up by the base type, so the same call serves boxes, capsules and spheres.
    static Collider& ColliderOn(GameObject& object) { return *object.GetComponent<Collider>(); }

    // Must stay declared above the physics system, which is built from it and, as members are
    // destroyed in reverse order, is torn down before it.
    Runtime runtime;
    PhysicsSystem physics{runtime};
    int weaponLayer = 0;
    int characterLayer = 0;
};

}  // namespace

// Checks that a lasting touch is reported once, when it begins, and that both sides get mirrored
// data: swapped colliders and opposite normals.
TEST_F(PhysicsComponentsTest, FallingBoxDeliversOneContactToEveryComponentOfBothObjects) {
    // Both shapes sit off their objects' origins: the ground's top face and the box's bottom face
    // are at their origins.
    GameObject& ground = GameObject::Create("Ground");
    auto& slab = ground.AddComponent<BoxCollider>();  // a kinematic follower: scenery
    slab.SetSize({40.0f, 1.0f, 40.0f});
    slab.SetCenter({0.0f, -0.5f, 0.0f});
    ground.AddComponent<ContactRecorder>();

    GameObject& box = GameObject::Create("Box");
    box.GetTransform().SetPosition({0.3f, 2.5f, -0.2f});
    box.AddComponent<Rigidbody>();
    box.AddComponent<BoxCollider>().SetCenter({0.0f, 0.5f, 0.0f});
    box.AddComponent<ContactRecorder>();
    auto& disabled = box.AddComponent<ContactRecorder>();
    disabled.SetEnabled(false);  // disabling stops steps, not contacts

    // From 2.5 m the fall takes about 0.71 s, or 43 frames, so most of the 180 frames are spent in
    // resting contact. That must not add further records.
    runtime.RunFrames(180, Dt);  // falls about 2.5 m, lands and rests for over a second

    for (const ContactRecorder* recorder : {&Recorder(box), &disabled}) {
        ASSERT_EQ(recorder->Contacts.size(), 1u);
        const SeenContact& c = recorder->Contacts[0];
        EXPECT_EQ(c.This, &ColliderOn(box));
        EXPECT_EQ(c.Other, &ColliderOn(ground));
        EXPECT_EQ(c.OtherObject, &ground);
        EXPECT_NEAR(c.Point.y, 0.0f, 1e-3f);  // on the ground's top face
        // The contact may lie anywhere under the box: half its 1 m width around x = 0.3, and
        // around z = -0.2 on the next line, plus 1 cm of slack.
        EXPECT_LE(std::abs(c.Point.x - 0.3f), 0.51f);
        EXPECT_LE(std::abs(c.Point.z + 0.2f), 0.51f);
        EXPECT_NEAR(c.Normal.y, 1.0f, 1e-3f);  // from the ground towards the box
    }
    ASSERT_EQ(Recorder(ground).Contacts.size(), 1u);
    const SeenContact& g = Recorder(ground).Contacts[0];
    EXPECT_EQ(g.This, &ColliderOn(ground));
    EXPECT_EQ(g.Other, &ColliderOn(box));
    EXPECT_EQ(g.OtherObject, &box);
    EXPECT_LT(g.Point.y, 0.0f);  // on the box's corner, which sank in within the step
    // The landing speed is about 7 m/s, so one step can sink the corner by up to roughly 0.12 m
    // before the contact is found.
    EXPECT_GT(g.Point.y, -0.15f);
    EXPECT_NEAR(g.Normal.y, -1.0f, 1e-3f);

    EXPECT_NEAR(box.GetTransform().Position().y, 0.0f, 0.02f);  // the object follows its body
    EXPECT_NEAR(box.GetTransform().Position().x, 0.3f, 1e-3f);
    // Compared exactly: the ground has no Rigidbody, so physics must leave its transform as it
    // was.
    EXPECT_EQ(ground.GetTransform().Position(), Vector3(0.0f));
}

// Neither object is dynamic, so this also shows that two kinematic bodies report contacts to each
// other. One recorder count is carried through all four sweeps: 1, 1, 1, then 2.
TEST_F(PhysicsComponentsTest, KinematicSwordThroughKinematicBodyGivesOneContactUnlessTheirLayersAreApart) {
    GameObject& body = Body("Enemy", {0.0f, 0.0f, 0.0f});
    GameObject& sword = Sword({-2.0f, 1.0f, 0.0f});

    Sweep(sword, {-2.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f});

    // The blade overlaps the capsule while its centre is within 0.35 + 0.03 m of the axis, which
    // is about 11 frames of the sweep, yet that counts as one contact.
    ASSERT_EQ(Recorder(sword).Contacts.size(), 1u);
    ASSERT_EQ(Recorder(body).Contacts.size(), 1u);
    const SeenContact& onSword = Recorder(sword).Contacts[0];
    const SeenContact& onBody = Recorder(body).Contacts[0];
    EXPECT_EQ(onSword.Other, &ColliderOn(body));
    EXPECT_EQ(onSword.OtherObject, &body);
    EXPECT_EQ(onBody.Other, &ColliderOn(sword));
    EXPECT_EQ(onBody.OtherObject, &sword);
    // The sword's point is where the blade touched the capsule's surface, 0.35 m from its axis.
    EXPECT_NEAR(glm::length(Vector2(onSword.Point.x, onSword.Point.z)), 0.35f, 0.02f);
    // Each side's normal points towards itself, so the two must be exact opposites.
    EXPECT_NEAR(glm::dot(onSword.Normal, onBody.Normal), -1.0f, 1e-3f);
    EXPECT_LT(onSword.Normal.x, -0.9f);  // the sword came from -x: pushed back that way

    // Layers switched apart: the same sweep touches nothing.
    Physics::SetLayerCollision("Weapon", "Character", false);
    Sweep(sword, {2.0f, 1.0f, 0.0f}, {-2.0f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).Contacts.size(), 1u);

    // Together again, but the body moves to a layer that was registered only now and is apart.
    Physics::SetLayerCollision("Weapon", "Character", true);
    Physics::SetLayerCollision("Weapon", "PhysicsTestGhost", false);
    // The lookup is dereferenced, so the call above must already have registered the new name. Its
    // index did not exist when the physics system was built.
    body.SetLayer(*Layers::IndexOf("PhysicsTestGhost"));
    Sweep(sword, {-2.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).Contacts.size(), 1u);
    body.SetLayer(characterLayer);
    Sweep(sword, {2.0f, 1.0f, 0.0f}, {-2.0f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).Contacts.size(), 2u);
    // The physics world keeps its own layer table, which must hold the same name at the same index
    // as the engine's, or the pair rules would apply to the wrong layers.
    EXPECT_EQ(physics.GetWorld().Layers().NameOf(weaponLayer), "Weapon");
    EXPECT_EQ(physics.GetWorld().Layers().NameOf(characterLayer), "Character");
}

// Switching off ends the touch and switching on starts a new one, even when the sword is back
// exactly where it was.
TEST_F(PhysicsComponentsTest, SwitchedOffSwordReportsNothingAndReportsAgainWhenSwitchedOn) {
    struct Case {
        const char* Name;
        std::function<void(GameObject&, bool)> Switch;
    };
    // Two ways to take the sword out of the simulation, disabling its collider or deactivating its
    // whole object, held to the same expectations.
    const Case cases[] = {
        {"collider component", [](GameObject& sword, bool on) { sword.GetComponent<BoxCollider>()->SetEnabled(on); }},
        {"object", [](GameObject& sword, bool on) { sword.SetActive(on); }},
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The objects of the first case stay in the world. At z = 5 and z = 10 the second pair
        // cannot reach them and change the counts.
        z += 5.0f;  // each case far from the previous one
        GameObject& body = Body("Enemy", {0.0f, 0.0f, z});
        GameObject& sword = Sword({0.0f, 1.0f, z});  // inside the body
        runtime.RunFrames(5, Dt);
        // The sword was created already overlapping the body, and that counts as one contact just
        // like moving into it.
        ASSERT_EQ(Recorder(sword).Contacts.size(), 1u);

        c.Switch(sword, false);
        Sweep(sword, {0.0f, 1.0f, z}, {-2.0f, 1.0f, z}, 20);
        // Returns the sword to the middle of the body while it is still off, so switching it on
        // finds an overlap without any further movement.
        Sweep(sword, {-2.0f, 1.0f, z}, {0.0f, 1.0f, z}, 20);
        EXPECT_EQ(Recorder(sword).Contacts.size(), 1u);
        EXPECT_EQ(Recorder(body).Contacts.size(), 1u);

        c.Switch(sword, true);
        runtime.RunFrames(3, Dt);
        EXPECT_EQ(Recorder(sword).Contacts.size(), 2u);
        EXPECT_EQ(Recorder(body).Contacts.size(), 2u);
    }
}

TEST_F(PhysicsComponentsTest, IgnoreCollisionStopsContactsOfThatPairOnlyUntilUndone) {
    GameObject& first = Body("First", {0.0f, 0.0f, 0.0f});
    // At 1.5 m the two capsules, each 0.35 m in radius, leave a gap of 0.8 m. They do not touch
    // each other, so the first one's total count reflects the sword alone.
    GameObject& second = Body("Second", {1.5f, 0.0f, 0.0f});
    GameObject& sword = Sword({-2.0f, 1.0f, 0.0f});
    Collider& blade = ColliderOn(sword);

    Sweep(sword, {-2.0f, 1.0f, 0.0f}, {3.5f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(first)), 1);
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(second)), 1);

    Physics::IgnoreCollision(blade, ColliderOn(first));
    // Asked with the arguments swapped: ignoring a pair must not depend on which collider is named
    // first.
    EXPECT_TRUE(Physics::IsIgnoringCollision(ColliderOn(first), blade));
    Sweep(sword, {3.5f, 1.0f, 0.0f}, {-2.0f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(first)), 1);
    // The second body still hears the same blade, so the ignore belongs to the pair and not to the
    // blade.
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(second)), 2);
    EXPECT_EQ(Recorder(first).Contacts.size(), 1u);

    Physics::IgnoreCollision(blade, ColliderOn(first), false);
    Sweep(sword, {-2.0f, 1.0f, 0.0f}, {3.5f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(first)), 2);
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(second)), 3);
}

// The body must take up its object's current pose when it turns dynamic, and from then on the
// transform is driven by the body.
TEST_F(PhysicsComponentsTest, BoneSwitchedToDynamicFliesFromWhereItsObjectIsAndItsChildFollows) {
    GameObject& fighter = GameObject::Create("Fighter");
    GameObject& bone = GameObject::Create("Bone", &fighter.GetTransform());
    bone.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    bone.AddComponent<BoxCollider>().SetSize({0.2f, 0.2f, 0.2f});
    auto& body = bone.AddComponent<Rigidbody>();  // after its collider: takes the collider's body over
    body.SetMass(2.0f);
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    GameObject& tip = GameObject::Create("Tip", &bone.GetTransform());
    tip.GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    // Lets the body settle at x = 0, so that the fighter's move below leaves it behind its object
    // until the switch.
    runtime.RunFrames(2, Dt);

    // Animation moved the fighter after the last step; the ragdoll starts from there.
    fighter.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    // If the body kept its last stepped pose here, the bone would jump back to x = 0; the check
    // after the next frame expects x = 5.
    body.SetIsKinematic(false);
    body.SetUseGravity(true);
    body.AddForce({0.0f, 4.0f, 2.0f}, ForceMode::Impulse);
    // Read before any frame runs, so the impulse must change the velocity at once: (0, 4, 2) over
    // a mass of 2 gives (0, 2, 1).
    const Vector3 velocity = body.Velocity();
    EXPECT_NEAR(velocity.y, 2.0f, 1e-4f);  // impulse / mass
    EXPECT_NEAR(velocity.z, 1.0f, 1e-4f);

    runtime.RunFrames(1, Dt);
    EXPECT_NEAR(bone.GetTransform().Position().x, 5.0f, 1e-3f);

    runtime.RunFrames(29, Dt);
    // Thirty steps of the integrator: velocity first, then position, each step.
    const float n = 30.0f;
    const float t = n * Dt;
    const Vector3 position = bone.GetTransform().Position();
    EXPECT_NEAR(position.x, 5.0f, 1e-3f);
    // Gravity adds up as 1 + 2 + ... + 30 = 465 steps of g * Dt * Dt, about 1.267 m, so y ends
    // near 0.733. The exact parabola would give 0.774, far outside the tolerance, so a change of
    // integration order fails here.
    EXPECT_NEAR(position.y, 1.0f + 2.0f * t - 9.81f * Dt * Dt * n * (n + 1.0f) * 0.5f, 2e-3f);
    EXPECT_NEAR(position.z, t, 1e-3f);
    EXPECT_NEAR(body.Velocity().y, 2.0f - 9.81f * t, 1e-3f);  // past the top of its arc
    // Writing the bone's simulated pose must change the bone's local transform and not its
    // parent's. The tip's local position stays exact for the same reason.
    EXPECT_EQ(fighter.GetTransform().Position(), Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(tip.GetTransform().LocalPosition(), Vector3(0.0f, 0.5f, 0.0f));
    const Vector3 tipWorld = tip.GetTransform().Position();
    const Vector3 expectedTip = bone.GetTransform().TransformPoint({0.0f, 0.5f, 0.0f});
    EXPECT_NEAR(glm::length(tipWorld - expectedTip), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(tipWorld - position), 0.5f, 1e-4f);
}

// Bodies follow their objects' world poses under rotated, scaled and re-parented parents (the
// step composes each transform once from the root down and notices a changed parent).
TEST_F(PhysicsComponentsTest, KinematicBodiesFollowTheirObjectsThroughScaledAndReparentedParents) {
    GameObject& uniform = GameObject::Create("Uniform");
    uniform.GetTransform().SetPosition({1.0f, 0.0f, 0.0f});
    uniform.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vector3(0.0f, 1.0f, 0.0f)));
    uniform.GetTransform().SetLocalScale(Vector3(2.0f));
    GameObject& stretched = GameObject::Create("Stretched");
    stretched.GetTransform().SetPosition({0.0f, 3.0f, 0.0f});
    stretched.GetTransform().SetRotation(glm::angleAxis(glm::radians(45.0f), Vector3(0.0f, 0.0f, 1.0f)));
    // Unequal scale combined with the rotated child below shears the world matrix, the hardest
    // case for getting a body's rotation to agree with the transform's.
    stretched.GetTransform().SetLocalScale({2.0f, 1.0f, 0.5f});
    GameObject& middle = GameObject::Create("Middle", &stretched.GetTransform());
    middle.GetTransform().SetLocalPosition({0.5f, 0.5f, 0.0f});
    middle.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(30.0f), Vector3(1.0f, 0.0f, 0.0f)));
    GameObject& carrier = GameObject::Create("Carrier");  // holds no other collider
    carrier.GetTransform().SetPosition({0.0f, 0.0f, 5.0f});
    auto makeProbe = [](const char* name, Transform& parent) -> GameObject& {
        GameObject& probe = GameObject::Create(name, &parent);
        // Off-centre on all axes, so the parent's scale and rotation both show in the result.
        // Under "Uniform" it is doubled to (2, 0.5, -1), turned to (-1, 0.5, -2) and moved to (0,
        // 0.5, -2).
        probe.GetTransform().SetLocalPosition({1.0f, 0.25f, -0.5f});
        probe.AddComponent<SphereCollider>().SetRadius(0.1f);
        return probe;
    };
    GameObject& underUniform = makeProbe("UnderUniform", uniform.GetTransform());
    GameObject& underStretched = makeProbe("UnderStretched", middle.GetTransform());
    GameObject& moving = makeProbe("Moving", carrier.GetTransform());
    const Physics::World& world = physics.GetWorld();
    auto expectAtObject = [&](GameObject& probe) {
        SCOPED_TRACE(probe.Name());
        const Vector3 at = world.Position(ColliderOn(probe).Body());
        EXPECT_NEAR(glm::length(at - probe.GetTransform().Position()), 0.0f, 1e-5f);
        const Quaternion rotation = world.Rotation(ColliderOn(probe).Body());
        // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(std::abs(glm::dot(rotation, probe.GetTransform().Rotation())), 1.0f, 1e-5f);
    };

    runtime.Frame(Dt);
    expectAtObject(underUniform);
    expectAtObject(underStretched);
    expectAtObject(moving);

    moving.GetTransform().SetParent(&middle.GetTransform(), false);
    // The grandparent moves in the same frame as the probe changes parent, so the step must pick
    // up both changes at once.
    stretched.GetTransform().SetPosition({-4.0f, 0.0f, 0.0f});
    runtime.Frame(Dt);
    expectAtObject(underStretched);
    expectAtObject(moving);

    // Its first parent destroyed after it left: the next steps must not read the freed parent.
    moving.GetTransform().SetParent(&carrier.GetTransform(), true);
    // Steps once under the carrier so that it is the parent last seen by physics when it is left
    // and destroyed.
    runtime.Frame(Dt);
    moving.GetTransform().SetParent(nullptr, true);
    GameObject::Destroy(&carrier);
    runtime.Frame(Dt);
    moving.GetTransform().SetPosition({0.0f, 7.0f, 0.0f});
    runtime.RunFrames(2, Dt);
    expectAtObject(moving);
    expectAtObject(underUniform);
    // One collider per probe; the parents have none, and destroying the carrier must not have cost
    // the probe that left it.
    EXPECT_EQ(physics.ColliderCount(), 3u);
}

// A dynamic body with all axes frozen must still follow its parent, report contacts on the way,
// and fall freely once the constraints are lifted.
TEST_F(PhysicsComponentsTest, HeldDynamicSwordIsCarriedByItsHandThroughABodyAndFallsOnceReleased) {
    GameObject& fighter = GameObject::Create("Fighter");
    GameObject& hand = GameObject::Create("Hand", &fighter.GetTransform());
    hand.GetTransform().SetLocalPosition({-2.0f, 1.0f, 0.0f});
    GameObject& sword = GameObject::Create("Sword", &hand.GetTransform());
    sword.GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    sword.SetLayer(weaponLayer);
    auto& body = sword.AddComponent<Rigidbody>();  // dynamic, but frozen and weightless while held
    body.SetUseGravity(false);
    body.SetConstraints(Physics::Freeze::All);
    auto& blade = sword.AddComponent<BoxCollider>();
    blade.SetSize({0.06f, 1.0f, 0.03f});
    sword.AddComponent<ContactRecorder>();
    GameObject& enemy = Body("Enemy", {0.0f, 0.0f, 0.0f});

    // Moves the hand, not the sword, so the blade crosses the enemy purely through the hierarchy.
    // It rides 0.5 m higher and spans y = 1 to 2, which still overlaps the capsule's upper part.
    Sweep(hand, {-2.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).CountWith(&ColliderOn(enemy)), 1);
    EXPECT_EQ(Recorder(enemy).CountWith(&blade), 1);
    EXPECT_NEAR(glm::length(sword.GetTransform().Position() - Vector3(2.0f, 1.5f, 0.0f)), 0.0f, 1e-4f);
    // The transform could be right while the body lagged behind, so the body's own position is
    // checked as well.
    EXPECT_NEAR(glm::length(physics.GetWorld().Position(blade.Body()) - Vector3(2.0f, 1.5f, 0.0f)), 0.0f, 1e-4f);

    // Released: under the fighter, falling, no longer carried.
    sword.GetTransform().SetParent(&fighter.GetTransform());
    body.SetUseGravity(true);
    body.SetConstraints(Physics::Freeze::None);
    // A zero impulse adds no velocity, so the sword falls from rest, as the height formula at the
    // end assumes.
    body.AddForce(Vector3(0.0f), ForceMode::Impulse);
    for (int i = 0; i < 30; ++i) {
        // The hand keeps being placed 3 m away in z. A sword still tied to it would follow, and
        // the z check would fail.
        hand.GetTransform().SetLocalPosition({2.0f, 1.0f, 3.0f});
        runtime.Frame(Dt);
    }
    const Vector3 dropped = sword.GetTransform().Position();
    // The sweep ran at 4 m/s; had the sword kept that speed on release, half a second would have
    // carried it 2 m further along x.
    EXPECT_NEAR(dropped.x, 2.0f, 1e-3f);
    EXPECT_NEAR(dropped.z, 0.0f, 1e-3f);
    EXPECT_NEAR(dropped.y, 1.5f - 9.81f * Dt * Dt * 30.0f * 31.0f * 0.5f, 2e-3f);
}

TEST_F(PhysicsComponentsTest, TemplateWithRigidbodyCapsuleAndJointBuildsAJointThatHolds) {
    // The joint is listed before its object's Rigidbody and collider on purpose, names the other
    // body by object name, and one constraint string joins two flags with "|".
    const nlohmann::json description = nlohmann::json::parse(R"({
        "name": "Ragdoll",
        "children": [
          { "name": "Hips", "position": [0, 1, 0],
            "components": [
              { "type": "Rigidbody", "mass": 8, "isKinematic": true, "useGravity": false, "constraints": "FreezeAll" },
              { "type": "CapsuleCollider", "center": [0, 0, 0], "radius": 0.15, "height": 0.5 } ],
            "children": [
              { "name": "Torso", "position": [0, 0.5, 0],
                "components": [
                  { "type": "CharacterJoint", "connectedBody": "Hips", "swing": 40, "twist": 20 },
                  { "type": "Rigidbody", "mass": 4, "isKinematic": true, "useGravity": false,
                    "constraints": "FreezePositionY|FreezeRotationX" },
                  { "type": "CapsuleCollider", "radius": 0.12, "height": 0.45 } ] } ] } ]
    })");
    // Must exist before the template is built to catch errors logged while its components are set
    // up.
    LogCapture log;
    GameObject* ragdoll = InstantiateTemplate(description, nullptr, "Tests/Ragdoll");
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u);

    // The torso sits below the hips, so the lookups from the root must search deeper than direct
    // children.
    GameObject& hips = ragdoll->GetTransform().Find("Hips")->Owner();
    GameObject& torso = ragdoll->GetTransform().Find("Torso")->Owner();
    auto* hipsBody = hips.GetComponent<Rigidbody>();
    auto* torsoBody = torso.GetComponent<Rigidbody>();
    auto* capsule = hips.GetComponent<CapsuleCollider>();
    auto* joint = torso.GetComponent<CharacterJoint>();
    ASSERT_TRUE(hipsBody && torsoBody && capsule && joint);
    EXPECT_EQ(hipsBody->Mass(), 8.0f);
    EXPECT_TRUE(hipsBody->IsKinematic());
    EXPECT_FALSE(hipsBody->UseGravity());
    EXPECT_EQ(hipsBody->Constraints(), Physics::Freeze::All);
    EXPECT_EQ(torsoBody->Constraints(), Physics::Freeze::PositionY | Physics::Freeze::RotationX);
    EXPECT_EQ(capsule->Radius(), 0.15f);
    EXPECT_EQ(capsule->Height(), 0.5f);
    EXPECT_EQ(capsule->AttachedRigidbody(), hipsBody);
    EXPECT_EQ(joint->ConnectedBody(), hipsBody);
    EXPECT_EQ(joint->SwingLimit(), 40.0f);
    EXPECT_EQ(joint->TwistLimit(), 20.0f);
    EXPECT_TRUE(joint->IsCreated());  // built before the torso's own collider, created once it was
    // A Rigidbody and the collider on the same object share one body, so two objects with both
    // make two bodies, not four.
    EXPECT_EQ(physics.GetWorld().BodyCount(), 2);

    // The torso, knocked sideways with gravity on, stays pinned at the pivot (its own origin).
    torsoBody->SetConstraints(Physics::Freeze::None);
    torsoBody->SetIsKinematic(false);
    torsoBody->SetUseGravity(true);
    // 3 over a mass of 4 gives 0.75 m/s. Without the joint the torso would drift about 0.75 m and
    // fall about 5 m in the 60 frames; the check allows 5 cm.
    torsoBody->AddForce({3.0f, 0.0f, 0.0f}, ForceMode::Impulse);
    runtime.RunFrames(60, Dt);
    EXPECT_LT(glm::length(torso.GetTransform().Position() - Vector3(0.0f, 1.5f, 0.0f)), 0.05f);
    EXPECT_EQ(hips.GetTransform().Position(), Vector3(0.0f, 1.0f, 0.0f));
}

TEST_F(PhysicsComponentsTest, DestroyedObjectsLoseTheirBodiesAlsoFromInsideAContactHandler) {
    GameObject& body = Body("Enemy", {0.0f, 0.0f, 0.0f});
    GameObject& sword = Sword({0.0f, 1.0f, 0.0f});
    runtime.RunFrames(2, Dt);
    ASSERT_EQ(Recorder(sword).Contacts.size(), 1u);
    ASSERT_EQ(physics.GetWorld().BodyCount(), 2);

    GameObject::Destroy(&body);
    // The counts are read after a frame has run, so the test does not require the body to be gone
    // as soon as Destroy returns.
    runtime.RunFrames(1, Dt);
    EXPECT_EQ(physics.GetWorld().BodyCount(), 1);
    EXPECT_EQ(physics.ColliderCount(), 1u);
    Sweep(sword, {-2.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f});
    EXPECT_EQ(Recorder(sword).Contacts.size(), 1u);

    // Each side's handler destroys the other object: whichever side hears first, the other must
    // not hear of it, and nothing is touched after it is gone.
    GameObject& victim = Body("Victim", {0.0f, 0.0f, 0.0f});
    int heard = 0;
    auto destroyOther = [&heard](const ContactInfo& info) {
        ++heard;
        // Destroys at once, while contacts are still being delivered, so delivery has to notice
        // that the other side of the pair no longer exists.
        GameObject::DestroyImmediate(info.OtherObject);
    };
    Recorder(victim).OnHit = destroyOther;
    Recorder(sword).OnHit = destroyOther;
    // One of the two objects dies during the loop, so from here they are reached through Refs,
    // which turn null, instead of the plain references.
    const Ref<GameObject> victimRef(&victim);
    const Ref<GameObject> swordRef(&sword);
    for (int i = 0; i <= 60; ++i) {
        // Written out instead of calling Sweep, which would go on using its reference after the
        // sword was destroyed. The path starts at x = 2, where the previous sweep ended.
        if (GameObject* s = swordRef.Get()) s->GetTransform().SetPosition({2.0f - 4.0f * float(i) / 60.0f, 1.0f, 0.0f});
        runtime.Frame(Dt);
    }
    EXPECT_EQ(heard, 1);
    // Exactly one object survives. Which one depends on the order of delivery, and the test leaves
    // that open.
    EXPECT_NE(bool(victimRef), bool(swordRef));
    EXPECT_EQ(physics.GetWorld().BodyCount(), 1);
    EXPECT_EQ(physics.ColliderCount(), 1u);
}

// Uses no fixture, because the fixture would create the physics system whose absence is under
// test.
TEST(PhysicsComponentsWithoutSystem, ColliderLogsOneErrorAndStaysInertWithItsBounds) {
    Runtime runtime;
    LogCapture log;
    GameObject& crate = GameObject::Create("Crate");
    crate.GetTransform().SetLocalScale({2.0f, 1.0f, 1.0f});
    crate.GetTransform().SetRotation(EulerDegrees({0.0f, 90.0f, 0.0f}));
    crate.GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
    auto& box = crate.AddComponent<BoxCollider>();
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              std::vector<std::string>{"Collider on \"Crate\" found no PhysicsSystem: create an Engine::PhysicsSystem "
                                       "for the runtime before building physics objects. This Collider stays inert."});
    EXPECT_TRUE(box.Body().IsNone());
    runtime.RunFrames(3, Dt);
    box.SetEnabled(false);
    // Enabling again could be a second attempt to join the simulation; the count below shows that
    // neither this nor the frames before it repeat the error.
    box.SetEnabled(true);
    EXPECT_EQ(log.Count(LogSeverity::Error), 1u);

    // Scaled 2 along its own x, which a quarter turn lays along the world's z.
    const Bounds bounds = box.GetBounds();
    EXPECT_NEAR(glm::length(bounds.Center - Vector3(1.0f, 2.0f, 3.0f)), 0.0f, 1e-5f);
    // The bounds come from the transform and box size without a body. A 1 m box scaled by (2, 1,
    // 1) has half sizes (1, 0.5, 0.5), and the quarter turn swaps x and z.
    EXPECT_NEAR(glm::length(bounds.Extents - Vector3(0.5f, 0.5f, 1.0f)), 0.0f, 1e-5f);
}
