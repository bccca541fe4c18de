// Renders a small duel-like scene in a real window and saves a screenshot, to check the
// renderer by eye:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./render_smoke [OUT.png] [--frames N] [--size WxH]
//
// The scene: a sky gradient, a ground plane, two fighters of primitive parts (one a skinned
// body with parts bound to bones, its arm raised by turning a bone), swords, the spark, blood
// and confetti effects from the assets, debug-draw lines and a line of text. Prints the frame's
// statistics and exits 0 when the PNG was written, 1 on a failure (message on stderr), 2 when
// no window can be opened.
//
// The program needs the render library; a build that links helpers without it gets a stub
// that says so.

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#if __has_include(<SDL.h>)  // SDL's include path comes with the render library

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/debugdraw/DebugDraw.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/graphics/Text.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace Engine;

namespace {

// Screen text is queued during the frame's updates, as the game's interface does.
struct Caption : Component {
    void OnUpdate() override {
        ++Frame;
        Text::DrawText("parry render smoke", {20.0f, static_cast<float>(ScreenInfo::Height()) - 20.0f}, 34.0f);
        Text::DrawText("frame " + std::to_string(Frame), {static_cast<float>(ScreenInfo::Width()) * 0.5f, 60.0f}, 26.0f,
                       {1.0f, 0.9f, 0.3f, 1.0f}, TextAlign::Center);
    }
    int Frame = 0;
};

GameObject& Part(const char* name, Transform* parent, std::shared_ptr<Mesh> mesh, Color color, Vector3 position,
                 Vector3 rotation = Vector3(0.0f)) {
    GameObject& object = GameObject::Create(name, parent);
    object.GetTransform().SetLocalPosition(position);
    object.GetTransform().SetLocalRotation(EulerDegrees(rotation));
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.SetSharedMesh(std::move(mesh));
    renderer.SetMaterial(Material::Create(name, color));
    return object;
}

// A fighter of rigid parts, each on its own object.
void BuildRigidFighter(Vector3 at, float yaw, Color body) {
    GameObject& root = GameObject::Create("Fighter");
    root.GetTransform().SetPosition(at);
    root.GetTransform().SetRotation(EulerDegrees({0.0f, yaw, 0.0f}));
    Transform* r = &root.GetTransform();
    Part("Torso", r, Mesh::CreateCapsule(0.22f, 0.8f), body, {0.0f, 1.3f, 0.0f});
    Part("Head", r, Mesh::CreateSphere(0.15f), {0.95f, 0.8f, 0.65f, 1.0f}, {0.0f, 1.85f, 0.0f});
    Part("LegL", r, Mesh::CreateCapsule(0.09f, 0.9f), {0.2f, 0.2f, 0.25f, 1.0f}, {-0.12f, 0.45f, 0.0f});
    Part("LegR", r, Mesh::CreateCapsule(0.09f, 0.9f), {0.2f, 0.2f, 0.25f, 1.0f}, {0.12f, 0.45f, 0.0f});
    Part("ArmL", r, Mesh::CreateCapsule(0.07f, 0.7f), body, {-0.32f, 1.3f, 0.0f}, {0.0f, 0.0f, -15.0f});
    GameObject& arm =
        Part("ArmR", r, Mesh::CreateCapsule(0.07f, 0.7f), body, {0.32f, 1.35f, 0.15f}, {-70.0f, 0.0f, 10.0f});
    Part("Sword", &arm.GetTransform(), Mesh::CreateBox({0.04f, 0.9f, 0.012f}), {0.85f, 0.87f, 0.9f, 1.0f},
         {0.0f, -0.75f, 0.0f});
}

// A fighter whose body is one skinned mesh: parts bound to bone objects by name.
bool BuildSkinnedFighter(Vector3 at, float yaw) {
    const nlohmann::json description = {
        {"name", "SkinnedFighter"},
        {"position", {at.x, at.y, at.z}},
        {"rotation", {0, yaw, 0}},
        {"children",
         {{{"name", "Hips"},
           {"position", {0, 1.0, 0}},
           {"children",
            {{{"name", "Torso"}, {"position", {0, 0.1, 0}}},
             {{"name", "ArmR"}, {"position", {0.3, 0.55, 0}}, {"rotation", {0, 0, 0}}}}}}}},
        {"components",
         {{{"type", "SkinnedMeshRenderer"},
           {"bones", {"Hips", "Torso", "ArmR"}},
           {"material", {{"color", {0.2, 0.45, 0.85}}}},
           {"mesh",
            {{"parts",
              {{{"bone", "Hips"},
                {"primitive", "capsule"},
                {"radius", 0.1},
                {"height", 0.9},
                {"position", {-0.12, -0.5, 0}}},
               {{"bone", "Hips"},
                {"primitive", "capsule"},
                {"radius", 0.1},
                {"height", 0.9},
                {"position", {0.12, -0.5, 0}}},
               {{"bone", "Torso"},
                {"primitive", "capsule"},
                {"radius", 0.22},
                {"height", 0.8},
                {"position", {0, 0.3, 0}}},
               {{"bone", "Torso"}, {"primitive", "sphere"}, {"radius", 0.15}, {"position", {0, 0.8, 0}}},
               {{"bone", "ArmR"},
                {"primitive", "capsule"},
                {"radius", 0.07},
                {"height", 0.7},
                {"position", {0, -0.3, 0}}},
               {{"bone", "ArmR"},
                {"primitive", "box"},
                {"size", {0.04, 0.9, 0.012}},
                {"position", {0, -1.0, 0}}}}}}}}}}};
    GameObject* fighter = InstantiateTemplate(description, nullptr, "render_smoke");
    if (!fighter) return false;
    // Raise the sword arm by turning its bone: the skinned arm and blade must follow.
    Transform* arm = fighter->GetTransform().Find("ArmR");
    if (!arm) return false;
    arm->SetLocalRotation(EulerDegrees({0.0f, 0.0f, 130.0f}));
    return fighter->GetComponent<SkinnedMeshRenderer>() && fighter->GetComponent<SkinnedMeshRenderer>()->SharedMesh();
}

bool SpawnEffect(const char* name, Vector3 at) {
    GameObject* effect = Instantiate(name);
    if (!effect) return false;
    effect->GetTransform().SetPosition(at);
    for (ParticleEffect* e : effect->GetComponentsInChildren<ParticleEffect>()) e->Play();
    return true;
}

}  // namespace

int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape): an exception ends the run, failing its test
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress lines survive an abrupt exit
    std::string output = "render_smoke.png";
    int frames = 18;
    WindowSettings settings;
    settings.AllowOffscreen = true;  // the picture is the point, not the window
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &settings.Width, &settings.Height) != 2) {
                std::fprintf(stderr, "render_smoke: --size takes WxH, e.g. 540x960\n");
                return 1;
            }
        } else if (!arg.empty() && arg[0] != '-')
            output = arg;
        else {
            std::fprintf(stderr, "usage: render_smoke [OUT.png] [--frames N] [--size WxH]\n");
            return 1;
        }
    }

    std::string error;
    auto window = Window::Open("parry render smoke", settings, &error);
    if (!window) {
        std::fprintf(stderr, "render_smoke: %s\n", error.c_str());
        return 2;
    }
    std::printf("video %s, OpenGL %s on %s, drawable %dx%d\n", window->VideoDriver().c_str(),
                window->GlVersion().c_str(), window->GlRenderer().c_str(), window->DrawableSize().x,
                window->DrawableSize().y);
    auto renderer = Renderer::Create(*window, &error);
    if (!renderer) {
        std::fprintf(stderr, "render_smoke: %s\n", error.c_str());
        return 1;
    }

    {
        Runtime runtime;
        ParticleSystem particles;
        runtime.AddSystem(particles);
        runtime.AddSystem(*renderer);
        RegisterGraphicsComponents();

        RenderSettings::SetSkybox(std::make_shared<SkyMaterial>("Sky", Color{0.18f, 0.38f, 0.78f, 1.0f},
                                                                Color{0.85f, 0.88f, 0.92f, 1.0f},
                                                                Color{0.3f, 0.28f, 0.25f, 1.0f}));
        GameObject& cameraObject = GameObject::Create("Camera");
        cameraObject.AddComponent<Camera>().FieldOfView = 55.0f;
        cameraObject.GetTransform().SetPosition({1.6f, 2.4f, -4.2f});
        cameraObject.GetTransform().LookAt({0.0f, 1.2f, 0.6f});
        cameraObject.AddComponent<Caption>();

        Part("Ground", nullptr, Mesh::CreatePlane({30.0f, 30.0f}), {0.38f, 0.55f, 0.3f, 1.0f}, {0.0f, 0.0f, 0.0f});
        Part("Pillar", nullptr, Mesh::CreateCylinder(0.3f, 2.5f), {0.6f, 0.58f, 0.55f, 1.0f}, {-2.2f, 1.25f, 2.5f});
        GameObject& lamp =
            Part("Lamp", nullptr, Mesh::CreateSphere(0.2f), {1.0f, 0.9f, 0.4f, 1.0f}, {-2.2f, 2.75f, 2.5f});
        lamp.GetComponent<MeshRenderer>()->GetMaterial()->Shading = ShadingKind::Unlit;
        BuildRigidFighter({-0.7f, 0.0f, 0.0f}, 20.0f, {0.8f, 0.2f, 0.2f, 1.0f});
        bool ok = BuildSkinnedFighter({0.8f, 0.0f, 1.2f}, 200.0f);
        ok = SpawnEffect("SwordImpactWhite", {0.05f, 1.55f, 0.6f}) && ok;
        ok = SpawnEffect("BloodExplosionRoundAnimated", {-0.7f, 1.4f, -0.2f}) && ok;
        ok = SpawnEffect("Effects/Confetti_Burst", {1.8f, 0.2f, 2.5f}) && ok;
        if (!ok) {
            std::fprintf(stderr, "render_smoke: the scene could not be built (see the log above)\n");
            return 1;
        }

        for (int frame = 0; frame < frames; ++frame) {
            window->PollEvents();
            DebugDraw::Current().BeginFrame(1.0f / 60.0f);
            DebugDraw::Line({-1.5f, 0.01f, -1.0f}, {1.5f, 0.01f, -1.0f}, Color{1.0f, 1.0f, 0.0f, 1.0f});
            DebugDraw::SetColor({0.0f, 1.0f, 1.0f, 1.0f});
            DebugDraw::WireSphere({0.05f, 1.55f, 0.6f}, 0.3f);
            runtime.Frame(1.0f / 60.0f);
        }
        const RenderStats& stats = renderer->LastFrameStats();
        std::printf("frame %dx%d msaa %d: %d draws, %d triangles, %d particles, %d lines, %d glyphs\n",
                    ScreenInfo::Width(), ScreenInfo::Height(), renderer->MsaaSamples(), stats.DrawCalls,
                    stats.Triangles, stats.Particles, stats.Lines, stats.Glyphs);
        if (!renderer->Screenshot(output, &error)) {
            std::fprintf(stderr, "render_smoke: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("wrote %s\n", output.c_str());
    return 0;
}

#else

int main() {
    std::fprintf(stderr,
                 "render_smoke was built without the render library: link tests/helpers/render_smoke.cpp with "
                 "parry_render (target_link_libraries(render_smoke PRIVATE parry_render)).\n");
    return 1;
}

#endif
