/*
 * Exercises the physics world through its public calls: bodies, joints, layers, raycasts, contact
 * begins and error logging. Most tests use a fixture that owns a new world, step it at a fixed
 * rate and, after each step, append the reported contact begins to a shared list; assertions then
 * count that list by body pair. Counting over many steps is what tells one begin from a repeated
 * or missed one. Placements and tolerances are worked out by hand from box half extents and radii,
 * so changing a shape or position usually means recomputing the expected numbers too.
 */
#include "engine/physics/World.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Engine;
using namespace Engine::Physics;

namespace {

// Run(60) therefore simulates one second, and the distances expected further down depend on this
// rate.
constexpr float Dt = 1.0f / 60.0f;

// GoogleTest constructs a new fixture object for each test, so the world and the contact list
// start empty and nothing carries over between tests.
class PhysicsWorld : public ::testing::Test {
protected:
    World world;
    std::vector<Contact> seen;  // every contact begin since the fixture started

    // A static slab whose top face is the plane y = 0.
    BodyId Ground() {
        // The half extents are 20, 0.5 and 20, so the slab spans y = -1 to 0 and reaches 20 m from
        // the origin along x and z. Mass 0 is what makes the body static.
        BodyDef def;
        def.Shape = ShapeDef::Box({20.0f, 0.5f, 20.0f});
        def.Position = {0.0f, -0.5f, 0.0f};
        def.Mass = 0.0f;
        return world.CreateBody(def);
    }
    // Makes a cube with 1 m edges, since the shape takes half extents. Two such cubes side by side
    // overlap once their centres are less than 1 m apart, and one resting on Ground() has its
    // centre at y = 0.5. Mass 0 gives a static body.
    BodyId Box(Vector3 position, float mass = 1.0f, bool kinematic = false) {
        BodyDef def;
        def.Shape = ShapeDef::Box({0.5f, 0.5f, 0.5f});
        def.Position = position;
        def.Mass = mass;
        def.Kinematic = kinematic;
        return world.CreateBody(def);
    }
    // Contacts() holds the begins of the latest step, so they are copied out after each one;
    // stepping the world directly would leave those begins out of the counts.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            world.Step(Dt);
            seen.insert(seen.end(), world.Contacts().begin(), world.Contacts().end());
        }
    }
    // Matches the pair in both orders, because a test cannot rely on which of the two bodies is
    // reported as BodyA.
    int CountFor(BodyId a, BodyId b) const {
        return int(std::count_if(seen.begin(), seen.end(), [&](const Contact& c) {
            return (c.BodyA == a && c.BodyB == b) || (c.BodyA == b && c.BodyB == a);
        }));
    }
};

}  // namespace

// The basic loop: create bodies, step at a fixed rate, poll the contact begins after each step.
TEST_F(PhysicsWorld, FallingBoxLandsOnGroundWithOneContactBeginOnTheSurface) {
    const BodyId ground = Ground();
    const BodyId box = Box({0.3f, 3.0f, -0.2f});
    world.SetUserData(box, 42);

    Run(180);  // falls about 2.5 m, lands, settles and rests for over a second

    // A fatal assertion, because seen[0] is read next. Exactly one entry also shows that bouncing
    // or settling after the landing does not start a second contact.
    ASSERT_EQ(seen.size(), 1u);
    const Contact& c = seen[0];
    EXPECT_EQ(CountFor(ground, box), 1);
    const Vector3 onGround = c.PointOn(ground);
    EXPECT_NEAR(onGround.y, 0.0f, 1e-3f);
    // The contact has to lie under the box's footprint: 0.5 m either side of its start at x = 0.3
    // and z = -0.2, plus 1 cm of slack.
    EXPECT_LE(std::abs(onGround.x - 0.3f), 0.51f);
    EXPECT_LE(std::abs(onGround.z + 0.2f), 0.51f);
    const Vector3 onBox = c.PointOn(box);
    EXPECT_LT(onBox.y, 0.0f);  // the box's corner reached below the surface within the step
    // With gravity near 9.8 m/s², a 2.5 m fall ends at about 7 m/s, or 0.117 m per step, so the
    // first overlap stays shallower than 0.15 m.
    EXPECT_GT(onBox.y, -0.15f);
    // The normal points from BodyA towards BodyB: up when the ground is A.
    const float up = c.BodyA == ground ? 1.0f : -1.0f;
    EXPECT_NEAR(c.Normal.y, up, 1e-3f);
    // Holds for either body order. With the ground as A the normal is +y and the difference is
    // onBox.y - 0; with the box as A both the normal and the difference change sign, which gives
    // onBox.y again.
    EXPECT_NEAR(glm::dot(c.PointOnB - c.PointOnA, c.Normal), onBox.y, 1e-3f);  // minus the depth
    EXPECT_NEAR(world.Position(box).y, 0.5f, 0.02f);
    EXPECT_EQ(world.UserData(box), 42u);
}

TEST_F(PhysicsWorld, KinematicBodiesReportContactsWithKinematicAndStaticBodies) {
    for (const bool otherIsStatic : {false, true}) {
        SCOPED_TRACE(otherIsStatic ? "kinematic vs static" : "kinematic vs kinematic");
        // Mass 0 makes the static variant; the other variant keeps a mass but is flagged
        // kinematic.
        const BodyId other = otherIsStatic ? Box({0.0f, 5.0f, 0.0f}, 0.0f) : Box({0.0f, 5.0f, 0.0f}, 1.0f, true);
        const BodyId sword = Box({3.0f, 5.0f, 0.0f}, 1.0f, true);
        // The list outlives a pass of the loop, so without this the size check below would also
        // count the first pass's contact.
        seen.clear();
        for (int i = 1; i <= 30; ++i) {  // animated from x = 2.95 to x = 0.63, overlapping from x = 0.95
            // At i = 25 the sword is at x = 1.03, leaving a 3 cm gap between the cubes; at i = 26
            // it is at 0.95 and they overlap by 5 cm. The remaining four steps go deeper and must
            // not produce another begin.
            world.SetTransform(sword, {3.03f - 0.08f * float(i), 5.0f, 0.0f}, IdentityRotation());
            Run(1);
        }
        EXPECT_EQ(CountFor(other, sword), 1);
        ASSERT_EQ(seen.size(), 1u);
        // First overlap at x = 0.95: each point lies on its own body's facing side.
        EXPECT_NEAR(seen[0].PointOn(other).x, 0.5f, 1e-3f);
        // The sword's facing side is its centre minus its half extent: 0.95 - 0.5 = 0.45.
        EXPECT_NEAR(seen[0].PointOn(sword).x, 0.45f, 1e-3f);
        EXPECT_NEAR(seen[0].PointOn(sword).y, 5.0f, 0.51f);
        // No response between them: both stay where they were put.
        EXPECT_NEAR(world.Position(sword).x, 0.63f, 1e-5f);
        EXPECT_NEAR(world.Position(other).x, 0.0f, 1e-5f);
        // Both bodies are removed so that the next pass, which uses the same places, does not
        // collide with leftovers.
        world.DestroyBody(other);
        world.DestroyBody(sword);
    }
}

TEST_F(PhysicsWorld, TouchingPairsBeginOnceThroughMillimetreJitterAndAgainAfterParting) {
    // A ball resting on an animated platform that shakes by 3 mm each step.
    BodyDef platformDef;
    platformDef.Shape = ShapeDef::Box({2.0f, 0.1f, 2.0f});
    platformDef.Kinematic = true;
    const BodyId platform = world.CreateBody(platformDef);
    BodyDef ballDef;
    ballDef.Shape = ShapeDef::Sphere(0.25f);
    // The platform's top is at y = 0.1, so a centre at 0.1 + 0.25 = 0.35 puts the ball exactly in
    // touch with it.
    ballDef.Position = {0.0f, 0.35f, 0.0f};
    const BodyId ball = world.CreateBody(ballDef);
    for (int i = 0; i < 120; ++i) {
        // On odd steps the platform sits 3 mm lower, which can open a tiny gap under the ball.
        // Such a gap must not end the contact, or the count would climb with the shaking.
        world.SetTransform(platform, {0.0f, (i % 2) ? -0.003f : 0.0f, 0.0f}, IdentityRotation());
        Run(1);
    }
    EXPECT_EQ(CountFor(platform, ball), 1);

    world.SetTransform(platform, {0.0f, -1.0f, 0.0f}, IdentityRotation());  // drops away: the ball parts
    Run(20);
    // The ball has been falling for a third of a second. A platform centred 0.3 m below it has its
    // top 0.2 m below the ball's centre, less than the 0.25 m radius, so they overlap by 5 cm and
    // a second begin is due.
    world.SetTransform(platform, {0.0f, world.Position(ball).y - 0.3f, 0.0f}, IdentityRotation());
    Run(2);
    EXPECT_EQ(CountFor(platform, ball), 2);
}

TEST_F(PhysicsWorld, DisabledColliderNeitherCollidesNorReportsAndReEnablingWorks) {
    const BodyId body = Box({0.0f, 1.0f, 0.0f}, 1.0f, true);
    BodyDef swordDef;
    // The blade lies inside the body's footprint but is taller: its top is at 1.0 + 0.6 = 1.6, the
    // body's at 1.5. A ray cast down at x = 0.3 therefore meets the blade first when its collider
    // is on and the body when it is off.
    swordDef.Shape = ShapeDef::Box({0.05f, 0.6f, 0.03f});
    swordDef.Position = {0.3f, 1.0f, 0.0f};
    swordDef.Kinematic = true;
    swordDef.Enabled = false;
    const BodyId sword = world.CreateBody(swordDef);

    Run(5);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(world.IsColliderEnabled(sword));
    EXPECT_EQ(world.Raycast({0.3f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f)->Body, body);  // the blade is missed

    world.SetColliderEnabled(sword, true);  // already overlapping: found without moving
    Run(3);
    EXPECT_EQ(CountFor(body, sword), 1);
    EXPECT_EQ(world.Raycast({0.3f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f)->Body, sword);

    world.SetColliderEnabled(sword, false);
    // Stepping while the collider is off lets the old contact end before it is switched on again.
    Run(3);
    world.SetColliderEnabled(sword, true);
    Run(3);
    EXPECT_EQ(CountFor(body, sword), 2);  // a fresh begin after being switched off

    // A dynamic body whose collider is off still falls, straight through the ground.
    const BodyId ground = Ground();
    BodyDef ghostDef;
    // Placed at x = 5 and y = 1, above the slab, so a working collider would have landed on it.
    ghostDef.Position = {5.0f, 1.0f, 0.0f};
    ghostDef.Enabled = false;
    const BodyId ghost = world.CreateBody(ghostDef);
    Run(60);
    EXPECT_LT(world.Position(ghost).y, -2.0f);
    EXPECT_EQ(CountFor(ground, ghost), 0);
}

TEST_F(PhysicsWorld, IgnoreContactsSilencesThatPairOnly) {
    // Neighbours are 0.8 m apart, so the middle cube overlaps each outer one by 0.2 m, while the
    // outer two are 1.6 m apart and do not touch each other.
    const BodyId sword = Box({0.0f, 1.0f, 0.0f}, 1.0f, true);
    const BodyId enemySword = Box({0.8f, 1.0f, 0.0f}, 1.0f, true);
    const BodyId enemyBody = Box({-0.8f, 1.0f, 0.0f}, 1.0f, true);
    Run(2);
    EXPECT_EQ(CountFor(sword, enemySword), 1);
    EXPECT_EQ(CountFor(sword, enemyBody), 1);

    world.IgnoreContacts(sword, enemySword);
    // The ids are passed in the opposite order on purpose: ignoring is a property of the pair, not
    // of one body.
    EXPECT_TRUE(world.IsIgnoringContacts(enemySword, sword));
    EXPECT_FALSE(world.IsIgnoringContacts(sword, enemyBody));
    // Swing away and back twice: only the pair that is not ignored begins again.
    for (int swing = 0; swing < 2; ++swing) {
        // Lifting the sword by 3 m leaves 2 m of clear air between the cubes, enough to end both
        // contacts before it returns.
        world.SetTransform(sword, {0.0f, 4.0f, 0.0f}, IdentityRotation());
        Run(2);
        world.SetTransform(sword, {0.0f, 1.0f, 0.0f}, IdentityRotation());
        Run(2);
    }
    EXPECT_EQ(CountFor(sword, enemySword), 1);
    // One begin from the start plus one for each of the two swings.
    EXPECT_EQ(CountFor(sword, enemyBody), 3);

    // Ignoring a pair that rests on each other drops its existing contact too: the box falls through.
    const BodyId ground = Ground();
    // Starts exactly at rest height and far from the swords, so a contact with the ground exists
    // before the pair is ignored.
    const BodyId box = Box({5.0f, 0.5f, 0.0f});
    Run(30);
    EXPECT_NEAR(world.Position(box).y, 0.5f, 0.02f);
    world.IgnoreContacts(box, ground);
    Run(60);
    EXPECT_LT(world.Position(box).y, -1.0f);
}

TEST_F(PhysicsWorld, ImpulseChangesVelocityByImpulseOverMass) {
    // With no gravity, the impulse is the only thing that changes a velocity here.
    world.SetGravity({0.0f, 0.0f, 0.0f});
    const Vector3 impulse{3.0f, 1.5f, -1.0f};
    for (const float mass : {0.5f, 2.0f, 10.0f}) {
        // Spacing by mass puts the boxes at x = 5, 20 and 100, too far apart to touch while all of
        // them stay in the world.
        const BodyId box = Box({mass * 10.0f, 0.0f, 0.0f}, mass);
        world.SetLinearVelocity(box, {1.0f, 0.0f, 0.0f});
        world.ApplyImpulse(box, impulse);
        // For mass 0.5 the impulse adds (6, 3, -2) to the starting velocity, giving (7, 3, -2).
        // Velocity must be added to, not replaced.
        const Vector3 expected = Vector3{1.0f, 0.0f, 0.0f} + impulse / mass;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(world.LinearVelocity(box)[axis], expected[axis], 1e-5f) << "mass " << mass;
        Run(1);
        // One step should carry the 0.5 kg box from x = 5 to about 5 + 7/60 = 5.117.
        EXPECT_NEAR(world.Position(box).x, mass * 10.0f + expected.x * Dt, 1e-4f);
    }
    const BodyId kinematic = Box({-10.0f, 0.0f, 0.0f}, 1.0f, true);
    const BodyId fixed = Box({-20.0f, 0.0f, 0.0f}, 0.0f);
    // Neither kinematic nor static bodies may react to an impulse; the exact comparisons below
    // allow no drift at all.
    world.ApplyImpulse(kinematic, impulse);
    world.ApplyImpulse(fixed, impulse);
    Run(1);
    EXPECT_EQ(world.LinearVelocity(kinematic), Vector3(0.0f));
    EXPECT_EQ(world.Position(fixed), Vector3(-20.0f, 0.0f, 0.0f));
}

TEST_F(PhysicsWorld, FrozenAxesHold) {
    BodyDef def;
    def.Position = {0.0f, 2.0f, 0.0f};
    // Constraints are flags joined with a bitwise or: height and all rotation are locked, x and z
    // stay free.
    def.Constraints = Freeze::PositionY | Freeze::Rotation;
    const BodyId box = world.CreateBody(def);
    world.ApplyImpulse(box, {2.0f, 5.0f, 0.0f});
    world.SetAngularVelocity(box, {1.0f, 2.0f, 3.0f});
    Run(60);
    EXPECT_NEAR(world.Position(box).y, 2.0f, 1e-5f);  // neither gravity nor the impulse moves y
    EXPECT_NEAR(world.Position(box).x, 2.0f, 1e-3f);  // x is free: 2 m/s for a second
    // The w of a rotation quaternion is the cosine of half the angle, so 1 means unrotated. The
    // absolute value is taken because q and -q describe the same rotation.
    EXPECT_NEAR(std::abs(world.Rotation(box).w), 1.0f, 1e-5f);

    // Clearing the constraints (a ragdoll's sword torn from the hand) lets it fall and spin again.
    world.SetConstraints(box, Freeze::None);
    EXPECT_EQ(world.Constraints(box), Freeze::None);
    // Half a second at 2 rad/s turns the box by about 1 rad, so w drops to about cos(0.5) = 0.88,
    // well under the 0.99 limit.
    world.SetAngularVelocity(box, {0.0f, 2.0f, 0.0f});
    Run(30);
    EXPECT_LT(world.Position(box).y, 1.0f);
    EXPECT_LT(std::abs(world.Rotation(box).w), 0.99f);
}

TEST_F(PhysicsWorld, KinematicAndGravitySwitchesBehaveLikeARagdollAtDeath) {
    const BodyId bone = Box({0.0f, 3.0f, 0.0f}, 2.0f, true);
    BodyDef floatingDef;
    floatingDef.Position = {3.0f, 3.0f, 0.0f};
    floatingDef.Gravity = false;
    const BodyId floating = world.CreateBody(floatingDef);
    Run(30);
    // Exact equality is intended: a kinematic body and a body without gravity must not move at all
    // when nothing pushes them.
    EXPECT_EQ(world.Position(bone).y, 3.0f);
    EXPECT_EQ(world.Position(floating).y, 3.0f);

    world.SetKinematic(bone, false);
    // The body has been motionless for 30 steps, and switching gravity on has to set it moving
    // without any further push.
    world.SetGravityEnabled(floating, true);
    EXPECT_FALSE(world.IsKinematic(bone));
    // The mass given at creation survives the kinematic phase, so the next impulse of 4 yields 4 /
    // 2 = 2 m/s.
    EXPECT_EQ(world.Mass(bone), 2.0f);
    world.ApplyImpulse(bone, {4.0f, 0.0f, 0.0f});
    EXPECT_NEAR(world.LinearVelocity(bone).x, 2.0f, 1e-5f);
    Run(30);
    EXPECT_LT(world.Position(bone).y, 2.0f);
    EXPECT_LT(world.Position(floating).y, 2.0f);

    // Back to kinematic: it stops where it is and follows SetTransform again.
    world.SetKinematic(bone, true);
    const Vector3 stopped = world.Position(bone);
    Run(10);
    EXPECT_EQ(world.Position(bone), stopped);
    EXPECT_EQ(world.LinearVelocity(bone), Vector3(0.0f));
}

TEST_F(PhysicsWorld, DestroyedIdsAreInertAndReusedSlotsGetANewGeneration) {
    EXPECT_TRUE(BodyId{}.IsNone());
    EXPECT_FALSE(world.IsValid(BodyId{}));
    const BodyId first = Box({0.0f, 0.0f, 0.0f});
    const BodyId anchor = Box({2.0f, 0.0f, 0.0f}, 1.0f, true);
    JointDef jointDef;
    jointDef.BodyA = first;
    jointDef.BodyB = anchor;
    // The pivot is a world position, here halfway between the two bodies.
    jointDef.Pivot = {1.0f, 0.0f, 0.0f};
    const JointId joint = world.CreateJoint(jointDef);
    ASSERT_TRUE(world.IsValid(joint));
    world.IgnoreContacts(first, anchor);

    world.DestroyBody(first);
    EXPECT_FALSE(world.IsValid(first));
    EXPECT_FALSE(world.IsValid(joint));  // joints go with their bodies
    EXPECT_EQ(world.BodyCount(), 1);

    const BodyId second = Box({5.0f, 5.0f, 5.0f}, 3.0f);
    // The freed slot is used again, so the index alone cannot identify a body; the changed
    // generation is what keeps the old id invalid.
    EXPECT_EQ(second.Index, first.Index);
    EXPECT_NE(second.Generation, first.Generation);
    EXPECT_FALSE(world.IsIgnoringContacts(second, anchor));  // the old body's exclusions are gone

    // Every operation through the stale id leaves the new body alone.
    world.SetTransform(first, {9.0f, 9.0f, 9.0f}, IdentityRotation());
    world.ApplyImpulse(first, {100.0f, 0.0f, 0.0f});
    world.SetKinematic(first, true);
    world.SetColliderEnabled(first, false);
    world.SetLayer(first, 3);
    world.IgnoreContacts(first, anchor);
    world.DestroyBody(first);
    EXPECT_TRUE(world.IsValid(second));
    // No step has run yet, so the new body must still have exactly the state it was created with.
    EXPECT_EQ(world.Position(second), Vector3(5.0f));
    EXPECT_EQ(world.LinearVelocity(second), Vector3(0.0f));
    EXPECT_FALSE(world.IsKinematic(second));
    EXPECT_TRUE(world.IsColliderEnabled(second));
    EXPECT_EQ(world.Layer(second), 0);
    EXPECT_EQ(world.Mass(second), 3.0f);
    // Queries through a stale id return zeros instead of the values of the body now in that slot.
    EXPECT_EQ(world.Position(first), Vector3(0.0f));
    EXPECT_EQ(world.WorldBounds(first).Extents, Vector3(0.0f));
    EXPECT_EQ(world.BodyCount(), 2);

    // A body that takes over the slot of one that was touching begins its own contact.
    const BodyId blade = Box({0.0f, 10.0f, 0.0f}, 1.0f, true);
    BodyId target = Box({0.5f, 10.0f, 0.0f}, 1.0f, true);
    Run(1);
    EXPECT_EQ(CountFor(blade, target), 1);
    // The replacement appears in the same slot and place with no step in between. Contact tracking
    // that looked only at slots would take the pair as still touching and report nothing.
    const uint32_t slot = target.Index;
    world.DestroyBody(target);
    target = Box({0.5f, 10.0f, 0.0f}, 1.0f, true);
    ASSERT_EQ(target.Index, slot);
    Run(1);
    EXPECT_EQ(CountFor(blade, target), 1);
}

TEST_F(PhysicsWorld, JointsHoldTwoFallingBodiesTogether) {
    for (const JointType type : {JointType::ConeTwist, JointType::Hinge}) {
        SCOPED_TRACE(type == JointType::ConeTwist ? "cone-twist" : "hinge");
        // Each joint type gets its own world so the first pair of legs cannot disturb the second.
        // The fixture's Run() and contact list do not apply to it, which is why contacts are read
        // directly below.
        World local;
        BodyDef groundDef;
        groundDef.Shape = ShapeDef::Box({20.0f, 0.5f, 20.0f});
        groundDef.Position = {0.0f, -0.5f, 0.0f};
        groundDef.Mass = 0.0f;
        local.CreateBody(groundDef);
        // Upper and lower leg: two capsules meeting (and overlapping) at the knee.
        BodyDef legDef;
        // The second argument is the total height including the round ends, so the end sphere
        // centres sit 0.5 / 2 - 0.1 = 0.15 m from the middle.
        legDef.Shape = ShapeDef::Capsule(0.1f, 0.5f);
        legDef.Mass = 3.0f;
        legDef.Position = {0.0f, 3.25f, 0.0f};
        const BodyId upper = local.CreateBody(legDef);
        legDef.Position = {0.0f, 2.78f, 0.0f};  // end spheres 0.17 apart with radius 0.1: overlapping
        const BodyId lower = local.CreateBody(legDef);
        JointDef knee;
        knee.Type = type;
        knee.BodyA = upper;
        knee.BodyB = lower;
        knee.Pivot = {0.0f, 3.0f, 0.0f};
        // The hinge turns about the sideways x axis as a knee does, while the cone-twist axis
        // points down along the leg.
        knee.Axis = type == JointType::Hinge ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, -1.0f, 0.0f};
        ASSERT_TRUE(local.IsValid(local.CreateJoint(knee)));

        // Stores the pivot in each body's own space before anything moves: 0.25 m below the upper
        // leg's centre and 0.22 m above the lower one's. Turned back into world space after each
        // step, the two points should coincide, and their distance is how far the joint has been
        // pulled apart.
        const Vector3 pivotInUpper = glm::inverse(local.Rotation(upper)) * (knee.Pivot - local.Position(upper));
        const Vector3 pivotInLower = glm::inverse(local.Rotation(lower)) * (knee.Pivot - local.Position(lower));
        int kneeContacts = 0;
        float worstGap = 0.0f;
        for (int i = 0; i < 180; ++i) {
            local.Step(Dt);
            for (const Contact& c : local.Contacts())
                kneeContacts += (c.BodyA == upper || c.BodyB == upper) && (c.BodyA == lower || c.BodyB == lower);
            const Vector3 a = local.Position(upper) + local.Rotation(upper) * pivotInUpper;
            const Vector3 b = local.Position(lower) + local.Rotation(lower) * pivotInLower;
            // The largest gap is kept, because the landing can stretch the joint briefly and a
            // check at the end would miss it.
            worstGap = std::max(worstGap, glm::length(a - b));
        }
        EXPECT_LT(worstGap, 0.05f);
        EXPECT_LT(local.Position(upper).y, 1.0f);  // they did fall, together, onto the ground
        EXPECT_EQ(kneeContacts, 0);  // jointed limbs do not collide with each other
    }
}

TEST_F(PhysicsWorld, RaycastFindsTheClosestEnabledColliderOnTheMaskedLayers) {
    LayerTable layers;
    const int character = layers.Add("Character");
    world.SetLayers(layers);
    const BodyId ground = Ground();
    BodyDef def;
    def.Shape = ShapeDef::Sphere(0.5f);
    def.Mass = 0.0f;
    def.Position = {0.0f, 2.0f, 0.0f};
    def.Layer = character;
    const BodyId head = world.CreateBody(def);

    // The direction has length 2 on purpose. The hit on the sphere's top at y = 2.5 must still be
    // reported 10 - 2.5 = 7.5 m away, so distances are in world units and not multiples of the
    // direction.
    const auto hit = world.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, 20.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->Body, head);
    EXPECT_NEAR(hit->Point.y, 2.5f, 1e-3f);
    EXPECT_NEAR(hit->Normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit->Distance, 7.5f, 1e-3f);

    // The mask leaves out the sphere's layer, so the ray goes through it and reaches the ground's
    // top at y = 0.
    const auto groundOnly = world.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, layers.MaskOf("Default"));
    ASSERT_TRUE(groundOnly.has_value());
    EXPECT_EQ(groundOnly->Body, ground);
    EXPECT_NEAR(groundOnly->Distance, 10.0f, 1e-3f);

    // The nearest surface is 7.5 m away, beyond the 5 m limit.
    EXPECT_FALSE(world.Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f).has_value());  // too short
    world.SetTransform(head, {4.0f, 2.0f, 0.0f}, IdentityRotation());  // moved between steps: seen at once
    EXPECT_EQ(world.Raycast({4.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f)->Body, head);
    world.SetColliderEnabled(head, false);
    EXPECT_EQ(world.Raycast({4.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f)->Body, ground);
}

TEST_F(PhysicsWorld, CollideMatrixFiltersPairsByLayer) {
    LayerTable layers;
    const int weapon = layers.Add("Weapon");
    const int character = layers.Add("Character");
    // Only weapon against character is switched off; weapon against weapon still collides, which
    // the second sword checks.
    layers.SetCollides(weapon, character, false);
    world.SetLayers(layers);

    BodyDef def;
    def.Kinematic = true;
    def.Layer = weapon;
    const BodyId sword = world.CreateBody(def);
    def.Layer = character;
    def.Position = {0.5f, 0.0f, 0.0f};
    const BodyId body = world.CreateBody(def);
    def.Layer = weapon;
    def.Position = {-0.5f, 0.0f, 0.0f};
    const BodyId otherSword = world.CreateBody(def);
    Run(3);
    EXPECT_EQ(CountFor(sword, body), 0);
    EXPECT_EQ(CountFor(sword, otherSword), 1);

    layers.SetCollides(weapon, character, true);
    world.SetLayers(layers);  // existing bodies pick the change up
    // No body has moved since the pair was filtered out, so the begin must come from the changed
    // matrix alone.
    Run(1);
    EXPECT_EQ(CountFor(sword, body), 1);

    // The pair is allowed to collide before and after this change, so moving the body to another
    // layer must not restart its contact.
    world.SetLayer(body, weapon);
    EXPECT_EQ(world.Layer(body), weapon);
    Run(1);
    EXPECT_EQ(CountFor(sword, body), 1);  // still touching: no second begin
}

TEST_F(PhysicsWorld, CompoundAndCapsuleShapesCollideWhereTheirPartsAre) {
    BodyDef def;
    def.Kinematic = true;
    // The capsule spans y = 0 to 1 with radius 0.2, and the bar spans y = 1.1 to 1.3 and x = -0.3
    // to 0.3. The combined bounds take their bottom from the capsule and their top and width from
    // the bar.
    def.Compound = {ShapeDef::Capsule(0.2f, 1.0f, {0.0f, 0.5f, 0.0f}),
                    ShapeDef::Box({0.3f, 0.1f, 0.1f}, {0.0f, 1.2f, 0.0f})};
    const BodyId torso = world.CreateBody(def);
    const Bounds bounds = world.WorldBounds(torso);
    EXPECT_NEAR(bounds.Min().y, 0.0f, 1e-3f);
    EXPECT_NEAR(bounds.Max().y, 1.3f, 1e-3f);
    EXPECT_NEAR(bounds.Max().x, 0.3f, 1e-3f);

    const BodyId probe = world.CreateBody([] {
        BodyDef p;
        p.Kinematic = true;
        p.Shape = ShapeDef::Sphere(0.05f);
        // The probe reaches in to x = 0.28 - 0.05 = 0.23, which is inside the compound's bounds
        // but 3 cm outside the capsule. A test against the bounds alone would wrongly report a
        // contact.
        p.Position = {0.28f, 0.5f, 0.0f};  // beside the capsule, level with the arm-less waist
        return p;
    }());
    Run(2);
    EXPECT_EQ(CountFor(torso, probe), 0);
    world.SetTransform(probe, {0.28f, 1.2f, 0.0f}, IdentityRotation());  // inside the cross-bar
    Run(1);
    EXPECT_EQ(CountFor(torso, probe), 1);
}

TEST_F(PhysicsWorld, BadDefinitionsAreLoggedAndCreateNothing) {
    // Captures the log so the messages can be checked below. Their full wording is part of the
    // test, so rewording one in the engine means updating it here.
    LogCapture log;
    BodyDef negative;
    negative.Mass = -1.0f;
    EXPECT_TRUE(world.CreateBody(negative).IsNone());
    BodyDef flat;
    flat.Shape = ShapeDef::Box({1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(world.CreateBody(flat).IsNone());
    BodyDef badLayer;
    // Layers are numbered 0 to 31, so 32 is the first invalid value.
    badLayer.Layer = 32;
    EXPECT_TRUE(world.CreateBody(badLayer).IsNone());
    // A default definition names no bodies, so there is nothing to join.
    EXPECT_TRUE(world.CreateJoint(JointDef{}).IsNone());
    world.Step(0.0f);
    EXPECT_EQ(world.BodyCount(), 0);
    EXPECT_TRUE(log.Contains(LogSeverity::Error,
                             "Physics World.CreateBody: mass must be 0 (static) or positive kilograms, got -1; no body "
                             "was created."));
    EXPECT_TRUE(log.Contains(LogSeverity::Error,
                             "Physics World.CreateBody: box half extents must be positive, got (1, 0, 1); no body was "
                             "created."));
    EXPECT_TRUE(log.Contains(LogSeverity::Error,
                             "Physics World.CreateBody: layer must be 0..31, got 32; no body was created."));
    EXPECT_TRUE(
        log.Contains(LogSeverity::Error,
                     "Physics World.CreateJoint: a joint needs two different live bodies; no joint was created."));
    EXPECT_TRUE(log.Contains(LogSeverity::Error,
                             "Physics World.Step: the fixed delta must be a positive number of seconds (usually 1/60), "
                             "got 0."));
}

TEST(LayerTable, NamesIndicesMasksAndCollideMatrix) {
    LayerTable layers;
    EXPECT_EQ(layers.IndexOf("Default"), 0);
    EXPECT_EQ(layers.Add("Weapon"), 1);
    EXPECT_EQ(layers.Add("Character"), 2);
    // Adding a name that exists returns its index and takes no new slot, which is why the count
    // stays at 3.
    EXPECT_EQ(layers.Add("Weapon"), 1);
    EXPECT_EQ(layers.Count(), 3);
    EXPECT_EQ(layers.IndexOf("Ragdoll"), -1);
    EXPECT_EQ(layers.NameOf(2), "Character");
    EXPECT_EQ(layers.NameOf(3), "");
    EXPECT_EQ(layers.NameOf(-1), "");
    // A mask has one bit per layer: index 2 gives 1 << 2 = 4. An unknown name gives an empty mask.
    EXPECT_EQ(layers.MaskOf("Character"), 4u);
    EXPECT_EQ(layers.MaskOf("Ragdoll"), 0u);

    EXPECT_TRUE(layers.Collides(1, 2));
    EXPECT_TRUE(layers.Collides(31, 31));  // every pair collides until switched off
    // Set with the indices as (2, 1) and read back both ways, because the matrix has to stay
    // symmetric.
    layers.SetCollides(2, 1, false);
    EXPECT_FALSE(layers.Collides(1, 2));
    EXPECT_FALSE(layers.Collides(2, 1));
    EXPECT_TRUE(layers.Collides(1, 1));
    // All bits are set except bit 2, the value 4, for layer 2; the mask of layer 2 lacks bit 1,
    // the value 2, in turn.
    EXPECT_EQ(layers.CollideMask(1), ~4u);
    EXPECT_EQ(layers.CollideMask(2), ~2u);
    layers.SetCollides(1, 40, false);  // out of range: ignored
    EXPECT_FALSE(layers.Collides(1, 40));
    EXPECT_EQ(layers.CollideMask(40), 0u);

    LogCapture log;
    EXPECT_EQ(layers.Add(""), -1);
    // Fills the free indices 3 to 31, so each name carries its own index and the table is full for
    // the next call.
    for (int i = layers.Count(); i < LayerTable::MaxLayers; ++i) EXPECT_EQ(layers.Add("L" + std::to_string(i)), i);
    EXPECT_EQ(layers.Add("OneTooMany"), -1);
    EXPECT_EQ(layers.IndexOf("L31"), 31);
    // The literal is unsigned so that shifting into the top bit is well defined.
    EXPECT_EQ(layers.MaskOf("L31"), 1u << 31);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "LayerTable.Add: a layer needs a non-empty name."));
    EXPECT_TRUE(log.Contains(LogSeverity::Error,
                             "LayerTable.Add: cannot add layer \"OneTooMany\", all 32 layers are taken; reuse an "
                             "existing layer."));
}

// A blade 4 cm thick swung 60 cm in one step passes through a crossing blade between two steps.
// Swept, it reports the contact it passed through, once; unswept it misses; a body moved by a
// teleport (not posed in the step before) is not swept across the gap. The sweep starts from the
// pose the step began with however the blade got there: given the same pose again before the swing
// (which leaves Bullet alone), made dynamic and kinematic again, or moved through SetTransforms.
TEST_F(PhysicsWorld, ContinuousBladesReportTheBladesTheyPassedThroughBetweenSteps) {
    enum class Swing { Once, AfterTheSamePose, AfterAMotionSwitch, Batched };
    struct Case {
        const char* Name;
        bool Continuous;
        // When false, the blade is not posed during the steps before the swing, which makes its
        // move count as a teleport.
        bool PosedEveryStep;
        Swing How;
        int ExpectedBegins;
    };
    const Case cases[] = {
        {"swept", true, true, Swing::Once, 1},
        {"not swept", false, true, Swing::Once, 0},
        {"teleported after a gap", true, false, Swing::Once, 0},
        {"posed where it was, then swung in the same step", true, true, Swing::AfterTheSamePose, 1},
        {"made dynamic and kinematic again before the swing", true, true, Swing::AfterAMotionSwitch, 1},
        {"swung through SetTransforms", true, true, Swing::Batched, 1},
    };
    // At both ends of the swing the blade's near side is 0.3 - 0.02 = 0.28 m from the centre of
    // the guard, whose own side is at 0.02. That leaves 0.26 m of air, so neither end pose
    // overlaps and only a sweep can find the contact.
    const Vector3 before{-0.3f, 1.0f, 0.0f};
    const Vector3 after{0.3f, 1.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        seen.clear();
        BodyDef blade;
        blade.Shape = ShapeDef::Box({0.02f, 0.5f, 0.02f});
        blade.Mass = 1.0f;
        blade.Kinematic = true;
        blade.Gravity = false;
        blade.Continuous = c.Continuous;
        blade.Position = before;
        const BodyId swung = world.CreateBody(blade);
        BodyDef guard = blade;
        // The guard is not continuous, so a reported contact can only come from the swung blade's
        // own sweep.
        guard.Continuous = false;
        // The bar runs along z while the blade stands along y, so the two cross at x = 0, y = 1.
        guard.Shape = ShapeDef::Box({0.02f, 0.02f, 0.5f});
        guard.Position = {0.0f, 1.0f, 0.0f};
        const BodyId held = world.CreateBody(guard);
        // Lets some steps pass so that the blade has a history, posed or not, before it swings.
        for (int step = 0; step < 3; ++step) {
            if (c.PosedEveryStep) world.SetTransform(swung, before, IdentityRotation());
            Run(1);
        }
        switch (c.How) {
            case Swing::Once:
                world.SetTransform(swung, after, IdentityRotation());  // through the guard in one step
                break;
            case Swing::AfterTheSamePose:
                world.SetTransform(swung, before, IdentityRotation());
                world.SetTransform(swung, after, IdentityRotation());
                break;
            case Swing::AfterAMotionSwitch:
                // No step runs while the blade is dynamic, so it does not move; the switch must
                // not make it lose the pose its sweep starts from.
                world.SetKinematic(swung, false);
                world.SetKinematic(swung, true);
                world.SetTransform(swung, after, IdentityRotation());
                break;
            case Swing::Batched: {
                // The guard is given its current pose in the same batch, which must not hide the
                // contact with it.
                const BodyPose poses[] = {{held, guard.Position, IdentityRotation()},
                                          {swung, after, IdentityRotation()}};
                world.SetTransforms(poses);
                break;
            }
        }
        Run(1);
        // The sweep only detects: the blade still ends exactly where it was posed.
        EXPECT_EQ(world.Position(swung), after);
        // Holding the end pose for more steps shows that a contact found by sweeping is reported
        // only once.
        for (int step = 0; step < 3; ++step) {
            world.SetTransform(swung, after, IdentityRotation());
            Run(1);
        }
        EXPECT_EQ(CountFor(swung, held), c.ExpectedBegins);
        if (c.ExpectedBegins == 1) {
            const auto contact = std::find_if(seen.begin(), seen.end(),
                                              [&](const Contact& k) { return k.BodyA == swung || k.BodyB == swung; });
            ASSERT_NE(contact, seen.end());
            // The point must be near the guard at x = 0 and not at the blade's end position of x =
            // 0.3.
            EXPECT_NEAR(contact->PointOnA.x, 0.0f, 0.05f) << "the point is where the blades met";
        }
        world.DestroyBody(swung);
        world.DestroyBody(held);
    }
}
