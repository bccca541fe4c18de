// The debug options panel: F3 opens it in the game's scene and in the camera test, it lists the
// three camera actions, and its buttons, clicked through the pointer, switch the camera test's
// camera (and in the game's scene, which has none, say so).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/CameraTestSession.h"
#include "debug/DebugOptionsPanel.h"
#include "debug/DebugTools.h"
#include "debug/PlayerCameraTestBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "game/loop/GameSession.h"
#include "game/play/levels/LevelBehaviour.h"
#include "tests/debug/DebugFixture.h"

using namespace Game::Scripts::DebugScripts;
using Game::Scripts::Controllers::GameSession;
using Game::Scripts::Controllers::SessionSettings;

namespace {

// The order counts as well as the names, because OpenAndCheck compares this whole vector with what
// the panel lists.
const std::vector<std::string> CameraActions = {"FpsCam1", "FpsCam2", "TpsCam"};

class DebugOptionsPanelTest : public DebugTests::DebugFixture {
protected:
    // Gives null when the scene holds no panel and also when it holds several, so a caller's check
    // for null catches a duplicate too.
    static DebugOptionsPanel* PanelIn(Engine::Runtime& runtime) {
        const auto found = runtime.GetScene().FindAll<DebugOptionsPanel>(true);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // A missing child or text component yields "<no status>", so the comparison in the test fails
    // with a readable value instead of following a null pointer.
    static std::string Status(DebugOptionsPanel& panel) {
        Engine::Transform* status = panel.GetTransform().Find("Status");
        auto* text = status ? status->Owner().GetComponent<Engine::UI::Text>() : nullptr;
        return text ? text->GetText() : "<no status>";
    }
    // Opens the panel with F3 and checks what it lists and that its buttons are on top where
    // they are drawn.
    template <class Session>
    static void OpenAndCheck(Session& session, DebugOptionsPanel& panel) {
        // ToggleKey flips the panel, so the key press below opens it only if it is closed now.
        ASSERT_FALSE(panel.IsOpen()) << "the panel starts closed";
        PressKey(session, DebugOptionsPanel::ToggleKey);
        ASSERT_TRUE(panel.IsOpen());
        EXPECT_EQ(panel.ListedActions(), CameraActions);
        for (const std::string& name : CameraActions) {
            Engine::UI::Button* button = panel.ButtonFor(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->GetGameObject().ActiveInHierarchy()) << name;
            auto* rect = button->GetGameObject().GetComponent<Engine::UI::RectTransform>();
            // Asks the event system what lies at the button's centre, the same point Click
            // presses, so a button covered by another element is found here first.
            Engine::GameObject* hit = Engine::UI::EventSystem::Current()->Raycast(rect->ScreenRect().Center());
            ASSERT_NE(hit, nullptr) << name << " is under nothing the pointer reaches";
            // The hit may be the button or a direct child of it, such as an element drawn on its
            // face; a deeper descendant fails.
            EXPECT_TRUE(hit == &button->GetGameObject() || hit->GetTransform().Parent() == &button->GetTransform())
                << name << ": the pointer reaches " << hit->Name();
        }
    }
};

TEST_F(DebugOptionsPanelTest, F3OpensItOverALevelOfTheGameAndItsCameraActionsSayThereIsNoCameraTest) {
    SessionSettings settings;
    settings.DataDir = _dir;
    GameSession session(settings);
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    // The game session gets its panel through these two calls, made after Start; the camera test
    // session below has one without them.
    RegisterDebugComponents();
    ASSERT_NE(AddDebugOptions(error), nullptr) << error;
    // Waits at most 600 frames, 10 seconds at 1/60 s each, and stops as soon as a level exists;
    // the assertion after it tells the two endings apart.
    for (int i = 0; i < 600 && !session.CurrentLevel(); ++i) session.Frame(DebugTests::Dt);
    ASSERT_NE(session.CurrentLevel(), nullptr) << "a level is being played";
    Frames(session, 60);
    DebugOptionsPanel* panel = PanelIn(session.GetRuntime());
    ASSERT_NE(panel, nullptr);
    OpenAndCheck(session, *panel);

    // Capturing starts only after the panel is open, so the warning looked for below comes from
    // the click.
    Engine::LogCapture log;
    Click(session, panel->ButtonFor("FpsCam2")->GetGameObject());
    EXPECT_EQ(Status(*panel), "FpsCam2: no camera test in this scene\n(start parry --camera-test)");
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Warning,
                             "FpsCam2: this scene has no camera test; start the game with --camera-test to try the "
                             "cameras"));
    EXPECT_NE(session.CurrentLevel(), nullptr) << "the level goes on under the panel";

    PressKey(session, DebugOptionsPanel::ToggleKey);
    EXPECT_FALSE(panel->IsOpen()) << "F3 closes it again";
}

TEST_F(DebugOptionsPanelTest, F3OpensItInTheCameraTestAndEachButtonShowsItsCamera) {
    CameraTestSession session(_dir);
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    Frames(session, 3);
    DebugOptionsPanel* panel = PanelIn(session.GetRuntime());
    ASSERT_NE(panel, nullptr);
    OpenAndCheck(session, *panel);
    // A fresh data folder starts on TpsCam, and neighbours in this list differ, so each click has
    // to change the camera; a button that did nothing would fail.
    for (const char* camera : {"FpsCam1", "TpsCam", "FpsCam2"}) {
        SCOPED_TRACE(camera);
        Click(session, panel->ButtonFor(camera)->GetGameObject());
        ASSERT_NE(session.CameraTest()->ActiveCamera(), nullptr);
        EXPECT_EQ(session.CameraTest()->ActiveCamera()->Name(), camera);
        EXPECT_EQ(Status(*panel), std::string("camera: ") + camera);
    }
}

}  // namespace
