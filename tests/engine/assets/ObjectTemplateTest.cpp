/*
 * Tests building object trees from JSON files, from the file on disk to the finished objects. The
 * fixture points Resources at a temporary folder and registers a small component, the tests write
 * templates there, and Instantiate loads them by a path without ".json". The tests cover a good
 * template that includes another, missing and broken files, and a long table of mistakes that must
 * leave no object and run no creation hook. The last test builds a template from parsed JSON and
 * checks steps that a component defers while fields are being read.
 */
#include "engine/assets/ObjectTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace Engine;

namespace {
// Records what OnCreate saw, so a test can tell whether fields were set before the hook ran.
// Created is static and lasts across tests in the process, so a test that relies on it has to
// reset it first.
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
        // The process id keeps test processes that run at the same time out of each other's files,
        // as TearDown deletes the whole folder.
        _dir = std::filesystem::temp_directory_path() / ("parry-templates-" + std::to_string(::getpid()));
        // An ofstream does not create missing folders, so "Things" has to exist before the first
        // Write.
        std::filesystem::create_directories(_dir / "Things");
        Resources::SetRoot(_dir);
        // Gives the name and the field list at registration, so Speed needs no Bind of its own.
        // The order of the declarations is also the order of names in the message for an unknown
        // field: value, count, target.
        ComponentRegistry::Current().Register<Speed>("Speed", [](FieldBinder<Speed>& b) {
            b.Field("value", &Speed::Value).Default(1.0);
            b.Field("count", &Speed::Count);
            b.Field("target", &Speed::Target).FromRoot();
        });
    }
    void TearDown() override {
        // The root is global state, so it is put back before the folder it points to is removed;
        // otherwise later tests would look for assets in a deleted folder.
        Resources::SetRoot(PARRY_ASSETS_DIR);
        std::filesystem::remove_all(_dir);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a following Instantiate reads it.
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
    // Tip has no position of its own and so sits where Slot does. Slot's offset, once turned, is
    // added to the rack's (10, 0, 0), which gives the (12, 0, 0) expected below.
    ASSERT_NE(speed->Target, nullptr);
    EXPECT_EQ(speed->Target->Name(), "Tip");
    // The rack turns its slot (0, 0, 2) to (2, 0, 0) in the world.
    EXPECT_NEAR(glm::distance(speed->Target->GetTransform().Position(), Vector3(12, 0, 0)), 0.0f, 1e-4f);
    Transform* left = rack->GetTransform().Find("Left");
    ASSERT_NE(left, nullptr);
    // The layer comes from Blade.json, as the including child gives none. The child's name and
    // position replace the template's "Blade" and (0, 1, 0).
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
    // Refused for the path itself, which leads out of the root, and so reported differently from a
    // file that is merely missing.
    EXPECT_EQ(Instantiate("../escape"), nullptr);
    const auto errors = log.Texts(LogSeverity::Error);
    // Fatal on purpose: the lines below index errors[0] to errors[2], which must exist. The
    // entries follow the order of the three calls above.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Asset \"Things/Nope\" is missing"), std::string::npos);
    EXPECT_NE(errors[1].find(": not valid JSON ("), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find((_dir / "Things/Broken.json").string()), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("not a path inside the assets folder"), std::string::npos);
}

TEST_F(ObjectTemplateTest, ATemplateWithAnyUnreadableFieldIsNotBuilt) {
    Write("Things/Blade.json", R"({"name": "Blade"})");
    Write("Things/BadBlade.json", R"({"name": "Blade", "scale": "big"})");
    // A plain nlohmann::json parse keeps one value of a repeated key and drops the other silently,
    // so a repeat has to be caught while the text is being read.
    Write("Things/Twice.json", R"({"name": "Blade", "tag": "a", "tag": "b"})");
    // File defaults to the case's own file. The case that includes BadBlade names that file
    // instead, since a mistake is reported where it was written, not where it was included.
    struct Case {
        std::string Text;
        std::string Expected;  // in the one-line problem
        const char* File = "Things/Case.json";  // the file the problem names
    };
    // A value far too long to quote whole, with a terminal escape and a line break in it.
    const std::string longType = "\\u001b[2J\\nforged" + std::string(1 << 20, 'x');  // as JSON text
    // The figures for longType come from its decoded text. The escape, "[2J", the line break and
    // "forged" make 11 bytes, so the 80 quoted bytes leave room for 69 x's. The whole is 11 +
    // 1048576 = 1048587 bytes, of which 1048507 are left out.
    const Case cases[] = {
        {R"({"components": [{"type": "Unknown"}]})", "GameObject: unknown component type \"Unknown\""},
        {R"({"components": [{"name": "Speed"}]})", "GameObject.components[0]: field \"type\" is missing"},
        {R"({"position": [1, 2]})",
         "GameObject: field \"position\" must be 3 numbers, each from -10000 to 10000 (metres from the parent; a "
         "scene spans at most 10 km), got [1,2]"},
        // 2^70 m: finite as a float, but a spawn point there is walked to forever.
        {R"({"children": [{"name": "Spawn", "position": [1180591620717411303424, 0, 10]}]})",
         "GameObject/Spawn: field \"position\" must be 3 numbers, each from -10000 to 10000 (metres from the "
         "parent; a scene spans at most 10 km), got [1.1805916207174113e+21,0,10]"},
        {R"({"name": "A", "name": "B"})", "Things/Case.json: key \"name\" is given twice in one object"},
        {R"({"children": [{"name": "A"}, {"components": [{"type": "Speed", "value": 1, "value": 2}]}]})",
         "Things/Case.json: children[1].components[0]: key \"value\" is given twice in one object"},
        {R"({"children": [{"template": "Things/Twice"}]})",
         "GameObject.children[0]: template \"Things/Twice\" cannot be loaded: Asset \"Things/Twice\" cannot be "
         "read: "},
        {"{\"components\": [{\"type\": \"" + longType + "\"}]}",
         "GameObject: unknown component type \"\\x1b[2J\\nforged" + std::string(69, 'x') +
             "\"... (1048507 more bytes) (a misspelt type"},
        // A file cut inside a long string: the parser's message quotes what it read.
        {"{\"name\": \"" + std::string(1 << 20, 'y'), "Things/Case.json: not valid JSON ("},
        {R"({"postion": [1, 2, 3]})", "GameObject: unknown field \"postion\" (expected name, tag, layer"},
        {R"({"active": "yes"})", "GameObject: field \"active\" must be true or false, got \"yes\""},
        {R"({"name": 5})", "GameObject: field \"name\" must be a string, got 5"},
        {R"({"layer": 99})", "field \"layer\" must be a layer name or a number from 0 to 31, got 99"},
        {R"({"components": [{"type": "Speed", "value": "fast"}]})",
         "GameObject/Speed: field \"value\" must be a number, got \"fast\""},
        {R"({"components": [{"type": "Speed", "value": 1e40}]})",
         "field \"value\" must be a number within the range of a float"},
        {R"({"components": [{"type": "Speed", "count": 2.5}]})", "field \"count\" must be a whole number, got 2.5"},
        {R"({"components": [{"type": "Speed", "count": 10000000000}]})", "within the range of a 32-bit integer"},
        {R"({"components": [{"type": "Speed", "spead": 2}]})",
         "GameObject/Speed: unknown field \"spead\" (expected value, count, target)"},
        {R"({"components": [{"type": "Speed", "target": "Nowhere"}]})",
         "GameObject/Speed: field \"target\" must be the path of an object below GameObject, got \"Nowhere\", which "
         "names none"},
        {R"({"children": [{"template": "Things/BadBlade"}]})",
         "Blade: field \"scale\" must be 3 numbers or a number, got \"big\"", "Things/BadBlade.json"},
        {R"({"children": [{"template": "Things/Blade", "children": []}]})",
         "GameObject/Blade: unknown field \"children\" (expected template, name"},
        {R"({"children": [{"name": "Deep", "children": [{"name": "Deeper", "active": 1}]}]})",
         "GameObject/Deep/Deeper: field \"active\" must be true or false, got 1"},
    };
    // Counted before the loop, so the check after it notices any root object that a refused
    // template left behind.
    const size_t roots = runtime.GetScene().RootTransforms().size();
    Speed::Created = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Write("Things/Case.json", c.Text);
        // The cases all reuse the same path, so a cached copy of the previous case's file would be
        // built in place of the text just written.
        Resources::ClearCache();
        LogCapture log;
        std::string problem;
        EXPECT_EQ(Instantiate("Things/Case", nullptr, &problem), nullptr);
        // Looks for a part of the message, since some expected texts stop before a long list of
        // names or the parser's own words.
        EXPECT_NE(problem.find(c.Expected), std::string::npos) << problem;
        EXPECT_NE(problem.find((_dir / c.File).string() + ": "), std::string::npos) << "names the file: " << problem;
        EXPECT_GE(log.Count(LogSeverity::Error), 1u) << "every problem is logged";
        // Whatever the input, a problem is one short line.
        EXPECT_LT(problem.size(), 600u) << problem;
        // Raw escape and line-break characters must not get through: they could alter a terminal
        // or make one problem look like several log lines. Their escaped spellings are fine.
        EXPECT_EQ(problem.find_first_of("\x1b\n\r"), std::string::npos) << problem;
        for (const std::string& error : log.Texts(LogSeverity::Error)) EXPECT_LT(error.size(), 600u) << error;
    }
    EXPECT_EQ(runtime.GetScene().RootTransforms().size(), roots) << "nothing of a refused template stays in the scene";
    EXPECT_EQ(Speed::Created, 0) << "no hook ran on a refused template";

    // Notes for whoever edits the file are not fields.
    Write("Things/Noted.json",
          R"({"_note": "kept short", "components": [{"type": "Speed", "_why": "demo", "count": 3}]})");
    // Building at all shows that "_note" on the object and "_why" on the component were both
    // passed over; the count shows that the real field beside them was still read.
    GameObject* noted = Instantiate("Things/Noted");
    ASSERT_NE(noted, nullptr);
    EXPECT_EQ(noted->GetComponent<Speed>()->Count, 3);
}

namespace {
// Counts the deferred steps that ran. Context is kept from the binding callback so that a step can
// defer another one later, and it is used only while the template is being built.
struct Chain : Component {
    int Links = 0;
    TemplateContext* Context = nullptr;
};
// A step that defers the next one, then counts itself: it reads its own state after the list
// of steps has grown, and maybe moved, under it (small enough to be stored inside the list).
std::function<void()> Link(Chain* chain, int left) {
    // Starting from left = 40, each step defers one with left - 1 and adds one to Links. The step
    // with left = 1 defers nothing, so 40 steps run. A start of 0 would still run one step and
    // count 1.
    return [chain, left] {
        if (left > 1) chain->Context->Defer(Link(chain, left - 1));
        ++chain->Links;
    };
}
}  // namespace

TEST_F(ObjectTemplateTest, DeferredStepsMayDeferMoreWhileTheyRun) {
    ComponentRegistry::Current().Register<Chain>("Chain", [](FieldBinder<Chain>& b) {
        b.Field<int>("links", [](Chain& chain, int links, const FieldInput& in) {
            chain.Context = in.Template();
            // Nothing is counted here: the first step is only queued, and it keeps a pointer to
            // the component, which must therefore stay in place until the steps have run.
            chain.Context->Defer(Link(&chain, links));
        });
    });
    GameObject* chained = InstantiateTemplate(
        nlohmann::json::parse(R"({"components": [{"type": "Chain", "links": 40}]})"), nullptr, "Chained");
    ASSERT_NE(chained, nullptr);
    // The full count right after the call shows that InstantiateTemplate runs the queue until it
    // is empty, including steps added while it runs, before it returns.
    EXPECT_EQ(chained->GetComponent<Chain>()->Links, 40);
}
