// The full-screen fade: covering and uncovering times in real time, and one fade per scene.

#include <gtest/gtest.h>

#include <optional>

#include "engine/ui/Image.h"
#include "game/loop/CrossfadeBehaviour.h"
#include "tests/game/screens/GameUiFixture.h"

using Game::Scripts::Behaviours::CrossfadeBehaviour;

namespace {

class CrossfadeTest : public GameUiTest::GameUiFixture {
protected:
    CrossfadeBehaviour& MakeFade(const char* name = "Crossfade") {
        Engine::GameObject& object = Engine::GameObject::Create(name);
        object.GetTransform().SetParent(&_canvas->GetTransform());
        object.AddComponent<Engine::UI::RectTransform>();
        object.AddComponent<Engine::UI::Image>().SetColor({0.1f, 0.1f, 0.2f, 1.0f});
        auto& fade = object.AddComponent<CrossfadeBehaviour>();
        fade.CrossfadeIn = 0.5f;
        fade.CrossfadeOut = 0.8f;
        return fade;
    }
    // Real seconds until `done` (at most 5).
    template <class Predicate>
    double RealUntil(Predicate done) {
        const double start = Engine::Time::RealTime();
        for (int i = 0; i < 300 && !done(); ++i) runtime->Frame(Dt);
        return Engine::Time::RealTime() - start;
    }
};

}  // namespace

TEST_F(CrossfadeTest, CoversAndUncoversInRealTimeAndUncoversFasterFromPartCover) {
    CrossfadeBehaviour& fade = MakeFade();
    EXPECT_FALSE(fade.GetGameObject().ActiveSelf()) << "hidden until a transition begins";
    ASSERT_EQ(CrossfadeBehaviour::Instance(), &fade);
    Engine::Time::SetTimeScale(0.1f);  // the game's slow motion does not slow the fade

    bool covered = false;
    fade.BeginTransition([&] { covered = true; });
    EXPECT_TRUE(fade.GetGameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(fade.Image()->GetColor().a, 0.0f);
    EXPECT_NEAR(RealUntil([&] { return covered; }), 0.5, 2 * Dt);
    EXPECT_FLOAT_EQ(fade.Image()->GetColor().a, 1.0f) << "the authored colour";

    // Fully covered: the whole CrossfadeOut.
    bool clear = false;
    fade.EndTransition([&] { clear = true; });
    EXPECT_NEAR(RealUntil([&] { return clear; }), 0.8, 2 * Dt);
    EXPECT_FALSE(fade.GetGameObject().ActiveSelf());

    // Half covered: half the time. A transition begun over a running one completes that one.
    covered = false;
    fade.BeginTransition([&] { covered = true; });
    Run(0.25f);
    ASSERT_NEAR(fade.Image()->GetColor().a, 0.5f, 0.05f);
    clear = false;
    fade.EndTransition([&] { clear = true; });
    EXPECT_TRUE(covered) << "the covering fade was completed, so its callback ran";
    EXPECT_NEAR(RealUntil([&] { return clear; }), 0.8, 2 * Dt) << "completing it covered the screen fully";

    // Uncovered already (alpha 0): a zero-length fade, done in the next tween step.
    fade.GetGameObject().SetActive(true);
    fade.Image()->SetColor({0.1f, 0.1f, 0.2f, 0.0f});
    clear = false;
    fade.EndTransition([&] { clear = true; });
    runtime->Frame(Dt);
    EXPECT_TRUE(clear);
    Engine::Time::SetTimeScale(1.0f);
}

TEST_F(CrossfadeTest, ASecondCrossfadeDestroysItself) {
    CrossfadeBehaviour& first = MakeFade("First");
    CrossfadeBehaviour& second = MakeFade("Second");
    Engine::Ref<Engine::GameObject> secondObject(&second.GetGameObject());
    runtime->Frame(Dt);
    EXPECT_EQ(CrossfadeBehaviour::Instance(), &first);
    EXPECT_FALSE(secondObject) << "destroyed at the end of the frame";
}
