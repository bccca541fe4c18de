/*
 * Steps particle effects by hand in fixed frames and checks how many particles live, where they
 * fly and how they look. Burst supplies settings with a known lifetime and seed, Make puts them on
 * a new object, and Step advances the effect without the runtime. This makes counts predictable:
 * frames convert directly to seconds, and seconds to emitted or expired particles. The last two
 * tests hand the stepping to a ParticleSystem in the runtime, to cover game time, inactive objects
 * and automatic destruction.
 */
#include "engine/graphics/ParticleEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace Engine;

namespace {

constexpr float Dt = 1.0f / 60.0f;

// Minimum and maximum lifetime are equal, so all particles of a burst die together. The effect
// waits for Play, and the fixed seed makes each run repeatable. Tests override single fields for
// what they examine.
ParticleSettings Burst(int count, float lifetime = 0.5f) {
    ParticleSettings s;
    s.BurstCount = count;
    s.LifetimeMin = s.LifetimeMax = lifetime;
    s.Duration = 0.1f;
    s.PlayOnCreate = false;
    s.Seed = 7;
    return s;
}

class ParticleEffectTest : public testing::Test {
protected:
    // The object is positioned before the component is added, and the settings arrive afterwards,
    // so the component first exists with its defaults.
    ParticleEffect& Make(const ParticleSettings& settings, Vector3 at = Vector3(0.0f)) {
        GameObject& object = GameObject::Create("Effect");
        object.GetTransform().SetPosition(at);
        auto& effect = object.AddComponent<ParticleEffect>();
        effect.SetSettings(settings);
        return effect;
    }
    // Calls Simulate directly, so neither the time scale nor a system has an influence on the
    // result.
    static void Step(ParticleEffect& effect, int frames) {
        for (int i = 0; i < frames; ++i) effect.Simulate(Dt);
    }

    Runtime runtime;
};

}  // namespace

TEST_F(ParticleEffectTest, BurstLeavesAtTheFirstStepAndTheEffectEndsWhenItsParticlesDie) {
    auto& effect = Make(Burst(25, 0.5f));
    EXPECT_FALSE(effect.IsPlaying());
    effect.Play();
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_EQ(effect.AliveCount(), 0);  // nothing until the effect is stepped
    effect.GetTransform().SetPosition({4, 5, 6});  // placed after spawning, as effects are
    effect.Simulate(Dt);
    ASSERT_EQ(effect.AliveCount(), 25);
    for (const Particle& p : effect.Particles()) EXPECT_LT(glm::distance(p.Position, Vector3(4, 5, 6)), 1e-4f);

    Step(effect, 20);  // past the 0.1 s cycle, before the 0.5 s lifetime
    EXPECT_EQ(effect.AliveCount(), 25);
    // Emission ends with the 0.1 s cycle, but the effect counts as playing until its last particle
    // is gone.
    EXPECT_FALSE(effect.IsEmitting());
    EXPECT_TRUE(effect.IsPlaying());
    Step(effect, 12);  // 33 steps = 0.55 s
    EXPECT_EQ(effect.AliveCount(), 0);
    EXPECT_FALSE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, StopEndsEmissionButLetsParticlesLiveOut) {
    ParticleSettings s = Burst(0, 1.0f);
    s.Rate = 60.0f;
    s.Duration = 5.0f;
    auto& effect = Make(s);
    effect.Play();
    Step(effect, 30);
    // A lifetime of 1 s is longer than the 0.5 s simulated, so none of the 30 has died yet.
    EXPECT_EQ(effect.AliveCount(), 30);  // one a frame at 60 per second
    effect.Stop();
    // After an explicit Stop the effect no longer counts as playing, even though 30 particles are
    // still alive.
    EXPECT_FALSE(effect.IsPlaying());
    // 70 steps are about 1.17 s, more than the full lifetime of the youngest particle.
    Step(effect, 70);
    EXPECT_EQ(effect.AliveCount(), 0);  // all died, none new
    effect.Play();  // a fresh play starts a new cycle
    Step(effect, 6);
    EXPECT_EQ(effect.AliveCount(), 6);
}

TEST_F(ParticleEffectTest, ClearRemovesParticlesAndKeepsPlaying) {
    ParticleSettings s = Burst(10, 2.0f);
    s.Rate = 30.0f;
    s.Duration = 5.0f;
    auto& effect = Make(s);
    effect.Play();
    Step(effect, 10);
    // The burst gives 10 and the rate adds about 5 in ten steps, so both sources are at work
    // before the clear.
    EXPECT_GT(effect.AliveCount(), 10);
    effect.Clear();
    EXPECT_EQ(effect.AliveCount(), 0);
    EXPECT_TRUE(effect.IsPlaying());
    Step(effect, 60);
    // One second at 30 per second gives 30, and none has reached its 2 s lifetime. A repeated
    // burst would make it 40.
    EXPECT_EQ(effect.AliveCount(), 30);  // the rate goes on; the burst is not repeated
}

TEST_F(ParticleEffectTest, StopClearPlayRestartsTheBurst) {
    // The confetti launch: stop, clear and play again fires a full burst at once.
    auto& effect = Make(Burst(40, 3.0f));
    effect.Play();
    Step(effect, 5);
    effect.Play();  // playing already: no second burst
    Step(effect, 1);
    EXPECT_EQ(effect.AliveCount(), 40);
    effect.Stop();
    // Without this the first 40 particles, which live 3 s, would still be there and the count
    // would be 80.
    effect.Clear();
    effect.Play();
    Step(effect, 1);
    EXPECT_EQ(effect.AliveCount(), 40);
}

TEST_F(ParticleEffectTest, LoopingRepeatsTheBurstEveryCycle) {
    ParticleSettings s = Burst(5, 10.0f);
    s.Looping = true;
    s.Duration = 0.5f;
    auto& effect = Make(s);
    effect.Play();
    Step(effect, 1);
    EXPECT_EQ(effect.AliveCount(), 5);
    // Cycles start at 0, 0.5 and 1.0 s, so 61 steps cover three bursts of 5. The 10 s lifetime
    // keeps all of them alive.
    Step(effect, 60);  // one more second: two more cycles started
    EXPECT_EQ(effect.AliveCount(), 15);
    EXPECT_TRUE(effect.IsPlaying());
}

TEST_F(ParticleEffectTest, PoolIsFixedAndCapsTheParticles) {
    ParticleSettings s = Burst(50, 1.0f);
    s.MaxParticles = 12;
    auto& effect = Make(s);
    effect.Play();
    Step(effect, 1);
    EXPECT_EQ(effect.AliveCount(), 12);

    // A looping effect's pool does not move however long it plays: no allocation once warm.
    ParticleSettings loop = Burst(30, 0.4f);
    loop.Looping = true;
    loop.Rate = 50.0f;
    loop.Duration = 0.3f;
    auto& looping = Make(loop);
    looping.Play();
    Step(looping, 2);
    // The address is taken after two steps, when the pool has been set up; a later change would
    // mean that it was allocated again.
    const Particle* pool = looping.Particles().data();
    for (int i = 0; i < 600; ++i) {
        looping.Simulate(Dt);
        ASSERT_LE(looping.AliveCount(), loop.PoolSize());
        // The address is compared only while there are particles, since an empty list need not
        // give a meaningful pointer.
        if (looping.AliveCount() > 0) {
            ASSERT_EQ(looping.Particles().data(), pool);
        }
    }
    // A lifetime of 0.4 s outlasts the 0.3 s cycle, so successive bursts overlap and more than one
    // burst is alive.
    EXPECT_GT(looping.AliveCount(), 30);
}

TEST_F(ParticleEffectTest, SameSeedGivesTheSameParticles) {
    ParticleSettings s = Burst(20, 1.0f);
    s.SpeedMin = 1.0f;
    s.SpeedMax = 5.0f;
    s.SpreadAngle = 60.0f;
    s.ShapeRadius = 0.3f;
    s.Palette = {Color::Red(), Color::Green(), Color::White()};
    s.SizeJitter = 0.5f;
    auto& a = Make(s);
    auto& b = Make(s);
    // The first two effects were made with seed 7, and only the third gets 8.
    s.Seed = 8;
    auto& c = Make(s);
    // The effects run one after another, so a and b can match only if each draws from its own
    // random sequence.
    for (ParticleEffect* e : {&a, &b, &c}) {
        e->Play();
        Step(*e, 10);
    }
    ASSERT_EQ(a.AliveCount(), b.AliveCount());
    bool differs = false;
    for (int i = 0; i < a.AliveCount(); ++i) {
        EXPECT_EQ(a.Particles()[i].Position, b.Particles()[i].Position);
        EXPECT_EQ(a.Particles()[i].Velocity, b.Particles()[i].Velocity);
        EXPECT_EQ(a.Particles()[i].Tint, b.Particles()[i].Tint);
        EXPECT_EQ(a.Particles()[i].SizeScale, b.Particles()[i].SizeScale);
        differs = differs || a.Particles()[i].Position != c.Particles()[i].Position;
    }
    EXPECT_TRUE(differs);
}

TEST_F(ParticleEffectTest, ParticlesFlyInsideTheConeAndFallWithGravityAndDrag) {
    ParticleSettings s = Burst(200, 5.0f);
    s.SpeedMin = s.SpeedMax = 2.0f;
    s.Direction = {0, 0, 1};
    s.SpreadAngle = 20.0f;
    s.Gravity = Vector3(0.0f);
    auto& effect = Make(s);
    // The cone follows the effect's rotation: local +z turned to world +x.
    effect.GetTransform().SetRotation(EulerDegrees({0, 90, 0}));
    effect.Play();
    effect.Simulate(Dt);
    for (const Particle& p : effect.Particles()) {
        EXPECT_NEAR(glm::length(p.Velocity), 2.0f, 1e-4f);
        // Rounding can push the dot product slightly above 1, where acos gives NaN, hence the
        // clamp. The spread is measured from the axis to the edge of the cone, with a little slack
        // for float error.
        EXPECT_LE(glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(p.Velocity), Axis::Right), -1.0f, 1.0f))),
                  20.01f);
    }

    // Free fall from rest for one second, then settling at |g| / drag with drag.
    ParticleSettings fall = Burst(1, 10.0f);
    fall.SpeedMin = fall.SpeedMax = 0.0f;
    fall.Gravity = {0, -10, 0};
    auto& dropped = Make(fall);
    dropped.Play();
    Step(dropped, 61);  // the first step emits; 60 more move it for one second
    EXPECT_NEAR(dropped.Particles()[0].Velocity.y, -10.0f, 1e-3f);
    // Half of 10 times one second squared is 5. Adding up discrete steps can miss this by about 10
    // / 60 / 2 = 0.083, which the tolerance allows for.
    EXPECT_NEAR(dropped.Particles()[0].Position.y, -5.0f, 0.1f);

    fall.Drag = 2.0f;
    auto& floating = Make(fall);
    floating.Play();
    Step(floating, 400);
    // 10 / 2 = 5 is where drag balances gravity. 400 steps are about 6.7 s, long enough to settle
    // and still within the 10 s lifetime.
    EXPECT_NEAR(floating.Particles()[0].Velocity.y, -5.0f, 0.2f);
}

TEST_F(ParticleEffectTest, ColourAndSizeFollowTheParticlesAge) {
    ParticleSettings s = Burst(1, 1.0f);
    s.StartColor = {1, 0, 0, 1};
    s.EndColor = {0, 0, 1, 0};
    s.StartSize = 0.4f;
    s.EndSize = 0.0f;
    // A palette with a single entry leaves nothing to chance: the tint is this grey.
    s.Palette = {{0.5f, 0.5f, 0.5f, 1.0f}};
    auto& effect = Make(s);
    effect.Play();
    Step(effect, 31);  // emitted at the first step, 0.5 s old after 30 more
    const Particle& p = effect.Particles()[0];
    const Color c = effect.ColorOf(p);
    // Halfway through its life red has faded from 1 to 0.5, and the tint of 0.5 halves it again to
    // 0.25. Alpha is 0.5 times the tint's 1.
    EXPECT_NEAR(c.r, 0.25f, 1e-3f);
    EXPECT_NEAR(c.b, 0.25f, 1e-3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
    EXPECT_NEAR(effect.SizeOf(p), 0.2f, 1e-3f);
}

TEST_F(ParticleEffectTest, SystemStepsActiveEffectsOnGameTime) {
    ParticleSystem system;
    runtime.AddSystem(system);
    ParticleSettings s = Burst(0, 10.0f);
    s.Rate = 60.0f;
    s.Duration = 100.0f;
    s.PlayOnCreate = true;
    auto& effect = Make(s);
    runtime.RunFrames(30, Dt);
    EXPECT_EQ(effect.AliveCount(), 30);  // played on creation, stepped by the system
    // The time scale is global, so it is set back to 1 below before the inactive case and any
    // later test.
    Time::SetTimeScale(0.0f);
    runtime.RunFrames(30, Dt);
    EXPECT_EQ(effect.AliveCount(), 30);  // paused game time: nothing moves
    Time::SetTimeScale(1.0f);
    effect.GetGameObject().SetActive(false);
    runtime.RunFrames(30, Dt);
    EXPECT_EQ(effect.AliveCount(), 30);  // an inactive effect is not stepped
    runtime.RemoveSystem(system);
}

TEST_F(ParticleEffectTest, DestroyWhenDoneRemovesTheObjectAfterTheLastParticle) {
    ParticleSystem system;
    runtime.AddSystem(system);
    ParticleSettings s = Burst(3, 0.2f);
    s.DestroyWhenDone = true;
    auto& effect = Make(s);
    // The handle does not keep the object alive; it turns false once the object is destroyed,
    // which makes it usable where the effect reference no longer is.
    Ref<GameObject> object = &effect.GetGameObject();
    effect.Play();
    runtime.RunFrames(5, Dt);
    EXPECT_TRUE(object);
    // 25 frames are about 0.42 s, past both the 0.1 s cycle and the 0.2 s lifetime, whereas the
    // first 5 frames reached only 0.08 s.
    runtime.RunFrames(20, Dt);
    EXPECT_FALSE(object);
    runtime.RemoveSystem(system);
}
