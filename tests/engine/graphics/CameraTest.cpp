/*
 * Checks which camera counts as the main one, the conversion between world points and screen
 * pixels, and the limits of the screen and frame pacing settings. Each test has a Runtime that the
 * cameras and settings live in; the camera tests then fix the screen at 800 x 600, so the centre
 * used in their numbers is (400, 300).
 */
#include "engine/graphics/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/ScreenInfo.h"

using namespace Engine;

namespace {
// The runtime is a member and so exists before SetUp runs. That order matters, because a new
// runtime starts from the default resolution, which SetUp then replaces.
class CameraTest : public testing::Test {
protected:
    void SetUp() override { ScreenInfo::SetResolution(800, 600, false); }
    static Camera& Make(const char* name) { return GameObject::Create(name).AddComponent<Camera>(); }
    Runtime runtime;
};
}  // namespace

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnAnActiveObjectInCreationOrder) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& first = Make("First");
    Camera& second = Make("Second");
    EXPECT_EQ(Camera::Main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    first.SetEnabled(true);  // creation order, not enable order, decides
    EXPECT_EQ(Camera::Main(), &first);
    // The camera component stays enabled here; its inactive object alone is enough to pass it
    // over.
    first.GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), &second);
    GameObject::DestroyImmediate(&second.GetGameObject());
    // First still exists, but on an inactive object, so no camera qualifies.
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, ProjectsWorldPointsToScreenPixelsAndBack) {
    Camera& camera = Make("Camera");
    camera.FieldOfView = 90.0f;
    camera.GetTransform().SetPosition({1, 2, 3});
    camera.GetTransform().SetRotation(EulerDegrees({0, 90, 0}));  // looking along world +x

    // The point lies 10 units straight ahead of (1, 2, 3) along world +x, so it lands on the
    // screen centre, and its z is that distance.
    const Vector3 ahead = camera.WorldToScreenPoint({11, 2, 3});
    EXPECT_NEAR(ahead.x, 400.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 300.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    // With a 90 degree vertical field, a point as far up as it is ahead sits on the top edge;
    // the camera's right (world -z here) is screen right.
    EXPECT_NEAR(camera.WorldToScreenPoint({11, 12, 3}).y, 600.0f, 1e-2f);
    EXPECT_GT(camera.WorldToScreenPoint({11, 2, 1}).x, 400.0f);
    // x = -9 is 10 units behind the camera. The sign of z is what tells such a point from one in
    // front.
    EXPECT_LT(camera.WorldToScreenPoint({-9, 2, 3}).z, 0.0f);  // behind

    const Ray centre = camera.ScreenPointToRay({400, 300});
    EXPECT_LT(glm::distance(centre.Direction, Axis::Right), 1e-5f);
    // A round trip: a point 7 units along the pixel's ray has to project back to the same pixel,
    // also at the corner and off centre.
    for (const Vector2 pixel : {Vector2(0, 0), Vector2(799, 10), Vector2(123, 456)}) {
        const Ray ray = camera.ScreenPointToRay(pixel);
        const Vector3 back = camera.WorldToScreenPoint(ray.Origin + ray.Direction * 7.0f);
        EXPECT_NEAR(back.x, pixel.x, 1e-2f);
        EXPECT_NEAR(back.y, pixel.y, 1e-2f);
    }
}

TEST(ScreenInfo, ResolutionClampsAndCountsChanges) {
    Runtime runtime;  // owns the screen and pacing settings
    EXPECT_EQ(ScreenInfo::Width(), 1080);
    EXPECT_EQ(ScreenInfo::Height(), 1920);
    EXPECT_EQ(ScreenInfo::Dpi(), 420.0f);
    // Compared relative to this value, so the test does not depend on where the counter starts.
    const unsigned generation = ScreenInfo::Generation();
    ScreenInfo::SetResolution(540, 1170, true);
    EXPECT_EQ(ScreenInfo::Generation(), generation + 1);
    ScreenInfo::SetResolution(540, 1170, true);  // no change, no new generation
    EXPECT_EQ(ScreenInfo::Generation(), generation + 1);
    ScreenInfo::SetResolution(0, -5, true);
    EXPECT_EQ(ScreenInfo::Width(), 1);
    EXPECT_EQ(ScreenInfo::Height(), 1);

    FramePacing::SetTargetFrameRate(0);
    // 0 is turned into -1 here, while a negative VSync count is raised to 0.
    EXPECT_EQ(FramePacing::TargetFrameRate(), -1);
    FramePacing::SetVSyncCount(-2);
    EXPECT_EQ(FramePacing::VSyncCount(), 0);
    {
        Runtime other;  // another runtime starts from the defaults
        EXPECT_EQ(FramePacing::VSyncCount(), 1);
        EXPECT_EQ(ScreenInfo::Width(), 1080);
    }
    // Once the inner runtime is gone, the outer one's values are back: the count of 0 and the
    // width clamped to 1.
    EXPECT_EQ(FramePacing::VSyncCount(), 0);
    EXPECT_EQ(ScreenInfo::Width(), 1);
}
