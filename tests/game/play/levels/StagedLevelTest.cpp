// A level of two stages (three and two enemies) played from start to end. The test plays it as a
// person would, through scripted pointer input only: one tap opens the first stage, and a swipe
// answers each attack it sees announced.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/ConfettiBehaviour.h"
#include "game/play/levels/GameComponents.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/StageController.h"
#include "game/play/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;
using namespace Game::Scripts::Controllers;

namespace {
constexpr float Dt = 1.0f / 60.0f;

// Two stages, spawn points nine metres apart, one confetti burst at the end.
const char* const TwoStageLevel = R"({
    "name": "TwoStages",
    "components": [{"type": "BladeLevelBehaviour", "characterData": "Characters/CharacterData",
                    "combatController": "Combat", "stages": ["Stage_1", "Stage_2"], "playerInitialTransform": "Start"}],
    "children": [
        {"name": "Combat", "components": [{"type": "CombatController", "maxParryWaitTime": 1.6,
                                           "slowMoTimescale": 0.15, "slowMoTimescaleForTarget": 0.7}]},
        {"name": "Start"},
        {"name": "Stage_1", "position": [0, 0, 6],
         "components": [{"type": "StageController", "spawnPositions": ["Spawn_0", "Spawn_1", "Spawn_2"],
                         "playerStartPosition": "PlayerPoint"}],
         "children": [{"name": "PlayerPoint"},
                      {"name": "Spawn_0", "position": [0, 0, 10], "rotation": [0, 180, 0]},
                      {"name": "Spawn_1", "position": [0.5, 0, 19], "rotation": [0, 180, 0]},
                      {"name": "Spawn_2", "position": [-0.4, 0, 28], "rotation": [0, 180, 0]}]},
        {"name": "Stage_2", "position": [0, 0, 48],
         "components": [{"type": "StageController", "spawnPositions": ["Spawn_0", "Spawn_1"],
                         "playerStartPosition": "PlayerPoint"}],
         "children": [{"name": "PlayerPoint"},
                      {"name": "Spawn_0", "position": [0, 0, 10], "rotation": [0, 180, 0]},
                      {"name": "Spawn_1", "position": [-0.6, 0, 19], "rotation": [0, 180, 0]}]},
        {"name": "Confetti", "position": [0, 0, 52],
         "components": [{"type": "ConfettiBehaviour", "delayAfterSequence": 0.5,
                         "batches": [{"delay": 0.0, "effects": ["Burst"]}]}],
         "children": [{"name": "Burst", "template": "Effects/Confetti_Burst"}]}]})";

// Answers through the input layer what it sees: taps a second after the first stage starts
// waiting, and swipes at each declared attack after a reaction time, the wrong way in duel
// `loseDuel` (counted from 0 over the level).
class ScriptedPlayer {
public:
    ScriptedPlayer(BladeLevelBehaviour& level, int loseDuel) : _level(level), _loseDuel(loseDuel) {
        _newCombat = level.GetCombatController()->NewCombatStarted.Subscribe([this](std::shared_ptr<Combat> combat) {
            _combat = combat;
            _waited = 0;
            ++Duels;
        });
    }
    // Queues this frame's pointer events; call before every frame.
    void BeforeFrame() {
        if (_script) {
            if (!_script->QueueNextFrame()) _script.reset();
            return;
        }
        if (std::shared_ptr<Combat> combat = _combat.lock();
            combat && combat->AttackDeclared() && !combat->CombatFinished()) {
            if (++_waited < ReactionFrames) return;
            _combat.reset();
            CombatDirection parry = combat->AttackDirection();
            if (Duels - 1 == _loseDuel)
                parry = static_cast<CombatDirection>((static_cast<int>(parry) + 1) % CombatDirectionCount);
            // A swipe to screen right parries Left, to screen left Right, upwards Up.
            const Engine::Vector2 along = parry == CombatDirection::Left    ? Engine::Vector2(1, 0)
                                          : parry == CombatDirection::Right ? Engine::Vector2(-1, 0)
                                                                            : Engine::Vector2(0, 1);
            const Engine::Vector2 from = Centre - along * 110.0f;
            _script.emplace();
            _script->Press(from).MoveTo(from + along * 220.0f, 6).Release();
            return;
        }
        StageController* stage = _level.ActiveStage();
        if (!stage || !stage->IsWaitingForTap()) {
            _waitedForTap = 0;
        } else if (++_waitedForTap == 60) {
            ++Taps;
            if (TappedAt < 0.0) TappedAt = Engine::Time::GameTime();
            FightersIdleAtTap = _level.Player()->GetState() == State::Idle;
            for (auto& enemy : stage->Enemies())
                FightersIdleAtTap = FightersIdleAtTap && enemy->GetState() == State::Idle;
            _script.emplace();
            _script->Press(Centre).Hold(2).Release();
        }
    }

    static constexpr int ReactionFrames = 24;
    static inline const Engine::Vector2 Centre{540.0f, 800.0f};
    int Duels = 0;
    int Taps = 0;
    double TappedAt = -1.0;  // the first tap
    bool FightersIdleAtTap = false;

private:
    BladeLevelBehaviour& _level;
    int _loseDuel;
    std::weak_ptr<Combat> _combat;
    int _waited = 0;
    int _waitedForTap = 0;
    std::optional<Engine::ScriptedPointer> _script;
    Engine::Subscription _newCombat;
};

class StagedLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.AddSystem(input);
        runtime.AddSystem(animation);
        PrepareGameTypes();
        Engine::GameObject::Create("Input").AddComponent<InputController>();
        subscriptions.push_back(LevelBehaviour::Completed.Subscribe(
            [this](bool success) { journal.push_back(success ? "completed:true" : "completed:false"); }));
        launches = ConfettiBehaviour::LaunchBegin.Subscribe([this] { journal.push_back("confetti"); });
        Engine::GameObject* root =
            Engine::InstantiateTemplate(nlohmann::json::parse(TwoStageLevel), nullptr, "TwoStages");
        ASSERT_NE(root, nullptr);
        level = root->GetComponent<BladeLevelBehaviour>();
        stages = {root->GetTransform().Find("Stage_1")->Owner().GetComponent<StageController>(),
                  root->GetTransform().Find("Stage_2")->Owner().GetComponent<StageController>()};
    }
    void TearDown() override {
        subscriptions.clear();
        launches.Reset();
    }
    // Plays until the level completes, then a few seconds more to catch late results.
    void Play(ScriptedPlayer& player, int maxFrames = 60 * 90) {
        for (int frame = 0; frame < maxFrames && journal.empty() && !HasFailure(); ++frame) Step(player);
        for (int frame = 0; frame < 60 * 3; ++frame) Step(player);
    }
    void Step(ScriptedPlayer& player) {
        player.BeforeFrame();
        runtime.Frame(Dt);
        if (PlayerBehaviour* fighter = level->Player()) {
            Engine::Transform* target = fighter->TargetTransform();
            if (target != lastTarget) {
                lastTarget = target;
                targets.push_back({Engine::Time::GameTime(), target ? &target->Owner() : nullptr});
            }
        }
    }

    struct TargetChange {
        double At;
        Engine::GameObject* Target;
    };
    Engine::Runtime runtime;
    Engine::PhysicsSystem physics{runtime};
    Engine::InputSystem input;
    Engine::AnimationSystem animation;
    BladeLevelBehaviour* level = nullptr;
    std::vector<StageController*> stages;
    std::vector<std::string> journal;
    std::vector<TargetChange> targets;
    Engine::Transform* lastTarget = nullptr;
    std::vector<Engine::Subscription> subscriptions;
    Engine::Subscription launches;
};
}  // namespace

TEST_F(StagedLevelTest, WinningEveryDuelPlaysBothStagesAndCompletesOnceAfterTheConfetti) {
    level->Initialize();
    ASSERT_EQ(level->Enemies().size(), 5u);
    ASSERT_EQ(stages[0]->Enemies().size(), 3u);
    ASSERT_EQ(stages[1]->Enemies().size(), 2u);
    for (StageController* stage : stages)
        for (int i = 0; i < stage->EnemyCount(); ++i) {
            const Engine::Vector3 spawn = stage->SpawnPositions()[static_cast<size_t>(i)]->GetTransform().Position();
            const Engine::Vector3 at = stage->Enemies()[static_cast<size_t>(i)]->GetTransform().Position();
            EXPECT_LT(glm::distance(at, spawn), 1e-4f)
                << stage->Name() << " enemy " << i << " stands on its spawn point";
        }
    // Dead enemies are destroyed a few seconds later: keep their objects' addresses for the end.
    std::vector<std::vector<Engine::GameObject*>> enemies(2);
    for (size_t s = 0; s < 2; ++s)
        for (auto& enemy : stages[s]->Enemies()) enemies[s].push_back(&enemy->GetGameObject());
    PlayerBehaviour* fighter = level->Player();
    ASSERT_NE(fighter, nullptr);
    lastTarget = fighter->TargetTransform();

    std::vector<double> wins;
    auto winsSeen = fighter->CombatEnded.Subscribe([&](bool won) {
        if (won) wins.push_back(Engine::Time::GameTime());
    });
    std::vector<double> started(2, -1.0);
    double secondStageDistance = -1.0;
    auto firstStarted = stages[0]->StageStarted.Subscribe([&] { started[0] = Engine::Time::GameTime(); });
    auto secondStarted = stages[1]->StageStarted.Subscribe([&] {
        started[1] = Engine::Time::GameTime();
        secondStageDistance = glm::distance(fighter->GetTransform().Position(),
                                            stages[1]->PlayerStartPosition()->GetTransform().Position());
    });

    ScriptedPlayer player(*level, -1);
    Play(player);

    EXPECT_EQ(journal, (std::vector<std::string>{"confetti", "completed:true"}));
    EXPECT_EQ(player.Taps, 1) << "only the first stage waits for a tap";
    EXPECT_EQ(player.Duels, 5);
    ASSERT_EQ(wins.size(), 5u);
    EXPECT_TRUE(player.FightersIdleAtTap) << "a second after arriving, stage one still waits for the tap";
    EXPECT_GE(started[0], player.TappedAt) << "the first stage starts with the tap, not before";
    ASSERT_GE(started[1], 0.0);
    EXPECT_LE(secondStageDistance, fighter->MeleeRange() + 1.0f) << "stage two starts on arrival at its standing point";
    EXPECT_GT(started[1], wins[2]);
    EXPECT_TRUE(stages[0]->Completed());
    EXPECT_TRUE(stages[1]->Completed());

    // The player's targets: each stage's first enemy on arrival, then after every won duel but a
    // stage's last the next enemy, and after stage one's last the second standing point.
    const std::vector<Engine::GameObject*> expected = {
        enemies[0][0], enemies[0][1], enemies[0][2], stages[1]->PlayerStartPosition(), enemies[1][0], enemies[1][1]};
    ASSERT_EQ(targets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(targets[i].Target, expected[i]) << "target change " << i;
    // Won duel -> target change, 0.4 s of game time later (resumed in the first frame after).
    const std::vector<std::pair<size_t, size_t>> pauses = {{0, 1}, {1, 2}, {2, 3}, {3, 5}};
    for (auto [win, change] : pauses) {
        const double pause = targets[change].At - wins[win];
        EXPECT_GE(pause, StageController::PauseBeforeNextEnemy - 1e-3) << "after win " << win;
        EXPECT_LE(pause, StageController::PauseBeforeNextEnemy + Dt + 1e-3) << "after win " << win;
    }
}

class StagedLevelLossTest : public StagedLevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(StagedLevelLossTest, ALostDuelFailsTheLevelOnceWithoutConfetti) {
    level->Initialize();
    ScriptedPlayer player(*level, GetParam());
    Play(player);
    EXPECT_EQ(journal, std::vector<std::string>{"completed:false"});
    ASSERT_NE(level->Player(), nullptr);
    EXPECT_EQ(level->Player()->GetState(), State::Dead) << "the winner's swing reached the player";
}

// Duel 1 is in stage one with an enemy still to come; duel 4 is the level's last.
INSTANTIATE_TEST_SUITE_P(Duels, StagedLevelLossTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "duel" + std::to_string(info.param); });
