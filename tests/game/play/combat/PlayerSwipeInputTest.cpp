// Swipes reach the player through the engine's input layer (a scripted pointer, the input
// system and the swipe input component), as a finger would, around the moment a duel is
// announced: a press that began before the player listened counts from where the pointer was
// when it began listening.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/input/InputController.h"
#include "tests/game/play/combat/DuelFixture.h"

using namespace Game::Scripts::Behaviours;
using Engine::Vector2;

namespace {

class PlayerSwipeInputTest : public GameTests::DuelFixture {
protected:
    void SetUp() override {
        runtime.AddSystem(input);
        Engine::GameObject::Create("Input").AddComponent<Game::Scripts::Controllers::InputController>();
        StartDuel(10.0f);  // a long window: only the swipe decides
        enemy = &MakeEnemy("Enemy", {0, 0, 2});
    }
    void Play(Engine::ScriptedPointer& script, float dt) {
        while (script.QueueNextFrame()) runtime.Frame(dt);
        runtime.Frame(dt);
    }
    // Announces a duel whose attack comes from `direction` (what the hint shows).
    std::shared_ptr<Combat> Announce(CombatDirection direction) {
        std::shared_ptr<Combat> combat = controller->CreateCombatRequest(enemy, player);
        controller->Attack(combat, direction);
        sent = combat->PlayerSentInput.Subscribe([this] { ++parries; });
        return combat;
    }

    Engine::Runtime runtime;
    Engine::InputSystem input;
    EnemyBehaviour* enemy = nullptr;
    Engine::Subscription sent;
    int parries = 0;
};

}  // namespace

TEST_F(PlayerSwipeInputTest, APressBeforeTheHintCountsFromWhereThePointerWasWhenThePlayerBeganListening) {
    struct Case {
        const char* Name;
        CombatDirection Attack;
        Vector2 Press;  // where the finger went down, before the duel
        Vector2 HeldAt;  // where it was when the duel was announced (moved there before it)
        Vector2 Swipe;  // the movement after the hint: the right answer to the attack
    };
    // Measured from the screen's origin (the last press the player saw: none), each of these
    // swipes would parry another way than the attack's.
    const std::vector<Case> cases = {
        {"resting, then to the right", CombatDirection::Left, {540, 960}, {540, 960}, {200, 0}},
        {"resting, then to the left", CombatDirection::Right, {540, 960}, {540, 960}, {-200, 0}},
        {"resting, then down", CombatDirection::Up, {900, 300}, {900, 300}, {0, -200}},
        {"moved early, then to the right", CombatDirection::Left, {300, 1400}, {420, 1300}, {150, 20}},
    };
    for (const float fps : {30.0f, 120.0f}) {
        const float dt = 1.0f / fps;
        const int tenth = static_cast<int>(fps / 10);  // frames in 0.1 s
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(static_cast<int>(fps)) + " fps");
            parries = 0;
            Engine::ScriptedPointer before;
            before.Press(c.Press).Hold(tenth);
            if (c.HeldAt != c.Press) before.MoveTo(c.HeldAt, tenth);
            Play(before, dt);
            ASSERT_TRUE(Engine::Input::GetMouseButton(0));

            std::shared_ptr<Combat> combat = Announce(c.Attack);
            ASSERT_EQ(player->ActiveCombat(), combat);
            Engine::ScriptedPointer after;
            after.Hold(tenth).MoveTo(c.HeldAt + c.Swipe, tenth).Release();
            Play(after, dt);

            EXPECT_EQ(parries, 1);
            EXPECT_FALSE(combat->CombatFinished()) << "a wrong parry would have ended the duel for the enemy";
            combat->CounterAttack();  // ends it for the player: the next case starts afresh
            ASSERT_TRUE(controller->Queue().empty());
        }
    }
}

TEST_F(PlayerSwipeInputTest, APressAfterTheHintCountsFromThePressAndAShortReleaseKeepsListening) {
    for (const float fps : {30.0f, 120.0f}) {
        SCOPED_TRACE(fps);
        const float dt = 1.0f / fps;
        const int tenth = static_cast<int>(fps / 10);
        parries = 0;
        // The finger rests elsewhere before the duel and lifts without a swipe after it.
        Engine::ScriptedPointer early;
        early.Press({100, 100}).Hold(tenth);
        Play(early, dt);
        std::shared_ptr<Combat> combat = Announce(CombatDirection::Right);
        Engine::ScriptedPointer script;
        script.Hold(tenth).MoveTo({105, 106}, tenth).Release();  // under the threshold: ignored
        script.Wait(tenth).Press({800, 1000}).Hold(tenth).MoveTo({600, 1030}, tenth).Release();
        Play(script, dt);
        EXPECT_EQ(parries, 1);
        EXPECT_FALSE(combat->CombatFinished());
        combat->CounterAttack();
    }
}
