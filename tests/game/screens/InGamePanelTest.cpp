// The in-level panel in a real headless game: what it shows at a level's start, the first tap,
// the duel indicators bound to the level's duels while it is open, and let go when it closes.

#include "game/screens/hud/InGamePanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/play/combat/CombatController.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/StageController.h"
#include "game/screens/hud/CurrencyElement.h"
#include "game/loop/GameSession.h"
#include "game/loop/InGameController.h"
#include "tests/game/loop/SessionFixture.h"

using Game::Scripts::Controllers::GameSession;
using Game::Scripts::Views::InGamePanel;

namespace {
constexpr float Dt = 1.0f / 60.0f;

class InGamePanelTest : public GameTests::SessionFixture {
protected:
    InGamePanelTest() : SessionFixture("parry-hud") {}
    template <class Done>
    static bool RunUntil(GameSession& session, Done done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            session.Frame(Dt);
        }
        return done();
    }
    static InGamePanel* Panel(GameSession& session) {
        for (InGamePanel* panel : session.GetRuntime().GetScene().FindAll<InGamePanel>(true)) return panel;
        return nullptr;
    }
};
}  // namespace

TEST_F(InGamePanelTest, OpensWithTheLevelAndTapHintFollowsTheDuelsAndLetsGoWhenClosed) {
    GameSession session({_dir, 3, 1});
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    InGamePanel* panel = Panel(session);
    ASSERT_NE(panel, nullptr) << "the interface scene holds the in-level panel";
    ASSERT_TRUE(RunUntil(
        session, [&] { return panel->GetGameObject().ActiveInHierarchy(); }, 600));

    Engine::Transform& root = panel->GetTransform();
    auto* level = root.Find("LevelText")->Owner().GetComponent<Engine::UI::Text>();
    Engine::GameObject& hint = root.Find("TapToStart")->Owner();
    EXPECT_EQ(level->GetText(), "LEVEL 1");
    EXPECT_TRUE(hint.ActiveSelf());
    Game::Scripts::Behaviours::CombatController* combat = session.CurrentLevel()->GetCombatController();
    ASSERT_NE(combat, nullptr);
    EXPECT_EQ(panel->ParryDirection()->CombatController(), combat);
    EXPECT_EQ(panel->HitTimer().CombatController(), combat);

    // The first tap, through the engine's input like a finger, once the fade has lifted (a
    // press on the fade image is a press on the interface, which the swipe input ignores).
    ASSERT_TRUE(RunUntil(
        session,
        [&] {
            auto* stage = session.CurrentLevel()->ActiveStage();
            return !Engine::Input::IsOverUi({540, 700}) && stage && stage->IsWaitingForTap();
        },
        600));
    EXPECT_TRUE(hint.ActiveSelf());
    Engine::Input::QueuePointerDown({540, 700});
    session.Frame(Dt);
    Engine::Input::QueuePointerUp({540, 700});
    session.Frame(Dt);
    EXPECT_FALSE(hint.ActiveSelf());

    // The duel's arrow shows the attack's way; the player here never parries, so the level is lost.
    ASSERT_TRUE(RunUntil(
        session, [&] { return panel->ParryDirection()->ActiveCombat() != nullptr; }, 60 * 60));
    auto duel = panel->ParryDirection()->ActiveCombat();
    ASSERT_TRUE(RunUntil(
        session, [&] { return duel->AttackDeclared(); }, 60 * 10));
    EXPECT_EQ(panel->parryDirectionIndicatorElement->ShownDirection(), static_cast<int>(duel->AttackDirection()));
    EXPECT_TRUE(panel->HitTimer().Element()->TimerShown());

    ASSERT_TRUE(RunUntil(
        session, [&] { return !panel->GetGameObject().ActiveInHierarchy(); }, 60 * 60));
    EXPECT_EQ(panel->ParryDirection()->CombatController(), nullptr) << "unbound on close";
    EXPECT_EQ(panel->HitTimer().CombatController(), nullptr);
    EXPECT_EQ(panel->HitTimer().ActiveCombat(), nullptr);
    EXPECT_EQ(panel->parryDirectionIndicatorElement->ShownDirection(), -1);
}
