/*
 * Checks a lenient JSON reader against fixed expectations and against two other parsers. A table
 * pins the tree for each odd input, and further tests pin the texts that raise. Random well-formed
 * documents from DocumentGenerator must then read as nlohmann's strict parser reads them, and
 * random or damaged text must read as the plain ReferenceReader reads it, including which texts
 * raise. The reference leaves number words to the reader under test, so number rules rest on the
 * table alone. The last tests cover how long parsed values live, how they are edited and what the
 * accessors do on a wrong kind.
 */
#include "sdk/utils/Json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using CobaltUtils::Json;
using CobaltUtils::JsonArray;
using CobaltUtils::JsonObject;
using CobaltUtils::JsonParseError;
using CobaltUtils::JsonType;
using CobaltUtils::JsonTypeError;
using CobaltUtils::JsonValue;

namespace {

// One input text with the tree it must give; an expected JsonValue() is the none value, which also
// stands for input that failed without raising.
struct ReadCase {
    const char* name;
    std::string text;
    JsonValue expected;
};

// Takes the place of each surrogate escape that has no partner, so a reversed pair gives it twice.
const std::string Replacement = "\xEF\xBF\xBD";  // U+FFFD

// Equality of JsonValue tells integers from doubles, so every case also checks the kinds.
std::vector<ReadCase> ReadCases() {
    // A number word with a decimal point reads as a double, one without it as an integer, even
    // with an exponent: 1e3 is the integer 1000 and 150e-1 is 15. A number that cannot be held or
    // read gives zero of its kind, so 15e-1, 1E400 and 12abc are integer 0 while 1.2.3 is 0.0. A
    // bare word ends an array, or an object where a key is due, and makes the whole container
    // none; as a member's value it is just none and reading goes on.
    return {
        {"all kinds", R"({"a":1,"b":2.5,"c":"x","d":true,"e":null,"f":[1,"y"]})",
         JsonObject{{"a", 1}, {"b", 2.5}, {"c", "x"}, {"d", true}, {"e", nullptr}, {"f", JsonArray{1, "y"}}}},
        {"members separated by white space only", R"({"a":1 "b":2})", JsonObject{{"a", 1}, {"b", 2}}},
        {"trailing double comma", R"({"a":1,"b":[true,false],,})", JsonObject{{"a", 1}, {"b", JsonArray{true, false}}}},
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
        {"unknown escape drops a whole multi-byte character",
         "\"a\\\xC3\xA9"
         "b\"",
         "ab"},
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
        {"long unterminated string", "\"" + std::string(40, 'x'), std::string(40, 'x')},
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
        // Fatal, because after an exception the value would still be none and the checks below
        // would report a misleading difference.
        ASSERT_NO_THROW(actual = Json::Deserialize(c.text));
        // Equality covers the kind too; comparing it separately makes a failure show which kind
        // was read.
        EXPECT_EQ(actual.Type(), c.expected.Type());
        EXPECT_TRUE(actual == c.expected);
    }
}

TEST(Json, RaisesParseErrorWhereTheTextEndsTooEarlyOrAnEscapeIsBad) {
    const char* cases[] = {
        "",  // empty text
        "{",  // an opening brace with nothing after it
        "[",
        "[1",  // ends inside an array
        "[1,",
        "{\"a\":1",  // ends inside an object
        "{\"a\":",
        "{\"a\":}",  // the brace is read as the value, then the object never closes
        "\"\\u12\"",  // fewer than four characters after \u
        "\"\\u00G1\"",  // not hexadecimal
        "[\"\\u0x41\"]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)Json::Deserialize(text), JsonParseError);
    }
}

// Absent input, an empty optional or a null pointer, gives none, unlike empty text, which raises.
// An optional that holds text is read like the text itself.
TEST(Json, NoneInputGivesNone) {
    EXPECT_TRUE(Json::Deserialize(std::optional<std::string_view>()).IsNone());
    EXPECT_TRUE(Json::Deserialize(std::optional<std::string>()).IsNone());
    EXPECT_TRUE(Json::Deserialize(static_cast<const char*>(nullptr)).IsNone());
    EXPECT_EQ(Json::Deserialize(std::optional<std::string>("[1]")), JsonValue(JsonArray{1}));
}

TEST(Json, NestingBeyondTheLimitRaisesInsteadOfExhaustingTheStack) {
    // Builds balanced nesting, for example depth 2 with square brackets gives [[]].
    const auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
    };
    // The limit itself is still allowed; one level more raises.
    EXPECT_TRUE(Json::Deserialize(nested(Json::MaxDepth, '[', ']')).IsArray());
    EXPECT_THROW((void)Json::Deserialize(nested(Json::MaxDepth + 1, '[', ']')), JsonParseError);

    std::string objects;
    // The <= makes MaxDepth + 1 openings, one past the limit.
    for (int i = 0; i <= Json::MaxDepth; ++i) objects += "{\"k\":";
    EXPECT_THROW((void)Json::Deserialize(objects), JsonParseError);

    const std::string million(1'000'000, '[');
    try {
        (void)Json::Deserialize(million);
        FAIL() << "a million open brackets must not parse";
    } catch (const JsonParseError& error) {
        // Text without closing brackets also ends too early, so the exception type alone would not
        // tell which rule stopped it; the message has to.
        EXPECT_NE(std::string(error.what()).find("512"), std::string::npos) << error.what();
    }
}

// Sizes 8 and 9 lie on either side of the switch between the two ways of finding duplicates.
TEST(Json, ObjectsDeduplicateKeysAtEverySize) {
    // Past eight members the reader de-duplicates through an index instead of pairwise.
    for (int members : {3, 8, 9, 40, 300}) {
        SCOPED_TRACE(members);
        std::string text = "{";
        for (int i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // Writes each even key a second time with its value negated. With 9 members the text holds
        // 14 pairs, of which 9 must remain: k1 stays 1 and k2 becomes -2.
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

// Strings are scanned sixteen and eight bytes at a time, then byte by byte near the end of the text.
TEST(Json, StringsFindQuotesAndEscapesAtEveryOffset) {
    // The two lengths move the escaped quote and the closing quote across the block boundaries.
    // With before 2 and after 1 the text is "xx\"y"tail and the value is xx"y; the word after the
    // closing quote must not leak into it.
    for (std::size_t before = 0; before < 40; ++before) {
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
    // The same seed gives the same documents from run to run. Operands of + are evaluated in an
    // unspecified order, however, so another compiler may build different ones; the tests must not
    // depend on a particular text.
    explicit DocumentGenerator(std::uint32_t seed) : _random(seed) {}

    // Containers are the last two of the seven choices and are offered only below depth 5. At
    // depth 5 just the five scalar kinds remain, which ends the recursion after at most five
    // nested containers.
    std::string Value(int depth) {
        switch (Pick(depth < 5 ? 7 : 5)) {
            case 0:
                return "null";
            case 1:
                return Pick(2) ? "true" : "false";
            case 2:
                // Takes 0, 2^31 or 2^32 away from an unsigned 32-bit number, so the results run
                // from -4294967296 to 4294967295 and also cover integers that do not fit in 32
                // bits.
                return std::to_string(static_cast<std::int64_t>(_random()) - (1ll << 31) * Pick(3));
            case 3:
                return Double();
            case 4:
                return String();
            case 5: {
                std::string text = "[";
                const int count = Pick(6);
                // Commas go only between elements, because the strict parser refuses the extra
                // ones that the reader under test accepts.
                for (int i = 0; i < count; ++i) text += (i ? "," : "") + Space() + Value(depth + 1) + Space();
                return text + "]";
            }
            default: {
                std::string text = "{";
                const int count = Pick(6);
                // Keys are random and may repeat, for example as two empty strings. Both parsers
                // then keep the last value, so the trees still agree.
                for (int i = 0; i < count; ++i)
                    text += (i ? "," : "") + Space() + String() + Space() + ":" + Space() + Value(depth + 1);
                return text + Space() + "}";
            }
        }
    }

private:
    // Gives 0 to n - 1 and needs n above zero. The slight bias of the remainder does not matter
    // here, and unlike a standard distribution it maps the engine's numbers the same way in every
    // library.
    int Pick(int n) { return static_cast<int>(_random() % static_cast<std::uint32_t>(n)); }

    std::string Space() {
        // The empty string is listed twice so that two of five picks add no space. The count
        // passed to Pick has to match the list.
        static const char* spaces[] = {"", "", " ", "\n  ", "\t"};
        return spaces[Pick(5)];
    }

    std::string Double() {
        // Every entry has a decimal point, because 3e2 would be the integer 300 to the reader
        // under test but a float to the strict parser.
        static const char* doubles[] = {
            "0.5", "-12.25", "3.0e2", "1.5E-3", "123456.789", "-0.0", "2.2250738585072014e-308"};
        return doubles[Pick(7)];
    }

    std::string String() {
        // Each piece is a complete character or escape, so any sequence of them is a valid string.
        // The surrogate pair is a single piece since the strict parser refuses half of one. Up to
        // seven pieces give strings of at most 112 source characters, long enough to span several
        // scanning blocks.
        static const char* pieces[] = {
            "a",   "key",     " ",       "\\\"",           "\\\\",     "\\/",          "\\n",
            "\\t", "\\u00e9", "\\u4e2d", "\\ud83d\\ude00", "\xC3\xA9", "\xE6\x97\xA5", "0123456789abcdef"};
        std::string text = "\"";
        const int count = Pick(8);
        for (int i = 0; i < count; ++i) text += pieces[Pick(14)];
        return text + "\"";
    }

    std::mt19937 _random;
};

// Walks the reference tree and looks up the counterpart of each node. The path, such as $.key[2],
// is added to failure messages for this node and the ones below it. A fatal check leaves only the
// current call, so sibling nodes are still compared.
void ExpectSameTree(const JsonValue& ours, const nlohmann::json& reference, const std::string& path) {
    SCOPED_TRACE(path);
    switch (reference.type()) {
        case nlohmann::json::value_t::null:
            EXPECT_TRUE(ours.IsNone());
            break;
        case nlohmann::json::value_t::boolean:
            // The TryGet methods return an empty optional for another kind, so a wrong kind fails
            // the comparison instead of raising.
            EXPECT_EQ(ours.TryGetBool(), reference.get<bool>());
            break;
        case nlohmann::json::value_t::number_integer:
        // The strict parser marks non-negative integers as unsigned; the generated ones all fit in
        // 64 signed bits, so both kinds are compared alike.
        case nlohmann::json::value_t::number_unsigned:
            EXPECT_EQ(ours.TryGetInt(), reference.get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            EXPECT_EQ(ours.TryGetDouble(), reference.get<double>());
            break;
        case nlohmann::json::value_t::string:
            ASSERT_TRUE(ours.IsString());
            EXPECT_EQ(ours.AsString(), reference.get<std::string>());
            break;
        case nlohmann::json::value_t::array:
            ASSERT_TRUE(ours.IsArray());
            // Checked before the loop so that indexing stays inside both arrays.
            ASSERT_EQ(ours.AsArray().size(), reference.size());
            for (std::size_t i = 0; i < reference.size(); ++i)
                ExpectSameTree(ours.AsArray()[i], reference[i], path + "[" + std::to_string(i) + "]");
            break;
        case nlohmann::json::value_t::object:
            ASSERT_TRUE(ours.IsObject());
            // Equal sizes together with a successful lookup of every reference key rule out extra
            // members. Order is not compared, because the strict parser's objects are sorted by
            // key.
            ASSERT_EQ(ours.AsObject().Size(), reference.size());
            for (const auto& [key, value] : reference.items()) {
                const JsonValue* member = ours.AsObject().Find(key);
                ASSERT_NE(member, nullptr) << key;
                ExpectSameTree(*member, value, path + "." + key);
            }
            break;
        default:
            FAIL() << "unexpected reference kind";
    }
}

TEST(Json, AgreesWithAStrictParserOnWellFormedDocuments) {
    DocumentGenerator generator(20240611);
    for (int i = 0; i < 300; ++i) {
        const std::string text = generator.Value(0);
        SCOPED_TRACE(text);
        // The strict parser throws on malformed text, so a generator that broke the JSON grammar
        // would fail this test too.
        ExpectSameTree(Json::Deserialize(text), nlohmann::json::parse(text), "$");
    }
}

// ---- agreement with a plain reference reader on random malformed text
//
// The reader's fast paths (white space and strings many bytes at a time, values built in an
// arena) must not change a single lenient rule. This reference applies the rules character by
// character with hand-built containers. Number words alone it hands to the reader under test,
// one word at a time: their readings are pinned by the cases above.
class ReferenceReader {
public:
    // Keeps a view, so the text must outlive the reader.
    explicit ReferenceReader(std::string_view text) : _text(text) {}

    // Reads one value from the current position and leaves what follows unread, which is how
    // trailing text comes to be ignored.
    JsonValue Read() { return ValueByToken(NextToken()); }

private:
    // None stands for both an unknown word and the end of the text after white space; the callers
    // treat the two alike.
    enum class Token {
        None,
        CurlyOpen,
        CurlyClose,
        SquaredOpen,
        SquaredClose,
        Colon,
        Comma,
        String,
        Number,
        True,
        False,
        Null
    };

    bool AtEnd() const { return _at == _text.size(); }

    // Gives the length in bytes of the white space character at the position, or 0 if there is
    // none or the text has ended. No entry is the beginning of another, so their order does not
    // matter.
    std::size_t SpaceLength() const {
        static const std::vector<std::string> spaces = [] {
            std::vector<std::string> list = {" ",
                                             "\t",
                                             "\n",
                                             "\v",
                                             "\f",
                                             "\r",
                                             "\xC2\x85",
                                             "\xC2\xA0",
                                             "\xE1\x9A\x80",
                                             "\xE2\x80\xA8",
                                             "\xE2\x80\xA9",
                                             "\xE2\x80\xAF",
                                             "\xE2\x81\x9F",
                                             "\xE3\x80\x80"};
            // These eleven entries differ only in their last byte. The loop also works where char
            // is signed, since both bounds are then negative and still in ascending order.
            for (char last = '\x80'; last <= '\x8A'; ++last) list.push_back(std::string("\xE2\x80") + last);
            return list;
        }();
        for (const std::string& space : spaces)
            if (_text.substr(_at).starts_with(space)) return space.size();
        return 0;
    }

    // Must not be called at the end of the text, because it reads the current byte; Word tests for
    // the end first. A multi-byte character that is not white space does not break a word.
    bool AtWordBreak() const {
        return SpaceLength() != 0 || std::string_view("{}[],:\"").find(_text[_at]) != std::string_view::npos;
    }

    std::string_view Word() {
        const std::size_t start = _at;
        while (!AtEnd() && !AtWordBreak()) ++_at;
        return _text.substr(start, _at - start);
    }

    // Closing brackets, commas and plain words are consumed here. Opening brackets, colons, quotes
    // and numbers are left in place, and whoever handles the token has to step over them.
    Token NextToken() {
        // Only a position already at the end raises. If white space is skipped first, the end
        // gives None, which is why "{" raises and "{ " reads as none.
        if (AtEnd()) throw JsonParseError("ends where a token is due");
        while (!AtEnd() && SpaceLength() != 0) _at += SpaceLength();
        if (AtEnd()) return Token::None;
        switch (_text[_at]) {
            case '{':
                return Token::CurlyOpen;
            case '}':
                ++_at;
                return Token::CurlyClose;
            case '[':
                return Token::SquaredOpen;
            case ']':
                ++_at;
                return Token::SquaredClose;
            case ',':
                ++_at;
                return Token::Comma;
            case ':':
                return Token::Colon;
            case '"':
                return Token::String;
            default:
                break;
        }
        if (_text[_at] == '-' || (_text[_at] >= '0' && _text[_at] <= '9')) return Token::Number;
        // The cases above have dealt with every character that breaks a word, so this word has at
        // least one byte and the position moves on even over unknown input. It is compared whole:
        // nul or truex is None.
        const std::string_view word = Word();
        return word == "true"    ? Token::True
               : word == "false" ? Token::False
               : word == "null"  ? Token::Null
                                 : Token::None;
    }

    // Expects the position exactly as NextToken left it. Tokens that cannot start a value give
    // none, so in {"a":,"b":2} the comma is used up as the value of a and b is still read.
    JsonValue ValueByToken(Token token) {
        switch (token) {
            case Token::String:
                return JsonValue(ReadString());
            case Token::Number:
                // Passes on the whole word, so 12abc is judged as one number and not as 12
                // followed by something else.
                return Json::Deserialize(Word());
            case Token::CurlyOpen:
                return ReadObject();
            case Token::SquaredOpen:
                return ReadArray();
            case Token::True:
                return true;
            case Token::False:
                return false;
            default:
                return JsonValue();
        }
    }

    // Writes one to four bytes by the size of the code. For 0x20AC the top four bits give 0xE2,
    // the middle six 0x82 and the low six 0xAC. The callers replace surrogates before they get
    // here.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Four hexadecimal digits at the position, or nothing.
    std::optional<std::uint32_t> Hex4(std::size_t at) const {
        // The position must not lie past the end, or the unsigned difference would wrap around.
        if (_text.size() - at < 4) return std::nullopt;
        std::uint32_t unit = 0;
        const auto [end, error] = std::from_chars(_text.data() + at, _text.data() + at + 4, unit, 16);
        // Parsing must use up all four characters: 0x41 stops after the first zero and is refused.
        if (error != std::errc() || end != _text.data() + at + 4) return std::nullopt;
        return unit;
    }

    void AppendUnicodeEscape(std::string& out) {
        if (_text.size() - _at < 4) throw JsonParseError("short \\u escape");
        const std::optional<std::uint32_t> unit = Hex4(_at);
        if (!unit) throw JsonParseError("bad \\u escape");
        _at += 4;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            if (_text.substr(_at).starts_with("\\u")) {
                const std::optional<std::uint32_t> low = Hex4(_at + 2);
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                    // Skips the backslash, the u and the four digits of the second escape.
                    _at += 6;
                    // For D83D DE00 the high half gives 0x3D << 10 = 0xF400 and the low half
                    // 0x200; with 0x10000 added the code is 0x1F600.
                    return AppendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                }
            }
            return AppendUtf8(out, 0xFFFD);
        }
        // A low surrogate that arrives here was not claimed by a high one before it.
        AppendUtf8(out, *unit >= 0xDC00 && *unit <= 0xDFFF ? 0xFFFD : *unit);
    }

    std::string ReadString() {
        std::string out;
        // Skips one byte without checking that it is a quote, because ReadObject also calls this
        // for other tokens. A word such as true may already have used up the text, hence the test
        // for the end.
        if (!AtEnd()) ++_at;
        while (!AtEnd()) {
            const char c = _text[_at++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character is dropped and the string ends there, without an
            // error.
            if (AtEnd()) break;
            const char escaped = _text[_at++];
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out += escaped;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    AppendUnicodeEscape(out);
                    break;
                default:  // dropped, with the continuation bytes of a multi-byte character
                    // A byte from 0xC0 up starts a multi-byte character, which has at most three
                    // continuation bytes. Dropping only the first would leave broken UTF-8 in the
                    // result.
                    if (static_cast<unsigned char>(escaped) >= 0xC0)
                        for (int i = 0; i < 3 && !AtEnd() && (static_cast<unsigned char>(_text[_at]) & 0xC0) == 0x80;
                             ++i)
                            ++_at;
                    break;
            }
        }
        return out;
    }

    JsonValue ReadObject() {
        ++_at;
        JsonObject object;
        for (;;) {
            const Token token = NextToken();
            // A failed object gives none and leaves the position just behind the word that stopped
            // it; the container around it goes on from there.
            if (token == Token::None) return JsonValue();
            if (token == Token::Comma) continue;
            if (token == Token::CurlyClose) return object;
            // Any other token is taken as the start of a key, whatever its first byte is: {:a":1}
            // gives the key a, with the colon skipped in place of the opening quote.
            const std::string key = ReadString();
            if (NextToken() != Token::Colon) return JsonValue();
            // NextToken leaves the colon in place; without this step it would be read as the
            // value.
            ++_at;
            JsonValue value = ValueByToken(NextToken());
            // Setting a key that is already there replaces its value and keeps its place, which
            // gives the rule that the last duplicate wins.
            object.Set(key, std::move(value));
        }
    }

    JsonValue ReadArray() {
        ++_at;
        JsonArray array;
        for (;;) {
            const Token token = NextToken();
            if (token == Token::None) return JsonValue();
            if (token == Token::Comma) continue;
            if (token == Token::Colon) {
                // NextToken does not consume a colon, so without this step the loop would never
                // end.
                ++_at;
                continue;
            }
            if (token == Token::SquaredClose) return array;
            // A closing brace arrives here as well and adds a none element, because only the
            // square bracket ends an array.
            array.push_back(ValueByToken(token));
        }
    }

    std::string_view _text;
    // Byte offset of the next unread character; it only moves forward and never passes the end of
    // the text.
    std::size_t _at = 0;
};

// Equal including the order of members (operator== ignores it).
bool SameTreeInOrder(const JsonValue& a, const JsonValue& b) {
    // Comes first because the accessors below may be used only on their own kind.
    if (a.Type() != b.Type()) return false;
    if (a.IsArray()) {
        if (a.AsArray().size() != b.AsArray().size()) return false;
        for (std::size_t i = 0; i < a.AsArray().size(); ++i)
            if (!SameTreeInOrder(a.AsArray()[i], b.AsArray()[i])) return false;
        return true;
    }
    if (a.IsObject()) {
        // With equal sizes the loop needs to test only one of the two iterators for its end.
        if (a.AsObject().Size() != b.AsObject().Size()) return false;
        for (auto x = a.AsObject().begin(), y = b.AsObject().begin(); x != a.AsObject().end(); ++x, ++y)
            if (x->first != y->first || !SameTreeInOrder(x->second, y->second)) return false;
        return true;
    }
    return a == b;
}

void ExpectSameReading(const std::string& text) {
    // An empty optional means that the parser raised, which must stay distinct from a none value
    // that was read. Other exception types are not caught and fail the test.
    std::optional<JsonValue> ours, reference;
    try {
        ours = Json::Deserialize(text);
    } catch (const JsonParseError&) {}
    try {
        reference = ReferenceReader(text).Read();
    } catch (const JsonParseError&) {}
    // Fatal, so that the calling loops stop at the first such text through HasFatalFailure. A
    // difference between two trees is not fatal and lets them continue.
    ASSERT_EQ(ours.has_value(), reference.has_value()) << "one of them raised on " << testing::PrintToString(text);
    if (ours) {
        EXPECT_TRUE(SameTreeInOrder(*ours, *reference)) << testing::PrintToString(text);
    }
}

TEST(Json, ReadsRandomTextLikeAPlainReferenceReader) {
    // Mostly fragments: lone quotes and backslashes, half surrogate pairs and cut-off escapes,
    // which combine into text that breaks at many points. The long entries reach past the eight-
    // and sixteen-byte steps of the fast paths.
    static const std::vector<std::string> pieces = {"{",        "}",          "[",
                                                    "]",        ",",          ":",
                                                    "\"",       "\"k\"",      "\"a longer value, past sixteen bytes\"",
                                                    "\\",       "\\\"",       "\\q",
                                                    "\\u00e9",  "\\ud83d",    "\\ude00",
                                                    "\\u12",    "1",          "-",
                                                    "23",       "4.5",        "1e3",
                                                    ".",        "e",          "true",
                                                    "false",    "null",       "nul",
                                                    "x",        " ",          "\n        ",
                                                    "\t",       "\xC2\xA0",   "\xE2\x80\xA8",
                                                    "\xC3\xA9", "\\\xC3\xA9", std::string(20, 's')};
    std::mt19937 random(77);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Up to 29 pieces; none at all gives empty text, on which both readers must raise. The
        // reference has no depth limit of its own, so the texts compared have to stay shallow.
        const int count = static_cast<int>(random() % 30);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        ExpectSameReading(text);
        if (HasFatalFailure()) return;
    }
    // Well-formed documents with a few bytes deleted, inserted or cut off.
    DocumentGenerator generator(99);
    for (int i = 0; i < 3000; ++i) {
        std::string text = generator.Value(0);
        // Makes one to three edits and stops early once the text is empty, since a remainder by
        // size zero is undefined. An edit works on bytes and may split a multi-byte character;
        // both readers must then treat the stray bytes alike.
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text.insert(at, pieces[random() % pieces.size()]);
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        ExpectSameReading(text);
        if (HasFatalFailure()) return;
    }
}

// ---- the document's storage

TEST(Json, LargeDocumentsOutgrowTheFirstArenaChunk) {
    // Short values take several times the bytes of their text, so the tree outgrows the first
    // chunk (sized from the text); strings of every length meet the ends of chunks.
    constexpr std::size_t Count = 20000;
    // The loop below leaves a comma before the closing bracket, which the reader skips. Element
    // 71, for example, has n 71 and the one-letter string t, as 71 % 70 is 1 and 71 % 26 is 19.
    std::string text = "[";
    for (std::size_t i = 0; i < Count; ++i)
        text += "{\"n\":" + std::to_string(i) + ",\"s\":\"" + std::string(i % 70, static_cast<char>('a' + i % 26)) +
                "\",\"e\":[],\"l\":[true,null]},";
    text += "]";
    const JsonValue root = Json::Deserialize(text);
    ASSERT_TRUE(root.IsArray());
    ASSERT_EQ(root.AsArray().size(), Count);
    // Runs only after the whole tree is built, so that values damaged by later allocations would
    // show up.
    for (std::size_t i = 0; i < Count; ++i) {
        const JsonValue& element = root[i];
        ASSERT_EQ(element.AsObject().Size(), 4u) << i;
        ASSERT_EQ(element["n"].TryGetInt(), static_cast<std::int64_t>(i));
        ASSERT_EQ(element["s"].TryGetString(), std::string(i % 70, static_cast<char>('a' + i % 26))) << i;
        ASSERT_TRUE(element["e"].IsArray() && element["e"].AsArray().empty()) << i;
        ASSERT_EQ(element["l"], JsonValue(JsonArray{true, nullptr})) << i;
    }
}

TEST(Json, CopiesOfADocumentOwnTheirDataAndCanBeEdited) {
    // These three outlive the document in the block below. They copy its root, an inner value and
    // an inner object, and the checks after the block hold only if no copy still points into the
    // freed storage.
    JsonValue wholeCopy;
    JsonValue list;
    JsonObject settings;
    {
        const JsonValue root = Json::Deserialize(
            R"({"list":[1,"two",{"x":3}],"settings":{"quality":2,"name":"high"},"word":"a string of some length"})");
        wholeCopy = root;
        list = root["list"];
        settings = root["settings"].AsObject();
    }  // the document is freed here
    EXPECT_EQ(list, JsonValue(JsonArray{1, "two", JsonObject{{"x", 3}}}));
    EXPECT_EQ(wholeCopy["word"].AsString(), "a string of some length");

    settings.Set("quality", 3);
    settings.Set("extra", true);
    EXPECT_TRUE(settings.Remove("name"));
    // Compared with order: quality keeps its first place although its value was replaced, and
    // extra comes after it.
    EXPECT_TRUE(SameTreeInOrder(settings, JsonObject{{"quality", 3}, {"extra", true}}));

    // The list has three elements; "four" is added and taken away again before the empty array
    // makes it four.
    JsonArray elements = wholeCopy["list"].AsArray();
    elements.push_back("four");
    elements.pop_back();
    elements.push_back(JsonArray{});
    EXPECT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[1], JsonValue("two"));

    // A moved root takes its document along; containers can hold whole documents.
    JsonValue document = Json::Deserialize("[[1],[2]]");
    JsonArray documents;
    documents.push_back(std::move(document));
    documents.push_back(Json::Deserialize(R"({"k":"v"})"));
    documents.reserve(100);  // moves both roots to a new block
    EXPECT_TRUE(document.IsNone());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    // Second element of the first document, then its only item: [[1],[2]] gives [2] and then 2.
    EXPECT_EQ(documents[0][1][0].AsInt(), 2);
    EXPECT_EQ(documents[1]["k"].AsString(), "v");
}

// ---- accessors

TEST(Json, TypedAccessorsReadOnlyTheirOwnKind) {
    const JsonValue root = Json::Deserialize(R"({"id":7,"ratio":0.25,"name":"n","on":true,"list":[1],"sub":{"x":1}})");
    const JsonObject& object = root.AsObject();

    // An integer is not handed out as a double: TryGetDouble gives nothing for id, while
    // TryGetNumber accepts both kinds and converts.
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
    // A missing index or key, or a key asked of a plain number, gives none instead of raising, so
    // lookups can be chained without checks between them.
    EXPECT_TRUE(root["list"][5].IsNone());
    EXPECT_TRUE(root["missing"]["deeper"].IsNone());
    EXPECT_TRUE(root["id"]["x"].IsNone());

    // The As accessors raise on a wrong kind, and At raises a different exception when the key is
    // missing.
    EXPECT_THROW((void)object.At("name").AsInt(), JsonTypeError);
    EXPECT_THROW((void)object.At("id").AsDouble(), JsonTypeError);
    EXPECT_THROW((void)object.At("missing"), std::out_of_range);
    EXPECT_DOUBLE_EQ(object.At("id").AsNumber(), 7.0);
}

TEST(Json, ObjectEditingKeepsKeysUniqueAndEqualityIgnoresOrder) {
    JsonObject object{{"a", 1}, {"b", 2}};
    // Replaces the value with one of another kind; the key stays first and the size does not grow.
    object.Set("a", "one");
    object.Set("c", JsonArray{});
    EXPECT_EQ(object.Size(), 3u);
    EXPECT_EQ(object.begin()->first, "a");
    EXPECT_EQ(object["a"], JsonValue("one"));
    EXPECT_TRUE(object.Remove("b"));
    EXPECT_FALSE(object.Remove("b"));

    const JsonObject reordered{{"c", JsonArray{}}, {"a", "one"}};
    EXPECT_TRUE(object == reordered);
    // An integer and a double are different values even when they are numerically equal.
    EXPECT_FALSE(JsonValue(1) == JsonValue(1.0));
}

}  // namespace
