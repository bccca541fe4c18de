#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/debugdraw/DebugDraw.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/graphics/Text.h"
#include "tests/engine/render/RenderFixture.h"

using namespace Engine;

namespace {

using RenderTesting::Height;
using RenderTesting::Pixel;
using RenderTesting::Width;

// Queues a caption during the frame's updates, as interface code does.
struct Caption : Component {
    void OnUpdate() override {
        // The sky test counts red pixels at x 10 to 109 and y 260 to 309, so moving or resizing
        // the caption means moving that box as well.
        Text::DrawText("HIT", {10.0f, static_cast<float>(Height) - 10.0f}, 48.0f, Color::Red());
    }
};

class RendererTest : public RenderTesting::RenderFixture {
protected:
    static void SetUpTestSuite() { OpenWindow("RendererTest"); }
    void SetUp() override {
        RenderFixture::SetUp();
        // GTEST_SKIP returns only from the base SetUp, so without this check the code below would
        // use a null runtime or renderer.
        if (IsSkipped()) return;
        // The particle system belongs to this test and the renderer to the suite; TearDown drops
        // the runtime before either is destroyed.
        _runtime->AddSystem(_particles);
        _runtime->AddSystem(*s_renderer);
    }

    static Camera& MakeCamera(CameraClear clear = CameraClear::Skybox) {
        auto& camera = GameObject::Create("Camera").AddComponent<Camera>();
        camera.ClearFlags = clear;
        camera.ClearColor = Color::Black();
        return camera;
    }
    static MeshRenderer& MakeRenderer(std::shared_ptr<Mesh> mesh, Color color, ShadingKind shading, Vector3 at) {
        GameObject& object = GameObject::Create("Shape");
        object.GetTransform().SetPosition(at);
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetSharedMesh(std::move(mesh));
        renderer.SetMaterial(Material::Create("Test", color, shading));
        return renderer;
    }
    // The frame's pixel at screen point (x, y), y upwards like every screen point.
    Pixel At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, _width - 1);
        // Rows are stored top first, so y is flipped: in a 240 by 320 picture (10, 310) is row 9,
        // byte (9 * 240 + 10) * 4 = 8680. Points outside are clamped to the nearest edge pixel. A
        // picture must have been read first, since std::clamp needs an upper bound of at least 0.
        const int row = std::clamp(_height - 1 - static_cast<int>(y), 0, _height - 1);
        const size_t i = (static_cast<size_t>(row) * static_cast<size_t>(_width) + static_cast<size_t>(px)) * 4;
        return {_pixels[i], _pixels[i + 1], _pixels[i + 2]};
    }
    Pixel At(const Camera& camera, Vector3 world) const {
        const Vector3 p = camera.WorldToScreenPoint(world);
        return At(p.x, p.y);
    }
    void Frame() {
        _runtime->Frame(1.0f / 60.0f);
        // The size is read along with the pixels, so At keeps working after a test changes the
        // resolution.
        ASSERT_TRUE(s_renderer->ReadPixels(_pixels, _width, _height));
    }
    static void ExpectColor(Pixel p, Color c, int tolerance = 3) { ExpectPixel(p, c, tolerance); }

    ParticleSystem _particles;
    std::vector<uint8_t> _pixels;
    int _width = 0, _height = 0;
};

}  // namespace

TEST_F(RendererTest, SkyLitAndUnlitMeshesAndTextOnEveryFrame) {
    auto sky = std::make_shared<SkyMaterial>("Sky", Color{0.0f, 0.2f, 1.0f, 1.0f}, Color{1.0f, 1.0f, 1.0f, 1.0f},
                                             Color{0.0f, 0.6f, 0.0f, 1.0f});
    RenderSettings::SetSkybox(sky);
    Camera& camera = MakeCamera();
    camera.GetGameObject().AddComponent<Caption>();
    const Color grey{0.6f, 0.6f, 0.6f, 1.0f};
    MakeRenderer(Mesh::CreateSphere(0.5f, 32, 24), grey, ShadingKind::Lit, {0, 0, 5});
    MakeRenderer(Mesh::CreateBox(Vector3(0.6f)), Color::Red(), ShadingKind::Unlit, {-1.2f, 0, 5});

    // Expected light on the sphere where the ray through a pixel's centre meets it: ambient
    // (more from above) plus the sun by the cosine of its angle.
    const Vector3 sphereCentre(0, 0, 5);
    auto litAt = [&](Vector2 pixel) {
        // At truncates to a whole pixel, so the ray goes through the centre of that same pixel.
        const Ray ray = camera.ScreenPointToRay(glm::floor(pixel) + Vector2(0.5f));
        const Vector3 toCentre = sphereCentre - ray.Origin;
        const float along = glm::dot(toCentre, ray.Direction);
        // 0.25 is the squared radius; the bracket subtracts the squared distance by which the ray
        // misses the centre. A miss of 0.3 gives sqrt(0.25 - 0.09) = 0.4, so the ray enters 0.4
        // before its closest point. The ray must hit the sphere, or the root is of a negative
        // number.
        const float inside = std::sqrt(0.25f - (glm::dot(toCentre, toCentre) - along * along));
        const Vector3 n = glm::normalize(ray.Origin + ray.Direction * (along - inside) - sphereCentre);
        // The light direction is the way the light travels, hence the minus; faces turned away get
        // 0 rather than negative light.
        const float direct = std::max(glm::dot(n, -glm::normalize(RenderSettings::LightDirection())), 0.0f);
        // Ambient weight by the normal's height: 1.0 facing up, 0.8 sideways, 0.6 facing down.
        // This local hides the sky material of the same name.
        const float sky = 0.8f + 0.2f * n.y;
        const Color a = RenderSettings::AmbientColor(), sun = RenderSettings::LightColor();
        return Color{grey.r * (a.r * sky + sun.r * direct), grey.g * (a.g * sky + sun.g * direct),
                     grey.b * (a.b * sky + sun.b * direct), 1.0f};
    };
    // These points only choose pixels. The second lies about 0.52 from the centre, just off the
    // surface, and litAt finds the true point on the sphere.
    const Vector2 onSphere[] = {Vector2(camera.WorldToScreenPoint({0, 0, 4.5f})),
                                Vector2(camera.WorldToScreenPoint({0.3f, 0.3f, 4.7f}))};

    for (int frame = 0; frame < 3; ++frame) {  // later frames must draw what the first did
        SCOPED_TRACE(frame);
        Frame();
        for (const Vector2 pixel : onSphere) ExpectColor(At(pixel.x, pixel.y), litAt(pixel));
        ExpectColor(At(camera, {-1.2f, 0, 4.7f}), Color::Red());
        // Sky pixels match the gradient along their view rays, above and below the horizon.
        for (const Vector2 point : {Vector2(Width * 0.75f, Height - 40.0f), Vector2(Width * 0.5f, 30.0f)}) {
            ExpectColor(At(point.x, point.y), sky->Sample(camera.ScreenPointToRay(point + Vector2(0.5f)).Direction));
        }
        // The caption: red glyph pixels in its box over the blue sky.
        int red = 0;
        for (int y = Height - 60; y < Height - 10; ++y)
            for (int x = 10; x < 110; ++x) {
                const Pixel p = At(static_cast<float>(x), static_cast<float>(y));
                // Glyph edges blended with the sky can fail these limits, so only a small part of
                // the box's 5000 pixels is required.
                red += p.R > 200 && p.G < 60 && p.B < 60;
            }
        EXPECT_GT(red, 100);
        EXPECT_GT(s_renderer->LastFrameStats().Glyphs, 0);
    }
    // The sphere's 24 rings of 32 segments have two triangles per segment, but one in the first
    // and last ring: 32 * (22 * 2 + 2) = 1472. The box adds 12. Sky and text are not counted, nor
    // do frames add up.
    EXPECT_EQ(s_renderer->LastFrameStats().Triangles, static_cast<int>(2 * 32 * 23 + 12));
}

TEST_F(RendererTest, ParticlesSkinnedMeshesAndDebugLines) {
    Camera& camera = MakeCamera(CameraClear::SolidColor);

    // Additive white dots on black brighten the middle of the screen.
    ParticleSettings dots;
    dots.BurstCount = 40;
    // Without speed or gravity the dots stay where they start, and their lifetime of 10 seconds
    // far outlasts the two short frames.
    dots.SpeedMin = dots.SpeedMax = 0.0f;
    dots.Gravity = Vector3(0.0f);
    dots.LifetimeMin = dots.LifetimeMax = 10.0f;
    dots.StartSize = dots.EndSize = 0.6f;
    dots.StartColor = dots.EndColor = {1, 1, 1, 0.2f};
    dots.Blend = ParticleBlend::Additive;
    GameObject& effectObject = GameObject::Create("Dots");
    effectObject.GetTransform().SetPosition({0, 0, 5});
    effectObject.AddComponent<ParticleEffect>().SetSettings(dots);

    // A skinned box bound to a bone resting at (2, 0, 5); the bone is then moved up by 1.
    GameObject& fighter = GameObject::Create("Fighter");
    GameObject& bone = GameObject::Create("Hand", &fighter.GetTransform());
    bone.GetTransform().SetLocalPosition({1.5f, 0, 5});
    auto mesh = std::make_shared<Mesh>("Hand");
    mesh->Append(*Mesh::CreateBox(Vector3(0.4f)), glm::translate(Matrix4x4(1.0f), {1.5f, 0, 5}), 0);
    // The bind pose undoes the bone's rest position: a vertex at (1.5, 0, 5) goes to the origin,
    // then to wherever the bone is now, here (1.5, 1.2, 5).
    mesh->SetBindPoses({glm::translate(Matrix4x4(1.0f), {-1.5f, 0, -5})});
    auto& skin = fighter.AddComponent<SkinnedMeshRenderer>();
    skin.SetSharedMesh(mesh);
    skin.SetMaterial(Material::Create("Green", Color::Green(), ShadingKind::Unlit));
    skin.SetBoneNames({"Hand"});
    // Moved after the skin is set up, so the drawn box must follow the bone's current transform.
    bone.GetTransform().SetLocalPosition({1.5f, 1.2f, 5});

    DebugDraw::Line({-2, -1.5f, 5}, {2, -1.5f, 5}, Color{1, 1, 0, 1});

    Frame();
    const RenderStats& stats = s_renderer->LastFrameStats();
    EXPECT_EQ(stats.Particles, 40);
    EXPECT_EQ(stats.Lines, 1);
    const Pixel middle = At(camera, {0, 0, 5});
    EXPECT_GT(middle.R, 150);  // 40 overlapping dots of 0.2 add up to white
    EXPECT_EQ(middle.R, middle.B);
    ExpectColor(At(camera, {1.5f, 1.2f, 5}), Color::Green());
    ExpectColor(At(camera, {1.5f, 0.0f, 5}), Color::Black());  // not drawn where it rested
    int yellow = 0;
    const Vector3 start = camera.WorldToScreenPoint({-2, -1.5f, 5});
    for (float x = 5; x < 65; x += 1.0f)
        for (float dy = -1; dy <= 1; dy += 1) {
            // Three rows are scanned because the line may be rasterised a row above or below the
            // projected start. One row of it gives up to 60 hits, and half of that is enough.
            const Pixel q = At(start.x + x, start.y + dy);
            yellow += q.R > 100 && q.G > 100 && q.B < 40;
        }
    EXPECT_GT(yellow, 30);

    // Hiding and disabling take renderers out of the picture.
    skin.SetVisible(false);
    effectObject.SetActive(false);
    Frame();
    ExpectColor(At(camera, {1.5f, 1.2f, 5}), Color::Black());
    ExpectColor(At(camera, {0, 0, 5}), Color::Black());
}

TEST_F(RendererTest, BackFacesAreCulledMirroredMeshesShowTheirOutsideAndMeshesOutOfViewAreLeftOut) {
    Camera& camera = MakeCamera(CameraClear::SolidColor);
    MakeRenderer(Mesh::CreateBox(Vector3(0.6f)), Color::Red(), ShadingKind::Unlit, {-1, 0, 5});
    // Mirrored by a negative scale: its faces wind the other way on screen and must still show.
    MakeRenderer(Mesh::CreateBox(Vector3(0.6f)), Color::Green(), ShadingKind::Unlit, {1, 0, 5})
        .GetTransform()
        .SetLocalScale({-1, 1, 1});
    // Around the camera only a box's inside faces the view: culled, so the black clear shows.
    MakeRenderer(Mesh::CreateBox(Vector3(2.0f)), Color{0.0f, 0.0f, 1.0f, 1.0f}, ShadingKind::Unlit, {0, 0, 0});
    // Behind the camera: never sent to the rasteriser.
    MakeRenderer(Mesh::CreateSphere(0.5f, 16, 12), Color::White(), ShadingKind::Unlit, {0, 0, -5});
    Frame();
    ExpectColor(At(camera, {-1, 0, 4.7f}), Color::Red());
    ExpectColor(At(camera, {1, 0, 4.7f}), Color::Green());
    ExpectColor(At(camera, {0, 1.2f, 5}), Color::Black());
    EXPECT_EQ(s_renderer->LastFrameStats().Triangles, 3 * 12);
}

TEST_F(RendererTest, WhatEarlierFramesLeftInTheDepthBufferNeverHidesOrShowsThroughLaterOnes) {
    // On a software rasteriser successive frames take turns with the depth range's halves
    // instead of clearing it; every frame must still see only what it draws.
    auto sky = std::make_shared<SkyMaterial>("Sky", Color{0.0f, 0.2f, 1.0f, 1.0f}, Color{1.0f, 1.0f, 1.0f, 1.0f},
                                             Color{0.0f, 0.6f, 0.0f, 1.0f});
    RenderSettings::SetSkybox(sky);
    Camera& camera = MakeCamera();
    MeshRenderer& nearBox = MakeRenderer(Mesh::CreateBox(Vector3(1.0f)), Color::Red(), ShadingKind::Unlit, {0, 0, 3});
    MeshRenderer& farBox = MakeRenderer(Mesh::CreateBox(Vector3(1.0f)), Color::Green(), ShadingKind::Unlit, {0, 0, 9});
    const Vector2 centre(Width / 2.0f, Height / 2.0f);
    const Color skyThere = sky->Sample(camera.ScreenPointToRay(centre + Vector2(0.5f)).Direction);
    struct Step {
        bool Near, Far;
        float NearZ;
        Color Expected;
    };
    const Step steps[] = {
        {true, true, 3, Color::Red()},  // the near box hides the far one
        {false, true, 3, Color::Green()},  // gone: the far box shows where it was
        {false, false, 3, skyThere},  // both gone: the sky
        {true, true, 14, Color::Green()},  // the red box now stands behind the green one
        {true, false, 14, Color::Red()},  {true, true, 3, Color::Red()},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        nearBox.SetVisible(steps[i].Near);
        nearBox.GetTransform().SetPosition({0, 0, steps[i].NearZ});
        farBox.SetVisible(steps[i].Far);
        Frame();
        ExpectColor(At(centre.x, centre.y), steps[i].Expected);
    }
}

TEST_F(RendererTest, ScreenshotSavesTheFrameAsPngAndFollowsTheResolution) {
    Camera& camera = MakeCamera(CameraClear::SolidColor);
    camera.ClearColor = {0.2f, 0.4f, 0.6f, 1.0f};
    MakeRenderer(Mesh::CreateBox(Vector3(1.0f)), {1.0f, 0.5f, 0.0f, 1.0f}, ShadingKind::Unlit, {0, 0, 4});
    ScreenInfo::SetResolution(120, 200, false);
    Frame();
    ASSERT_EQ(_width, 120);
    ASSERT_EQ(_height, 200);

    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("parry-shot-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(s_renderer->Screenshot(path, &error)) << error;
    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 200);
    // Compares all 120 * 200 * 4 = 96000 bytes; the decoded picture has four channels because
    // stbi_load was asked for 4, whatever it reports in channels.
    EXPECT_TRUE(std::equal(_pixels.begin(), _pixels.end(), decoded));  // same picture, top row first
    stbi_image_free(decoded);
    std::filesystem::remove(path);
    // With a height of 200, y 199 is the top row, above the box, and y 100 is row 99, inside it.
    ExpectColor(At(60, 199), camera.ClearColor);
    ExpectColor(At(60, 100), {1.0f, 0.5f, 0.0f, 1.0f});

    // Must exist before the failing call, whose error text has to reach both the caller and the
    // log.
    LogCapture log;
    EXPECT_FALSE(s_renderer->Screenshot("/nonexistent-folder/shot.png", &error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, error));
}

TEST_F(RendererTest, NoCameraShowsOnlyTheClearColourAndText) {
    // The box surrounds the origin and is big enough to fill a view from there, so black pixels
    // and zero triangles show that meshes are left out without a camera.
    MakeRenderer(Mesh::CreateBox(Vector3(100.0f)), Color::Red(), ShadingKind::Unlit, {0, 0, 0});
    GameObject::Create("Hud").AddComponent<Caption>();
    Frame();
    ExpectColor(At(Width / 2.0f, Height / 2.0f), Color::Black());
    EXPECT_EQ(s_renderer->LastFrameStats().Triangles, 0);
    EXPECT_GT(s_renderer->LastFrameStats().Glyphs, 0);
}
