/*
 * Builds objects from JSON templates and checks the renderers, cameras and particle effects that
 * come out of them, down to mesh bounds, material values and skin matrices. The fixture registers
 * the component types, keeps a runtime alive and offers a temporary asset folder, and the tests
 * then describe an object, build it and read its components back. Asset caches and the asset root
 * outlive a single test, so they are reset around each one. Further tests call the mesh reader
 * directly with a hand-made skin binding, check the error text logged for mistaken templates, and
 * play named effect assets.
 */
#include "engine/graphics/GraphicsTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"

using namespace Engine;
using nlohmann::json;

namespace {

class GraphicsTemplatesTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes before any Build, because templates name their components by type string.
        RegisterGraphicsComponents();
        // The cache is shared by the whole process, so a mesh or material kept from an earlier
        // test could otherwise answer for one described here.
        ClearGraphicsAssetCache();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process reuse the path, which TearDown removes each time.
        _dir = std::filesystem::temp_directory_path() / ("parry-gfx-templates-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir / "Meshes");
    }
    void TearDown() override {
        // The root is static and outlives the fixture. It goes back to the project's assets
        // because tests that load named assets do not set it themselves.
        Resources::SetRoot(PARRY_ASSETS_DIR);
        Resources::ClearCache();
        ClearGraphicsAssetCache();
        std::filesystem::remove_all(_dir);
    }
    // Called only by a test that writes its own assets. The cache is cleared after the switch so
    // that nothing loaded under the old root is handed out for the same name.
    void UseTempAssets() {
        Resources::SetRoot(_dir);
        Resources::ClearCache();
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded on the next line. A stream creates no folders: a name under "Meshes/" relies on
    // SetUp having made that one.
    void Write(const std::string& name, const json& content) { std::ofstream(_dir / name) << content.dump(2); }
    // Gives null when the template has a mistake, so callers check the result before using it.
    static GameObject* Build(const json& description) { return InstantiateTemplate(description, nullptr, "test"); }

    std::filesystem::path _dir;
    // A member, so it exists before SetUp runs and until after TearDown. Each test has its own
    // fixture and therefore its own runtime.
    Runtime runtime;
};

}  // namespace

TEST_F(GraphicsTemplatesTest, MeshRendererReadsPrimitiveAndMaterialAndSharesThem) {
    const json renderer = {
        {"type", "MeshRenderer"},
        {"mesh", {{"primitive", "capsule"}, {"radius", 0.2}, {"height", 1.0}}},
        {"material", {{"name", "Red"}, {"color", {0.8, 0.2, 0.2}}, {"emission", "#102030"}, {"shading", "unlit"}}}};
    GameObject* a = Build({{"name", "A"}, {"components", {renderer}}});
    GameObject* b = Build({{"name", "B"}, {"components", {renderer}}});
    ASSERT_TRUE(a && b);
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    ASSERT_TRUE(ra && rb);
    ASSERT_TRUE(ra->SharedMesh());
    const Bounds bounds = ra->SharedMesh()->GetBounds();
    EXPECT_NEAR(bounds.Extents.x, 0.2f, 1e-5f);
    // The height includes the round ends: 1.0 in total gives a half extent of 0.5. Were the caps
    // of radius 0.2 added on top, it would be 0.7.
    EXPECT_NEAR(bounds.Extents.y, 0.5f, 1e-5f);
    auto material = ra->GetMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Name, "Red");
    // The description gives three components, and alpha is filled in as 1.
    EXPECT_EQ(material->BaseColor, (Color{0.8f, 0.2f, 0.2f, 1.0f}));
    ASSERT_TRUE(material->Emission.has_value());
    // The green pair of "#102030" is hex 20, which is 32 of 255.
    EXPECT_NEAR(material->Emission->g, 32.0f / 255.0f, 1e-6f);
    EXPECT_EQ(material->Shading, ShadingKind::Unlit);
    EXPECT_TRUE(ra->Visible());
    // Same description, same shared mesh and material.
    EXPECT_EQ(ra->SharedMesh(), rb->SharedMesh());
    EXPECT_EQ(ra->GetMaterial(), rb->GetMaterial());
    // The list is static, so a count of exactly two also shows that no renderer of an earlier test
    // is still in it.
    EXPECT_EQ(RendererComponent::ActiveRenderers().size(), 2u);
}

TEST_F(GraphicsTemplatesTest, MeshAndMaterialAssetsAndPlacedPrimitives) {
    UseTempAssets();
    Write("Meshes/Blade.json",
          {{"name", "Blade"}, {"primitive", "box"}, {"size", {0.05, 0.9, 0.01}}, {"position", {0, 0.45, 0}}});
    Write("Meshes/Steel.json", {{"color", {0.7, 0.7, 0.75, 1.0}}});
    // Nothing here names a material kind. The gradient fields alone must lead to a SkyMaterial,
    // which the cast further down checks.
    Write("Meshes/Sky.json", {{"top", {0, 0, 1}}, {"horizon", {1, 1, 1}}, {"bottom", {0.2, 0.2, 0.2}}});
    GameObject* sword = Build({{"components",
                                {{{"type", "MeshRenderer"},
                                  {"mesh", "Meshes/Blade"},
                                  {"materials", {"Meshes/Steel", "Meshes/Sky"}},
                                  {"visible", false}}}}});
    ASSERT_TRUE(sword);
    auto* r = sword->GetComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->SharedMesh());
    EXPECT_EQ(r->SharedMesh()->Name(), "Blade");
    // A box 0.9 high centred on y = 0.45 runs from 0 to 0.9; without the placement it would run
    // from -0.45 to 0.45.
    EXPECT_NEAR(r->SharedMesh()->GetBounds().Min().y, 0.0f, 1e-5f);  // moved up by its placement
    EXPECT_NEAR(r->SharedMesh()->GetBounds().Max().y, 0.9f, 1e-5f);
    ASSERT_EQ(r->Materials().size(), 2u);
    EXPECT_EQ(r->Materials()[0]->BaseColor.b, 0.75f);
    // The list holds pointers to the base material, and the cast gives null if the entry is of
    // another kind.
    auto sky = std::dynamic_pointer_cast<SkyMaterial>(r->Materials()[1]);
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->Top, (Color{0, 0, 1, 1}));
    EXPECT_EQ(sky->Bottom, (Color{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_FALSE(r->Visible());
    // Compares pointers: a direct load by the same name must return the very object the renderer
    // holds.
    EXPECT_EQ(MaterialFromJson("Meshes/Steel"), r->Materials()[0]);  // asset materials are shared
}

TEST_F(GraphicsTemplatesTest, LatheFollowsItsProfileAndPlacement) {
    // A helmet-like dome on a rim, flattened front to back by its placement.
    GameObject* object = Build({{"components",
                                 {{{"type", "MeshRenderer"},
                                   {"mesh",
                                    {{"primitive", "lathe"},
                                     {"profile", {{0, 0.3}, {0.15, 0.2}, {0.2, 0.0}, {0, 0.0}}},
                                     {"segments", 6},
                                     {"scale", {1, 1, 0.5}}}}}}}});
    ASSERT_TRUE(object);
    auto mesh = object->GetComponent<MeshRenderer>()->SharedMesh();
    ASSERT_TRUE(mesh);
    // Validate returns a problem if it finds one, so an empty result means a sound mesh.
    EXPECT_FALSE(mesh->Validate().has_value());
    const Bounds bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.Min().y, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.Max().y, 0.3f, 1e-5f);
    EXPECT_NEAR(bounds.Max().z, 0.1f, 1e-5f);  // radius 0.2 at six segments reaches z = 0.2, halved
    // Four profile points make three bands. The first and last touch the axis, so each closes with
    // 6 triangles, and the middle band has 6 quads of 2 triangles: 24 in all.
    EXPECT_EQ(mesh->TriangleCount(), size_t{6} + 12 + 6);  // a cap fan, one band of quads, the bottom fan
}

TEST_F(GraphicsTemplatesTest, CameraFields) {
    GameObject* object = Build({{"components",
                                 {{{"type", "Camera"},
                                   {"fieldOfView", 45},
                                   {"near", 0.3},
                                   {"far", 80},
                                   {"clearColor", {0.1, 0.2, 0.3}},
                                   {"clearFlags", "color"}}}}});
    ASSERT_TRUE(object);
    auto* camera = object->GetComponent<Camera>();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->FieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(camera->NearClip, 0.3f);
    EXPECT_EQ(camera->FarClip, 80.0f);
    EXPECT_FLOAT_EQ(camera->ClearColor.b, 0.3f);
    EXPECT_EQ(camera->ClearFlags, CameraClear::SolidColor);
    // No field asks for this: the one camera in the scene becomes the main one.
    EXPECT_EQ(Camera::Main(), camera);
}

TEST_F(GraphicsTemplatesTest, ParticleEffectReadsEveryField) {
    // Mixes the accepted spellings on purpose: single numbers and [min, max] pairs, colours as
    // arrays and as hex strings, and one range given the wrong way round.
    const json fields = {{"type", "ParticleEffect"},
                         {"duration", 2.5},
                         {"looping", true},
                         {"playOnCreate", false},
                         {"destroyWhenDone", true},
                         {"burst", 12},
                         {"rate", 7.5},
                         {"maxParticles", 99},
                         {"lifetime", {0.4, 0.2}},
                         {"speed", 3},
                         {"direction", {0, 0, 1}},
                         {"spread", 45},
                         {"radius", 0.5},
                         {"gravity", {0, -2, 0}},
                         {"drag", 1.5},
                         {"startColor", {1, 0, 0, 1}},
                         {"endColor", "#00FF0080"},
                         {"palette", {{1, 1, 1}, "#000000"}},
                         {"startSize", 0.3},
                         {"endSize", 0.1},
                         {"sizeJitter", 0.25},
                         {"stretch", 0.02},
                         {"spin", {-90, 90}},
                         {"shape", "square"},
                         {"blend", "additive"},
                         {"seed", 1234}};
    GameObject* object = Build({{"components", {fields}}});
    ASSERT_TRUE(object);
    auto* effect = object->GetComponent<ParticleEffect>();
    ASSERT_TRUE(effect);
    const ParticleSettings& s = effect->Settings();
    EXPECT_EQ(s.Duration, 2.5f);
    EXPECT_TRUE(s.Looping);
    EXPECT_FALSE(s.PlayOnCreate);
    EXPECT_TRUE(s.DestroyWhenDone);
    EXPECT_EQ(s.BurstCount, 12);
    EXPECT_EQ(s.Rate, 7.5f);
    EXPECT_EQ(s.MaxParticles, 99);
    EXPECT_FLOAT_EQ(s.LifetimeMin, 0.2f);  // a reversed range is put in order
    EXPECT_FLOAT_EQ(s.LifetimeMax, 0.4f);
    // A single number fills both ends of the range.
    EXPECT_EQ(s.SpeedMin, 3.0f);
    EXPECT_EQ(s.SpeedMax, 3.0f);
    EXPECT_EQ(s.Direction, Vector3(0, 0, 1));
    EXPECT_EQ(s.SpreadAngle, 45.0f);
    EXPECT_EQ(s.ShapeRadius, 0.5f);
    EXPECT_EQ(s.Gravity, Vector3(0, -2, 0));
    EXPECT_EQ(s.Drag, 1.5f);
    EXPECT_EQ(s.StartColor, Color::Red());
    // An eight-digit hex colour ends with alpha: hex 80 is 128 of 255.
    EXPECT_NEAR(s.EndColor.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(s.EndColor.g, 1.0f);
    ASSERT_EQ(s.Palette.size(), 2u);
    EXPECT_EQ(s.Palette[1], Color::Black());
    EXPECT_FLOAT_EQ(s.StartSize, 0.3f);
    EXPECT_FLOAT_EQ(s.EndSize, 0.1f);
    EXPECT_EQ(s.SizeJitter, 0.25f);
    EXPECT_FLOAT_EQ(s.Stretch, 0.02f);
    EXPECT_EQ(s.SpinMin, -90.0f);
    EXPECT_EQ(s.SpinMax, 90.0f);
    EXPECT_EQ(s.Shape, ParticleShape::Square);
    EXPECT_EQ(s.Blend, ParticleBlend::Additive);
    EXPECT_EQ(s.Seed, 1234u);
    // With playOnCreate false the effect stays still after the build until something calls Play.
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(GraphicsTemplatesTest, SkinnedRendererBindsPartsToBoneObjects) {
    // Two bones; each part rests where its bone is, and follows the bone when it turns.
    const json fighter = {
        {"name", "Fighter"},
        {"position", {5, 0, 0}},
        {"children",
         {{{"name", "Upper"},
           {"position", {0, 1, 0}},
           {"children", {{{"name", "Lower"}, {"position", {0, -0.5, 0}}}}}}}},
        {"components",
         {{{"type", "SkinnedMeshRenderer"},
           {"mesh",
            {{"parts",
              {{{"bone", "Upper"}, {"primitive", "box"}, {"size", 0.2}},
               {{"bone", "Lower"}, {"primitive", "box"}, {"size", 0.2}, {"position", {0, -0.25, 0}}}}}}}}}}};
    GameObject* root = Build(fighter);
    ASSERT_TRUE(root);
    auto* skin = root->GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(skin && skin->SharedMesh());
    // The template has no "bones" list, so the names come from the parts, in their order. That
    // order is also the index into the skin matrices below: 0 is Upper, 1 is Lower.
    EXPECT_EQ(skin->BoneNames(), (std::vector<std::string>{"Upper", "Lower"}));
    const Mesh& mesh = *skin->SharedMesh();
    ASSERT_TRUE(mesh.IsSkinned());
    ASSERT_EQ(mesh.BindPoses().size(), 2u);
    ASSERT_FALSE(mesh.Validate().has_value());
    // Mesh space is the renderer's: the lower part's centre rests at (0, 0.25, 0).
    EXPECT_NEAR(mesh.GetBounds().Min().y, 0.15f, 1e-5f);
    // The upper box is centred on its bone at y = 1 and reaches 0.1 further. The root's own x of 5
    // plays no part in mesh space.
    EXPECT_NEAR(mesh.GetBounds().Max().y, 1.1f, 1e-5f);

    Matrix4x4 skinning[SkinnedMeshRenderer::MaxBones];
    ASSERT_TRUE(skin->ComputeSkinMatrices(skinning));
    // In the rest pose each bone's matrix and its bind pose cancel out, leaving just the
    // renderer's world matrix for every bone.
    const Matrix4x4 world = skin->WorldMatrix();
    for (int bone = 0; bone < 2; ++bone)
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) EXPECT_NEAR(skinning[bone][col][row], world[col][row], 1e-5f);

    // Turn the upper bone 90 degrees about z: the lower part swings from below it to its side.
    root->GetTransform().Find("Upper")->SetLocalRotation(EulerDegrees({0, 0, 90}));
    ASSERT_TRUE(skin->ComputeSkinMatrices(skinning));
    // Seen from the upper bone at (0, 1, 0), the lower part's centre is at (0, -0.75, 0). A
    // quarter turn about z takes that to (0.75, 0, 0), and adding the bone's height and the root's
    // x gives (5.75, 1, 0).
    const Vector3 lowerCentre(skinning[1] * Vector4(0, 0.25f, 0, 1));
    EXPECT_LT(glm::distance(lowerCentre, Vector3(5.75f, 1.0f, 0.0f)), 1e-4f);
    const Bounds moved = skin->WorldBounds();
    // World bounds follow the pose: the swung centre at 5.75 plus the box's half size of 0.1.
    EXPECT_NEAR(moved.Max().x, 5.85f, 1e-4f);

    // A missing bone leaves the mesh drawn rigidly.
    GameObject::DestroyImmediate(&root->GetTransform().Find("Lower")->Owner());
    // Upper is still there, yet one lost bone is enough to refuse the whole set.
    EXPECT_FALSE(skin->ComputeSkinMatrices(skinning));
}

TEST_F(GraphicsTemplatesTest, MeshBuiltWithAnExplicitBinding) {
    // Names and rest matrices run in parallel, so entry 1 of both is Head, resting at y = 1.7.
    SkinBinding binding{{"Hips", "Head"},
                        {glm::translate(Matrix4x4(1.0f), {0, 1, 0}), glm::translate(Matrix4x4(1.0f), {0, 1.7f, 0})}};
    std::string error;
    auto mesh =
        MeshFromJson({{"parts", {{{"bone", "Head"}, {"primitive", "sphere"}, {"radius", 0.1}}}}}, &error, &binding);
    ASSERT_TRUE(mesh) << error;
    EXPECT_NEAR(mesh->GetBounds().Center.y, 1.7f, 1e-5f);
    // The index is the bone's place in the binding, not among the parts: Head is the only part but
    // bone 1.
    EXPECT_EQ(mesh->BoneWeights().front(), BoneWeight::Single(1));
    // Hips moves no part here and still gets its bind pose, so the poses stay in step with the
    // binding's names.
    EXPECT_EQ(mesh->BindPoses().size(), 2u);
    // A bind pose undoes the rest matrix, so the head's rest position lands on the origin.
    EXPECT_LT(glm::distance(Vector3(mesh->BindPoses()[1] * Vector4(0, 1.7f, 0, 1)), Vector3(0.0f)), 1e-6f);
    // Without a binding a bone part is refused, with the reason.
    EXPECT_FALSE(MeshFromJson({{"parts", {{{"bone", "Head"}, {"primitive", "sphere"}}}}}, &error));
    EXPECT_NE(error.find("needs a skinned renderer"), std::string::npos);
}

TEST_F(GraphicsTemplatesTest, MistakesAreReportedWithTheirField) {
    struct Case {
        json Component;
        // A piece of the message, not all of it. Entries that start with "Broken/" also check the
        // path to the component and field.
        const char* Expected;
    };
    // Each entry has a single mistake, so the expected text can only come from that one. The
    // duration of 1e40 is a valid double but beyond the largest float, about 3.4e38.
    const Case cases[] = {
        {{{"type", "MeshRenderer"}, {"mesh", {{"primitive", "torus"}}}},
         "Broken/MeshRenderer.mesh: field \"primitive\" must be \"box\", \"sphere\", \"capsule\", \"cylinder\", "
         "\"plane\" or \"lathe\", got \"torus\""},
        {{{"type", "MeshRenderer"}, {"mesh", {{"primitive", "lathe"}}}},
         "Broken/MeshRenderer.mesh: field \"profile\" is missing"},
        {{{"type", "MeshRenderer"}, {"mesh", {{"primitive", "lathe"}, {"profile", {{0.2, 1}}}}}},
         "field \"profile\" must be at least two [radius, y] points"},
        {{{"type", "MeshRenderer"}, {"mesh", {{"primitive", "lathe"}, {"profile", {{0.2, 0}, {0.3, 1}}}}}},
         "field \"profile\" must be points from the top down (y never rising), got [[0.2,0],[0.3,1]] (point 1 rises)"},
        {{{"type", "MeshRenderer"}, {"mesh", {{"primitive", "lathe"}, {"profile", {{-0.2, 1}, {0.3, 0}}}}}},
         "field \"profile\" must be radii of 0 or more"},
        {{{"type", "MeshRenderer"}, {"mesh", {{"primitive", "box"}}}, {"colour", {1, 0, 0}}},
         "unknown field \"colour\""},
        {{{"type", "MeshRenderer"}, {"material", {{"color", {1, 0}}}}},
         "Broken/MeshRenderer.material: field \"color\" must be a colour"},
        {{{"type", "MeshRenderer"}, {"mesh", "Meshes/Missing"}}, "mesh asset \"Meshes/Missing\" cannot be loaded"},
        {{{"type", "Camera"}, {"clearFlags", "sky"}}, "\"clearFlags\" must be"},
        {{{"type", "ParticleEffect"}, {"burst", 1.5}},
         "Broken/ParticleEffect: field \"burst\" must be a whole number of at least 0, got 1.5"},
        {{{"type", "ParticleEffect"}, {"blend", "screen"}}, "\"blend\" must be"},
        {{{"type", "ParticleEffect"}, {"lifetime", 0}},
         "field \"lifetime\" must be a number or [min, max], each above 0"},
        {{{"type", "ParticleEffect"}, {"duration", 1e40}},
         "field \"duration\" must be a number within the range of a float"},
        {{{"type", "Camera"}, {"far", "far"}}, "Broken/Camera: field \"far\" must be a number (metres), got \"far\""},
        {{{"type", "SkinnedMeshRenderer"},
          {"bones", {"Nowhere"}},
          {"mesh", {{"parts", {{{"bone", "Nowhere"}, {"primitive", "box"}}}}}}},
         "no bone object named \"Nowhere\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        // Made anew for each case, so a message from an earlier one cannot satisfy this one.
        LogCapture log;
        GameObject* object = Build({{"name", "Broken"}, {"components", {c.Component}}});
        EXPECT_EQ(object, nullptr) << "a template with a mistake is not built";
        bool found = false;
        // Looks through every error, so further messages beside the expected one do no harm.
        for (const std::string& text : log.Texts(LogSeverity::Error))
            found = found || text.find(c.Expected) != std::string::npos;
        // The first entry is shown only if there is one, as front() on an empty list is undefined.
        EXPECT_TRUE(found) << (log.Entries().empty() ? "nothing logged" : log.Entries().front().Text);
    }
}

TEST_F(GraphicsTemplatesTest, EffectAssetsLoadByTheirNamesAndPlay) {
    ParticleSystem particles;
    runtime.AddSystem(particles);
    struct Case {
        const char* Name;
        // Whether the effect starts by itself; the others are started by hand before the frames
        // run.
        bool Plays;
    };
    // These names are looked up under the project's own asset root, since this test never switches
    // to the temporary folder.
    for (const Case& c : {Case{"SwordImpactWhite", true}, Case{"BloodExplosionRoundAnimated", true},
                          Case{"Effects/Confetti_Burst", false}, Case{"Effects/Confetti_Shower", false}}) {
        SCOPED_TRACE(c.Name);
        LogCapture log;
        GameObject* effect = Instantiate(c.Name);
        ASSERT_TRUE(effect);
        EXPECT_EQ(log.Count(LogSeverity::Error), 0u);
        auto effects = effect->GetComponentsInChildren<ParticleEffect>();
        ASSERT_FALSE(effects.empty());
        if (!c.Plays)
            for (ParticleEffect* e : effects) e->Play();
        runtime.RunFrames(3);
        // Summed over the whole effect, so emitters that have no particles yet are fine as long as
        // another has some.
        int alive = 0;
        for (ParticleEffect* e : effects) alive += e->AliveCount();
        EXPECT_GT(alive, 0);
    }
    // Confetti is colourful and drifts down slowly: terminal speed |g| / drag well under 2 m/s.
    GameObject* confetti = Instantiate("Effects/Confetti_Burst");
    ASSERT_TRUE(confetti);
    const ParticleSettings& s = confetti->GetComponent<ParticleEffect>()->Settings();
    EXPECT_GE(s.Palette.size(), 4u);
    // Asserted first because the next line divides by it.
    ASSERT_GT(s.Drag, 0.0f);
    EXPECT_LT(glm::length(s.Gravity) / s.Drag, 2.0f);
    // The system is a local and the runtime a fixture member that outlives it, so it is taken out
    // before it is destroyed.
    runtime.RemoveSystem(particles);
}
