#include "engine/debugdraw/DebugDraw.h"

#include <gtest/gtest.h>

using namespace Engine;
namespace DD = Engine::DebugDraw;

namespace {
class DebugDrawTest : public testing::Test {
protected:
    void SetUp() override {
        DD::Clear();
        DD::SetColor(Color::White());
    }
    void TearDown() override { DD::Clear(); }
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
    DD::Line({0, 0, 0}, {1, 0, 0});                     // this frame only
    DD::Line({0, 0, 0}, {2, 0, 0}, Color::Red(), 1.0f);  // one second
    DD::Line({0, 0, 0}, {3, 0, 0}, Color::Red(), -1.0f); // negative is as good as none

    DD::BeginFrame(0.4f);
    ASSERT_EQ(DD::Shapes().size(), 1u);
    EXPECT_EQ(DD::Shapes()[0].To, Vector3(2, 0, 0));
    EXPECT_NEAR(DD::Shapes()[0].Remaining, 0.6f, 1e-6f);

    DD::Line({0, 0, 0}, {4, 0, 0});  // recorded during this frame
    EXPECT_EQ(DD::Shapes().size(), 2u);
    DD::BeginFrame(0.4f);
    ASSERT_EQ(DD::Shapes().size(), 1u);
    EXPECT_EQ(DD::Shapes()[0].To, Vector3(2, 0, 0));
    DD::BeginFrame(0.4f);
    EXPECT_TRUE(DD::Shapes().empty());
}

TEST_F(DebugDrawTest, ClearDropsTimedShapesButKeepsTheColour) {
    DD::SetColor(Color::Green());
    DD::Line({0, 0, 0}, {1, 0, 0}, Color::Red(), 10.0f);
    DD::Clear();
    EXPECT_TRUE(DD::Shapes().empty());
    EXPECT_EQ(DD::GetColor(), Color::Green());
}
