#include "engine/assets/ObjectTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace Engine;

namespace {
struct Speed : Component {
    float Value = 0;
    float ValueSeenAtCreate = -1;
    GameObject* Target = nullptr;
    void OnCreate() override { ValueSeenAtCreate = Value; }
};

class ObjectTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() / ("parry-templates-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir / "Things");
        Resources::SetRoot(_dir);
        ComponentRegistry::Instance().Register<Speed>("Speed", [](Speed& s, const nlohmann::json& f, TemplateContext& c) {
            s.Value = c.Float(f, "value", 1.0f);
            const std::string target = c.String(f, "target", "");
            c.Defer([&s, &c, target] { s.Target = c.FindObject(target); });
        });
    }
    void TearDown() override {
        Resources::SetRoot(PARRY_ASSETS_DIR);
        std::filesystem::remove_all(_dir);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(_dir / name) << text; }

    std::filesystem::path _dir;
    Runtime runtime;
};
}  // namespace

TEST_F(ObjectTemplateTest, BuildsTreeWithFieldsSetBeforeCreationAndResolvedReferences) {
    Write("Things/Blade.json", R"({"name": "Blade", "layer": "Weapon", "position": [0, 1, 0]})");
    Write("Things/Rack.json", R"({
        "name": "Rack", "position": [10, 0, 0], "rotation": [0, 90, 0],
        "components": [{"type": "Speed", "value": 3.5, "target": "Slot/Tip"}],
        "children": [
            {"name": "Slot", "position": [0, 0, 2], "children": [{"name": "Tip"}]},
            {"template": "Things/Blade", "name": "Left", "position": [1, 0, 0]},
            {"name": "Hidden", "active": false}
        ]})");
    GameObject* rack = Instantiate("Things/Rack");
    ASSERT_NE(rack, nullptr);
    auto* speed = rack->GetComponent<Speed>();
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(speed->ValueSeenAtCreate, 3.5f);
    ASSERT_NE(speed->Target, nullptr);
    EXPECT_EQ(speed->Target->Name(), "Tip");
    // The rack turns its slot (0, 0, 2) to (2, 0, 0) in the world.
    EXPECT_NEAR(glm::distance(speed->Target->GetTransform().Position(), Vector3(12, 0, 0)), 0.0f, 1e-4f);
    Transform* left = rack->GetTransform().Find("Left");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Owner().Layer(), *Layers::IndexOf("Weapon"));
    EXPECT_EQ(left->LocalPosition(), Vector3(1, 0, 0)) << "the including child overrides the template's root";
    EXPECT_FALSE(rack->GetTransform().Find("Hidden")->Owner().ActiveSelf());
    EXPECT_TRUE(rack->ActiveInHierarchy());

    GameObject* second = Instantiate("Things/Rack");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, rack) << "each instantiation is a new copy";
}

TEST_F(ObjectTemplateTest, MissingOrBrokenAssetsAreReportedClearly) {
    LogCapture log;
    EXPECT_EQ(Instantiate("Things/Nope"), nullptr);
    Write("Things/Broken.json", "{ not json");
    EXPECT_EQ(Instantiate("Things/Broken"), nullptr);
    Write("Things/Odd.json", R"({"components": [{"type": "Unknown"}], "position": [1, 2]})");
    EXPECT_NE(Instantiate("Things/Odd"), nullptr) << "problems inside a template are logged, the rest still builds";
    EXPECT_EQ(Instantiate("../escape"), nullptr);
    const auto errors = log.Texts(LogSeverity::Error);
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("Asset \"Things/Nope\" is missing"), std::string::npos);
    EXPECT_NE(errors[1].find("is not valid JSON"), std::string::npos);
    EXPECT_NE(errors[3].find("unknown component type \"Unknown\""), std::string::npos);
    EXPECT_NE(errors[2].find("\"position\" of GameObject must be [x, y, z]"), std::string::npos);
    EXPECT_NE(errors[4].find("not a path inside the assets folder"), std::string::npos);
}
