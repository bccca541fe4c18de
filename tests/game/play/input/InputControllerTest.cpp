/*
 * Feeds pointer input to a component that turns it into static press, hold, move, release and tap
 * events, and checks their sequence. The fixture writes the events as text into one journal, so
 * one comparison covers order and coordinates. Tests play a script at one step per frame, or queue
 * raw pointer events and run the frames themselves. Whether a release is also a tap depends on its
 * distance from the last recorded point, not on the length of the whole swipe.
 */
#include "game/play/input/InputController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

using Engine::Input;
using Engine::Vector3;
using Game::Scripts::Controllers::InputController;

namespace {
class InputControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.AddSystem(input);
        Engine::GameObject::Create("Input").AddComponent<InputController>();
        // Builds one recorder per event name. The int casts cut off decimals, so scripts should
        // step by whole pixels: 19.99 would print as 19.
        auto record = [this](const char* name) {
            return [this, name](Vector3 v) {
                journal.push_back(std::string(name) + "(" + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) +
                                  ")");
            };
        };
        subscriptions.push_back(InputController::PressOccured.Subscribe(record("press")));
        subscriptions.push_back(InputController::PressContinues.Subscribe(record("hold")));
        subscriptions.push_back(InputController::MoveOccured.Subscribe(record("move")));
        subscriptions.push_back(InputController::PressCancelled.Subscribe(record("release")));
        subscriptions.push_back(InputController::Tapped.Subscribe(record("tap")));
        runtime.Frame(1.0f / 60);  // starts the component
    }
    void Play(Engine::ScriptedPointer script) {
        while (script.QueueNextFrame()) runtime.Frame(1.0f / 60);
        runtime.Frame(1.0f / 60);
    }

    // Declared before the subscriptions, and so destroyed after the callbacks' handles that write
    // to it.
    std::vector<std::string> journal;
    Engine::Runtime runtime;
    Engine::InputSystem input;
    std::vector<Engine::Subscription> subscriptions;
};
}  // namespace

TEST_F(InputControllerTest, QuickTapWithoutMovement) {
    Engine::ScriptedPointer script;
    Play(std::move(script.Press({100, 200}).Release()));
    EXPECT_EQ(journal,
              (std::vector<std::string>{"press(100,200)", "hold(100,200)", "release(100,200)", "tap(100,200)"}));
}

TEST_F(InputControllerTest, LongSwipeReportsEveryFrameAndTapsUnlessTheFinalMoveIsLong) {
    Engine::ScriptedPointer script;
    // Three steps of 20 px: hold carries the position, move the change since the previous frame.
    // The press frame itself gives a hold but no move.
    Play(std::move(script.Press({0, 0}).MoveTo({60, 60}, 3).Release()));
    // Released where it last moved: the final frame's movement is zero, so it counts as a tap.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"press(0,0)", "hold(0,0)", "hold(20,20)", "move(20,20)", "hold(40,40)",
                                        "move(20,20)", "hold(60,60)", "move(20,20)", "release(60,60)", "tap(60,60)"}));
    journal.clear();
    Input::QueuePointerDown({0, 0});
    runtime.Frame(1.0f / 60);
    // This jump arrives with the release, so it raises neither hold nor move, and its 40 px rule
    // out a tap.
    Input::QueuePointerUp({40, 8});  // released 40 and 8 px from the last recorded point
    runtime.Frame(1.0f / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"press(0,0)", "hold(0,0)", "release(40,8)"}));
}

TEST_F(InputControllerTest, HoldingStillNeverMoves) {
    Engine::ScriptedPointer script;
    Play(std::move(script.Press({5, 5}).Hold(3).Release()));
    // One hold from the press frame and three from Hold(3); the release frame adds none.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "hold(5,5)"), 4);
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(), [](const std::string& s) { return s.rfind("move", 0) == 0; }), 0);
}

TEST_F(InputControllerTest, APressOverTheInterfaceIsSwallowedButItsReleaseIsNot) {
    Input::SetUiRaycast([](Engine::Vector2 p) { return p.y > 1000; });
    Engine::ScriptedPointer script;
    // The origin is the last recorded position before any press: within 5 px on x, so a tap.
    Play(std::move(script.Press({3, 1500}).Hold(2).Release()));
    // The tap carries the recorded origin (0,0), while the release carries the pointer's own
    // position.
    EXPECT_EQ(journal, (std::vector<std::string>{"release(3,1500)", "tap(0,0)"}));
}
