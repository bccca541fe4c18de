/*
 * Builds levels, stages and fighters from JSON templates, some read from the game's content and
 * some written inline, and checks what they become. Valid templates are instantiated, then
 * initialized where the light or the active stage is needed, and run for some frames where play
 * matters. Faulty ones must yield a null object and a message that names the field at fault.
 * Lighting is checked through the global render settings, which a level overwrites when it is
 * initialized, so those checks come straight after Initialize.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Rig.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/CharacterData.h"
#include "game/play/levels/ConfettiBehaviour.h"
#include "game/play/levels/GameComponents.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/StageController.h"
#include "game/play/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;
using namespace Game::Scripts::Controllers;

namespace {
class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.AddSystem(input);
        runtime.AddSystem(animation);
        // Called before the tests build templates that refer to game components by type name.
        PrepareGameTypes();
        Engine::GameObject::Create("Input").AddComponent<InputController>();
        completed = LevelBehaviour::Completed.Subscribe([this](bool success) { results.push_back(success); });
    }
    void TearDown() override { completed.Reset(); }
    // One entry per Completed event, true for success. It stays empty as long as no level has
    // ended.
    std::vector<bool> results;
    Engine::Runtime runtime;
    // Built from the runtime, which therefore has to be declared above it: members are constructed
    // in the order of their declaration.
    Engine::PhysicsSystem physics{runtime};
    Engine::InputSystem input;
    Engine::AnimationSystem animation;
    Engine::Subscription completed;
};
}  // namespace

// Covers both ways to have no stages: an empty list and a missing key. Both must give the same
// message.
TEST_F(LevelTest, ALevelTemplateWithoutStagesIsRefused) {
    // Such a level would be won during its own configuration, before anything was played.
    for (const char* stages : {R"("stages": [],)", ""}) {
        SCOPED_TRACE(stages);
        // The fragment brings its own trailing comma, so the joined text stays valid JSON in both
        // cases. With the empty fragment the component simply has no "stages" key.
        const auto description =
            nlohmann::json::parse(std::string(R"({
            "name": "Empty",
            "components": [{"type": "BladeLevelBehaviour", "characterData": "Characters/CharacterData", )") +
                                  stages +
                                  R"( "combatController": "Combat", "playerInitialTransform": "Start"}],
            "children": [{"name": "Combat", "components": [{"type": "CombatController"}]}, {"name": "Start"}]})");
        Engine::LogCapture log;
        std::string problem;
        EXPECT_EQ(Engine::InstantiateTemplate(description, nullptr, "Empty", &problem), nullptr);
        // The message starts with the path of the object and the component, then the field, so a
        // content author can find the place.
        EXPECT_NE(problem.find("Empty/BladeLevelBehaviour: field \"stages\""), std::string::npos) << problem;
        EXPECT_NE(problem.find("must be a non-empty list of object paths (objects with a StageController"),
                  std::string::npos)
            << problem;
    }
    // A frame is run to show that the refused templates left nothing behind that could report a
    // completed level.
    runtime.Frame(1.0f / 60);
    EXPECT_TRUE(results.empty());
}

TEST_F(LevelTest, EveryLevelHasTheSkyItsFileGives) {
    const auto list = Engine::Resources::LoadJson("Levels/LevelList");
    ASSERT_NE(list, nullptr);
    std::vector<std::shared_ptr<Engine::SkyMaterial>> skies;
    for (const auto& name : (*list)["levels"]) {
        const std::string asset = "Levels/Level_" + name.get<std::string>();
        SCOPED_TRACE(asset);
        // The level is instantiated but not initialized: the sky must already be there from
        // reading the template.
        Engine::GameObject* root = Engine::Instantiate(asset);
        ASSERT_NE(root, nullptr);
        auto sky = std::dynamic_pointer_cast<Engine::SkyMaterial>(root->GetComponent<BladeLevelBehaviour>()->Skybox());
        ASSERT_NE(sky, nullptr);
        // Takes the first component, so a level file has to list its BladeLevelBehaviour before
        // any other component on the root.
        const auto& described = (*Engine::Resources::LoadJson(asset))["components"][0]["skybox"];
        for (const char* band : {"top", "horizon", "bottom"}) {
            const auto expected = Engine::ColorFromJson(described[band]);
            ASSERT_TRUE(expected.has_value()) << band;
            const Engine::Color actual = std::string(band) == "top"       ? sky->Top
                                         : std::string(band) == "horizon" ? sky->Horizon
                                                                          : sky->Bottom;
            EXPECT_EQ(actual, *expected) << band;
        }
        // The shared pointer keeps the sky alive for the comparison below, after its level has
        // been destroyed.
        skies.push_back(sky);
        Engine::GameObject::DestroyImmediate(root);
    }
    // Tied to the length of the level list: adding or removing a level means changing this number.
    ASSERT_EQ(skies.size(), 12u);
    // Compares each pair once, 66 pairs for 12 levels. Two skies count as shared only when top,
    // horizon and bottom are all equal; one or two bands in common are allowed.
    for (size_t a = 0; a < skies.size(); ++a)
        for (size_t b = a + 1; b < skies.size(); ++b)
            EXPECT_FALSE(skies[a]->Top == skies[b]->Top && skies[a]->Horizon == skies[b]->Horizon &&
                         skies[a]->Bottom == skies[b]->Bottom)
                << "levels " << a << " and " << b << " share a sky";
    // "#E08A3C", the dunes' top, read as bytes over 255.
    EXPECT_NEAR(skies[1]->Top.r, 224.0f / 255.0f, 1e-6f);
    // 0x8A is 138 and 0x3C is 60. Index 1 is the second entry of the level list, so these checks
    // depend on its order.
    EXPECT_NEAR(skies[1]->Top.g, 138.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(skies[1]->Top.b, 60.0f / 255.0f, 1e-6f);
}

// The light must reach the global render settings, while the fog is read back from the level's own
// Lighting, where its colour is optional. The second half shows that a mistake in the block stops
// the whole level from being built.
TEST_F(LevelTest, ALevelInstallsItsLightAndKeepsItsFog) {
    const auto described = (*Engine::Resources::LoadJson("Levels/Level_Dusk"))["components"][0]["lighting"];
    Engine::GameObject* root = Engine::Instantiate("Levels/Level_Dusk");
    ASSERT_NE(root, nullptr);
    auto* level = root->GetComponent<BladeLevelBehaviour>();
    level->Initialize();
    EXPECT_EQ(Engine::RenderSettings::LightColor(), *Engine::ColorFromJson(described["lightColor"]));
    EXPECT_EQ(Engine::RenderSettings::AmbientColor(), *Engine::ColorFromJson(described["ambientColor"]));
    EXPECT_FLOAT_EQ(Engine::RenderSettings::LightDirection().x, described["lightDirection"][0].get<float>());
    ASSERT_TRUE(level->Lighting().FogColor.has_value());
    EXPECT_EQ(*level->Lighting().FogColor, *Engine::ColorFromJson(described["fogColor"]));
    EXPECT_LT(level->Lighting().FogStart, level->Lighting().FogEnd);

    // Mistakes in the block name their key; the level is not built.
    struct Case {
        const char* Lighting;
        const char* Expected;
    };
    // Each block breaks one rule: an unknown key, a zero vector that points nowhere, a negative
    // distance, and a string where an object is due.
    const Case cases[] = {
        {R"({"fogColour": "#FFFFFF"})", "unknown field \"fogColour\""},
        {R"({"lightDirection": [0, 0, 0]})",
         "field \"lightDirection\" must be a direction the light travels, not [0, 0, 0]"},
        {R"({"fogEnd": -5})", "field \"fogEnd\" must be"},
        {R"("dark")", "lighting: must be a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lighting);
        // A small level that is complete apart from its lighting: one stage whose single point P
        // serves as both spawn and start position. The expected text must then come from the
        // lighting block.
        auto description = nlohmann::json::parse(R"({"name": "Lit", "components": [{"type": "BladeLevelBehaviour",
            "characterData": "Characters/CharacterData", "stages": ["S"], "combatController": "Combat"}],
            "children": [{"name": "Combat", "components": [{"type": "CombatController"}]},
                         {"name": "S", "components": [{"type": "StageController", "spawnPositions": ["P"],
                          "playerStartPosition": "P"}], "children": [{"name": "P"}]}]})");
        // Set on the parsed document rather than spliced into the text, so a value that is not an
        // object can be tried in the same way.
        description["components"][0]["lighting"] = nlohmann::json::parse(c.Lighting);
        Engine::LogCapture log;
        std::string problem;
        EXPECT_EQ(Engine::InstantiateTemplate(description, nullptr, "Lit", &problem), nullptr);
        EXPECT_NE(problem.find(c.Expected), std::string::npos) << problem;
    }
}

// A stage has to end after as many won duels as it has enemies, not after as many as it has spawn
// points; otherwise this one would wait for a third enemy that never comes.
TEST_F(LevelTest, AStageIsPlayedWithTheEnemiesThatExist) {
    // Three spawn points, but only two enemies could be created.
    const auto description = nlohmann::json::parse(R"({
        "name": "Stage",
        "components": [{"type": "StageController", "spawnPositions": ["S0", "S1", "S2"], "playerStartPosition": "Start"}],
        "children": [{"name": "S0", "position": [0, 0, 30]}, {"name": "S1", "position": [3, 0, 30]},
                     {"name": "S2", "position": [-3, 0, 30]}, {"name": "Start"}]})");
    Engine::GameObject* root = Engine::InstantiateTemplate(description, nullptr, "Stage");
    ASSERT_NE(root, nullptr);
    auto* stage = root->GetComponent<StageController>();
    auto data = CharacterData::Load("Characters/CharacterData");
    ASSERT_NE(data, nullptr);
    PlayerBehaviour* player = data->GetPlayerCharacter();
    ASSERT_NE(player, nullptr);
    std::vector<EnemyBehaviour*> enemies;
    // The characters come back as base pointers, while the stage takes enemies, hence the cast.
    for (CharacterBehaviour* c : data->GetRandomCharacters(2)) enemies.push_back(dynamic_cast<EnemyBehaviour*>(c));
    ASSERT_EQ(enemies.size(), 2u);
    stage->Initialized(enemies, player, false);
    // The duels themselves are not played here: the fighters stand still and the results are raised.
    player->SetEnabled(false);
    for (EnemyBehaviour* enemy : enemies) enemy->SetEnabled(false);
    std::vector<bool> ended;
    // The handle is kept in a local so that the subscription lasts until the end of the test.
    auto endedSeen = stage->StageEnded.Subscribe([&](bool success) { ended.push_back(success); });
    stage->ActivateStage();
    runtime.RunFrames(2);
    // The player must be aimed at the first enemy of the list once the stage is active.
    EXPECT_EQ(player->TargetTransform(), &enemies[0]->GetTransform());
    for (int duel = 0; duel < 2; ++duel) {
        // Raising the event by hand stands in for a won duel. The 30 frames after it make 0.5 s,
        // more than the 0.4 s pause, so the next raise counts for the next enemy.
        player->CombatEnded.Raise(true);
        runtime.RunFrames(30);  // past the 0.4 s pause before the next enemy
    }
    EXPECT_EQ(ended, std::vector<bool>{true}) << "two won duels complete a stage of two enemies";
    EXPECT_TRUE(stage->Completed());
}

// Enemies are drawn from shared character data, so this checks that each one gets its own mesh
// object, a skin bound to its own bones, and a sword in its hand on the Weapon layer.
TEST_F(LevelTest, RandomEnemiesAreDressedWithTheirOwnMeshAndASword) {
    auto data = CharacterData::Load("Characters/CharacterData");
    ASSERT_NE(data, nullptr);
    // Asking for none is valid and gives an empty list.
    EXPECT_TRUE(data->GetRandomCharacters(0).empty());
    auto enemies = data->GetRandomCharacters(3);
    ASSERT_EQ(enemies.size(), 3u);
    std::vector<const Engine::Mesh*> meshes;
    for (CharacterBehaviour* fighter : enemies) {
        ASSERT_NE(dynamic_cast<EnemyBehaviour*>(fighter), nullptr);
        auto* renderer = fighter->GetComponent<Engine::SkinnedMeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->SharedMesh(), nullptr);
        meshes.push_back(renderer->SharedMesh().get());
        EXPECT_EQ(renderer->Materials().size(), 1u);
        // Sized for the largest skeleton the renderer allows, so the buffer suits whichever body
        // was drawn.
        std::vector<Engine::Matrix4x4> skin(Engine::SkinnedMeshRenderer::MaxBones);
        EXPECT_TRUE(renderer->ComputeSkinMatrices(skin)) << "the body is skinned to the enemy's own bones";
        Engine::Transform* sword = fighter->GetTransform().Find("HandR/Sword");
        ASSERT_NE(sword, nullptr);
        EXPECT_EQ(sword->Owner().Layer(), *Engine::Layers::IndexOf("Weapon"));
    }
    // Compares every enemy's mesh with every mesh in the shared data. An enemy still pointing at
    // one of those would share it with others dressed from the same entry.
    for (const auto& entry : data->_meshes)
        for (const Engine::Mesh* mesh : meshes)
            EXPECT_NE(mesh, entry.mesh.get()) << "each enemy gets its own mesh object";
    EXPECT_NE(meshes[0], meshes[1]);
}

// A bone that is missing, renamed or hung under another parent in a fighter template fails here by
// name, as does a rest pose that has drifted from the rig.
TEST_F(LevelTest, TheFightersHoldAnObjectForEveryRigBoneAtItsRestPose) {
    // Their animators pose these objects by the rig's bone names.
    const auto rig = Engine::Anim::Rig::Asset(FighterRigAsset);
    ASSERT_NE(rig, nullptr);
    const auto bones = rig->Bones();
    for (const char* name : {"Characters/Player", "Characters/Enemy"}) {
        Engine::GameObject* fighter = Engine::Instantiate(name);
        ASSERT_NE(fighter, nullptr) << name;
        for (const Engine::Anim::Bone& bone : bones) {
            SCOPED_TRACE(std::string(name) + " " + bone.Name);
            Engine::Transform* object = fighter->GetTransform().Find(bone.Name);
            ASSERT_NE(object, nullptr);
            // A negative parent index marks a root bone, whose object must sit directly under the
            // fighter. Otherwise the index points into the same bone list.
            const std::string parent = bone.Parent < 0 ? fighter->Name() : bones[static_cast<size_t>(bone.Parent)].Name;
            EXPECT_EQ(object->Parent()->Owner().Name(), parent);
            EXPECT_LT(glm::distance(object->LocalPosition(), bone.Rest.Position), 1e-6f);
            // The inverse of one rotation times the other is the identity when they agree, so its
            // angle is the error, here under a thousandth of a degree. The product is normalized
            // first because rounding can leave it slightly off unit length.
            EXPECT_LT(
                glm::degrees(glm::angle(glm::normalize(glm::inverse(object->LocalRotation()) * bone.Rest.Rotation))),
                1e-3f);
        }
    }
}

// Without input the level must stay put: after four seconds the stage still waits, StageStarted
// has not been raised, and the player and the stage's enemies are idle. One tap then has to set
// them all moving.
TEST_F(LevelTest, TheFirstStageWaitsForATap) {
    Engine::GameObject* root = Engine::Instantiate("Levels/Level_Meadow");
    ASSERT_NE(root, nullptr);
    auto* level = root->GetComponent<BladeLevelBehaviour>();
    level->Initialize();
    int started = 0;
    auto startedSeen = level->ActiveStage()->StageStarted.Subscribe([&] { ++started; });
    runtime.RunFrames(60 * 4);
    ASSERT_TRUE(level->ActiveStage()->IsWaitingForTap());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(level->Player()->GetState(), State::Idle);
    for (auto& enemy : level->ActiveStage()->Enemies()) EXPECT_EQ(enemy->GetState(), State::Idle);
    // Down and up are queued together at the same point, which makes a tap with no movement.
    Engine::Input::QueuePointerDown({300, 300});
    Engine::Input::QueuePointerUp({300, 300});
    runtime.RunFrames(2);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(level->Player()->GetState(), State::Moving);
    for (auto& enemy : level->ActiveStage()->Enemies()) EXPECT_EQ(enemy->GetState(), State::Moving);
    // A prefix test over all the level's enemies, not just those of the active stage; the rest of
    // the name is free.
    for (auto& enemy : level->Enemies()) EXPECT_EQ(enemy->Name().rfind("Enemy", 0), 0u);
}

TEST_F(LevelTest, ALevelsLightingBlockSetsTheLightAndFogAndWhatItLeavesOutFollowsTheSky) {
    // A copy of the loaded document, so the edits below stay within this test.
    nlohmann::json description = *Engine::Resources::LoadJson("Levels/Level_Meadow");
    auto& level = description["components"][0];
    // Read from the same block as the level's sky, it supplies the expected colours wherever the
    // lighting leaves a key out.
    const auto sky = std::dynamic_pointer_cast<Engine::SkyMaterial>(Engine::MaterialFromJson(level["skybox"]));
    ASSERT_NE(sky, nullptr);
    // Builds and initializes the level with the given block, then destroys it. The render settings
    // keep the values it installed, and those are what the checks read. A null argument means no
    // lighting block at all, so the key is removed rather than set to null.
    auto configure = [&](const nlohmann::json& lighting) {
        if (lighting.is_null())
            level.erase("lighting");
        else
            level["lighting"] = lighting;
        Engine::GameObject* root = Engine::InstantiateTemplate(description, nullptr, "Level_Meadow");
        ASSERT_NE(root, nullptr);
        root->GetComponent<BladeLevelBehaviour>()->Initialize();
        Engine::GameObject::DestroyImmediate(root);
    };

    configure(nlohmann::json::parse(R"({"lightDirection": [0, -2, 0], "lightColor": "#FF8000",
        "ambientColor": "#102030", "fogColor": "#405060", "fogStart": 12.5, "fogEnd": 40})"));
    // The direction is kept as written, with length 2, not scaled to unit length.
    EXPECT_EQ(Engine::RenderSettings::LightDirection(), Engine::Vector3(0, -2, 0));
    EXPECT_EQ(Engine::RenderSettings::LightColor(), *Engine::ColorFromJson("#FF8000"));
    EXPECT_EQ(Engine::RenderSettings::AmbientColor(), *Engine::ColorFromJson("#102030"));
    EXPECT_EQ(Engine::RenderSettings::FogColor(), *Engine::ColorFromJson("#405060"));
    EXPECT_EQ(Engine::RenderSettings::FogStart(), 12.5f);
    EXPECT_EQ(Engine::RenderSettings::FogEnd(), 40.0f);

    // Without the block (and after a level that had one): the engine's light, the sky's colours.
    configure(nullptr);
    // A default-constructed lighting holds the engine's own light, which must replace the orange
    // light of the level before.
    const Engine::SceneLighting defaults;
    EXPECT_EQ(Engine::RenderSettings::LightDirection(), defaults.LightDirection);
    EXPECT_EQ(Engine::RenderSettings::LightColor(), defaults.LightColor);
    EXPECT_EQ(Engine::RenderSettings::FogColor(), sky->Horizon);
    EXPECT_TRUE(Engine::RenderSettings::FogEnabled());
    EXPECT_EQ(Engine::RenderSettings::FogStart(), LevelLighting::DefaultFogStart);
    EXPECT_EQ(Engine::RenderSettings::FogEnd(), LevelLighting::DefaultFogEnd);
    const Engine::Color ambient = Engine::RenderSettings::AmbientColor();
    // The ambient is the mean of the sky's top and horizon, scaled by SkyAmbientShare. With blues
    // of 0.8 and 0.6 it would be 0.7 times that share.
    EXPECT_NEAR(ambient.b, (sky->Top.b + sky->Horizon.b) * 0.5f * LevelLighting::SkyAmbientShare, 1e-6f);
    EXPECT_GT(ambient.b, ambient.r) << "the blue meadow sky gives a bluish ambient";

    // Only some keys: the others still follow the sky.
    configure(nlohmann::json::parse(R"({"fogEnd": 55})"));
    // The given end is used as it stands, while the missing start falls back to its default and
    // the missing colour to the horizon.
    EXPECT_EQ(Engine::RenderSettings::FogEnd(), 55.0f);
    EXPECT_EQ(Engine::RenderSettings::FogStart(), LevelLighting::DefaultFogStart);
    EXPECT_EQ(Engine::RenderSettings::FogColor(), sky->Horizon);
}

// Runs the refusals on a real level with its lighting replaced, so the rest of the template is
// known to build.
TEST_F(LevelTest, BadLightingIsRefusedNamingTheField) {
    struct Case {
        const char* Lighting;
        const char* Expected;
    };
    // In the fifth case both distances are acceptable alone, but an end of 20 lies before a start
    // of 50, so the two have to be checked as a pair.
    const Case cases[] = {
        {R"({"fogColour": "#FFFFFF"})", "fogColour"},
        {R"({"lightColor": "orange"})", "BladeLevelBehaviour.lighting: field \"lightColor\""},
        {R"({"lightDirection": [0, 0, 0]})", "not [0, 0, 0]"},
        {R"({"fogStart": -1})", "field \"fogStart\""},
        {R"({"fogStart": 50, "fogEnd": 20})", "a \"fogEnd\" beyond its \"fogStart\""},
        {R"("dim")", "BladeLevelBehaviour.lighting: must be a JSON object"},
    };
    nlohmann::json description = *Engine::Resources::LoadJson("Levels/Level_Meadow");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lighting);
        // Replaces the whole block, so nothing from the previous case carries over.
        description["components"][0]["lighting"] = nlohmann::json::parse(c.Lighting);
        Engine::LogCapture log;
        std::string problem;
        EXPECT_EQ(Engine::InstantiateTemplate(description, nullptr, "Level_Meadow", &problem), nullptr);
        EXPECT_NE(problem.find(c.Expected), std::string::npos) << problem;
    }
}
