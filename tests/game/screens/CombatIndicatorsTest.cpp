// The duel indicators of the in-level panel (arrow and countdown) on bare fighters: what they
// show through a duel, how they let go, and the order they see when duels follow one another.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/clock/TimelineComponent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/screens/hud/HitTimerController.h"
#include "game/screens/hud/ParryDirectionIndicatorController.h"
#include "tests/game/play/combat/DuelFixture.h"

using namespace Game::Scripts::Behaviours;
using Engine::GameObject;
using Engine::Vector3;
using Game::Scripts::Controllers::CombatUIElementController;
using Game::Scripts::Controllers::HitTimerController;
using Game::Scripts::Controllers::ParryDirectionIndicatorController;
using Game::Scripts::Views::HitTimerElement;
using Game::Scripts::Views::ParryDirectionIndicatorElement;

namespace {
constexpr float Dt = 1.0f / 60.0f;

// Writes down each handler as it runs, with the duel it acts on.
class Recorder : public CombatUIElementController {
public:
    explicit Recorder(std::vector<std::string>& journal) : _journal(journal) {}
    void OnNewCombatStarted(std::shared_ptr<Combat> combat) override {
        CombatUIElementController::OnNewCombatStarted(std::move(combat));
        Write("new");
    }
    void OnCombatEnd(std::shared_ptr<Combat> combat) override {
        CombatUIElementController::OnCombatEnd(std::move(combat));
        Write("controller-end");
    }
    void OnActiveCombatStarted(std::shared_ptr<Combat> combat) override {
        CombatUIElementController::OnActiveCombatStarted(std::move(combat));
        Write("started");
    }
    void OnActiveCombatEnded(std::shared_ptr<Combat> combat) override {
        CombatUIElementController::OnActiveCombatEnded(std::move(combat));
        Write("ended");
    }

private:
    void Write(const char* what) { _journal.push_back(std::string(what) + ":" + ActiveCombat()->Attacker()->Name()); }
    std::vector<std::string>& _journal;
};

class CombatIndicatorsTest : public GameTests::DuelFixture {
protected:
    void SetUp() override {
        StartDuel(0.5f);

        GameObject& panel = GameObject::Create("Panel");
        GameObject& label = GameObject::Create("TimerText", &panel.GetTransform());
        label.SetActive(false);
        timer = &panel.AddComponent<HitTimerElement>();
        timer->SetTimerTextLabel(&label.AddComponent<Engine::UI::Text>());
        arrows = &panel.AddComponent<ParryDirectionIndicatorElement>();
        std::vector<Engine::Ref<Engine::UI::Image>> images;
        for (const char* name : {"ArrowLeft", "ArrowRight", "ArrowUp"}) {
            GameObject& arrow = GameObject::Create(name, &panel.GetTransform());
            images.emplace_back(&arrow.AddComponent<Engine::UI::Image>());
            arrow.SetActive(false);
        }
        arrows->SetArrows(std::move(images));

        timerController.SetElement(timer);
        arrowController = std::make_unique<ParryDirectionIndicatorController>(arrows);
        arrowController->Initialize(controller);  // the panel's order: arrow first, then timer
        timerController.Initialize(controller);
    }
    std::vector<bool> ArrowsActive() const {
        std::vector<bool> active;
        for (const auto& arrow : arrows->Arrows()) active.push_back(arrow->GetGameObject().ActiveSelf());
        return active;
    }

    Engine::Runtime runtime;
    HitTimerElement* timer = nullptr;
    ParryDirectionIndicatorElement* arrows = nullptr;
    // Declared after the runtime: they let go of the scene's events before it goes.
    HitTimerController timerController;
    std::unique_ptr<ParryDirectionIndicatorController> arrowController;
};
}  // namespace

TEST_F(CombatIndicatorsTest, ArrowShowsTheAttackAndParryHidesArrowAndTimerAtOnce) {
    const struct {
        CombatDirection Attack;
        std::vector<bool> Shown;
    } cases[] = {
        {CombatDirection::Left, {true, false, false}},
        {CombatDirection::Right, {false, true, false}},
        {CombatDirection::Up, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ToString(c.Attack)));
        EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 2});
        auto duel = controller->CreateCombatRequest(&enemy, player);
        EXPECT_EQ(timerController.ActiveCombat(), duel);
        EXPECT_TRUE(timer->TimerShown()) << "the countdown starts with the duel";
        controller->Attack(duel, c.Attack);
        EXPECT_EQ(ArrowsActive(), c.Shown);
        EXPECT_EQ(arrows->ShownDirection(), static_cast<int>(c.Attack));

        runtime.Frame(Dt);
        controller->Parry(duel, c.Attack);
        EXPECT_EQ(ArrowsActive(), (std::vector<bool>{false, false, false}));
        EXPECT_FALSE(timer->TimerShown());
        duel->CounterAttack();
        GameObject::Destroy(&enemy.GetGameObject());
        runtime.Frame(Dt);
    }
}

TEST_F(CombatIndicatorsTest, CountdownShowsTheWindowLeftEachFrameThenHides) {
    EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 2});
    // Announced and started as the controller does, but without the duel's own window (which
    // would end the duel in the same frame as the countdown), to see the countdown end by itself.
    auto duel = Combat::Create(&enemy, player, 0.5f);
    controller->NewCombatStarted.Raise(duel);
    duel->CombatStarted.Raise(duel);
    // The first step runs at once and counts the current delta: none yet outside a frame.
    EXPECT_TRUE(timer->TimerShown());
    std::vector<std::string> shown{timer->TimerText()};
    int framesShown = 0;
    while (timer->TimerShown() && framesShown < 100) {
        runtime.Frame(Dt);
        ++framesShown;
        if (timer->TimerShown()) shown.push_back(timer->TimerText());
    }
    // 0.5 s at 60 fps: 30 steps of 1/60 s, the last reaching 0.5 (shown as "0.000"), then one
    // more frame to find the window over and hide.
    EXPECT_FALSE(timer->TimerShown());
    ASSERT_GE(shown.size(), 30u);
    EXPECT_EQ(shown.front(), "0.500");
    EXPECT_EQ(shown[1], "0.483");
    EXPECT_EQ(shown.back(), "0.000");
    for (size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_GT(std::stof(shown[i]), std::stof(shown[i + 1])) << i;
    EXPECT_EQ(framesShown, static_cast<int>(shown.size())) << "hidden on the frame after the last value";
}

TEST(HitTimerElement, TimerTextFormat) {
    Engine::Runtime runtime;
    auto& element = GameObject::Create("Timer").AddComponent<HitTimerElement>();
    element.SetTimerTextLabel(&element.GetGameObject().AddComponent<Engine::UI::Text>());
    const struct {
        float Seconds;
        const char* Text;
    } cases[] = {{1.5f, "1.500"}, {0.25f, "0.250"}, {12.3456f, "12.346"}, {0.0f, "0.000"}, {-0.2f, "0.000"}};
    for (const auto& c : cases) {
        element.SetTimerText(c.Seconds);
        EXPECT_EQ(element.TimerText(), c.Text) << c.Seconds;
    }
}

TEST_F(CombatIndicatorsTest, ExpiredWindowHidesArrowAndTimerAtTheDuelsEnd) {
    EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 2});
    auto duel = controller->CreateCombatRequest(&enemy, player);
    controller->Attack(duel, CombatDirection::Right);
    ASSERT_EQ(arrows->ShownDirection(), 1);
    for (int i = 0; i < 600 && !duel->CombatFinished(); ++i) runtime.Frame(Dt);
    ASSERT_TRUE(duel->CombatFinished());
    EXPECT_EQ(duel->Winner.Get(), &enemy);
    EXPECT_EQ(arrows->ShownDirection(), -1);
    EXPECT_FALSE(timer->TimerShown());
}

TEST_F(CombatIndicatorsTest, HideBeforeAnyShowLeavesTheArrowsAsAuthored) {
    arrows->Arrows()[0]->GetGameObject().SetActive(true);
    arrows->Arrows()[1]->GetGameObject().SetActive(true);
    arrows->HideElement();
    EXPECT_EQ(ArrowsActive(), (std::vector<bool>{true, true, false}));
    arrows->ShowDirection(CombatDirection::Left);
    arrows->HideElement();
    EXPECT_EQ(ArrowsActive(), (std::vector<bool>{false, false, false}));
}

TEST_F(CombatIndicatorsTest, DisposeUnbindsFromTheControllerAndTheFollowedDuel) {
    EnemyBehaviour& enemy = MakeEnemy("Enemy", {0, 0, 2});
    auto duel = controller->CreateCombatRequest(&enemy, player);
    const size_t newCombat = controller->NewCombatStarted.HandlerCount();
    const size_t controllerEnd = controller->CombatEnd.HandlerCount();
    const size_t duelEnd = duel->CombatEnd.HandlerCount();
    arrowController->Dispose();
    timerController.Dispose();
    EXPECT_EQ(timerController.CombatController(), nullptr);
    EXPECT_EQ(timerController.ActiveCombat(), nullptr);
    EXPECT_EQ(controller->NewCombatStarted.HandlerCount(), newCombat - 2);
    EXPECT_EQ(controller->CombatEnd.HandlerCount(), controllerEnd - 2);
    EXPECT_EQ(duel->CombatEnd.HandlerCount(), duelEnd - 2);

    duel->EndCombat(&enemy);
    auto next = controller->CreateCombatRequest(&enemy, player);
    controller->Attack(next, CombatDirection::Up);
    EXPECT_EQ(arrows->ShownDirection(), -1) << "a disposed indicator follows no new duel";
    arrowController->Dispose();  // a second Dispose, with nothing stored, does nothing
}

TEST_F(CombatIndicatorsTest, NextQueuedDuelStartingInsideTheEndIsLetGoByTheFinishedDuelsEnd) {
    std::vector<std::string> journal;
    Recorder recorder(journal);
    recorder.Initialize(controller);
    EnemyBehaviour& first = MakeEnemy("First", {0, 0, 2});
    EnemyBehaviour& second = MakeEnemy("Second", {1, 0, 1.5f});
    runtime.Frame(Dt);
    first.SetState(State::Moving);
    second.SetState(State::Moving);
    runtime.Frame(Dt);  // both arrive: the first duel runs, the second waits
    ASSERT_EQ(controller->Queue().size(), 2u);
    auto duel1 = controller->Queue()[0];
    auto duel2 = controller->Queue()[1];
    EXPECT_EQ(journal, (std::vector<std::string>{"new:First", "started:First"}));
    EXPECT_EQ(arrows->ShownDirection(), static_cast<int>(duel1->AttackDirection()));

    journal.clear();
    for (int i = 0; i < 600 && !duel1->CombatFinished(); ++i) runtime.Frame(Dt);  // the first window expires
    ASSERT_TRUE(duel1->CombatFinished());
    ASSERT_FALSE(duel2->WaitingForStart());
    ASSERT_TRUE(duel2->AttackDeclared()) << "the second attacker declared before the indicators listened";
    // The finished duel's end runs last and acts on the duel it follows now, the second one.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"controller-end:First", "new:Second", "started:Second", "ended:Second"}));
    EXPECT_EQ(arrowController->ActiveCombat(), duel2);
    EXPECT_EQ(arrows->ShownDirection(), -1) << "the second duel's arrow was never shown";
    EXPECT_FALSE(timer->TimerShown()) << "the countdown just started for the second duel was stopped";

    journal.clear();
    duel2->EndCombat(&second);
    EXPECT_EQ(journal, (std::vector<std::string>{"controller-end:Second"}));
    recorder.Dispose();
}
