/*
 * Tests how a component's static Bind, a list of field declarations, turns a JSON object into
 * private members, setter calls, references and an embedded struct. The fixture registers Lamp and
 * Switch, and Room wraps a lamp's fields in a small object tree for InstantiateTemplate. One test
 * reads a good template back through the lamp's getters, one feeds in bad fields and compares the
 * full error texts, and one calls the binder directly on a lamp outside a template. Lamp records
 * the order of setter calls and what it saw in OnCreate, so order is checked as well as values.
 */
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

using namespace Engine;
using nlohmann::json;

namespace {

// Has no fields: it serves as the target of typed references. Switch_0 and Switch_1 carry one and
// Bulb does not, so naming Bulb in "switches" is refused although that object exists.
class Switch : public Component {
public:
    static void Bind(FieldBinder<Switch>& b) { b.Type("FieldBinderTest.Switch"); }
};

struct Glow {
    float Radius = 1.0f;
    Color Tint = Color::White();
    // Calls no Type, since Glow is not a component: its fields sit beside the lamp's own in the
    // same JSON object, and Lamp::Bind pulls them in with Embed.
    static void Bind(FieldBinder<Glow>& b) {
        b.Field("glowRadius", &Glow::Radius).Above(0);
        b.Field("tint", &Glow::Tint);
    }
};

// A fixture lamp: its fields are private, bound by its own Bind (through a base for "label").
class Fixture : public Component {
public:
    static void Bind(FieldBinder<Fixture>& b) { b.Field("label", &Fixture::_label).NonEmpty(); }
    [[nodiscard]] const std::string& Label() const { return _label; }

private:
    std::string _label = "unnamed";
};

class Lamp : public Fixture {
public:
    static void Bind(FieldBinder<Lamp>& b) {
        b.Type("FieldBinderTest.Lamp");
        // Comes before the lamp's own fields, which puts "label" first in the list of expected
        // names that the unknown-field message prints.
        b.Inherit(&Fixture::Bind);
        // Declared out of alphabetical order: applied in this order whatever the file says.
        b.Field("power", &Lamp::SetPower).Above(0).Hint("watts");
        // nlohmann::json keeps object keys sorted, so walking the JSON would reach "brightness"
        // before "power". The Order() check expects the reverse, which following the declarations
        // gives.
        b.Field("brightness", &Lamp::SetBrightness).AtLeast(0).AtMost(1);
        // A callback in place of a member, for a rule the options here do not state. The value
        // arrives already converted to int, and in.Problem puts the field's name before the text.
        // An odd count such as 3 is still stored, but the reported problem makes the template
        // fail.
        b.Field<int>("count", [](Lamp& lamp, int count, const FieldInput& in) {
             if (count % 2 != 0) in.Problem("must be even, lamps come in pairs");
             lamp._count = count;
         }).Required();
        // With this default the reference is resolved even if the JSON has no "target", which is
        // why a lamp outside a template gets a problem for a field its JSON never mentions.
        b.Field("target", &Lamp::_target).Default(".");
        b.Field("switches", &Lamp::_switches);
        b.Field("anchor", &Lamp::_anchor).FromRoot();
        // Receives the Glow once its fields are read. If it were called per field, a template with
        // both "glowRadius" and "tint" would bring _glowsSet to 2.
        b.Embed(&Glow::Bind, [](Lamp& lamp, Glow glow) {
            lamp._glow = glow;
            ++lamp._glowsSet;
        });
        // Runs once the references are resolved, so a rule that spans several fields belongs here.
        // With power 150 and no switches the problem is reported for the component as a whole,
        // without a field name, and still refuses the template.
        b.OnBuilt([](Lamp& lamp, const FieldReader& at) {
            lamp._builtAfterReferences = lamp._target.Get() != nullptr;
            if (lamp._power > 100.0f && lamp._switches.empty()) at.Problem("a lamp above 100 W needs a switch");
        });
    }

    void SetPower(float watts) {
        _power = watts;
        _order.push_back("power");
    }
    void SetBrightness(float brightness) {
        _brightness = brightness;
        _order.push_back("brightness");
    }

    [[nodiscard]] float Power() const { return _power; }
    [[nodiscard]] int Count() const { return _count; }
    [[nodiscard]] GameObject* Target() const { return _target.Get(); }
    [[nodiscard]] const std::vector<Ref<Switch>>& Switches() const { return _switches; }
    [[nodiscard]] GameObject* Anchor() const { return _anchor; }
    [[nodiscard]] const Glow& GetGlow() const { return _glow; }
    [[nodiscard]] int GlowsSet() const { return _glowsSet; }
    [[nodiscard]] bool BuiltAfterReferences() const { return _builtAfterReferences; }
    [[nodiscard]] const std::vector<std::string>& Order() const { return _order; }

    // -1 differs from both the default 60 and the 40 in the test's JSON, so it tells a hook that
    // never ran from one that ran before the fields were set.
    float SeenPowerAtCreate = -1.0f;
    GameObject* SeenTargetAtCreate = nullptr;

protected:
    void OnCreate() override {
        SeenPowerAtCreate = _power;
        SeenTargetAtCreate = _target.Get();
    }

private:
    float _power = 60.0f;
    float _brightness = 1.0f;
    int _count = 0;
    Ref<GameObject> _target;
    std::vector<Ref<Switch>> _switches;
    GameObject* _anchor = nullptr;
    Glow _glow;
    int _glowsSet = 0;
    bool _builtAfterReferences = false;
    std::vector<std::string> _order;
};

class FieldBinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::Current().Register<Lamp>();
        ComponentRegistry::Current().Register<Switch>();
    }
    // A room whose "Lamp" object carries a lamp with `fields` (besides "type").
    static json Room(json fields) {
        // Changes a copy, as the parameter is taken by value, so the table's cases stay as written
        // and their trace output shows no "type".
        fields["type"] = "FieldBinderTest.Lamp";
        // In nlohmann::json a braced list made up of pairs that start with a string becomes an
        // object, and other lists become arrays. The extra braces around a lone child or component
        // are therefore needed: without them it would be an object where a list belongs.
        return {{"name", "Room"},
                {"children",
                 {{{"name", "Wall"}, {"children", {{{"name", "Hook"}}}}},
                  {{"name", "Lamp"},
                   {"components", {fields}},
                   {"children",
                    {{{"name", "Switch_0"}, {"components", {{{"type", "FieldBinderTest.Switch"}}}}},
                     {{"name", "Switch_1"}, {"components", {{{"type", "FieldBinderTest.Switch"}}}}},
                     {{"name", "Bulb"}}}}}}}};
    }
    Runtime runtime;
};

}  // namespace

TEST_F(FieldBinderTest, BindsPrivateFieldsSettersBasesEmbedsAndReferencesBeforeCreation) {
    LogCapture log;
    GameObject* room = InstantiateTemplate(Room({{"label", "desk"},
                                                 {"power", 40},
                                                 {"brightness", 0.5},
                                                 {"count", 2},
                                                 {"switches", {"Switch_1", "Switch_0"}},
                                                 {"anchor", "Wall/Hook"},
                                                 {"glowRadius", 2.5},
                                                 {"tint", "#FF0000"},
                                                 {"_note", "notes are skipped"}}),
                                           nullptr, "Room");
    // The first log entry is read only if there is one, since front() on an empty container is
    // undefined.
    ASSERT_NE(room, nullptr) << (log.Entries().empty() ? "" : log.Entries().front().Text);
    GameObject& lampObject = room->GetTransform().Find("Lamp")->Owner();
    const Lamp* lamp = lampObject.GetComponent<Lamp>();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->Label(), "desk");
    EXPECT_EQ(lamp->Power(), 40.0f);
    EXPECT_EQ(lamp->Count(), 2);
    EXPECT_EQ(lamp->Order(), (std::vector<std::string>{"power", "brightness"})) << "declaration order, not the file's";
    EXPECT_EQ(lamp->Target(), &lampObject) << "the default path \".\" is the lamp's own object";
    ASSERT_EQ(lamp->Switches().size(), 2u);
    EXPECT_EQ(lamp->Switches()[0]->GetGameObject().Name(), "Switch_1") << "paths from the component's object, in order";
    ASSERT_NE(lamp->Anchor(), nullptr);
    EXPECT_EQ(lamp->Anchor()->Name(), "Hook") << "FromRoot: a path from the template's root";
    EXPECT_EQ(lamp->GetGlow().Radius, 2.5f);
    EXPECT_EQ(lamp->GetGlow().Tint, Color::Red());
    EXPECT_EQ(lamp->GlowsSet(), 1) << "an embedded struct is given whole, once";
    EXPECT_TRUE(lamp->BuiltAfterReferences());
    EXPECT_EQ(lamp->SeenPowerAtCreate, 40.0f);
    EXPECT_EQ(lamp->SeenTargetAtCreate, &lampObject);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FieldBinderTest, ATemplateWithABadFieldIsRefusedNamingIt) {
    const std::string at = "Room: Room/Lamp/FieldBinderTest.Lamp: ";
    // Apart from the case about its absence, the cases all give "count": it is required, so
    // leaving it out would add a second problem and break the comparison with a single log entry.
    const struct {
        json Fields;
        std::string Expected;
    } cases[] = {
        {{{"count", 2}, {"powr", 40}},
         at + "unknown field \"powr\" (expected label, power, brightness, count, target, switches, anchor, glowRadius, "
              "tint)"},
        {json::object(), at + "field \"count\" is missing; it must be a whole number"},
        {{{"count", 2}, {"power", 0}}, at + "field \"power\" must be a number above 0 (watts), got 0"},
        {{{"count", 2}, {"brightness", 2}}, at + "field \"brightness\" must be a number from 0 to 1, got 2"},
        {{{"count", 3}}, at + "field \"count\": must be even, lamps come in pairs"},
        {{{"count", 2}, {"label", ""}}, at + "field \"label\" must be a non-empty string, got \"\""},
        {{{"count", 2}, {"glowRadius", -1}}, at + "field \"glowRadius\" must be a number above 0, got -1"},
        {{{"count", 2}, {"target", "Wall"}},  // beside the lamp, not below it
         at + "field \"target\" must be the path of an object below Lamp, got \"Wall\", which names none"},
        {{{"count", 2}, {"switches", {"Switch_0", "Bulb"}}},
         at + "field \"switches[1]\" must be the path of an object with a FieldBinderTest.Switch, got \"Bulb\", which "
              "has none"},
        {{{"count", 2}, {"switches", {"Switch_0", 5}}}, at + "field \"switches[1]\" must be an object path, got 5"},
        {{{"count", 2}, {"anchor", "Attic"}},
         at + "field \"anchor\" must be the path of an object below Room, got \"Attic\", which names none"},
        {{{"count", 2}, {"power", 150}}, at + "a lamp above 100 W needs a switch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fields.dump());
        LogCapture log;
        std::string problem;
        EXPECT_EQ(InstantiateTemplate(Room(c.Fields), nullptr, "Room", &problem), nullptr);
        EXPECT_EQ(problem, "Template \"Room\" cannot be built: " + c.Expected);
        // Comparing whole vectors also proves that exactly one error was logged. The logged text
        // ends in a full stop and lacks the "cannot be built" prefix of the returned problem.
        EXPECT_EQ(log.Texts(LogSeverity::Error), std::vector<std::string>{c.Expected + "."});
    }
}

TEST_F(FieldBinderTest, ReferencesOutsideATemplateAreAProblemNotACrash) {
    FieldBinder<Lamp> binder;
    Lamp::Bind(binder);
    Lamp& lamp = GameObject::Create("Loose").AddComponent<Lamp>();
    ContentProblems problems;
    EXPECT_FALSE(binder.Read(json{{"count", 2}, {"anchor", "Hook"}}, lamp, FieldReader(problems, "lamp.json")));
    EXPECT_EQ(problems.Count(), 2) << "the default \".\" of \"target\" and \"anchor\"";
    // "target" is reported first because it is declared before "anchor", though the JSON names
    // just "anchor".
    EXPECT_EQ(problems.First(),
              "lamp.json: field \"target\": refers to another object, which only an object template can resolve");
    EXPECT_EQ(lamp.Count(), 2) << "the other fields are read";
}
