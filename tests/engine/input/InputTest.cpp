/*
 * Drives pointer input by queueing events and then calling BeginFrame, which turns them into the
 * state that the getters report until the next BeginFrame. Both tests create a Runtime first,
 * since the input state lives in it. The second test lets a ScriptedPointer fill the queue, one
 * QueueNextFrame before each BeginFrame.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"

using namespace Engine;

TEST(Input, DownAndUpHoldForOneFrameAndMayShareAFrame) {
    Runtime runtime;  // owns the input state
    Input::QueuePointerDown({10, 20});
    Input::Current().BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetMouseButton());
    Input::QueuePointerMove({30, 20});
    Input::Current().BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetMouseButton());
    EXPECT_EQ(Input::MousePosition(), Vector2(30, 20));
    Input::QueuePointerUp({31, 20});
    Input::QueuePointerDown({50, 50});
    Input::QueuePointerUp({52, 50});
    // The release ends the earlier press, then a second press and release follow. Both edges are
    // reported, while button state and position come from the last event.
    Input::Current().BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp());
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_FALSE(Input::GetMouseButton());
    EXPECT_EQ(Input::MousePosition(), Vector2(52, 50));
    Input::Current().BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonUp());
    EXPECT_FALSE(Input::IsOverUi({0, 0})) << "nothing is over the interface until one installs a hit test";
    Input::SetUiRaycast([](Vector2 p) { return p.y > 100; });
    EXPECT_TRUE(Input::IsOverUi({0, 200}));
}

TEST(Input, ScriptedPointerPlaysFrameByFrame) {
    Runtime runtime;
    ScriptedPointer script;
    script.Press({0, 0}).MoveTo({100, 0}, 4).Release();
    std::vector<Vector2> held;
    int downs = 0, ups = 0;
    while (script.QueueNextFrame()) {
        Input::Current().BeginFrame();
        downs += Input::GetMouseButtonDown();
        ups += Input::GetMouseButtonUp();
        if (Input::GetMouseButton()) held.push_back(Input::MousePosition());
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    ASSERT_EQ(held.size(), 5u);
    // The path of 100 is split over 4 frames: 0, 25, 50, 75, 100. The release frame is not held,
    // which leaves five entries.
    EXPECT_EQ(held[1], Vector2(25, 0));
    EXPECT_EQ(held.back(), Vector2(100, 0));
}
