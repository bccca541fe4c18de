#include "sdk/utils/Json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using CobaltUtils::Json;
using CobaltUtils::JsonArray;
using CobaltUtils::JsonObject;
using CobaltUtils::JsonParseError;
using CobaltUtils::JsonType;
using CobaltUtils::JsonTypeError;
using CobaltUtils::JsonValue;

namespace {

struct ReadCase {
    const char* name;
    std::string text;
    JsonValue expected;
};

const std::string Replacement = "\xEF\xBF\xBD";  // U+FFFD

// Equality of JsonValue tells integers from doubles, so every case also checks the kinds.
std::vector<ReadCase> ReadCases() {
    return {
        {"all kinds", R"({"a":1,"b":2.5,"c":"x","d":true,"e":null,"f":[1,"y"]})",
         JsonObject{{"a", 1}, {"b", 2.5}, {"c", "x"}, {"d", true}, {"e", nullptr}, {"f", JsonArray{1, "y"}}}},
        {"members separated by white space only", R"({"a":1 "b":2})", JsonObject{{"a", 1}, {"b", 2}}},
        {"trailing double comma", R"({"a":1,"b":[true,false],,})",
         JsonObject{{"a", 1}, {"b", JsonArray{true, false}}}},
        {"array commas optional and repeated", "[,1,,2 3,]", JsonArray{1, 2, 3}},
        {"duplicate key keeps the last value", R"({"a":1,"b":0,"a":"two"})", JsonObject{{"a", "two"}, {"b", 0}}},
        {"text after the value is ignored", R"({"a":1} trailing [garbage)", JsonObject{{"a", 1}}},
        {"text after a closed array is ignored", "[1]]]", JsonArray{1}},
        {"bare word where the first member starts", "{a:1}", JsonValue()},
        {"bare word element", "[1,foo]", JsonValue()},
        {"bare word member value", R"({"a":foo,"b":2})", JsonObject{{"a", nullptr}, {"b", 2}}},
        {"key without colon", R"({"a" 1})", JsonValue()},
        // The failed object stops at the bad word; its unread closing brace then reads as a
        // further none element.
        {"failed object inside an array", "[1,{x},3]", JsonArray{1, nullptr, nullptr, 3}},
        {"stray colons in an array are skipped", "[1:2,:]", JsonArray{1, 2}},
        {"colon-only array", "[:]", JsonArray{}},
        {"escape u0041", R"("\u0041")", "A"},
        {"unknown escape is dropped", R"("a\qb")", "ab"},
        {"unknown escape drops a whole multi-byte character", "\"a\\\xC3\xA9" "b\"", "ab"},
        {"simple escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"two- and three-byte escapes", R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair", R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {"lowest and highest surrogate pairs", R"("\uD800\uDC00\uDBFF\uDFFF")", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"lone high surrogate", R"("\uD83Dx")", Replacement + "x"},
        {"high surrogate before a non-surrogate escape", R"("\uD83D\u0041")", Replacement + "A"},
        {"lone low surrogate", R"("\uDE00")", Replacement},
        {"reversed pair", R"("\uDE00\uD83D")", Replacement + Replacement},
        {"NUL escape", R"("a\u0000b")", std::string("a\0b", 3)},
        {"raw UTF-8 passes through", "\"\xE6\x97\xA5\xE6\x9C\xAC\"", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"unterminated string", "\"abc", "abc"},
        {"string ends after a backslash", "\"abc\\", "abc"},
        {"integer", "42", 42},
        {"negative integer", "[-7]", JsonArray{-7}},
        {"leading zeros", "007", 7},
        {"int64 max", "9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"int64 min", "-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"beyond int64", "9223372036854775808", 0},
        {"integer exponent", "1e3", 1000},
        {"integer exponent dividing trailing zeros", "150e-1", 15},
        {"integer exponent leaving a fraction", "15e-1", 0},
        {"integer exponent overflow", "1E400", 0},
        {"12abc", "12abc", 0},
        {"lone minus", "-", 0},
        {"double", "-0.5", -0.5},
        {"double exponent", "2.5e3", 2500.0},
        {"double with a trailing stop", "1.", 1.0},
        {"1.2.3", "1.2.3", 0.0},
        {"double beyond range", "1.0e400", 0.0},
        {"numbers end at structural characters", R"({"a":1,"b":-2.5})", JsonObject{{"a", 1}, {"b", -2.5}}},
        {"true", "true", true},
        {"false", " false ", false},
        {"null", "null", JsonValue()},
        {"words are case-sensitive", "True", JsonValue()},
        {"partial word", "nul", JsonValue()},
        {"single space", " ", JsonValue()},
        {"white space before the value", "\t\r\n 42", 42},
        {"Unicode white space", "\xC2\xA0[1,\xE3\x80\x80 2\xE2\x80\xA8]", JsonArray{1, 2}},
        {"Unicode white space breaks a word", "[true\xC2\xA0]", JsonArray{true}},
        {"non-space multi-byte character inside a word", "[tr\xC3\xA9]", JsonValue()},
        // After white space, reaching the end reads as none instead of raising.
        {"open brace then white space", "{ ", JsonValue()},
        {"open array then white space", "[1 ", JsonValue()},
    };
}

TEST(Json, ReadsEachCaseToTheExpectedTree) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        JsonValue actual;
        ASSERT_NO_THROW(actual = Json::Deserialize(c.text));
        EXPECT_EQ(actual.Type(), c.expected.Type());
        EXPECT_TRUE(actual == c.expected);
    }
}

TEST(Json, RaisesParseErrorWhereTheTextEndsTooEarlyOrAnEscapeIsBad) {
    const char* cases[] = {
        "",                // empty text
        "{",               // an opening brace with nothing after it
        "[",
        "[1",              // ends inside an array
        "[1,",
        "{\"a\":1",       // ends inside an object
        "{\"a\":",
        "{\"a\":}",        // the brace is read as the value, then the object never closes
        "\"\\u12\"",       // fewer than four characters after \u
        "\"\\u00G1\"",     // not hexadecimal
        "[\"\\u0x41\"]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)Json::Deserialize(text), JsonParseError);
    }
}

TEST(Json, NoneInputGivesNone) {
    EXPECT_TRUE(Json::Deserialize(std::optional<std::string_view>()).IsNone());
    EXPECT_TRUE(Json::Deserialize(std::optional<std::string>()).IsNone());
    EXPECT_TRUE(Json::Deserialize(static_cast<const char*>(nullptr)).IsNone());
    EXPECT_EQ(Json::Deserialize(std::optional<std::string>("[1]")), JsonValue(JsonArray{1}));
}

TEST(Json, NestingBeyondTheLimitRaisesInsteadOfExhaustingTheStack) {
    const auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_TRUE(Json::Deserialize(nested(Json::MaxDepth, '[', ']')).IsArray());
    EXPECT_THROW((void)Json::Deserialize(nested(Json::MaxDepth + 1, '[', ']')), JsonParseError);

    std::string objects;
    for (int i = 0; i <= Json::MaxDepth; ++i) objects += "{\"k\":";
    EXPECT_THROW((void)Json::Deserialize(objects), JsonParseError);

    const std::string million(1'000'000, '[');
    try {
        (void)Json::Deserialize(million);
        FAIL() << "a million open brackets must not parse";
    } catch (const JsonParseError& error) {
        EXPECT_NE(std::string(error.what()).find("512"), std::string::npos) << error.what();
    }
}

TEST(Json, ObjectsDeduplicateKeysAtEverySize) {
    // Past sixteen members the reader de-duplicates through an index instead of pairwise.
    for (int members : {3, 16, 17, 40}) {
        SCOPED_TRACE(members);
        std::string text = "{";
        for (int i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        for (int i = 0; i < members; i += 2) text += "\"k" + std::to_string(i) + "\":" + std::to_string(-i) + ",";
        text += "}";
        const JsonValue root = Json::Deserialize(text);
        ASSERT_TRUE(root.IsObject());
        const JsonObject& object = root.AsObject();
        ASSERT_EQ(object.Size(), static_cast<std::size_t>(members));
        int position = 0;
        for (const auto& [key, value] : object) {
            EXPECT_EQ(key, "k" + std::to_string(position));  // first occurrence keeps its place
            EXPECT_EQ(value.AsInt(), position % 2 == 0 ? -position : position);
            ++position;
        }
    }
}

TEST(Json, StringsFindQuotesAndEscapesAtEveryOffset) {
    for (std::size_t before = 0; before < 20; ++before) {
        for (std::size_t after = 0; after < 12; ++after) {
            const std::string text = "\"" + std::string(before, 'x') + "\\\"" + std::string(after, 'y') + "\"tail";
            const JsonValue value = Json::Deserialize(text);
            ASSERT_TRUE(value.IsString());
            EXPECT_EQ(value.AsString(), std::string(before, 'x') + "\"" + std::string(after, 'y'))
                << before << "/" << after;
        }
    }
}

// ---- agreement with an independent strict parser on random well-formed documents

class DocumentGenerator {
public:
    explicit DocumentGenerator(std::uint32_t seed) : _random(seed) {}

    std::string Value(int depth) {
        switch (Pick(depth < 5 ? 7 : 5)) {
            case 0: return "null";
            case 1: return Pick(2) ? "true" : "false";
            case 2: return std::to_string(static_cast<std::int64_t>(_random()) - (1ll << 31) * Pick(3));
            case 3: return Double();
            case 4: return String();
            case 5: {
                std::string text = "[";
                const int count = Pick(6);
                for (int i = 0; i < count; ++i) text += (i ? "," : "") + Space() + Value(depth + 1) + Space();
                return text + "]";
            }
            default: {
                std::string text = "{";
                const int count = Pick(6);
                for (int i = 0; i < count; ++i)
                    text += (i ? "," : "") + Space() + String() + Space() + ":" + Space() + Value(depth + 1);
                return text + Space() + "}";
            }
        }
    }

private:
    int Pick(int n) { return static_cast<int>(_random() % static_cast<std::uint32_t>(n)); }

    std::string Space() {
        static const char* spaces[] = {"", "", " ", "\n  ", "\t"};
        return spaces[Pick(5)];
    }

    std::string Double() {
        static const char* doubles[] = {"0.5", "-12.25", "3.0e2", "1.5E-3", "123456.789", "-0.0", "2.2250738585072014e-308"};
        return doubles[Pick(7)];
    }

    std::string String() {
        static const char* pieces[] = {"a", "key", " ", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\u00e9",
                                       "\\u4e2d", "\\ud83d\\ude00", "\xC3\xA9", "\xE6\x97\xA5", "0123456789abcdef"};
        std::string text = "\"";
        const int count = Pick(8);
        for (int i = 0; i < count; ++i) text += pieces[Pick(14)];
        return text + "\"";
    }

    std::mt19937 _random;
};

void ExpectSameTree(const JsonValue& ours, const nlohmann::json& reference, const std::string& path) {
    SCOPED_TRACE(path);
    switch (reference.type()) {
        case nlohmann::json::value_t::null: EXPECT_TRUE(ours.IsNone()); break;
        case nlohmann::json::value_t::boolean: EXPECT_EQ(ours.TryGetBool(), reference.get<bool>()); break;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: EXPECT_EQ(ours.TryGetInt(), reference.get<std::int64_t>()); break;
        case nlohmann::json::value_t::number_float: EXPECT_EQ(ours.TryGetDouble(), reference.get<double>()); break;
        case nlohmann::json::value_t::string:
            ASSERT_TRUE(ours.IsString());
            EXPECT_EQ(ours.AsString(), reference.get<std::string>());
            break;
        case nlohmann::json::value_t::array:
            ASSERT_TRUE(ours.IsArray());
            ASSERT_EQ(ours.AsArray().size(), reference.size());
            for (std::size_t i = 0; i < reference.size(); ++i)
                ExpectSameTree(ours.AsArray()[i], reference[i], path + "[" + std::to_string(i) + "]");
            break;
        case nlohmann::json::value_t::object:
            ASSERT_TRUE(ours.IsObject());
            ASSERT_EQ(ours.AsObject().Size(), reference.size());
            for (const auto& [key, value] : reference.items()) {
                const JsonValue* member = ours.AsObject().Find(key);
                ASSERT_NE(member, nullptr) << key;
                ExpectSameTree(*member, value, path + "." + key);
            }
            break;
        default: FAIL() << "unexpected reference kind";
    }
}

TEST(Json, AgreesWithAStrictParserOnWellFormedDocuments) {
    DocumentGenerator generator(20240611);
    for (int i = 0; i < 300; ++i) {
        const std::string text = generator.Value(0);
        SCOPED_TRACE(text);
        ExpectSameTree(Json::Deserialize(text), nlohmann::json::parse(text), "$");
    }
}

// ---- accessors

TEST(Json, TypedAccessorsReadOnlyTheirOwnKind) {
    const JsonValue root = Json::Deserialize(R"({"id":7,"ratio":0.25,"name":"n","on":true,"list":[1],"sub":{"x":1}})");
    const JsonObject& object = root.AsObject();

    EXPECT_EQ(object.TryGetInt("id"), 7);
    EXPECT_EQ(object.TryGetDouble("id"), std::nullopt);
    EXPECT_EQ(object.TryGetNumber("id"), 7.0);
    EXPECT_EQ(object.TryGetDouble("ratio"), 0.25);
    EXPECT_EQ(object.TryGetInt("ratio"), std::nullopt);
    EXPECT_EQ(object.TryGetString("name"), "n");
    EXPECT_EQ(object.TryGetString("id"), std::nullopt);
    EXPECT_EQ(object.TryGetBool("on"), true);
    EXPECT_NE(object.TryGetArray("list"), nullptr);
    EXPECT_NE(object.TryGetObject("sub"), nullptr);
    EXPECT_EQ(object.TryGetObject("missing"), nullptr);

    EXPECT_EQ(root["sub"]["x"].AsInt(), 1);
    EXPECT_EQ(root["list"][0].AsInt(), 1);
    EXPECT_TRUE(root["list"][5].IsNone());
    EXPECT_TRUE(root["missing"]["deeper"].IsNone());
    EXPECT_TRUE(root["id"]["x"].IsNone());

    EXPECT_THROW((void)object.At("name").AsInt(), JsonTypeError);
    EXPECT_THROW((void)object.At("id").AsDouble(), JsonTypeError);
    EXPECT_THROW((void)object.At("missing"), std::out_of_range);
    EXPECT_DOUBLE_EQ(object.At("id").AsNumber(), 7.0);
}

TEST(Json, ObjectEditingKeepsKeysUniqueAndEqualityIgnoresOrder) {
    JsonObject object{{"a", 1}, {"b", 2}};
    object.Set("a", "one");
    object.Set("c", JsonArray{});
    EXPECT_EQ(object.Size(), 3u);
    EXPECT_EQ(object.begin()->first, "a");
    EXPECT_EQ(object["a"], JsonValue("one"));
    EXPECT_TRUE(object.Remove("b"));
    EXPECT_FALSE(object.Remove("b"));

    const JsonObject reordered{{"c", JsonArray{}}, {"a", "one"}};
    EXPECT_TRUE(object == reordered);
    EXPECT_FALSE(JsonValue(1) == JsonValue(1.0));
}

}  // namespace
