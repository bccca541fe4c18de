// The tutorial hints with a scripted pointer reaching them through the interface's event system
// and the drag input: how a hint ends, what the controller refuses, and the hand's motion.

#include "game/screens/tutorials/TutorialController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/play/input/helpers/InputController.h"
#include "game/screens/tutorials/DragTutorial.h"
#include "game/screens/tutorials/TapTutorial.h"

using Engine::GameObject;
using Engine::LogSeverity;
using Engine::Vector3;
using namespace Game::Scripts::Views;

namespace {
// The fixture builds a canvas with a full-screen drag input and two hidden hints, and registers
// the hints with one controller under their types. A test starts a hint through the controller,
// then steps the runtime by hand, so every tween position follows from a count of frames. A hint
// ends through pointer input or through StopActiveTutorial, and the end takes effect only as later
// frames run. That is why the tests run a frame or two before they check the completion count and
// that the controller is idle.
constexpr float Dt = 1.0f / 60.0f;

class TutorialControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This flag is static and outlives a test, so a press left over from an earlier one must
        // not leak into this one.
        Game::Scripts::Helpers::InputController::IsPressed = false;
        runtime.AddSystem(input);
        events = std::make_unique<Engine::UI::EventSystem>(runtime);
        tweens = std::make_unique<Engine::TweenSystem>(runtime);
        Engine::UI::Canvas& canvas = Engine::UI::CreateCanvas("Canvas");

        Engine::UI::RectTransform& dragInput = Engine::UI::CreateElement("DragInput", canvas.GetTransform());
        dragInput.Stretch();
        Engine::UI::RectTransform& catcher = Engine::UI::CreateElement("RaycastCatcher", dragInput.GetTransform());
        catcher.Stretch();
        // Zero alpha keeps the catcher invisible while its Image still gives the pointer something
        // to hit.
        catcher.GetGameObject().AddComponent<Engine::UI::Image>().SetColor({0, 0, 0, 0});
        dragInput.GetGameObject().AddComponent<Game::Scripts::Helpers::InputController>().SetRaycastCatcher(
            &catcher.GetGameObject());

        tap = &MakeHint<TapTutorial>(canvas, "TapTutorial");
        drag = &MakeHint<DragTutorial>(canvas, "DragTutorial");
        controller = &GameObject::Create("Tutorials").AddComponent<TutorialController>();
        controller->Tutorials().Set(TutorialType::Tap, tap);
        controller->Tutorials().Set(TutorialType::Drag, drag);
        runtime.Frame(Dt);
    }
    // Builds a hint from a root, a hand and a caption. Its two references are set before the root
    // goes inactive, so the hint is complete when the controller first shows it. The hand is no
    // raycast target, which keeps it from taking presses meant for the catcher.
    template <class T>
    T& MakeHint(Engine::UI::Canvas& canvas, const char* name) {
        Engine::UI::RectTransform& root = Engine::UI::CreateElement(name, canvas.GetTransform());
        Engine::UI::RectTransform& hand = Engine::UI::CreateElement("Hand", root.GetTransform());
        hand.GetGameObject().AddComponent<Engine::UI::Image>().SetRaycastTarget(false);
        Engine::UI::RectTransform& caption = Engine::UI::CreateElement("Caption", root.GetTransform());
        T& hint = root.GetGameObject().AddComponent<T>();
        hint.HandImage = &hand;
        hint.Text = &caption.GetGameObject().AddComponent<Engine::UI::Text>();
        root.GetGameObject().SetActive(false);
        return hint;
    }
    // Runs one frame per scripted step, so the script's input is consumed in order. Callers add
    // frames of their own when they need the hint's end to have run.
    void Play(Engine::ScriptedPointer& script) {
        while (script.QueueNextFrame()) runtime.Frame(Dt);
    }

    // Declared first and so destroyed last: the event and tween systems were built on this runtime
    // and must go before it.
    Engine::Runtime runtime;
    Engine::InputSystem input;
    std::unique_ptr<Engine::UI::EventSystem> events;
    std::unique_ptr<Engine::TweenSystem> tweens;
    TapTutorial* tap = nullptr;
    DragTutorial* drag = nullptr;
    TutorialController* controller = nullptr;
};
}  // namespace

TEST_F(TutorialControllerTest, TapHintEndsOnAPressWithTheHandAtRestAndCompletesOnce) {
    int completed = 0;
    controller->Play(
        TutorialType::Tap, [&] { ++completed; }, "TAP TO PLAY");
    EXPECT_TRUE(tap->GetGameObject().ActiveSelf());
    EXPECT_EQ(tap->Text->GetText(), "TAP TO PLAY");
    // The hand has to be visibly shrunk here, or the later check for a scale of exactly 1 would
    // pass without any reset.
    runtime.RunFrames(20, Dt);  // mid-pulse
    EXPECT_LT(tap->HandImage->GetTransform().LocalScale().x, 1.0f);

    Engine::ScriptedPointer script;
    // The pointer stays down, so the hint has to end on the press itself and not on the release.
    script.Press({540, 900}).Hold(1);
    Play(script);
    runtime.Frame(Dt);
    EXPECT_FALSE(tap->GetGameObject().ActiveSelf());
    EXPECT_EQ(tap->HandImage->GetTransform().LocalScale(), Vector3(1.0f));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(controller->ActiveTutorial(), nullptr);
    script.Reset();
    // Releases the press still held from the first script, then makes a complete second tap.
    script.Release().Press({10, 10}).Release();
    Play(script);
    runtime.RunFrames(3, Dt);
    EXPECT_EQ(completed, 1) << "later presses change nothing";
}

TEST_F(TutorialControllerTest, RefusalsAreLoggedAndLeaveTheRunningHintAlone) {
    // Must exist before the first refusal, since the checks below read the messages from it.
    Engine::LogCapture log;
    controller->StopActiveTutorial();
    EXPECT_TRUE(log.Contains(LogSeverity::Warning, "There is not an active tutorial!"));

    controller->Tutorials().Remove(TutorialType::Drag);
    controller->Play(TutorialType::Drag);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "There is not a tutorial with type: type"));
    EXPECT_EQ(controller->ActiveTutorial(), nullptr);

    int completed = 0;
    controller->Play(TutorialType::Tap, [&] { ++completed; });
    // The differing increments tell the callbacks apart: a final 1 means only the first ran, once,
    // while 100 or 101 would mean the refused one had replaced or joined it.
    controller->Play(TutorialType::Tap, [&] { completed += 100; });
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "There is a tutorial which is currently running!"));
    EXPECT_EQ(controller->ActiveTutorial(), tap);

    controller->StopActiveTutorial();
    EXPECT_EQ(controller->ActiveTutorial(), tap) << "idle only once the hint's end has run";
    runtime.RunFrames(2, Dt);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(controller->ActiveTutorial(), nullptr);
    EXPECT_FALSE(tap->GetGameObject().ActiveSelf());
}

TEST_F(TutorialControllerTest, DragHintSwingsBothWaysAtItsSpeedAndEndsWhenADragBegins) {
    const struct {
        float Speed;
        // Frames from the centre to one side: 30 at speed 1 is half a second, and doubling the
        // speed halves it to 15.
        int FramesPerHalfSwing;
    } cases[] = {{1.0f, 30}, {2.0f, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Speed);
        Engine::UI::RectTransform& hand = *drag->HandImage;
        // The previous case leaves the hand wherever its hint ended, and the extremes are measured
        // from the centre.
        hand.SetAnchoredPosition({0.0f, 0.0f});
        int completed = 0;
        controller->Play(
            TutorialType::Drag, [&] { ++completed; }, "", c.Speed);
        // The frames at which the hand is farthest out on each side.
        int right = -1, left = -1;
        float lowest = 0.0f, highest = 0.0f;
        // Five half swings cover both sides: at speed 1 the hand is out right after about 30
        // frames and out left after about 90, within the 150 played.
        for (int frame = 0; frame < 5 * c.FramesPerHalfSwing; ++frame) {
            runtime.Frame(Dt);
            const float x = hand.AnchoredPosition().x;
            // The margin keeps the first arrival, as a later return to the same side would
            // otherwise move the frame through rounding.
            if (x > highest + 0.01f) highest = x, right = frame;
            if (x < lowest - 0.01f) lowest = x, left = frame;
        }
        EXPECT_NEAR(highest, 120.0f, 0.01f);
        EXPECT_NEAR(lowest, -120.0f, 0.01f);
        EXPECT_EQ(left - right, 2 * c.FramesPerHalfSwing) << "back from the right, then out to the left";

        Engine::ScriptedPointer script;
        script.Press({300, 300}).MoveTo({400, 300}, 3).Hold(2).Release();
        Play(script);
        runtime.Frame(Dt);
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(drag->GetGameObject().ActiveSelf());
        // Also needed by the next case, because the controller refuses a new hint while one is
        // running.
        EXPECT_EQ(controller->ActiveTutorial(), nullptr);
    }
}

TEST_F(TutorialControllerTest, EmptyTextKeepsTheLastCaption) {
    controller->Play(TutorialType::Tap, {}, "TAP HERE");
    controller->StopActiveTutorial();
    runtime.RunFrames(2, Dt);
    // Omits both text and speed: the caption must survive from the first call, and the speed must
    // be 1.
    controller->Play(TutorialType::Tap);
    EXPECT_EQ(tap->Text->GetText(), "TAP HERE");
    EXPECT_FLOAT_EQ(tap->SpeedMultiplier, 1.0f);
}

TEST_F(TutorialControllerTest, AnEndedDragHintStartsNoFurtherSwing) {
    Engine::UI::RectTransform& hand = *drag->HandImage;
    // Ended mid-swing, and ended just as a swing completes (the end's kill completes it).
    for (const int framesPlayed : {40, 60}) {
        SCOPED_TRACE(framesPlayed);
        hand.SetAnchoredPosition({0.0f, 0.0f});
        controller->Play(TutorialType::Drag);
        // With 30 frames per half swing, 40 frames stop the hand on its way back from the right,
        // and 60 stop it as it reaches the centre.
        runtime.RunFrames(framesPlayed, Dt);
        controller->StopActiveTutorial();
        runtime.RunFrames(2, Dt);
        ASSERT_EQ(controller->ActiveTutorial(), nullptr);
        // Read after the end has run, so any move made by ending the tween is already included.
        const float endedAt = hand.AnchoredPosition().x;
        runtime.RunFrames(120, Dt);
        EXPECT_FLOAT_EQ(hand.AnchoredPosition().x, endedAt) << "the hand stays where the hint ended";
        // The position alone could mislead, since 120 frames are one full cycle at speed 1 and
        // bring a swinging hand back to the same place. The count of killed tweens settles it.
        EXPECT_EQ(tweens->KillTarget(hand), 0) << "no tween is left on the hand";
    }
}
