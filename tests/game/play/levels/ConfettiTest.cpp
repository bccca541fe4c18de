/*
 * Launches a confetti component with two particle batches and checks when each batch starts and
 * when the end event is raised. Launch and LaunchEnd are static, so the tests reach the component
 * through its class. Time passes only as the runtime runs frames, and the checks rest on the batch
 * delays of 0 and 0.5 s plus 0.3 s after the sequence.
 */
#include "game/play/levels/ConfettiBehaviour.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/graphics/ParticleEffect.h"

using namespace Game::Scripts::Behaviours;

namespace {
class ConfettiTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.AddSystem(particles);
        auto& object = Engine::GameObject::Create("Confetti");
        confetti = &object.AddComponent<ConfettiBehaviour>();
        for (int i = 0; i < 2; ++i) {
            auto& effect =
                Engine::GameObject::Create("Burst", &object.GetTransform()).AddComponent<Engine::ParticleEffect>();
            Engine::ParticleSettings settings;
            settings.BurstCount = 10;
            // Playback must come from a launch alone, or IsPlaying would prove nothing.
            settings.PlayOnCreate = false;
            effect.SetSettings(settings);
            ConfettiBatch batch;
            batch.Delay = i == 0 ? 0.0f : 0.5f;
            batch.Confettis.emplace_back(&effect);
            confetti->AddBatch(std::move(batch));
            effects.push_back(&effect);
        }
        confetti->SetDelayAfterSequence(0.3f);
        ends = ConfettiBehaviour::LaunchEnd.Subscribe([this] { ++endCount; });
    }
    void TearDown() override { ends.Reset(); }

    Engine::Runtime runtime;
    Engine::ParticleSystem particles;
    ConfettiBehaviour* confetti = nullptr;
    std::vector<Engine::ParticleEffect*> effects;
    int endCount = 0;
    Engine::Subscription ends;
};
}  // namespace

TEST_F(ConfettiTest, BatchesPlayInOrderAndALaunchDuringASequenceRestartsIt) {
    ConfettiBehaviour::Launch();
    EXPECT_TRUE(effects[0]->IsPlaying());
    EXPECT_FALSE(effects[1]->IsPlaying()) << "the second batch waits for its delay";
    runtime.RunFrames(20);  // 0.33 s
    ConfettiBehaviour::Launch();  // restarts from the first batch
    // 40 frames, 0.67 s, have passed since the first launch but just 0.33 s since the second, so a
    // batch playing now would mean the old timer survived.
    runtime.RunFrames(20);
    EXPECT_FALSE(effects[1]->IsPlaying());
    runtime.RunFrames(20);
    EXPECT_TRUE(effects[1]->IsPlaying());
    EXPECT_EQ(endCount, 0);
    // 70 frames after the restart is 1.17 s, past 0.5 + 0.3 = 0.8 s; the previous check, at 0.67
    // s, came before it.
    runtime.RunFrames(30);
    EXPECT_EQ(endCount, 1) << "one end for the restarted sequence, none for the interrupted one";
}

TEST_F(ConfettiTest, LaunchWithoutAnEnabledConfettiDoesNothing) {
    confetti->SetEnabled(false);
    EXPECT_FALSE(ConfettiBehaviour::SceneHasConfetti());
    ConfettiBehaviour::Launch();
    runtime.RunFrames(60);
    EXPECT_FALSE(effects[0]->IsPlaying());
    EXPECT_EQ(endCount, 0);
}
