// Every pair a player must tell apart keeps a contrast ratio of at least 3:1 in every level of the
// list: each fighter's dress against the ground, each sword's blade against the ground and the
// sky, and each caption of the in-level panel and the tutorial hints against its plate, laid over
// whatever of the level may show behind it. Read from the content files, as the game reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/MathTypes.h"
#include "engine/graphics/GraphicsTemplates.h"

using nlohmann::json;

namespace {

constexpr double MinimumContrast = 3.0;

// Relative luminance of an sRGB colour (0 black .. 1 white).
double Luminance(const Engine::Color& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(const Engine::Color& a, const Engine::Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` blended by its alpha over an opaque `below`, as the interface is drawn over the scene.
Engine::Color Over(const Engine::Color& top, const Engine::Color& below) {
    const float a = top.a;
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1.0f};
}

std::string Hex(const Engine::Color& c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return fmt::format("#{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

Engine::Color ColorOf(const json& value, const std::string& where) {
    std::string error;
    auto color = Engine::ColorFromJson(value, &error);
    EXPECT_TRUE(color.has_value()) << where << ": " << error;
    return color.value_or(Engine::Color::Black());
}

json Load(const std::string& asset) {
    auto doc = Engine::Resources::LoadJson(asset);
    EXPECT_NE(doc, nullptr) << asset;
    return doc ? *doc : json::object();
}

// The first component of `type` on an object template, or null.
const json* ComponentOf(const json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (const json& c : object["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// Calls `visit` for the object and every descendant.
template <class F>
void Walk(const json& object, F&& visit) {
    visit(object);
    if (object.contains("children"))
        for (const json& child : object["children"]) Walk(child, visit);
}

// A sword template's blade: its root's renderer material (the first one colours the mesh).
Engine::Color BladeOf(const std::string& swordTemplate) {
    const json sword = Load(swordTemplate);
    const json* renderer = ComponentOf(sword, "MeshRenderer");
    const json* material = nullptr;
    if (renderer && renderer->contains("material"))
        material = &(*renderer)["material"];
    else if (renderer && renderer->contains("materials") && !(*renderer)["materials"].empty())
        material = &(*renderer)["materials"][0];
    if (!material || !material->contains("color")) {
        ADD_FAILURE() << swordTemplate << " has no blade material with a colour";
        return Engine::Color::Black();
    }
    return ColorOf((*material)["color"], swordTemplate + " blade");
}

struct Pair {
    std::string What;  // names both sides
    Engine::Color A, B;
};

struct Caption {
    std::string Where;  // layout file and element
    Engine::Color Text, Plate;
};

// The captions drawn over the scene: texts with a visible plate in the in-level panel and the hints.
std::vector<Caption> Captions() {
    std::vector<Caption> captions;
    for (const char* layout : {"UI/InGamePanel", "UI/Tutorials"}) {
        const json doc = Load(layout);
        Walk(doc, [&](const json& object) {
            const json* text = ComponentOf(object, "Text");
            if (!text || !text->contains("plateColor")) return;
            const std::string where = std::string(layout) + " " + object.value("name", "?");
            const Engine::Color plate = ColorOf((*text)["plateColor"], where + " plate");
            if (plate.a <= 0.0f) return;
            const Engine::Color color =
                text->contains("color") ? ColorOf((*text)["color"], where) : Engine::Color::White();
            captions.push_back({where + " \"" + text->value("text", "") + "\"", color, plate});
        });
    }
    return captions;
}

// Every pair of one level.
std::vector<Pair> PairsOf(const std::string& name, const std::vector<Caption>& captions) {
    std::vector<Pair> pairs;
    const json level = Load("Levels/Level_" + name);
    const json* blade = ComponentOf(level, "BladeLevelBehaviour");
    if (!blade) {
        ADD_FAILURE() << "level " << name << " has no BladeLevelBehaviour";
        return pairs;
    }
    const json& sky = (*blade)["skybox"];
    std::vector<std::pair<std::string, Engine::Color>> backdrops;
    Walk(level, [&](const json& object) {
        if (object.value("name", "") != "Ground") return;
        if (const json* renderer = ComponentOf(object, "MeshRenderer"))
            backdrops.emplace_back("the ground", ColorOf((*renderer)["material"]["color"], name + " ground"));
    });
    if (backdrops.empty()) {
        ADD_FAILURE() << "level " << name << " has no object \"Ground\" with a MeshRenderer";
        return pairs;
    }
    const Engine::Color ground = backdrops.front().second;
    backdrops.emplace_back("the sky's horizon", ColorOf(sky["horizon"], name + " sky"));
    backdrops.emplace_back("the sky's top", ColorOf(sky["top"], name + " sky"));
    if (blade->contains("lighting") && (*blade)["lighting"].contains("fogColor"))
        backdrops.emplace_back("the fog", ColorOf((*blade)["lighting"]["fogColor"], name + " fog"));

    const json data = Load((*blade)["characterData"].get<std::string>());
    // The player: its dress, and the sword templates it holds.
    const std::string playerTemplate = data["player"].get<std::string>();
    const json player = Load(playerTemplate);
    if (const json* skin = ComponentOf(player, "SkinnedMeshRenderer"); skin && skin->contains("material"))
        pairs.push_back({"the player's dress (" + playerTemplate + ") on the ground",
                         ColorOf((*skin)["material"]["color"], playerTemplate), ground});
    else
        ADD_FAILURE() << playerTemplate << " has no dress material";
    std::vector<std::string> swords;
    Walk(player, [&](const json& object) {
        if (object.contains("template")) swords.push_back(object["template"].get<std::string>());
    });
    EXPECT_FALSE(swords.empty()) << playerTemplate << " holds no sword";
    // The enemies: every dress colour of every body, and every sword they may be handed.
    for (const json& body : data["meshes"])
        for (const json& material : body["materials"])
            pairs.push_back({"the enemy dress \"" + material.value("name", "?") + "\" on the ground",
                             ColorOf(material["color"], name + " dress"), ground});
    for (const json& sword : data["weapons"]) swords.push_back(sword.get<std::string>());
    for (const std::string& sword : swords) {
        const Engine::Color steel = BladeOf(sword);
        for (const auto& [what, color] : backdrops)
            pairs.push_back({"the blade of " + sword + " against " + what, steel, color});
    }
    for (const Caption& caption : captions)
        for (const auto& [what, color] : backdrops)
            pairs.push_back({caption.Where + " on its plate over " + what, caption.Text, Over(caption.Plate, color)});
    return pairs;
}

}  // namespace

TEST(Contrast, RatioFollowsRelativeLuminance) {
    EXPECT_NEAR(Contrast(Engine::Color::White(), Engine::Color::Black()), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(Engine::Color::Black(), Engine::Color::White()), 21.0, 1e-9);
    EXPECT_NEAR(Contrast({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}), 1.0, 1e-9);
    // Mid grey #777777 on white, a known 4.48:1.
    EXPECT_NEAR(Contrast({119 / 255.0f, 119 / 255.0f, 119 / 255.0f, 1}, Engine::Color::White()), 4.48, 0.01);
    // Half-transparent black over white is mid grey.
    const Engine::Color over = Over({0, 0, 0, 0.5f}, Engine::Color::White());
    EXPECT_FLOAT_EQ(over.r, 0.5f);
    EXPECT_EQ(over.a, 1.0f);
}

TEST(Contrast, EveryPairAPlayerMustReadApartKeepsThreeToOneInEveryLevel) {
    const json list = Load("Levels/LevelList");
    ASSERT_TRUE(list.contains("levels"));
    const std::vector<Caption> captions = Captions();
    ASSERT_GE(captions.size(), 5u) << "the swipe captions, the countdown and the hints";
    for (const json& entry : list["levels"]) {
        const std::string name = entry.get<std::string>();
        const std::vector<Pair> pairs = PairsOf(name, captions);
        EXPECT_GT(pairs.size(), captions.size() * 3) << "level " << name << ": fighters, swords and captions";
        for (const Pair& pair : pairs) {
            const double ratio = Contrast(pair.A, pair.B);
            EXPECT_GE(ratio, MinimumContrast)
                << "level " << name << ": " << pair.What << ": " << Hex(pair.A) << " on " << Hex(pair.B) << " is "
                << fmt::format("{:.2f}", ratio) << ":1, below 3:1";
        }
    }
}
