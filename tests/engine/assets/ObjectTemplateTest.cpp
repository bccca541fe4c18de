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
    static inline int Created = 0;
    float Value = 0;
    int Count = 0;
    float ValueSeenAtCreate = -1;
    GameObject* Target = nullptr;
    void OnCreate() override {
        ValueSeenAtCreate = Value;
        ++Created;
    }
};

class ObjectTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() / ("parry-templates-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir / "Things");
        Resources::SetRoot(_dir);
        ComponentRegistry::Instance().Register<Speed>("Speed", [](Speed& s, const nlohmann::json& f, TemplateContext& c) {
            s.Value = c.Float(f, "value", 1.0f);
            s.Count = c.Int(f, "count", 0);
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
    std::string problem;
    EXPECT_EQ(Instantiate("Things/Nope", nullptr, &problem), nullptr);
    EXPECT_NE(problem.find((_dir / "Things/Nope.json").string()), std::string::npos) << problem;
    Write("Things/Broken.json", "{ not json");
    EXPECT_EQ(Instantiate("Things/Broken"), nullptr);
    EXPECT_EQ(Instantiate("../escape"), nullptr);
    const auto errors = log.Texts(LogSeverity::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Asset \"Things/Nope\" is missing"), std::string::npos);
    EXPECT_NE(errors[1].find("is not valid JSON"), std::string::npos);
    EXPECT_NE(errors[1].find((_dir / "Things/Broken.json").string()), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("not a path inside the assets folder"), std::string::npos);
}

TEST_F(ObjectTemplateTest, ATemplateWithAnyUnreadableFieldIsNotBuilt) {
    Write("Things/Blade.json", R"({"name": "Blade"})");
    Write("Things/BadBlade.json", R"({"name": "Blade", "scale": "big"})");
    struct Case {
        const char* Text;
        const char* Expected;  // in the one-line problem
    };
    const Case cases[] = {
        {R"({"components": [{"type": "Unknown"}]})", "unknown component type \"Unknown\""},
        {R"({"components": [{"name": "Speed"}]})", "has no \"type\""},
        {R"({"position": [1, 2]})", "\"position\" of GameObject must be [x, y, z]"},
        {R"({"postion": [1, 2, 3]})", "unknown field \"postion\" on GameObject"},
        {R"({"active": "yes"})", "field active of GameObject must be true or false"},
        {R"({"name": 5})", "field name of GameObject must be a string"},
        {R"({"layer": 99})", "field layer of GameObject must be a layer name or a number from 0 to 31"},
        {R"({"components": [{"type": "Speed", "value": "fast"}]})", "field value must be a number"},
        {R"({"components": [{"type": "Speed", "value": 1e40}]})", "field value must be a number within the range of a float"},
        {R"({"components": [{"type": "Speed", "count": 2.5}]})", "field count must be a whole number"},
        {R"({"components": [{"type": "Speed", "count": 10000000000}]})", "within the range of a 32-bit integer"},
        {R"({"children": [{"template": "Things/BadBlade"}]})", "in template \"Things/BadBlade\": \"scale\" of Blade"},
        {R"({"children": [{"template": "Things/Blade", "children": []}]})",
         "unknown field \"children\" on the child including \"Things/Blade\""},
        {R"({"children": [{"name": "Deep", "children": [{"name": "Deeper", "active": 1}]}]})",
         "field active of Deeper must be true or false"},
    };
    const size_t roots = runtime.GetScene().RootTransforms().size();
    Speed::Created = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Write("Things/Case.json", c.Text);
        Resources::ClearCache();
        LogCapture log;
        std::string problem;
        EXPECT_EQ(Instantiate("Things/Case", nullptr, &problem), nullptr);
        EXPECT_NE(problem.find(c.Expected), std::string::npos) << problem;
        EXPECT_NE(problem.find((_dir / "Things/Case.json").string()), std::string::npos) << "names the file: " << problem;
        EXPECT_GE(log.Count(LogSeverity::Error), 1u) << "every problem is logged";
    }
    EXPECT_EQ(runtime.GetScene().RootTransforms().size(), roots) << "nothing of a refused template stays in the scene";
    EXPECT_EQ(Speed::Created, 0) << "no hook ran on a refused template";

    // Notes for whoever edits the file are not fields.
    Write("Things/Noted.json", R"({"_note": "kept short", "components": [{"type": "Speed", "_why": "demo", "count": 3}]})");
    GameObject* noted = Instantiate("Things/Noted");
    ASSERT_NE(noted, nullptr);
    EXPECT_EQ(noted->GetComponent<Speed>()->Count, 3);
}
