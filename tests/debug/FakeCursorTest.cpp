// The fake cursor of the camera test's scene (three cursor images): it follows the pointer, K and
// L step through the images with wrap-round, Space swaps it for the system pointer and back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debug/CameraTestSession.h"
#include "debug/FakeCursor.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "tests/debug/DebugFixture.h"

using namespace Game::Scripts::DebugScripts;
using Engine::KeyCode;

namespace {

class FakeCursorTest : public DebugTests::DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        _owned = std::make_unique<CameraTestSession>(_dir);
        std::string error;
        ASSERT_TRUE(_session().Start(error)) << error;
        const auto found = _session().GetRuntime().GetScene().FindAll<FakeCursor>();
        ASSERT_EQ(found.size(), 1u);
        _cursor = found.front();
        ASSERT_EQ(_cursor->Cursors().size(), 3u);
        Frames(_session(), 1);
    }
    // The indices of the cursor images shown.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (size_t i = 0; i < _cursor->Cursors().size(); ++i)
            if (Engine::GameObject* image = _cursor->Cursors()[i].Get(); image && image->ActiveSelf())
                shown.push_back(static_cast<int>(i));
        return shown;
    }

    void TearDown() override {
        _owned.reset();
        DebugFixture::TearDown();
    }
    CameraTestSession& _session() { return *_owned; }

    std::unique_ptr<CameraTestSession> _owned;
    FakeCursor* _cursor = nullptr;
};

TEST_F(FakeCursorTest, EnabledItHidesTheSystemPointerShowsTheFirstImageAndFollowsThePointer) {
    EXPECT_FALSE(Engine::Input::CursorVisible());
    EXPECT_EQ(Shown(), std::vector<int>{0});
    EXPECT_TRUE(_cursor->Shown());
    Engine::Input::QueuePointerMove({123.0f, 456.0f});
    Frames(_session(), 1);
    EXPECT_FLOAT_EQ(_cursor->GetTransform().Position().x, 123.0f);
    EXPECT_FLOAT_EQ(_cursor->GetTransform().Position().y, 456.0f);
    _cursor->SetEnabled(false);
    EXPECT_TRUE(Engine::Input::CursorVisible()) << "disabled, it gives the system pointer back";
}

TEST_F(FakeCursorTest, KAndLStepThroughTheImagesWrappingRound) {
    struct Step {
        KeyCode Key;
        int Expected;
    };
    // From 0: K wraps to the last, L from the last wraps to the first, then up and down again.
    for (const Step& step : {Step{KeyCode::K, 2}, Step{KeyCode::L, 0}, Step{KeyCode::L, 1}, Step{KeyCode::L, 2},
                             Step{KeyCode::K, 1}, Step{KeyCode::K, 0}}) {
        PressKey(_session(), step.Key);
        EXPECT_EQ(_cursor->currentCursor, step.Expected);
        EXPECT_EQ(Shown(), std::vector<int>{step.Expected});
    }
}

TEST_F(FakeCursorTest, SpaceSwapsItForTheSystemPointerAndKOrLShowAnImageEvenWhileItIsOff) {
    PressKey(_session(), KeyCode::Space);
    EXPECT_FALSE(_cursor->Shown());
    EXPECT_TRUE(Engine::Input::CursorVisible());
    EXPECT_TRUE(Shown().empty());
    PressKey(_session(), KeyCode::Space);
    EXPECT_TRUE(_cursor->Shown());
    EXPECT_FALSE(Engine::Input::CursorVisible());
    EXPECT_EQ(Shown(), std::vector<int>{0});

    PressKey(_session(), KeyCode::Space);  // off again
    PressKey(_session(), KeyCode::L);
    EXPECT_EQ(Shown(), std::vector<int>{1}) << "the new image shows while the fake cursor is off";
    EXPECT_FALSE(_cursor->Shown());
    PressKey(_session(), KeyCode::Space);  // on: the current image, the system pointer hidden
    EXPECT_EQ(Shown(), std::vector<int>{1});
    EXPECT_FALSE(Engine::Input::CursorVisible());
}

TEST_F(FakeCursorTest, TheFirstKeyOfAFrameWins) {
    Engine::Input::QueueKeyDown(KeyCode::Space);
    Engine::Input::QueueKeyDown(KeyCode::L);
    Frames(_session(), 1);
    EXPECT_EQ(_cursor->currentCursor, 1) << "L comes before Space";
    EXPECT_TRUE(_cursor->Shown()) << "and Space is not looked at";
}

}  // namespace
