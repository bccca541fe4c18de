/*
 * Checks wireframe and solid debug drawing by reading back the shapes that each call adds to the
 * shared debug-draw list. Helpers copy the recorded lines, compare them within a tolerance and
 * recognise a wire box whatever the order of its edges. Many checks rely on the order and number
 * of lines a shape emits, so a change to either moves the index ranges used here. The list keeps
 * growing until it is cleared, which is why tests call Clear between drawings.
 */
#include "extensions/GizmosExtensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/debugdraw/DebugDraw.h"

using Game::Scripts::Extensions::FrustumCamera;
using Game::Scripts::Extensions::GizmosExtensions;
using namespace Engine;
namespace DD = Engine::DebugDraw;
using Box = GizmosExtensions::Box;

namespace {
constexpr float Eps = 1e-4f;

// The comparison is strict and by distance, so a vector with a NaN component is near nothing.
bool Near(const Vector3& a, const Vector3& b, float tolerance = Eps) { return glm::length(a - b) < tolerance; }

// Returns copies, so a result stays usable after the list is cleared and can be compared with a
// later drawing. A shape that is not a line fails the test but is still copied, because EXPECT
// does not stop the loop.
std::vector<DD::Shape> Lines(size_t first = 0, size_t count = std::numeric_limits<size_t>::max()) {
    std::vector<DD::Shape> out;
    const auto& shapes = DD::Shapes();
    for (size_t i = first; i < shapes.size() && out.size() < count; ++i) {
        EXPECT_EQ(shapes[i].Kind, DD::ShapeKind::Line);
        out.push_back(shapes[i]);
    }
    return out;
}

// Order matters: line i of one list is compared with line i of the other, From with From. Only the
// end points count; tint and kind are ignored.
bool SameShapes(const std::vector<DD::Shape>& a, const std::vector<DD::Shape>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!Near(a[i].From, b[i].From) || !Near(a[i].To, b[i].To)) return false;
    return true;
}

// The lines form the wire box with exactly these 8 corners: 12 edges, each corner on three.
void ExpectWireBox(const std::vector<DD::Shape>& lines, const std::vector<Vector3>& corners) {
    // A fatal ASSERT returns from this helper only; the calling test carries on with its next
    // statement.
    ASSERT_EQ(lines.size(), 12u);
    std::vector<int> degree(corners.size());
    // Maps an end point to the first corner within tolerance. An unknown point records a failure
    // and counts as corner 0, so the index stays valid and the remaining lines are still examined.
    const auto index = [&](const Vector3& p) {
        for (size_t i = 0; i < corners.size(); ++i)
            if (Near(p, corners[i])) return static_cast<int>(i);
        ADD_FAILURE() << "not a corner: " << p.x << "," << p.y << "," << p.z;
        return 0;
    };
    for (const DD::Shape& l : lines) {
        ++degree[static_cast<size_t>(index(l.From))];
        ++degree[static_cast<size_t>(index(l.To))];
    }
    // 12 edges have 24 ends, which over 8 corners makes three each.
    for (int d : degree) EXPECT_EQ(d, 3);
}

// Takes half extents, not the full size, and turns each of the eight sign combinations about the
// centre. The order of the corners does not matter, since ExpectWireBox finds them by position.
std::vector<Vector3> BoxCorners(const Vector3& center, const Vector3& half, const Quaternion& rotation) {
    std::vector<Vector3> corners;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) corners.push_back(center + rotation * (half * Vector3(x, y, z)));
    return corners;
}

// Distance from p to the segment a-b.
float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    // Projects p on the line and clamps to the segment, so points beyond an end are measured from
    // that end. a and b must differ, because their squared distance is the divisor.
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

// GoogleTest builds a new fixture object for each test, so each one gets its own Runtime.
class GizmosExtensionsTest : public testing::Test {
protected:
    Runtime runtime;  // owns the debug-draw list
};
}  // namespace

TEST_F(GizmosExtensionsTest, ZeroColourDrawsInTheCurrentColourAndOthersAreRestored) {
    const Color blue{0, 0, 1, 1};
    DD::SetColor(blue);
    GizmosExtensions::DrawLine({0, 0, 0}, {1, 0, 0});
    GizmosExtensions::DrawCone({0, 0, 0}, {0, 0, 1}, Color::Red(), 30.0f);
    // The clear colour stands for "keep the current one". Drawn after the red cone, the cylinder
    // also shows that the cone put blue back.
    GizmosExtensions::DrawCylinder({0, 0, 0}, {0, 1, 0}, Color::Clear());
    const auto& shapes = DD::Shapes();
    EXPECT_EQ(shapes.front().Tint, blue);
    // Shape 0 is the line; the cone adds 1 axis + 4 edges + 2 x 91 circle segments = 187 shapes,
    // which fill indices 1 to 187. The cylinder starts at 188.
    EXPECT_TRUE(std::all_of(shapes.begin() + 1, shapes.begin() + 188,
                            [](const DD::Shape& s) { return s.Tint == Color::Red(); }));
    EXPECT_TRUE(std::all_of(shapes.begin() + 188, shapes.end(), [&](const DD::Shape& s) { return s.Tint == blue; }));
    EXPECT_EQ(DD::GetColor(), blue);
    {
        GizmosExtensions::ColorScope outer(Color::Green());
        EXPECT_EQ(DD::GetColor(), Color::Green());
        // A scope with the clear colour leaves green in force. On leaving the block, inner is
        // destroyed before outer, and outer brings back blue.
        GizmosExtensions::ColorScope inner(Color::Clear());
        EXPECT_EQ(DD::GetColor(), Color::Green());
    }
    EXPECT_EQ(DD::GetColor(), blue);
}

TEST_F(GizmosExtensionsTest, CircleIsNinetyOneJoinedPointsOnTheRing) {
    struct Case {
        Vector3 Up, Normal;
    };
    // A zero up vector falls back to world up, and a length other than 1 must not change the
    // radius. For the downward vector either sign of the normal serves, as the check only wants a
    // dot product of 0.
    const Case cases[] = {{{0, 1, 0}, {0, 1, 0}},
                          {{0, 0, 0}, {0, 1, 0}},
                          {{1, 1, 0}, glm::normalize(Vector3(1, 1, 0))},
                          {{0, -3, 0}, {0, 1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Up.x << "," << c.Up.y << "," << c.Up.z);
        DD::Clear();
        const Vector3 center{1, 2, 3};
        GizmosExtensions::DrawCircle(center, c.Up, Color::Clear(), 2.0f);
        const auto lines = Lines();
        ASSERT_EQ(lines.size(), 91u);
        EXPECT_TRUE(Near(lines[0].From, lines[0].To));  // the first segment has zero length
        EXPECT_TRUE(Near(lines.back().To, lines[0].From));  // closed
        // After the empty first segment, 90 segments of 4 degrees close the ring. A chord is 2 x r
        // x sin(half the step), here 2 x 2 x sin(2 degrees), about 0.14.
        const float chord = 2.0f * 2.0f * std::sin(glm::radians(2.0f));
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(glm::length(lines[i].To - center), 2.0f, Eps);
            EXPECT_NEAR(glm::dot(lines[i].To - center, c.Normal), 0.0f, Eps);
            // Segment 0 is left out: it has no predecessor and no length.
            if (i > 0) {
                EXPECT_TRUE(Near(lines[i].From, lines[i - 1].To));
                EXPECT_NEAR(glm::length(lines[i].To - lines[i].From), chord, Eps);
            }
        }
    }
}

TEST_F(GizmosExtensionsTest, ConeHasAxisFourEdgesAndTwoCircles) {
    const Vector3 apex{0, 1, 0};
    const Vector3 direction{0, 0, 2};
    GizmosExtensions::DrawCone(apex, direction, Color::Clear(), 30.0f);
    const auto lines = Lines();
    // The order is axis, four edges, base circle, half-way circle. The index ranges below depend
    // on it.
    ASSERT_EQ(lines.size(), 1u + 4u + 2u * 91u);
    EXPECT_TRUE(Near(lines[0].From, apex));
    EXPECT_TRUE(Near(lines[0].To, apex + direction));
    for (size_t i = 1; i <= 4; ++i) {
        const Vector3 edge = lines[i].To - lines[i].From;
        EXPECT_TRUE(Near(lines[i].From, apex));
        EXPECT_NEAR(glm::length(edge), 2.0f, Eps);
        // The angle is measured from the axis to an edge, so the full opening of this cone is 60
        // degrees.
        EXPECT_NEAR(glm::degrees(std::acos(glm::dot(glm::normalize(edge), Vector3(0, 0, 1)))), 30.0f, 1e-2f);
    }
    // The four edges spread round the axis: two pairs of opposite directions.
    EXPECT_TRUE(Near((lines[1].To + lines[2].To) * 0.5f, (lines[3].To + lines[4].To) * 0.5f));
    // Base circle through the first edge's tip (radius |d - edge|), half-length circle at half that.
    const float baseRadius = glm::length(direction - (lines[1].To - apex));
    // Axis and edge are both 2 long and 30 degrees apart, so the gap between their tips is 2 x 2 x
    // sin(15 degrees), about 1.035. The base circle is centred on the axis tip and is thus wider
    // than 2 x sin(30 degrees) = 1.
    EXPECT_NEAR(baseRadius, 2.0f * 2.0f * std::sin(glm::radians(15.0f)), Eps);
    for (size_t i = 5; i < 96; ++i) EXPECT_NEAR(glm::length(lines[i].To - (apex + direction)), baseRadius, Eps);
    for (size_t i = 96; i < lines.size(); ++i)
        EXPECT_NEAR(glm::length(lines[i].To - (apex + direction * 0.5f)), baseRadius * 0.5f, Eps);

    DD::Clear();
    GizmosExtensions::DrawCone(apex, direction, Color::Clear(), 120.0f);
    const auto wide = Lines();
    DD::Clear();
    GizmosExtensions::DrawCone(apex, direction, Color::Clear(), 90.0f);
    // An angle of 120 is limited to 90, so both calls must give the same lines in the same order.
    EXPECT_TRUE(SameShapes(wide, Lines()));
}

TEST_F(GizmosExtensionsTest, ArrowShaftAndHead) {
    GizmosExtensions::DrawArrow({1, 1, 1}, {0, 0, 0}, Color::Red(), 20.0f);
    // A zero direction draws nothing at all, not even a shaft of zero length.
    EXPECT_TRUE(DD::Shapes().empty());

    GizmosExtensions::DrawArrow({1, 1, 1}, {0, 3, 0}, Color::Clear(), 0.0f);
    // With a head angle of 0 the head is left out and the shaft alone remains.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(Near(Lines()[0].To, {1, 4, 1}));

    DD::Clear();
    GizmosExtensions::DrawArrow({1, 1, 1}, {0, 3, 0}, Color::Clear(), 20.0f, 0.5f);
    const auto positive = Lines();
    // One shaft line, then the head, which is a full cone of 187 lines.
    ASSERT_EQ(positive.size(), 1u + 187u);
    // The head's axis runs from the tip back along the shaft, half its length.
    EXPECT_TRUE(Near(positive[1].From, {1, 4, 1}));
    // The shaft is 3 long, so a head of half its length runs 1.5 back from y = 4 to y = 2.5.
    EXPECT_TRUE(Near(positive[1].To, {1, 2.5f, 1}));
    DD::Clear();
    GizmosExtensions::DrawArrow({1, 1, 1}, {0, 3, 0}, Color::Clear(), -20.0f, 0.5f);
    // The sign of the head angle has no effect.
    EXPECT_TRUE(SameShapes(positive, Lines()));
}

TEST_F(GizmosExtensionsTest, CylinderAndCapsuleWireframes) {
    const Vector3 start{0, 0, 0}, end{0, 0, 4};
    GizmosExtensions::DrawCylinder(start, end, Color::Clear(), 0.5f);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u * 91u + 8u);
    for (size_t i = 273; i < 277; ++i) {  // side lines: parallel to the axis at the radius
        EXPECT_TRUE(Near(lines[i].To - lines[i].From, end - start));
        // The axis is the z axis, so dropping z leaves the distance from it.
        EXPECT_NEAR(glm::length(Vector3(lines[i].From.x, lines[i].From.y, 0)), 0.5f, Eps);
    }
    for (size_t i = 277; i < 281; ++i) {  // diameters across the end circles
        EXPECT_NEAR(glm::length(lines[i].To - lines[i].From), 1.0f, Eps);
        // The midpoint of a diameter is the circle's centre: the first two belong to the start,
        // the last two to the end.
        EXPECT_TRUE(Near((lines[i].From + lines[i].To) * 0.5f, i < 279 ? start : end));
    }

    DD::Clear();
    // The segment is tilted and 5 long (0, 3, 4), so the checks do not lean on an axis-aligned
    // capsule.
    const Vector3 p1{1, 0, 0}, p2{1, 3, 4};
    GizmosExtensions::DrawCapsule(p1, p2, 0.75f, Color::Red());
    lines = Lines();
    // Two circles, four side lines and four half-circle arcs of 25 segments, 286 lines in all.
    ASSERT_EQ(lines.size(), 2u * 91u + 4u + 4u * 25u);
    float farthest = 0.0f;
    for (const DD::Shape& l : lines) {
        for (const Vector3& p : {l.From, l.To}) {
            EXPECT_NEAR(SegmentDistance(p, p1, p2), 0.75f, Eps);  // every point on the capsule's surface
            // Measures how far the point lies along the axis from p1; the far cap should bring
            // this close to 5.75.
            farthest = std::max(farthest, glm::dot(p - p1, glm::normalize(p2 - p1)));
        }
    }
    // The cap reaches a radius past the end (to within its 7.2-degree steps).
    EXPECT_LE(farthest, 5.0f + 0.75f + Eps);
    // 25 steps of 7.2 degrees cover 180, so the pole at 90 falls midway between two points, each
    // 3.6 degrees off. The reach is then 5 + 0.75 x cos(3.6 degrees), about 5.7485.
    EXPECT_GE(farthest, 5.0f + 0.75f * std::cos(glm::radians(3.6f)) - Eps);

    DD::Clear();
    GizmosExtensions::DrawCapsule(p1, p1, 0.75f, Color::Red());
    // With both ends in the same place there is no axis to build on, and one wire sphere is drawn
    // instead.
    ASSERT_EQ(DD::Shapes().size(), 1u);
    EXPECT_EQ(DD::Shapes()[0].Kind, DD::ShapeKind::WireSphere);
    EXPECT_EQ(DD::Shapes()[0].Center, p1);
    EXPECT_EQ(DD::Shapes()[0].Radius, 0.75f);
    EXPECT_EQ(DD::Shapes()[0].Tint, Color::Red());
}

TEST_F(GizmosExtensionsTest, BoxesBoundsAndLocalCubes) {
    // Three different half extents make swapped axes show up in the corners.
    const Vector3 origin{1, 2, 3}, half{1, 2, 3};
    const Quaternion turn = EulerDegrees({10, 90, 0});
    const Box box(origin, half, turn);
    EXPECT_TRUE(Near(box.localBackTopLeft(), -box.localFrontBottomRight));
    // In the box's own frame front is -z, top is +y and left is -x. The turn is applied to the
    // local corner before the origin is added.
    EXPECT_TRUE(Near(box.frontTopLeft(), origin + turn * Vector3(-1, 2, -3)));
    EXPECT_TRUE(Near(box.backBottomRight(), origin + turn * Vector3(1, -2, 3)));

    GizmosExtensions::DrawBox(origin, half, turn);
    ExpectWireBox(Lines(), BoxCorners(origin, half, turn));

    DD::Clear();
    GizmosExtensions::DrawBounds(Bounds{origin, half});
    ExpectWireBox(Lines(), BoxCorners(origin, half, IdentityRotation()));

    DD::Clear();
    // This call takes the full size where DrawBox takes half extents, hence the doubling.
    GizmosExtensions::DrawLocalCube(origin, turn, half * 2.0f);
    ExpectWireBox(Lines(), BoxCorners(origin, half, turn));

    DD::Clear();
    // The matrix scales first and then translates: a cube of size 1 becomes 2 wide, with half
    // extents of 1, and the local offset (0, 1, 0) becomes (0, 2, 0).
    const Matrix4x4 space = glm::scale(glm::translate(Matrix4x4(1.0f), origin), Vector3(2.0f));
    GizmosExtensions::DrawLocalCube(space, Vector3(1.0f), Color::Clear(), Vector3(0, 1, 0));
    ExpectWireBox(Lines(), BoxCorners(origin + Vector3(0, 2, 0), Vector3(1.0f), IdentityRotation()));
}

TEST_F(GizmosExtensionsTest, BoxCasts) {
    const Vector3 origin{0, 0, 0}, half{0.5f, 0.5f, 0.5f}, direction{0, 0, 10};
    // The direction is 10 long yet the result is 3 away: only its heading counts, and the distance
    // sets the length.
    EXPECT_EQ(GizmosExtensions::CastCenterOnCollision(origin, direction, 3.0f), Vector3(0, 0, 3));

    GizmosExtensions::DrawBoxCastOnHit(origin, half, IdentityRotation(), direction, 3.0f);
    ExpectWireBox(Lines(), BoxCorners({0, 0, 3}, half, IdentityRotation()));

    DD::Clear();
    GizmosExtensions::DrawBoxCastBox(origin, half, IdentityRotation(), direction, 4.0f);
    const auto lines = Lines();
    // 12 lines for the box at the start, 12 for the box at the end and 8 joining matching corners.
    ASSERT_EQ(lines.size(), 32u);
    ExpectWireBox({lines.begin(), lines.begin() + 12}, BoxCorners(origin, half, IdentityRotation()));
    ExpectWireBox({lines.begin() + 12, lines.begin() + 24}, BoxCorners({0, 0, 4}, half, IdentityRotation()));
    for (size_t i = 24; i < 32; ++i) EXPECT_TRUE(Near(lines[i].To - lines[i].From, {0, 0, 4}));
}

TEST_F(GizmosExtensionsTest, FrustumCorners) {
    FrustumCamera camera;
    camera.Position = {0, 1, 0};
    camera.Rotation = EulerDegrees({0, 90, 0});  // looking along +x
    camera.FieldOfView = 90.0f;
    camera.Aspect = 2.0f;
    camera.NearClipPlane = 1.0f;
    camera.FarClipPlane = 10.0f;
    GizmosExtensions::DrawFrustum(camera);
    // With a 90 degree vertical field of view the half height equals the distance, as tan(45
    // degrees) is 1, and the aspect of 2 doubles it for the half width. The far plane at 10 thus
    // reaches 20 sideways and 10 up.
    std::vector<Vector3> corners;
    for (float distance : {1.0f, 10.0f})
        for (float w : {-1.0f, 1.0f})
            for (float h : {-1.0f, 1.0f})
                corners.push_back(camera.Position +
                                  camera.Rotation * Vector3(2 * distance * w, distance * h, distance));
    ExpectWireBox(Lines(), corners);
    // Checks the computed corners against a hand-worked one: the far top corners lie 10 along +x,
    // 20 to either side in z, and at y = 1 + 10 = 11.
    EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [](const Vector3& c) {
        return Near(c, {10, 11, 20}) || Near(c, {10, 11, -20});
    }));
}

TEST_F(GizmosExtensionsTest, PlaneIsAThinSolidStandingOnTheLine) {
    GizmosExtensions::DrawPlane({1, 1, 1}, {1, 1, 1}, {0, 1, 0}, 2.0f);
    // A gap of about a millionth counts as the same point, so it draws nothing either.
    GizmosExtensions::DrawPlane({1, 1, 1}, {1, 1, 1.000001f}, {0, 1, 0}, 2.0f);
    EXPECT_TRUE(DD::Shapes().empty());

    struct Case {
        Vector3 Start, End, Upward, ExpectedUp;
    };
    const Case cases[] = {
        {{0, 0, 0}, {4, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, -4}, {0, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {4, 0, 0}, {0, 1, 1}, glm::normalize(Vector3(0, 1, 1))},  // upward made square to the line
    };
    for (const Case& c : cases) {
        DD::Clear();
        GizmosExtensions::DrawPlane(c.Start, c.End, c.Upward, 2.0f, Color::Green());
        ASSERT_EQ(DD::Shapes().size(), 1u);
        const DD::Shape& s = DD::Shapes()[0];
        EXPECT_EQ(s.Kind, DD::ShapeKind::SolidCube);
        EXPECT_EQ(s.Tint, Color::Green());
        // Length of the line, the given height, and the smallest positive float as thickness, so
        // the solid is thin without having a zero size.
        EXPECT_EQ(s.Size, Vector3(4, 2, std::numeric_limits<float>::denorm_min()));
        EXPECT_TRUE(Near(s.Rotation * Axis::Right, glm::normalize(c.End - c.Start)));
        EXPECT_TRUE(Near(s.Rotation * Axis::Up, c.ExpectedUp));
        // The line is the lower edge, so the centre is its midpoint raised by half the height of
        // 2, which is one unit of up.
        EXPECT_TRUE(Near(s.Center, (c.Start + c.End) * 0.5f + c.ExpectedUp));
    }
}

TEST_F(GizmosExtensionsTest, PointsSpheresDirectionsAndPivots) {
    GizmosExtensions::DrawPoint({1, 2, 3}, Color::Clear(), 0.5f);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Sums absolute extents, so the direction in which a line is drawn does not matter.
    Vector3 axes(0.0f);
    for (const DD::Shape& l : lines) {
        EXPECT_TRUE(Near((l.From + l.To) * 0.5f, {1, 2, 3}));
        EXPECT_NEAR(glm::length(l.To - l.From), 0.5f, Eps);
        axes += glm::abs(l.To - l.From);
    }
    EXPECT_TRUE(Near(axes, Vector3(0.5f)));  // one along each axis

    DD::Clear();
    GizmosExtensions::DrawSphere({1, 0, 0}, 2.0f, Color::Red());
    GizmosExtensions::DrawDirection({1, 0, 0}, {0, 1, 0}, 3.0f);
    GizmosExtensions::DrawRay({1, 0, 0}, {0, 0, 2});
    ASSERT_EQ(DD::Shapes().size(), 3u);
    EXPECT_EQ(DD::Shapes()[0].Kind, DD::ShapeKind::SolidSphere);
    EXPECT_EQ(DD::Shapes()[0].Radius, 2.0f);
    // DrawDirection scales the unit direction by its length argument of 3, while DrawRay uses its
    // vector as it is.
    EXPECT_EQ(DD::Shapes()[1].To, Vector3(1, 3, 0));
    EXPECT_EQ(DD::Shapes()[2].To, Vector3(1, 0, 2));

    // The offset from the pivot, (0, 0, 1), turns into (1, 0, 0) and is added back to (1, 0, 1).
    EXPECT_TRUE(
        Near(GizmosExtensions::RotatePointAroundPivot({1, 0, 2}, {1, 0, 1}, EulerDegrees({0, 90, 0})), {2, 0, 1}));
}

TEST_F(GizmosExtensionsTest, TransformOverloadsUseTheObjectsPlacement) {
    auto& object = GameObject::Create("gizmo");
    const Quaternion turn = EulerDegrees({0, 90, 0});
    object.GetTransform().SetPositionAndRotation({1, 2, 3}, turn);
    object.GetTransform().SetLocalScale({2, 5, 5});

    GizmosExtensions::DrawSphere(object.GetTransform(), Color::Red());
    GizmosExtensions::DrawDirection(object.GetTransform());
    ASSERT_EQ(DD::Shapes().size(), 2u);
    EXPECT_EQ(DD::Shapes()[0].Kind, DD::ShapeKind::SolidSphere);
    // The x component of the scale, 2, gives the radius; y and z are 5 so that using another axis
    // would show.
    EXPECT_EQ(DD::Shapes()[0].Radius, 2.0f);
    EXPECT_EQ(DD::Shapes()[0].Center, Vector3(1, 2, 3));
    EXPECT_TRUE(Near(DD::Shapes()[1].To, {1, 2, 5}));  // world forward, not the object's

    DD::Clear();
    // Starting at (1, 2, 3), 4 along +x and 1 high: the centre is 2 further in x and 0.5 up.
    GizmosExtensions::DrawPlane(object.GetTransform(), 4.0f, 1.0f);
    ASSERT_EQ(DD::Shapes().size(), 1u);
    EXPECT_TRUE(Near(DD::Shapes()[0].Center, Vector3(3, 2.5f, 3)));  // along the object's forward (+x)
    EXPECT_TRUE(Near(DD::Shapes()[0].Rotation * Axis::Right, {1, 0, 0}));

    DD::Clear();
    // The expected box has its centre at the object's position and half of the given size. Neither
    // the object's scale nor the offset of 100 changes it.
    GizmosExtensions::DrawLocalCube(object.GetTransform(), {2, 4, 6}, Color::Clear(), {100, 100, 100});
    ExpectWireBox(Lines(), BoxCorners({1, 2, 3}, {1, 2, 3}, turn));
}
