/*
 * Tests how single JSON fields are read into C++ types and how a refusal is worded. The Read
 * helper wraps a value as field "f", reads it with the given options and returns the value
 * together with the reported problem, so a test can compare either one. Further tests cover length
 * limits and escaping, absent and unknown fields, and the way a reader's place is spelled. The
 * last test sends a mistake through object templates, materials and animation clips and matches
 * all three messages against one pattern.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/anim/AnimationLoader.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsSystem.h"

using namespace Engine;
using nlohmann::json;

namespace {
enum class Shape { Round, Square };

// Reads {"f": value} as V: the value read, or the one problem reported.
template <class V>
struct Outcome {
    V Value{};
    std::string Problem;
};
template <class V>
Outcome<V> Read(const json& value, const FieldOptions& options = {}) {
    // A fresh collector for each call, so First() below belongs to this value and not to an
    // earlier read.
    ContentProblems problems;
    Outcome<V> out;
    const bool ok = FieldReader(problems, "file.json", "Thing").Read(json{{"f", value}}, "f", out.Value, options);
    // Checked on each use of the helper: the returned bool must agree with the collector, and a
    // bad value must not be reported twice, even when it is one entry of a list.
    EXPECT_EQ(ok, !problems.Any());
    EXPECT_LE(problems.Count(), 1);
    out.Problem = problems.First();
    return out;
}
}  // namespace

TEST(FieldReader, ReadsEachTypeAndSaysWhatWasExpectedAndWhatCame) {
    EXPECT_FLOAT_EQ(Read<float>(0.25).Value, 0.25f);
    EXPECT_EQ(Read<int>(-3).Value, -3);
    EXPECT_EQ(Read<uint64_t>(1234).Value, 1234u);
    EXPECT_EQ(Read<std::string>("a").Value, "a");
    EXPECT_EQ(Read<Vector3>(json::array({1, 2, 3})).Value, Vector3(1, 2, 3));
    // Uniform lets one number stand for all three components, so 2 gives (2, 2, 2). Without the
    // option the same 2 is refused as not being 3 numbers, as the table below shows.
    EXPECT_EQ(Read<Vector3>(2, FieldOptions().Uniform()).Value, Vector3(2));
    EXPECT_EQ(Read<Vector2>(json::array({1, 2})).Value, Vector2(1, 2));
    // The last two digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(Read<Color>("#FF000080").Value.a, 128.0f / 255.0f, 1e-6f);
    // Three numbers are enough for a colour: alpha is then 1.
    EXPECT_EQ(Read<Color>(json::array({0, 1, 0})).Value, (Color{0, 1, 0, 1}));
    const auto range = Read<FloatRange>(json::array({3, 1})).Value;  // put in order
    EXPECT_EQ(range.Min, 1.0f);
    EXPECT_EQ(range.Max, 3.0f);
    // The order of the names shows in the refusal, which lists them as given here: "round" or
    // "square".
    const FieldOptions shapes = FieldOptions().Names<Shape>({{"round", Shape::Round}, {"square", Shape::Square}});
    EXPECT_EQ(Read<Shape>("square", shapes).Value, Shape::Square);
    // A list may mix the spellings of a colour, since each entry is converted by itself. A bad
    // entry is named by its index, as in "f[0]" below.
    EXPECT_EQ(Read<std::vector<Color>>(json::array({"#000000", json::array({1, 1, 1})})).Value.size(), 2u);

    const std::string at = "file.json: Thing: ";
    // The refused numbers are chosen just outside a type: 1e40 is a valid double but exceeds the
    // largest float, about 3.4e38, and 10000000000 exceeds the 32-bit maximum 2147483647. A long
    // value is quoted up to 80 bytes, followed by the count of the rest. A string of 1048576
    // characters leaves 1048496, and a list of 100 sevens, 201 characters as JSON with its commas
    // and brackets, leaves 121. For a string the 80 bytes do not include the opening quote; for a
    // list the bracket counts.
    const struct {
        std::string Problem;
        std::string Expected;
    } refusals[] = {
        {Read<float>("x").Problem, R"(field "f" must be a number, got "x")"},
        {Read<float>(1e40).Problem, R"(field "f" must be a number within the range of a float, got 1e+40)"},
        {Read<float>(-1, FieldOptions().AtLeast(0).Hint("seconds")).Problem,
         R"(field "f" must be a number of at least 0 (seconds), got -1)"},
        {Read<float>(0, FieldOptions().Above(0)).Problem, R"(field "f" must be a number above 0, got 0)"},
        {Read<float>(200, FieldOptions().AtLeast(0).AtMost(180)).Problem,
         R"(field "f" must be a number from 0 to 180, got 200)"},
        {Read<int>(2.5).Problem, R"(field "f" must be a whole number, got 2.5)"},
        {Read<int>(10000000000).Problem,
         R"(field "f" must be a whole number within the range of a 32-bit integer, got 10000000000)"},
        {Read<uint64_t>(-3).Problem, R"(field "f" must be a whole number of at least 0, got -3)"},
        {Read<bool>(1).Problem, R"(field "f" must be true or false, got 1)"},
        {Read<std::string>(5).Problem, R"(field "f" must be a string, got 5)"},
        {Read<std::string>("", FieldOptions().NonEmpty()).Problem, R"(field "f" must be a non-empty string, got "")"},
        {Read<Vector3>("big").Problem, R"(field "f" must be 3 numbers, got "big")"},
        {Read<Vector3>(2).Problem, R"(field "f" must be 3 numbers, got 2)"},
        {Read<Vector3>(json::array({1, "a", 3})).Problem, R"(field "f" must be 3 numbers, got [1,"a",3])"},
        {Read<Color>("#GGGGGG").Problem,
         R"(field "f" must be a colour ("#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a]), got "#GGGGGG")"},
        {Read<Shape>("oval", shapes).Problem, R"(field "f" must be "round" or "square", got "oval")"},
        {Read<FloatRange>(json::array({0, 1}), FieldOptions().Above(0)).Problem,
         R"(field "f" must be a number or [min, max], each above 0, got [0,1])"},
        {Read<std::vector<Color>>(json::array({1, "#000000"})).Problem,
         R"(field "f[0]" must be a colour ("#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a]), got 1)"},
        {Read<std::vector<std::string>>(json::array(), FieldOptions().NonEmpty()).Problem,
         R"(field "f" must be a non-empty list of strings, got [])"},
        {Read<std::vector<std::string>>("Hips").Problem, R"(field "f" must be a list of strings, got "Hips")"},
        // Values are quoted as short excerpts, escaped.
        {Read<float>("\x1b[2J\r\n[error] forged").Problem,
         R"(field "f" must be a number, got "\x1b[2J\r\n[error] forged")"},
        {Read<float>(std::string(1 << 20, 'x')).Problem,
         R"(field "f" must be a number, got ")" + std::string(80, 'x') + R"("... (1048496 more bytes))"},
        {Read<Vector3>(json(std::vector<int>(100, 7))).Problem,
         R"(field "f" must be 3 numbers, got [7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7... (121 more bytes))"},
    };
    // The reads have already run, since the calls sit in the table's initialisers; the loop just
    // compares text. EXPECT_EQ does not stop the test, so one run shows all the wrong messages.
    for (const auto& refusal : refusals) EXPECT_EQ(refusal.Problem, at + refusal.Expected);
}

TEST(FieldReader, AProblemLineIsBoundedAndEscapedWhateverItsReaderQuoted) {
    // A reader that quoted a name whole: the line keeps its first 1000 bytes.
    ContentProblems problems;
    // The escape and bell characters are one byte each here but four characters each once escaped.
    // The limit counts the raw bytes, so the printed line comes out longer than 1000 characters.
    const std::string start = "file.json: Thing: no bone named \"\x1b]0;owned\x07";
    const std::string raw = start + std::string(1 << 20, 'b') + "\"";
    problems.Add(raw);
    // The b's fill what start leaves of the 1000 bytes. The remaining b's and the closing quote
    // are cut and counted in the "more bytes" figure.
    EXPECT_EQ(problems.First(), "file.json: Thing: no bone named \"\\x1b]0;owned\\x07" +
                                    std::string(1000 - start.size(), 'b') + "... (" +
                                    std::to_string(raw.size() - 1000) + " more bytes)");
}

TEST(FieldReader, AbsentFieldsKeepTheirValueTakeTheDefaultOrAreMissing) {
    ContentProblems problems;
    const FieldReader at(problems, "file.json");
    const json object = {{"_note", "for the editor"}, {"speed", 2}};
    float kept = 7.0f;
    EXPECT_TRUE(at.Read(object, "length", kept));
    EXPECT_EQ(kept, 7.0f);
    float defaulted = 7.0f;
    // Unlike the plain read above, which succeeds and leaves the variable alone, a default
    // overwrites the 7 that was there.
    EXPECT_TRUE(at.Read(object, "length", defaulted, FieldOptions().Default(1.5)));
    EXPECT_EQ(defaulted, 1.5f);
    EXPECT_FALSE(at.Read(object, "length", kept, FieldOptions().Required().Hint("seconds")));
    EXPECT_TRUE(at.KnownFields(object, {"speed"}));
    // The unknown field here is "speed". "_note" is passed over because of its underscore, and a
    // listed name that the object lacks, such as "length", is no problem: that is for Required to
    // report.
    EXPECT_FALSE(at.KnownFields(object, {"sped", "length"}));
    EXPECT_FALSE(at.KnownFields(object, std::vector<std::string>{}));
    // One from the required read and one from each of the two failed KnownFields calls.
    EXPECT_EQ(problems.Count(), 3);
    EXPECT_EQ(problems.First(), R"(file.json: field "length" is missing; it must be a number (seconds))");
    EXPECT_EQ(problems.Summary(), problems.First() + " (and 2 more problem(s))");

    // Where a problem is: objects by "/", fields by ".", entries by "[i]".
    ContentProblems placed;
    // The calls chain because each gives a reader for a place one step further in, which still
    // reports to the same collector.
    FieldReader(placed, "Level.json", "Level")
        .Child("Ground")
        .Child("MeshRenderer")
        .Member("mesh")
        .Member("parts")
        .Entry(2)
        .Problem("x");
    FieldReader(placed, "", "bones").Member("ArmR").Problem("y");
    FieldReader(placed, "Level.json").InFile("Mesh.json").Problem("z");
    EXPECT_EQ(placed.First(), "Level.json: Level/Ground/MeshRenderer.mesh.parts[2]: x");
    ContentProblems unknown;
    FieldReader(unknown, "f.json", "Thing").KnownFields(json{{"sped", 1}}, {"speed", "length"});
    FieldReader(unknown, "f.json", "Other").KnownFields(json{{"size", 1}}, std::vector<std::string>{});
    EXPECT_EQ(unknown.First(), R"(f.json: Thing: unknown field "sped" (expected speed, length))");
    EXPECT_EQ(unknown.Summary(), unknown.First() + " (and 1 more problem(s))");
}

// Templates, graphics descriptions and animation files name a mistake the same way: the file,
// where in it, the field, what it must be and what it was.
TEST(FieldReader, EveryContentFamilyReportsInTheOneStyle) {
    // Declared before the physics system that takes it, and so destroyed after it, as locals go in
    // reverse order.
    Runtime runtime;
    PhysicsSystem physics{runtime};
    RegisterPhysicsComponents();
    RegisterGraphicsComponents();
    // The groups are, in order, the file, the place in it, the field, what it must be and what
    // came. regex_match needs the whole line to fit, so extra text before or after would not pass
    // unseen.
    const std::regex style(R"re(^(.+): (.+): field "(\w+)" must be (.+), got (.+)$)re");
    std::smatch parts;

    LogCapture log;
    std::string problem;
    const json level = {
        {"name", "Level"},
        {"children", {{{"name", "Ground"}, {"components", {{{"type", "BoxCollider"}, {"size", "big"}}}}}}}};
    EXPECT_EQ(InstantiateTemplate(level, nullptr, "Levels/Test", &problem), nullptr);
    // at(0) throws if nothing was logged, which fails the test instead of reading from an empty
    // list. The string needs a name because an smatch holds iterators into the text it matched.
    const std::string templated = log.Texts(LogSeverity::Error).at(0);
    ASSERT_TRUE(std::regex_match(templated, parts, style)) << templated;
    EXPECT_EQ(parts[1], "Levels/Test");
    EXPECT_EQ(parts[2], "Level/Ground/BoxCollider");
    EXPECT_EQ(parts[3], "size");
    // The full stop belongs to the log line, not to the value: the last group runs to the end of
    // the line and takes it in.
    EXPECT_EQ(parts[5], "\"big\".");

    ContentProblems problems;
    EXPECT_EQ(MaterialFromJson(json{{"color", "red"}}, FieldReader(problems, "Materials/Red.json", "material")),
              nullptr);
    // parts now points into the text that problems holds, so problems must stay unchanged until
    // the groups have been read.
    ASSERT_TRUE(std::regex_match(problems.First(), parts, style)) << problems.First();
    EXPECT_EQ(parts[1], "Materials/Red.json");
    EXPECT_EQ(parts[3], "color");

    // Drops the template's error, so that at(0) below is the clip's.
    log.Clear();
    EXPECT_EQ(Anim::ParseClip(R"({"length": 1, "bones": {"ArmR": {"rotation": [{"time": 0, "euler": "up"}]}}})",
                              "Arm.clip.json"),
              nullptr);
    const std::string clip = log.Texts(LogSeverity::Error).at(0);
    ASSERT_TRUE(std::regex_match(clip, parts, style)) << clip;
    EXPECT_EQ(parts[1], "Arm.clip.json");
    EXPECT_EQ(parts[2], "bones.ArmR.rotation[0]");
    EXPECT_EQ(parts[3], "euler");
}
