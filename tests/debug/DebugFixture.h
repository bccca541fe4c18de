#pragma once
// Tests of the debug tools: a data folder of the test's own, and clicks through the real
// pointer path (queued input, the interface's event system).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "tests/helpers/TestFolder.h"

namespace DebugTests {

inline constexpr float Dt = 1.0f / 60.0f;

class DebugFixture : public ::testing::Test {
protected:
    void SetUp() override { _dir = TestHelpers::FreshTestFolder("parry-debug"); }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    template <class Session>
    static void Frames(Session& session, int count) {
        for (int i = 0; i < count; ++i) session.Frame(Dt);
    }
    // A press and a release on the middle of `element`, as a finger would.
    template <class Session>
    static void Click(Session& session, Engine::GameObject& element) {
        auto* rect = element.GetComponent<Engine::UI::RectTransform>();
        ASSERT_NE(rect, nullptr) << element.Name() << " is no interface element";
        const Engine::Vector2 at = rect->ScreenRect().Center();
        Engine::Input::QueuePointerDown(at);
        session.Frame(Dt);
        Engine::Input::QueuePointerUp(at);
        session.Frame(Dt);
    }
    template <class Session>
    static void PressKey(Session& session, Engine::KeyCode key) {
        Engine::Input::QueueKeyDown(key);
        session.Frame(Dt);
    }

    std::filesystem::path _dir;
};

}  // namespace DebugTests
