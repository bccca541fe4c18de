// The camera test: the three cameras, what each shows, and the choice kept under "TestCam"
// across runs (each run a runtime and a store of its own on the same data folder).

#include <gtest/gtest.h>

#include <string>

#include "debug/CameraTestSession.h"
#include "debug/DebugOptions.h"
#include "debug/PlayerCameraTestBehaviour.h"
#include "engine/anim/AnimatorComponent.h"
#include "engine/core/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/prefs/Preferences.h"
#include "tests/debug/DebugFixture.h"

using namespace Game::Scripts::DebugScripts;

namespace {

// Results are read from two sides: Look examines the running scene, StoredChoice the preferences
// file once the session is gone.
class CameraTestTest : public DebugTests::DebugFixture {
protected:
    // What the scene shows once its stored choice is applied.
    struct Seen {
        std::string ActiveCamera;  // the one camera object that is active
        std::string MainCamera;  // the object of the camera the renderer draws from
        bool TpsObjectsShown = false;
        // Stays at -1 when no animator is found, which matches neither of the expected speeds, 0.7
        // and 1.0.
        float MovementSpeed = -1.0f;
    };
    // Uses EXPECT and null checks throughout, since gtest's ASSERT macros cannot be used in a
    // function that returns a value. Whatever is not found keeps its default in the result.
    static Seen Look(CameraTestSession& session) {
        Seen seen;
        PlayerCameraTestBehaviour* test = session.CameraTest();
        EXPECT_NE(test, nullptr);
        if (!test) return seen;
        int active = 0;
        for (const char* name : {"FpsCam1", "FpsCam2", "TpsCam"}) {
            Engine::Transform* camera = test->GetTransform().Find(name);
            EXPECT_NE(camera, nullptr) << name;
            // With several cameras active the last name would win here, so the count checked after
            // the loop is what makes ActiveCamera meaningful.
            if (camera && camera->Owner().ActiveInHierarchy()) {
                ++active;
                seen.ActiveCamera = name;
            }
        }
        EXPECT_EQ(active, 1) << "exactly one camera is active";
        if (Engine::Camera* main = Engine::Camera::Main()) seen.MainCamera = main->GetGameObject().Name();
        Engine::Transform* shadow = test->GetTransform().Find("Shadow");
        Engine::Transform* marker = test->GetTransform().Find("TpsMarker");
        EXPECT_TRUE(shadow && marker);
        if (shadow && marker) {
            // Shadow and marker must agree, which lets the one flag below stand for both.
            EXPECT_EQ(shadow->Owner().ActiveSelf(), marker->Owner().ActiveSelf());
            seen.TpsObjectsShown = shadow->Owner().ActiveSelf();
        }
        if (auto* animator = test->GetComponent<Engine::AnimatorComponent>())
            seen.MovementSpeed = animator->GetFloat("MovementSpeed");
        return seen;
    }
    std::string StoredChoice() const {
        Engine::Preferences store(_dir / "prefs.db");
        return store.HasKey("TestCam") ? store.GetString("TestCam") : "<none>";
    }
};

TEST_F(CameraTestTest, AFirstLaunchShowsTheThirdPersonCameraAndStoresIt) {
    {
        CameraTestSession session(_dir);
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        Frames(session, 3);
        const Seen seen = Look(session);
        EXPECT_EQ(seen.ActiveCamera, "TpsCam");
        EXPECT_EQ(seen.MainCamera, "TpsCam");
        EXPECT_TRUE(seen.TpsObjectsShown);
        EXPECT_FLOAT_EQ(seen.MovementSpeed, 1.0f);
    }
    EXPECT_EQ(StoredChoice(), "TpsCam");
}

// Each choice, made through the debug options' action, is what the next run opens with.
TEST_F(CameraTestTest, TheChoiceIsKeptAcrossRuns) {
    struct Case {
        const char* Camera;
        bool TpsObjects;
        float Speed;
    };
    // All cases share one data folder, so each starts from the choice before it: TpsCam by
    // default, then FpsCam2, then FpsCam1. Every case therefore makes a real change.
    for (const Case& c : {Case{"FpsCam2", false, 0.7f}, Case{"FpsCam1", false, 0.7f}, Case{"TpsCam", true, 1.0f}}) {
        SCOPED_TRACE(c.Camera);
        {
            CameraTestSession session(_dir);
            std::string error;
            ASSERT_TRUE(session.Start(error)) << error;
            Frames(session, 2);
            // Runs the action by name without the panel; the returned text is the same one the
            // panel shows as its status.
            EXPECT_EQ(DebugOptions::Run(c.Camera), std::string("camera: ") + c.Camera);
            Frames(session, 1);
            EXPECT_EQ(Look(session).ActiveCamera, c.Camera);
        }
        // Read before the next run starts, so the value can only have been written by the run that
        // made the choice.
        EXPECT_EQ(StoredChoice(), c.Camera);
        CameraTestSession next(_dir);
        std::string error;
        ASSERT_TRUE(next.Start(error)) << error;
        Frames(next, 3);
        const Seen seen = Look(next);
        EXPECT_EQ(seen.ActiveCamera, c.Camera);
        EXPECT_EQ(seen.MainCamera, c.Camera);
        EXPECT_EQ(seen.TpsObjectsShown, c.TpsObjects);
        EXPECT_FLOAT_EQ(seen.MovementSpeed, c.Speed);
    }
}

TEST_F(CameraTestTest, AStoredNameOfNoCameraIsToldAndReplacedByTheThirdPersonOne) {
    {
        Engine::Preferences store(_dir / "prefs.db");
        // The trailing line break makes the name invalid in a way that is hard to see, and the
        // warning checked below has to show it escaped.
        store.SetString("TestCam", "FpsCam3\n");
        ASSERT_TRUE(store.Save());
    }
    {
        Engine::LogCapture log;
        CameraTestSession session(_dir);
        std::string error;
        ASSERT_TRUE(session.Start(error)) << error;
        Frames(session, 3);
        EXPECT_EQ(Look(session).ActiveCamera, "TpsCam");
        const auto warnings = log.Texts(Engine::LogSeverity::Warning);
        // Three frames have run, yet only one warning may appear: the bad name is reported once,
        // not per frame.
        ASSERT_EQ(warnings.size(), 1u);
        // The search text holds a backslash followed by an n, two characters, not a line break.
        EXPECT_NE(warnings[0].find("\"FpsCam3\\n\", which names no camera (FpsCam1, FpsCam2 or TpsCam)"),
                  std::string::npos)
            << warnings[0];
    }
    EXPECT_EQ(StoredChoice(), "TpsCam");
}

}  // namespace
