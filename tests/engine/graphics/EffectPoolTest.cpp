// One-shot effects come from a pool: a spawn reuses an instance that has finished playing, an
// instance goes back once its effects are done, and one destroyed with its parent is forgotten.

#include "engine/graphics/EffectPool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/ParticleEffect.h"

using namespace Engine;

namespace {
constexpr float Dt = 1.0f / 60.0f;

class EffectPoolTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterGraphicsComponents();
        runtime.AddSystem(particles);
    }
    void TearDown() override { runtime.RemoveSystem(particles); }

    // A spark of 0.2 s: a burst whose particles live 0.1 s.
    const nlohmann::json spark = nlohmann::json::parse(R"({"name": "Spark", "components": [
        {"type": "ParticleEffect", "duration": 0.2, "burst": 5, "lifetime": 0.1, "playOnCreate": true}]})");
    Runtime runtime;
    ParticleSystem particles;
};
}  // namespace

TEST_F(EffectPoolTest, FinishedInstancesAreReusedAndGoBackToThePool) {
    GameObject& blade = GameObject::Create("Blade");
    GameObject* first = EffectPool::Spawn(spark, "Spark", {1, 2, 3}, &blade.GetTransform());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTransform().Parent(), &blade.GetTransform());
    EXPECT_EQ(first->GetTransform().Position(), Vector3(1, 2, 3));
    // Still playing: a second spark needs an instance of its own.
    GameObject* second = EffectPool::Spawn(spark, "Spark", {0, 0, 0}, &blade.GetTransform());
    EXPECT_NE(second, first);
    EXPECT_EQ(EffectPool::InstanceCount(runtime.GetScene(), spark), 2u);

    runtime.RunFrames(30, Dt);  // both have played out
    EXPECT_NE(first->GetTransform().Parent(), &blade.GetTransform()) << "back in the pool";
    EXPECT_FALSE(first->ActiveSelf());

    GameObject* reused = EffectPool::Spawn(spark, "Spark", {4, 5, 6}, &blade.GetTransform());
    EXPECT_TRUE(reused == first || reused == second);
    EXPECT_EQ(EffectPool::InstanceCount(runtime.GetScene(), spark), 2u) << "nothing new was built";
    EXPECT_TRUE(reused->ActiveSelf());
    EXPECT_EQ(reused->GetTransform().Position(), Vector3(4, 5, 6));
    EXPECT_TRUE(reused->GetComponent<ParticleEffect>()->IsPlaying()) << "played again from the start";
}

TEST_F(EffectPoolTest, AnInstanceDestroyedWithItsParentIsForgotten) {
    GameObject& body = GameObject::Create("Body");
    ASSERT_NE(EffectPool::Spawn(spark, "Spark", {0, 0, 0}, &body.GetTransform()), nullptr);
    GameObject::DestroyImmediate(&body);  // the fighter went before its blood had played out
    runtime.RunFrames(2, Dt);
    GameObject& other = GameObject::Create("Other");
    ASSERT_NE(EffectPool::Spawn(spark, "Spark", {0, 0, 0}, &other.GetTransform()), nullptr);
    EXPECT_EQ(EffectPool::InstanceCount(runtime.GetScene(), spark), 1u)
        << "the lost instance was dropped, a new one built";
}
