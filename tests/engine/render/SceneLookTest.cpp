// The scene's look as the renderer draws it: the sky only where the opaque scene leaves room,
// distance fog that takes the ground into the horizon, blob shadows, blended particles farthest
// first and the antialiasing RenderSettings asks for, read back from the frame's pixels; and a
// warm frame's drawing allocates nothing.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/render/GlApi.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/helpers/SanitizerAllocations.h"

using namespace Engine;

namespace {

using RenderTesting::Height;
using RenderTesting::Pixel;
using RenderTesting::Width;

const Color Red{1.0f, 0.0f, 0.0f, 1.0f}, Green{0.0f, 1.0f, 0.0f, 1.0f}, FogGrey{0.5f, 0.45f, 0.6f, 1.0f};

class SceneLookTest : public RenderTesting::RenderFixture {
protected:
    static void SetUpTestSuite() { OpenWindow("SceneLookTest"); }
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        _runtime->AddSystem(_particles);
        _runtime->AddSystem(*s_renderer);
        _camera = &GameObject::Create("Camera").AddComponent<Camera>();
        _camera->ClearColor = Color::Black();
    }

    static MeshRenderer& AddMesh(std::shared_ptr<Mesh> mesh, Color color, Vector3 at,
                                 ShadingKind shading = ShadingKind::Unlit) {
        GameObject& object = GameObject::Create("Shape");
        object.GetTransform().SetPosition(at);
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.SetSharedMesh(std::move(mesh));
        renderer.SetMaterial(Material::Create("Test", color, shading));
        return renderer;
    }
    static std::shared_ptr<SkyMaterial> InstallSky() {
        auto sky = std::make_shared<SkyMaterial>("Sky", Color{0.1f, 0.2f, 0.9f, 1.0f}, Color{0.9f, 0.9f, 0.8f, 1.0f},
                                                 Color{0.3f, 0.6f, 0.1f, 1.0f});
        RenderSettings::SetSkybox(sky);
        return sky;
    }
    void Frame() {
        _runtime->Frame(1.0f / 60.0f);
        ASSERT_TRUE(s_renderer->ReadPixels(_pixels, _width, _height));
    }
    // The frame's pixel at screen point (x, y), y upwards.
    Pixel At(float x, float y) const {
        const int px = std::clamp(static_cast<int>(x), 0, _width - 1);
        const int row = std::clamp(_height - 1 - static_cast<int>(y), 0, _height - 1);
        const size_t i = (static_cast<size_t>(row) * static_cast<size_t>(_width) + static_cast<size_t>(px)) * 4;
        return {_pixels[i], _pixels[i + 1], _pixels[i + 2]};
    }
    Pixel At(Vector3 world) const {
        const Vector3 p = _camera->WorldToScreenPoint(world);
        return At(p.x, p.y);
    }
    Color SkyAt(const SkyMaterial& sky, Vector2 point) const {
        return sky.Sample(_camera->ScreenPointToRay(point + Vector2(0.5f)).Direction);
    }

    ParticleSystem _particles;
    Camera* _camera = nullptr;
    std::vector<uint8_t> _pixels;
    int _width = 0, _height = 0;
};

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
}

}  // namespace

TEST_F(SceneLookTest, TheSkyFillsOnlyWhatTheOpaqueSceneLeavesAndLiesUnderWhatIsBlended) {
    auto sky = InstallSky();
    AddMesh(Mesh::CreateBox(Vector3(0.6f)), Red, {-0.8f, 0.0f, 5.0f});
    // Just in front of the far plane, where a sky drawn on top without a depth test would win.
    const float far = _camera->FarClip;
    AddMesh(Mesh::CreateBox(Vector3(far * 0.2f)), Green, {far * 0.15f, 0.0f, far * 0.9f});
    AddMesh(Mesh::CreateBox(Vector3(0.6f)), {0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 1.2f, 5.0f});

    Frame();
    ExpectPixel(At({-0.8f, 0.0f, 4.7f}), Red, 2);
    ExpectPixel(At({far * 0.15f, 0.0f, far * 0.8f}), Green, 2);
    // The see-through box (its back and front faces, each half blue) shows the sky through it: the
    // sky was there before the blend.
    const Vector3 glass = _camera->WorldToScreenPoint({0.0f, 1.2f, 4.7f});
    const Color blue{0.0f, 0.0f, 1.0f, 1.0f};
    ExpectPixel(At(glass.x, glass.y), Mix(Mix(SkyAt(*sky, Vector2(glass)), blue, 0.5f), blue, 0.5f), 3);
    for (const Vector2 point : {Vector2(Width * 0.2f, Height - 20.0f), Vector2(Width * 0.2f, 20.0f)})
        ExpectPixel(At(point.x, point.y), SkyAt(*sky, point), 3);
}

TEST_F(SceneLookTest, FogTakesSurfacesIntoTheFogColourWithDistanceAndTheGroundIntoTheHorizon) {
    auto sky = InstallSky();
    RenderSettings::SetFog(FogGrey, 10.0f, 50.0f);
    // Unlit boxes whose front faces stand 5, 30 and 150 m away, and a ground far below the eye
    // that ends 124 m out, as a level's does.
    AddMesh(Mesh::CreateBox(Vector3(1.0f)), Red, {-1.0f, 0.0f, 5.5f});
    AddMesh(Mesh::CreateBox(Vector3(4.0f)), Red, {0.0f, 4.0f, 32.0f});
    AddMesh(Mesh::CreateBox(Vector3(30.0f)), Red, {-40.0f, 20.0f, 165.0f});
    GameObject& ground = GameObject::Create("Ground");
    ground.GetTransform().SetPosition({0.0f, -1.5f, 42.0f});
    auto& plane = ground.AddComponent<MeshRenderer>();
    plane.SetSharedMesh(Mesh::CreatePlane({60.0f, 164.0f}));
    plane.SetMaterial(Material::Create("Ground", Green, ShadingKind::Unlit));

    Frame();
    ExpectPixel(At({-1.0f, 0.0f, 5.0f}), Red, 2);
    ExpectPixel(At({0.0f, 4.0f, 30.0f}), Mix(Red, FogGrey, (30.0f - 10.0f) / 40.0f), 3);
    ExpectPixel(At({-40.0f, 20.0f, 150.0f}), FogGrey, 2);
    // The ground near the eye keeps its colour; from below its far edge (about 3 pixels under the
    // horizon) up to the horizon, ground and sky both read as the fog colour: no edge shows.
    const Vector3 horizon = _camera->WorldToScreenPoint({0.0f, 0.0f, 10000.0f});
    ExpectPixel(At(horizon.x, horizon.y - 60.0f), Green, 2);
    for (float dy = 1.0f; dy <= 7.0f; dy += 1.0f) {
        SCOPED_TRACE(dy);
        ExpectPixel(At(horizon.x, horizon.y - dy), FogGrey, 2);
    }
    // Above the horizon the fog fades into the sky's own gradient.
    const Vector2 high(horizon.x, Height - 5.0f);
    ExpectPixel(At(high.x, high.y), SkyAt(*sky, high), 3);

    // Without fog the same far box and ground show their own colours.
    RenderSettings::SetFog(FogGrey, 10.0f, 10.0f);
    Frame();
    ExpectPixel(At({-40.0f, 20.0f, 150.0f}), Red, 2);
    ExpectPixel(At(horizon.x, horizon.y - 6.0f), Green, 2);
}

TEST_F(SceneLookTest, SkinnedFiguresCastASoftShadowOnTheGround) {
    _camera->GetTransform().SetPosition({0.0f, 3.0f, 0.0f});
    _camera->GetTransform().SetRotation(glm::quat(glm::radians(Vector3(30.0f, 0.0f, 0.0f))));
    AddMesh(Mesh::CreatePlane({20.0f, 20.0f}), Color::White(), {0.0f, 0.0f, 5.0f});
    // A figure whose first bone (its hips) stands 1 m above the ground at (0, 1, 5).
    GameObject& figure = GameObject::Create("Figure");
    GameObject& hips = GameObject::Create("Hips", &figure.GetTransform());
    hips.GetTransform().SetLocalPosition({0.0f, 1.0f, 5.0f});
    auto mesh = std::make_shared<Mesh>("Body");
    mesh->Append(*Mesh::CreateBox(Vector3(0.1f)), glm::translate(Matrix4x4(1.0f), {0.0f, 1.0f, 5.0f}), 0);
    mesh->SetBindPoses({glm::translate(Matrix4x4(1.0f), {0.0f, -1.0f, -5.0f})});
    auto& skin = figure.AddComponent<SkinnedMeshRenderer>();
    skin.SetSharedMesh(mesh);
    skin.SetMaterial(Material::Create("Body", Red, ShadingKind::Unlit));
    skin.SetBoneNames({"Hips"});
    const float opacity = RenderSettings::Current().BlobShadowOpacity;
    const float radius = RenderSettings::Current().BlobShadowRadius;
    ASSERT_GT(opacity, 0.0f) << "shadows are on by default";

    Frame();
    const Pixel under = At({0.0f, 0.0f, 5.0f + radius * 0.3f});
    ExpectPixel(under, Color{1.0f - opacity, 1.0f - opacity, 1.0f - opacity, 1.0f}, 3);
    const Pixel edge = At({radius, 0.0f, 5.0f});
    EXPECT_GT(edge.R, under.R + 20) << "lighter towards its rim: a soft disc";
    EXPECT_LT(edge.R, 250);
    ExpectPixel(At({radius * 3.0f, 0.0f, 5.0f}), Color::White(), 1);

    // It follows the bone, and hiding the figure takes its shadow away.
    hips.GetTransform().SetLocalPosition({2.0f, 1.0f, 5.0f});
    Frame();
    ExpectPixel(At({0.0f, 0.0f, 5.0f + radius * 0.3f}), Color::White(), 1);
    EXPECT_LT(At({2.0f, 0.0f, 5.0f + radius * 0.3f}).R, 200);
    skin.SetVisible(false);
    Frame();
    ExpectPixel(At({2.0f, 0.0f, 5.0f + radius * 0.3f}), Color::White(), 1);
}

TEST_F(SceneLookTest, BlendedParticlesAreDrawnFarthestFirstWhateverTheirEffectsOrder) {
    auto dot = [](Color color, Vector3 at) {
        ParticleSettings settings;
        settings.BurstCount = 1;
        settings.SpeedMin = settings.SpeedMax = 0.0f;
        settings.Gravity = Vector3(0.0f);
        settings.LifetimeMin = settings.LifetimeMax = 10.0f;
        settings.StartSize = settings.EndSize = 1.0f;
        settings.StartColor = settings.EndColor = color;
        settings.Blend = ParticleBlend::Alpha;
        GameObject& object = GameObject::Create("Dot");
        object.GetTransform().SetPosition(at);
        object.AddComponent<ParticleEffect>().SetSettings(settings);
        return &object;
    };
    const Color nearRed{1.0f, 0.0f, 0.0f, 0.8f}, farGreen{0.0f, 1.0f, 0.0f, 0.8f};
    for (const bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near effect made first" : "far effect made first");
        GameObject *a = nullptr, *b = nullptr;
        if (nearFirst) {
            a = dot(nearRed, {0.0f, 0.0f, 4.0f});
            b = dot(farGreen, {0.0f, 0.0f, 6.0f});
        } else {
            a = dot(farGreen, {0.0f, 0.0f, 6.0f});
            b = dot(nearRed, {0.0f, 0.0f, 4.0f});
        }
        Frame();
        EXPECT_EQ(s_renderer->LastFrameStats().Particles, 2);
        // Black, then green at 0.8, then red at 0.8 over it.
        ExpectPixel(At({0.0f, 0.0f, 4.0f}), Color{0.8f, 0.16f, 0.0f, 1.0f}, 3);
        GameObject::DestroyImmediate(a);
        GameObject::DestroyImmediate(b);
    }
}

TEST_F(SceneLookTest, TheAntialiasingFollowsTheSetting) {
    // A white box turned on black: its slanted edges are blended only with several samples.
    MeshRenderer& box = AddMesh(Mesh::CreateBox(Vector3(2.0f)), Color::White(), {0.0f, 0.0f, 8.0f});
    box.GetTransform().SetRotation(glm::quat(glm::radians(Vector3(0.0f, 0.0f, 20.0f))));
    _camera->ClearFlags = CameraClear::SolidColor;
    auto partlyCovered = [&] {
        int count = 0;
        for (size_t i = 0; i < _pixels.size(); i += 4) count += _pixels[i] > 10 && _pixels[i] < 245;
        return count;
    };
    for (const int samples : {0, 4, 2, 0}) {
        SCOPED_TRACE(samples);
        RenderSettings::SetAntialiasingSamples(samples);
        Frame();
        // At least the count asked for (a software renderer gives 4 for 2), none for 0.
        if (samples == 0)
            EXPECT_EQ(s_renderer->MsaaSamples(), 0);
        else
            EXPECT_GE(s_renderer->MsaaSamples(), samples);
        if (samples == 0)
            EXPECT_EQ(partlyCovered(), 0);
        else
            EXPECT_GT(partlyCovered(), 100) << "the edges are smoothed";
    }
    // Counts between those offered fall to the one below.
    RenderSettings::SetAntialiasingSamples(3);
    EXPECT_EQ(RenderSettings::AntialiasingSamples(), 2);
    RenderSettings::SetAntialiasingSamples(-1);
    EXPECT_EQ(RenderSettings::AntialiasingSamples(), 0);
    for (const auto& [quality, samples] : {std::pair{10, 4}, {9, 2}, {8, 2}, {7, 0}, {1, 0}})
        EXPECT_EQ(RenderSettings::AntialiasingForQuality(quality), samples) << quality;
}

#if PARRY_COUNTS_ALLOCATIONS
namespace {
// The GL driver's own allocations are not ours to count: while a GL function runs, counting
// pauses. Each function of the renderer's table is swapped for a wrapper that does that.
template <int Id, class R, class... A>
struct PausedCall {
    static inline R (*Original)(A...) = nullptr;
    static R Call(A... args) {
        const bool was = TestHelpers::Detail::g_counting;
        TestHelpers::Detail::g_counting = false;
        if constexpr (std::is_void_v<R>) {
            Original(args...);
            TestHelpers::Detail::g_counting = was;
        } else {
            R result = Original(args...);
            TestHelpers::Detail::g_counting = was;
            return result;
        }
    }
};
template <int Id, class R, class... A>
void PauseCountingIn(R (*&slot)(A...)) {
    PausedCall<Id, R, A...>::Original = slot;
    slot = &PausedCall<Id, R, A...>::Call;
}
}  // namespace
#endif

TEST_F(SceneLookTest, AWarmFrameDrawsWithoutAllocating) {
#if PARRY_COUNTS_ALLOCATIONS
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    InstallSky();
    RenderSettings::SetFog(FogGrey, 10.0f, 50.0f);
    AddMesh(Mesh::CreatePlane({20.0f, 20.0f}), Green, {0.0f, -1.0f, 8.0f}, ShadingKind::Lit);
    AddMesh(Mesh::CreateBox(Vector3(0.6f)), {0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 5.0f});
    GameObject& figure = GameObject::Create("Figure");
    GameObject& hips = GameObject::Create("Hips", &figure.GetTransform());
    hips.GetTransform().SetLocalPosition({1.0f, 0.0f, 6.0f});
    auto mesh = std::make_shared<Mesh>("Body");
    mesh->Append(*Mesh::CreateBox(Vector3(0.3f)), glm::translate(Matrix4x4(1.0f), {1.0f, 0.0f, 6.0f}), 0);
    mesh->SetBindPoses({glm::translate(Matrix4x4(1.0f), {-1.0f, 0.0f, -6.0f})});
    auto& skin = figure.AddComponent<SkinnedMeshRenderer>();
    skin.SetSharedMesh(mesh);
    skin.SetMaterial(Material::Create("Body", Red));
    skin.SetBoneNames({"Hips"});
    ParticleSettings sparks;
    sparks.Looping = true;
    sparks.Rate = 200.0f;
    sparks.LifetimeMin = sparks.LifetimeMax = 0.5f;
    GameObject& effect = GameObject::Create("Sparks");
    effect.GetTransform().SetPosition({0.0f, 0.0f, 6.0f});
    effect.AddComponent<ParticleEffect>().SetSettings(sparks);
    // An outlined label, drawn from its kept image once it is made.
    UI::Canvas& canvas = UI::CreateCanvas("Hud", 0);
    UI::Text& label = UI::CreateElement("Label", canvas.GetTransform()).GetGameObject().AddComponent<UI::Text>();
    label.SetText("LEVEL 4");
    label.SetOutlineColor(Color::Black());
    label.SetOutlineWidth(3.0f);
    for (int i = 0; i < 60; ++i) _runtime->Frame(1.0f / 60.0f);  // the pools and buffers reach their size
    ASSERT_GT(s_renderer->LastFrameStats().Particles, 0);
    const Render::GlFunctions saved = Render::gl;
#define PARRY_PAUSE_IN(type, name, symbol) PauseCountingIn<__COUNTER__>(Render::gl.name);
    PARRY_GL_FUNCTIONS(PARRY_PAUSE_IN)
#undef PARRY_PAUSE_IN
    // The frames' drawing (the showing in the window is the windowing library's).
    const long allocations = TestHelpers::AllocationsIn([&] {
        for (int i = 0; i < 30; ++i) s_renderer->DrawFrame();
    });
    Render::gl = saved;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(s_renderer->LastFrameStats().Particles, 0);
    EXPECT_GT(s_renderer->LastFrameStats().Triangles, 0);
    EXPECT_GT(s_renderer->LastFrameStats().UiDrawCalls, 0);  // the label
#else
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#endif
}
