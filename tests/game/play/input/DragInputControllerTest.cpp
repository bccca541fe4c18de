// The drag and joystick input fed by a scripted pointer through the engine's input and the
// interface's event system, as a finger would reach it: which events come out, in what order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/play/input/helpers/InputController.h"

using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;
using Game::Scripts::Helpers::InputController;
using Game::Scripts::Helpers::InputType;

namespace {
constexpr float Dt = 1.0f / 60.0f;

// The controller's events are appended to one journal as text, payload included, so a single
// vector comparison checks both what came and in what order. The events and IsPressed are static
// members of InputController and outlive a fixture, which is why the flag is cleared on both sides
// of a test.
class DragInputControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputController::IsPressed = false;
        runtime.AddSystem(input);
        events = std::make_unique<Engine::UI::EventSystem>(runtime);  // after the input: it reads the applied pointer
        Engine::UI::Canvas& canvas = Engine::UI::CreateCanvas("Canvas");
        // The controller on a full-screen element; the invisible image that takes the pointer is
        // its child, so hiding the image stops new presses but not a drag in progress.
        Engine::UI::RectTransform& root = Engine::UI::CreateElement("DragInput", canvas.GetTransform());
        root.Stretch();
        Engine::UI::RectTransform& rect = Engine::UI::CreateElement("RaycastCatcher", root.GetTransform());
        rect.Stretch();
        catcher = &rect.GetGameObject();
        // Alpha 0 makes the image invisible, yet it still takes the press, as the journals below
        // show.
        catcher->AddComponent<Engine::UI::Image>().SetColor(Engine::Color{0.0f, 0.0f, 0.0f, 0.0f});
        root.GetGameObject().SetActive(false);  // fields first, as a template builds it
        controller = &root.GetGameObject().AddComponent<InputController>();
        controller->SetRaycastCatcher(catcher);
        root.GetGameObject().SetActive(true);

        // Positions are rounded to whole pixels so that float noise cannot break the text
        // comparison: 514.9999 prints as 515.
        auto vec2 = [](Vector2 v) { return fmt::format("{},{}", std::lround(v.x), std::lround(v.y)); };
        auto vec3 = [](Vector3 v) {
            return fmt::format("{},{},{}", std::lround(v.x), std::lround(v.y), std::lround(v.z));
        };
        // The callbacks capture this, so their handles stay in a member declared after the
        // journal: members are destroyed in reverse order, and the journal outlives them.
        subscriptions.push_back(InputController::Pressed.Subscribe(
            [this](bool pressed) { journal.push_back(pressed ? "pressed" : "released"); }));
        subscriptions.push_back(InputController::PointerDown.Subscribe(
            [this, vec2](Vector2 at) { journal.push_back("down(" + vec2(at) + ")"); }));
        subscriptions.push_back(InputController::PointerUp.Subscribe([this] { journal.push_back("up"); }));
        subscriptions.push_back(InputController::DragBegin.Subscribe(
            [this, vec3](Vector3 at) { journal.push_back("begin(" + vec3(at) + ")"); }));
        subscriptions.push_back(InputController::Dragging.Subscribe([this, vec2](Vector2 at, Vector2 delta) {
            journal.push_back("drag(" + vec2(at) + " d" + vec2(delta) + ")");
        }));
        // Two vectors arrive per step. The raw offset from the press point goes to the journal,
        // while the camera-turned one is just remembered, for the yaw test to inspect after its
        // script.
        subscriptions.push_back(InputController::DragInProgress.Subscribe([this, vec3](Vector3 world, Vector3 raw) {
            lastWorld = world;
            journal.push_back("joystick(" + vec3(raw) + ")");
        }));
        // Two decimals, because these values are fractions of the screen and whole-number rounding
        // would turn 0.75 into 1.
        subscriptions.push_back(InputController::ScaledDragging.Subscribe(
            [this](Vector3 scaled) { journal.push_back(fmt::format("scaled({:.2f},{:.2f})", scaled.x, scaled.y)); }));
        subscriptions.push_back(InputController::DragEnd.Subscribe(
            [this](const Engine::UI::PointerEventData&) { journal.push_back("end"); }));
        runtime.Frame(Dt);  // starts it
    }
    void TearDown() override { InputController::IsPressed = false; }
    // Queues one step of the script per frame, then runs one more frame with nothing queued, so
    // that work following the last step can still reach the journal. The script is taken by
    // reference, so a test can Reset it and carry on with the same press.
    void Play(Engine::ScriptedPointer& script) {
        while (script.QueueNextFrame()) runtime.Frame(Dt);
        runtime.Frame(Dt);
    }

    Engine::Runtime runtime;
    Engine::InputSystem input;
    // Held by pointer because it has to be built in SetUp, once the input system has been added; a
    // plain member would be constructed before SetUp runs.
    std::unique_ptr<Engine::UI::EventSystem> events;
    GameObject* catcher = nullptr;
    InputController* controller = nullptr;
    std::vector<std::string> journal;
    std::vector<Engine::Subscription> subscriptions;
    Vector3 lastWorld{0.0f};
};
}  // namespace

// Holding for three frames gives a drag the chance to start by mistake. With the pointer still, no
// begin, drag, joystick or end line may appear.
TEST_F(DragInputControllerTest, PressReleasedWithoutMovingRaisesNoDragEvent) {
    Engine::ScriptedPointer script;
    script.Press({300, 800}).Hold(3).Release();
    Play(script);
    EXPECT_EQ(journal, (std::vector<std::string>{"down(300,800)", "pressed", "up", "released"}));
    EXPECT_FALSE(InputController::IsPressed);
}

TEST_F(DragInputControllerTest, LocalJoystickDragCountsPastTheThresholdAndBeginsFromTheWaitRoutine) {
    Engine::ScriptedPointer script;
    // Two steps of 15 px up, then two of 30 px to the right. A drag line carries the position and
    // that step's change, a joystick line the offset from the press: at the last step (560,530) -
    // (500,500) = (60,30). The begin line reports the press point, not the point where the drag
    // came to count.
    script.Press({500, 500}).MoveTo({500, 530}, 2).MoveTo({560, 530}, 2).Release();
    Play(script);
    // Drag steps are reported once the drag counts; DragBegin comes from the wait routine's
    // first check after that, a frame later; the drag's end follows the release.
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "down(500,500)",
                           "pressed",  //
                           "drag(500,515 d0,15)",
                           "joystick(0,15,0)",  //
                           "drag(500,530 d0,15)",
                           "joystick(0,30,0)",  //
                           "begin(500,500,0)",  //
                           "drag(530,530 d30,0)",
                           "joystick(30,30,0)",  //
                           "drag(560,530 d30,0)",
                           "joystick(60,30,0)",  //
                           "up",
                           "released",
                           "end",
                       }));
    EXPECT_TRUE(controller->Idle());
}

// The threshold is exclusive. At 1000 dpi it is 1000 x 0.005 = 5 px, which the fifth step equals
// and the sixth is the first to pass. At 420 dpi it is 2.1 px, passed at step three; at 0 dpi the
// first pixel passes.
TEST_F(DragInputControllerTest, StartThresholdFollowsTheScreensDotsPerInch) {
    events->SetDragThreshold(0.0f);  // every movement reaches the controller as a drag step
    const struct {
        float Dpi;
        int FirstCountingStep;  // 1-pixel steps before the drag counts (threshold dpi x 0.005)
    } cases[] = {{0.0f, 1}, {420.0f, 3}, {1000.0f, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dpi);
        Engine::ScreenInfo::SetDpi(c.Dpi);
        journal.clear();
        Engine::ScriptedPointer script;
        script.Press({200, 200});
        // Eight steps go beyond the largest first counting step, 6, so a drag line is expected in
        // each case.
        for (int step = 1; step <= 8; ++step) script.MoveTo({200.0f + static_cast<float>(step), 200.0f}, 1);
        script.Release();
        Play(script);
        // Searching backwards from position 0 can match only at the start of the string, so this
        // is a prefix test.
        const auto first =
            std::find_if(journal.begin(), journal.end(), [](const std::string& e) { return e.rfind("drag(", 0) == 0; });
        ASSERT_NE(first, journal.end());
        // The delta is 1 even when steps were skipped before it: movement below the threshold is
        // not added to the first reported step. At 420 dpi the line is drag(203,200 d1,0).
        EXPECT_EQ(*first, fmt::format("drag({},200 d1,0)", 200 + c.FirstCountingStep));
    }
}

TEST_F(DragInputControllerTest, WorldDirectionTurnsWithTheCameraYaw) {
    GameObject& view = GameObject::Create("Camera");
    view.AddComponent<Engine::Camera>();
    view.GetTransform().SetRotation(Engine::EulerDegrees({0.0f, 90.0f, 0.0f}));
    Engine::ScriptedPointer script;
    script.Press({500, 500}).MoveTo({500, 560}, 3).Release();
    Play(script);
    // The length is divided out, as just the direction is checked. If no joystick event had
    // arrived, lastWorld would still be zero and the resulting NaN values would fail the
    // comparisons.
    const Vector3 direction = glm::normalize(lastWorld);
    EXPECT_NEAR(direction.x, 1.0f, 1e-4f) << "up the screen is away from the camera: +x when it looks along +x";
    EXPECT_NEAR(direction.y, 0.0f, 1e-4f);
    EXPECT_NEAR(direction.z, 0.0f, 1e-4f);
}

TEST_F(DragInputControllerTest, SwitchedOffDuringADragItResumesWithAFreshBeginWhenSwitchedOn) {
    Engine::ScriptedPointer script;
    script.Press({500, 500}).MoveTo({500, 560}, 3).Hold(2);
    Play(script);
    ASSERT_NE(std::find(journal.begin(), journal.end(), "begin(500,500,0)"), journal.end());

    controller->Toggle(false);
    EXPECT_FALSE(catcher->ActiveSelf());
    journal.clear();
    // The script goes on without a new Press, so the finger stays down through the time the
    // controller is off.
    script.Reset();
    script.MoveTo({500, 600}, 2).Hold(1);
    Play(script);
    EXPECT_TRUE(journal.empty()) << "nothing but Pressed and ScaledDragging while off";

    // Toggle raises the replayed step itself, as no frame runs before the journal is checked. Its
    // position is the press point plus one step's movement, (500,500) + (0,20) = (500,520), not
    // the pointer's present place at y 600.
    controller->Toggle(true);
    EXPECT_TRUE(catcher->ActiveSelf());
    EXPECT_EQ(journal, (std::vector<std::string>{"drag(500,520 d0,20)", "joystick(0,20,0)"}))
        << "one step replayed from where the drag began";
    journal.clear();
    script.Reset();
    // The joystick offset is still measured from the original press, 620 - 500 = 120, and the
    // second begin repeats that press point.
    script.MoveTo({500, 620}, 1).Release();
    Play(script);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin(500,500,0)", "drag(500,620 d0,20)", "joystick(0,120,0)", "up",
                                                 "released", "end"}));
}

TEST_F(DragInputControllerTest, ScaledScreenSpaceReportsThePositionOverTheScreenEvenWhenOff) {
    controller->inputType = InputType::ScaledScreenSpace;
    controller->Toggle(false);
    controller->Toggle(true);  // a new press must reach the catcher
    Engine::ScriptedPointer script;
    // The expected fractions are those of a 1080 x 1920 screen: the first step lands on
    // (540,1440), giving 540 / 1080 = 0.50 and 1440 / 1920 = 0.75.
    script.Press({540, 960}).MoveTo({540, 1920}, 2);
    Play(script);
    controller->Toggle(false);
    script.Reset();
    // While off, the move is still reported as scaled and the release as released, but no up or
    // end line follows.
    script.MoveTo({1080, 1920}, 1).Release();
    Play(script);
    // The drag still counts and begins (from the wait routine) while on.
    EXPECT_EQ(journal, (std::vector<std::string>{"down(540,960)", "pressed", "scaled(0.50,0.75)", "scaled(0.50,1.00)",
                                                 "begin(540,960,0)", "scaled(1.00,1.00)", "released"}));
}

// The script has no Release, so the pointer is still down when Reset is called. The released line
// therefore comes from Reset itself, at once and without a frame, and no up line goes with it.
TEST_F(DragInputControllerTest, ResetForgetsThePressAndSwitchesOff) {
    Engine::ScriptedPointer script;
    script.Press({100, 100}).Hold(1);
    Play(script);
    ASSERT_TRUE(InputController::IsPressed);
    journal.clear();
    controller->Reset();
    EXPECT_FALSE(InputController::IsPressed);
    EXPECT_FALSE(controller->Active());
    EXPECT_FALSE(catcher->ActiveSelf());
    EXPECT_EQ(journal, (std::vector<std::string>{"released"}));
}
