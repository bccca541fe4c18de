/*
 * Checks the vector helpers for nearest points, path measures, rounding, rotation about a pivot,
 * random points and path drawing. Several helpers have overloads for other containers or for items
 * turned into points by a function, and these are held to the same answers. Where they differ on
 * purpose, as with an empty midpoint, both results are checked. Random results are tested by
 * range, not by exact value, and drawing is read back from the debug-draw list.
 */
#include "extensions/VectorExtensions.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/debugdraw/DebugDraw.h"

using Game::Scripts::Extensions::VectorExtensions;
using namespace Engine;

TEST(VectorExtensions, ClosestPicksTheFirstOfTheNearest) {
    const std::vector<Vector3> points{{5, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0.5f}, {0, 0, 0.5f}};
    EXPECT_EQ(VectorExtensions::Closest(Vector3(0.0f), std::vector<Vector3>{}), -1);
    // Only the first three points are passed: the second and third are both at distance 1, and the
    // lower index wins.
    EXPECT_EQ(VectorExtensions::Closest(Vector3(0.0f), std::vector<Vector3>(points.begin(), points.begin() + 3)), 1);
    // The full list adds two identical points at 0.5, so index 3 wins over 4.
    EXPECT_EQ(VectorExtensions::Closest(Vector3(0.0f), points), 3);
    const std::array<Vector3, 2> array{Vector3(2, 0, 0), Vector3(1, 0, 0)};
    EXPECT_EQ(VectorExtensions::Closest(Vector3(0.0f), array), 1);

    struct Item {
        float X;
    };
    const std::vector<Item> items{{4}, {-2}, {2}};
    const auto toPoint = [](const Item& i) { return Vector3(i.X, 0, 0); };
    // The items lie at distances 4, 2 and 2, so the tie again goes to the earlier one.
    EXPECT_EQ(VectorExtensions::Closest(Vector3(0.0f), items, toPoint), 1);
    EXPECT_EQ(VectorExtensions::Closest(Vector3(0.0f), std::vector<Item>{}, toPoint), -1);
}

TEST(VectorExtensions, PointsAndDistances) {
    EXPECT_EQ(VectorExtensions::Multiply({1, 2, 3}, {4, 5, -6}), Vector3(4, 10, -18));
    // Moves 2 units from the first point towards the second.
    EXPECT_EQ(VectorExtensions::PointTo({10, 0, 0}, {0, 0, 0}, 2.0f), Vector3(8, 0, 0));
    EXPECT_EQ(VectorExtensions::PointTo({10, 0, 0}, {10, 0, 0}, 2.0f), Vector3(10, 0, 0));  // no direction: no NaN

    const std::vector<Vector3> path{{0, 0, 0}, {3, 4, 0}, {3, 4, 2}};
    // The sum of the segment lengths: 5 for the 3-4-5 step and then 2.
    EXPECT_FLOAT_EQ(VectorExtensions::Distance(path), 7.0f);
    EXPECT_EQ(VectorExtensions::Distance(std::vector<Vector3>{{1, 1, 1}}), 0.0f);
    // This is the average of the points, not the spot halfway along the path: (0 + 3 + 3) / 3 = 2
    // for x.
    EXPECT_EQ(VectorExtensions::MidPoint(path), Vector3(2, 8.0f / 3.0f, 2.0f / 3.0f));
    EXPECT_EQ(VectorExtensions::MidPoint(std::vector<Vector3>{}), Vector3(0.0f));
    const auto same = [](const Vector3& v) { return v; };
    EXPECT_EQ(VectorExtensions::MidPoint(path, same), VectorExtensions::MidPoint(path));
    // With a conversion function an empty list throws, while the plain overload returns zero.
    EXPECT_THROW(VectorExtensions::MidPoint(std::vector<Vector3>{}, same), std::invalid_argument);

    // Height is ignored, leaving sides of 3 and 4.
    EXPECT_FLOAT_EQ(VectorExtensions::HorizontalDistance({0, 100, 0}, {3, -7, 4}), 5.0f);
    // vector2 farther out from the origin than vector1: positive; nearer: negative.
    EXPECT_FLOAT_EQ(VectorExtensions::SignedDiference({0, 0, 0}, {1, 0, 0}, {4, 9, 0}), 3.0f);
    // The size is the horizontal distance between the two vectors, again 3 with the height of 9
    // ignored; only the sign depends on the origin.
    EXPECT_FLOAT_EQ(VectorExtensions::SignedDiference({0, 0, 0}, {4, 0, 0}, {1, 9, 0}), -3.0f);
    EXPECT_FLOAT_EQ(VectorExtensions::SignedDiference({0, 0, 0}, {2, 0, 0}, {-2, 0, 0}), -4.0f);  // equal: negative

    EXPECT_EQ(VectorExtensions::ToXZPlane({1, 2, 3}, 9), Vector3(1, 9, 3));
    // Tangent: the longer cross product; the up one on a tie.
    EXPECT_EQ(VectorExtensions::Tangent({0, 1, 0}), glm::cross(Vector3(0, 1, 0), Axis::Forward));
    // Crossing with the forward axis would give zero here, so the up axis must be used.
    EXPECT_EQ(VectorExtensions::Tangent({0, 0, 1}), glm::cross(Vector3(0, 0, 1), Axis::Up));
    // Both cross products have length 1, which makes this the tie.
    EXPECT_EQ(VectorExtensions::Tangent({1, 0, 0}), glm::cross(Vector3(1, 0, 0), Axis::Up));
}

TEST(VectorExtensions, ToIntRoundsHalvesToEven) {
    struct Case {
        float In;
        int Out;
    };
    // Besides ties in both signs, the table holds values just beside a tie, and magnitudes too
    // large for an int, which must saturate at its limits.
    const Case cases[] = {{0.5f, 0},    {1.5f, 2},    {2.5f, 2},   {-0.5f, 0},       {-1.5f, -2},      {-2.5f, -2},
                          {2.4999f, 2}, {2.5001f, 3}, {-7.0f, -7}, {1e20f, INT_MAX}, {-1e20f, INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(VectorExtensions::ToInt(Vector2(c.In, 0)).x, c.Out) << c.In;
    EXPECT_EQ(VectorExtensions::ToInt(Vector3(0.5f, 1.5f, -2.6f)), Vector3Int(0, 2, -3));
}

TEST(VectorExtensions, RotateAroundAPivot) {
    const Vector3 pivot{1, 0, 1};
    const Vector3 expected{2, 0, 1};  // (1, 0, 2) is forward of the pivot; a quarter turn about y puts it right
    const auto near = [](const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-5f; };
    // The offset from the pivot is (0, 0, 1); the turn makes it (1, 0, 0), and adding the pivot
    // back gives (2, 0, 1). The quaternion, angle-vector and three-angle overloads must agree.
    EXPECT_TRUE(near(VectorExtensions::RotateAround({1, 0, 2}, EulerDegrees({0, 90, 0}), pivot), expected));
    EXPECT_TRUE(near(VectorExtensions::RotateAround({1, 0, 2}, Vector3(0, 90, 0), pivot), expected));
    EXPECT_TRUE(near(VectorExtensions::RotateAround({1, 0, 2}, 0, 90, 0, pivot), expected));
}

TEST(VectorExtensions, RandomHelpersStayInTheirRanges) {
    Random::Seed(99);
    std::set<int> seen;
    // A set drops repeats, so 500 draws reduce to the distinct values that came up.
    for (int i = 0; i < 500; ++i) seen.insert(VectorExtensions::Random(Vector2Int(2, 4)));
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));  // both ends included
    EXPECT_EQ(VectorExtensions::Random(Vector2Int(3, 3)), 3);

    const Bounds bounds{{1, 2, 3}, {1, 2, 3}};
    for (int i = 0; i < 200; ++i) {
        const Vector3 flat = VectorExtensions::GetRandomPoint(bounds, 7.0f);
        ASSERT_EQ(flat.y, 7.0f);
        // The height is put back to 2 so that only x and z are judged against the bounds.
        ASSERT_TRUE(bounds.Contains({flat.x, 2, flat.z}));
        ASSERT_TRUE(bounds.Contains(VectorExtensions::GetRandomPoint(bounds)));
        const float f = VectorExtensions::Random(Vector2(-1, 1));
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        const Vector3 around = VectorExtensions::RandomAroundPoint({10, 10, 10}, {1, 0, 2}, {0, 5, 0});
        ASSERT_LE(std::abs(around.x - 10), 1.0f);
        // The y range is zero, so only the fixed offset applies: 10 + 5 exactly.
        ASSERT_EQ(around.y, 15.0f);
        ASSERT_LE(std::abs(around.z - 10), 2.0f);
        const Vector3 offset = VectorExtensions::RandomOffset({0.5f, 2});
        ASSERT_LE(std::abs(offset.x), 0.5f);
        ASSERT_LE(std::abs(offset.y), 2.0f);
        // The two-component range leaves z without any offset.
        ASSERT_EQ(offset.z, 0.0f);
    }
}

TEST(VectorExtensions, DrawPathRecordsTimedSegments) {
    Engine::Runtime runtime;  // owns the debug-draw list
    const std::vector<Vector3> path{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    VectorExtensions::DrawPath(path, Color::Green(), 3.0f);
    const auto& shapes = DebugDraw::Shapes();
    // Three points make two segments; the assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].From, path[0]);
    EXPECT_EQ(shapes[1].To, path[2]);
    EXPECT_EQ(shapes[1].Tint, Color::Green());
    // No frame has run since the call, so the full duration is still left.
    EXPECT_EQ(shapes[1].Remaining, 3.0f);
}
