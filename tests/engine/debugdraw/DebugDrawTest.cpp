/*
 * Checks the list of debug shapes that a runtime collects for a renderer to read. Drawing calls
 * append to the list, using the current colour unless one is passed, and BeginFrame ages it by the
 * frame time and drops what has run out. The first tests call BeginFrame by hand to control the
 * time; the last one lets the runtime's frame loop do it.
 */
#include "engine/debugdraw/DebugDraw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace Engine;
namespace DD = Engine::DebugDraw;

namespace {
// GoogleTest builds a new fixture for each test, so each starts with a fresh runtime and no shapes
// or colour left from another.
class DebugDrawTest : public testing::Test {
protected:
    Runtime runtime;  // owns the list
};
}  // namespace

TEST_F(DebugDrawTest, RecordsShapesInOrderWithTheirColours) {
    DD::SetColor(Color::Red());
    DD::Line({0, 0, 0}, {1, 0, 0});
    DD::Line({0, 1, 0}, {0, 2, 0}, Color::Green(), 2.0f);
    DD::WireSphere({1, 1, 1}, 0.5f);
    DD::SetColor(Color::Black());
    DD::SolidSphere({2, 2, 2}, 0.25f);
    const Quaternion turn = EulerDegrees({0, 45, 0});
    DD::SolidCube({3, 3, 3}, {1, 2, 3}, turn);

    const auto& shapes = DD::Shapes();
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].Kind, DD::ShapeKind::Line);
    EXPECT_EQ(shapes[0].Tint, Color::Red());
    EXPECT_EQ(shapes[0].To, Vector3(1, 0, 0));
    EXPECT_EQ(shapes[1].Tint, Color::Green());
    EXPECT_EQ(shapes[1].Remaining, 2.0f);
    EXPECT_EQ(shapes[2].Kind, DD::ShapeKind::WireSphere);
    // Still red: the green passed to the line before applied to that line alone and did not change
    // the current colour.
    EXPECT_EQ(shapes[2].Tint, Color::Red());
    EXPECT_EQ(shapes[2].Radius, 0.5f);
    EXPECT_EQ(shapes[3].Kind, DD::ShapeKind::SolidSphere);
    EXPECT_EQ(shapes[3].Tint, Color::Black());
    EXPECT_EQ(shapes[4].Kind, DD::ShapeKind::SolidCube);
    EXPECT_EQ(shapes[4].Size, Vector3(1, 2, 3));
    EXPECT_EQ(shapes[4].Rotation, turn);
    EXPECT_EQ(DD::GetColor(), Color::Black());
}

TEST_F(DebugDrawTest, UntimedShapesLastOneFrameAndTimedOnesTheirDuration) {
    DD::Line({0, 0, 0}, {1, 0, 0});  // this frame only
    DD::Line({0, 0, 0}, {2, 0, 0}, Color::Red(), 1.0f);  // one second
    DD::Line({0, 0, 0}, {3, 0, 0}, Color::Red(), -1.0f);  // negative is as good as none

    DD::Current().BeginFrame(0.4f);
    ASSERT_EQ(DD::Shapes().size(), 1u);
    EXPECT_EQ(DD::Shapes()[0].To, Vector3(2, 0, 0));
    // The timed line had 1.0 s and the frame took 0.4 s. The untimed line and the negative one are
    // gone after the same call.
    EXPECT_NEAR(DD::Shapes()[0].Remaining, 0.6f, 1e-6f);

    DD::Line({0, 0, 0}, {4, 0, 0});  // recorded during this frame
    EXPECT_EQ(DD::Shapes().size(), 2u);
    DD::Current().BeginFrame(0.4f);
    // The timed line is down to about 0.2 s and stays; the line recorded after the previous
    // BeginFrame has had its one frame.
    ASSERT_EQ(DD::Shapes().size(), 1u);
    EXPECT_EQ(DD::Shapes()[0].To, Vector3(2, 0, 0));
    DD::Current().BeginFrame(0.4f);
    // Another 0.4 s is more than the 0.2 s left, so the timed line goes as well.
    EXPECT_TRUE(DD::Shapes().empty());
}

TEST_F(DebugDrawTest, ClearDropsTimedShapesButKeepsTheColour) {
    DD::SetColor(Color::Green());
    DD::Line({0, 0, 0}, {1, 0, 0}, Color::Red(), 10.0f);
    DD::Clear();
    EXPECT_TRUE(DD::Shapes().empty());
    EXPECT_EQ(DD::GetColor(), Color::Green());
}

namespace {
// Draws a one-frame line every frame, as a gizmo-drawing component would, and notes how many
// shapes a renderer would see at the end of that frame.
class LineEveryFrame : public Component {
public:
    size_t MostShapesSeen = 0;

protected:
    void OnUpdate() override {
        DD::Line({0, 0, 0}, {1, 0, 0});
        // The largest count is kept because the list has already been trimmed by the time the test
        // can look at it.
        MostShapesSeen = std::max(MostShapesSeen, DD::Shapes().size());
    }
};
}  // namespace

TEST_F(DebugDrawTest, TheFrameLoopStartsEachDebugDrawFrame) {
    auto& gizmos = GameObject::Create("Gizmos").AddComponent<LineEveryFrame>();
    DD::Line({0, 0, 0}, {0, 0, 2}, Color::Red(), 0.5f);  // half a second of game time
    runtime.RunFrames(20, 1.0f / 60.0f);  // a third of a second
    ASSERT_EQ(DD::Shapes().size(), 1u) << "the timed line is left; every one-frame line went after its frame";
    EXPECT_EQ(DD::Shapes()[0].To, Vector3(0, 0, 2));
    // Together with the first 20 this makes 100 frames, about 1.67 s, well beyond the half second
    // of the timed line.
    runtime.RunFrames(80, 1.0f / 60.0f);
    EXPECT_TRUE(DD::Shapes().empty());
    // Two is reached only while the timed line lives; a higher number would mean that lines of
    // earlier frames had piled up.
    EXPECT_EQ(gizmos.MostShapesSeen, 2u) << "within a frame: its own line and the timed one, never older lines";
}
