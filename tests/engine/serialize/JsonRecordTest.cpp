/*
 * Checks the conversion of records to JSON text and back through ToJson and FromJson. Types list
 * their fields with a macro, and nested records, containers, optionals and base classes follow
 * from those lists. Reading changes the fields present in the text, and a failed read logs one
 * error and leaves the target as it was. Records may also hook in before a write and after a read,
 * and a type without a field list can supply an adapter.
 */
#include "engine/serialize/JsonRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using Engine::FromJson;
using Engine::LogCapture;
using Engine::LogSeverity;
using Engine::ToJson;

namespace {

// Stored in JSON as its number, so changing a value here would change the meaning of saved text.
enum class Direction { Left = 0, Right = 1, Up = 2 };

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
    ENGINE_JSON_RECORD(Point, x, y)
};

// Carries one field for each kind of value the tests cover. The vector of bool is a case of its
// own, because its elements are proxy objects and not real bool references.
struct Sample {
    bool flag = false;
    int count = 0;
    std::int64_t big = 0;
    std::uint8_t small = 0;
    double ratio = 0;
    Direction direction = Direction::Left;
    std::string name;
    std::vector<int> numbers;
    std::vector<bool> switches;
    std::vector<Point> points;
    std::optional<int> maybe;
    Point origin;
    bool operator==(const Sample&) const = default;
    ENGINE_JSON_RECORD(Sample, flag, count, big, small, ratio, direction, name, numbers, switches, points, maybe,
                       origin)
};

Sample FilledSample() {
    Sample sample;
    sample.flag = true;
    sample.count = -3;
    // This is 2^53 + 1; a trip through double would turn it into 9007199254740992.
    sample.big = 9007199254740993;  // not exact as a double: must stay an integer
    // Above 127, so it would come out negative if the byte were handled as signed; it must also be
    // written as a number, not as a character.
    sample.small = 200;
    sample.ratio = 0.5;
    sample.direction = Direction::Up;
    sample.name = "a \"quoted\" name";
    sample.numbers = {1, 2};
    sample.switches = {true, false};
    // These fractions are exact in binary, which keeps the expected text short and lets the
    // read-back compare with ==.
    sample.points = {{1, 2}, {3.5f, -4}};
    sample.maybe = 7;
    sample.origin = {0.25f, 0};
    return sample;
}

TEST(JsonRecord, WritesCompactMembersInDeclaredOrder) {
    EXPECT_EQ(ToJson(FilledSample()),
              R"({"flag":true,"count":-3,"big":9007199254740993,"small":200,"ratio":0.5,"direction":2,)"
              R"("name":"a \"quoted\" name","numbers":[1,2],"switches":[true,false],)"
              R"("points":[{"x":1.0,"y":2.0},{"x":3.5,"y":-4.0}],"maybe":7,"origin":{"x":0.25,"y":0.0}})");
    Sample empty;
    // Default values are written too: an empty list as [], an empty optional as null.
    EXPECT_EQ(ToJson(empty),
              R"({"flag":false,"count":0,"big":0,"small":0,"ratio":0.0,"direction":0,"name":"","numbers":[],)"
              R"("switches":[],"points":[],"maybe":null,"origin":{"x":0.0,"y":0.0}})");
}

TEST(JsonRecord, ReadsBackWhatItWrote) {
    const Sample original = FilledSample();
    Sample read;
    ASSERT_TRUE(FromJson(ToJson(original), read));
    EXPECT_EQ(read, original);
}

// Reading merges into the target. The nested origin merges as well: y becomes 2 while x keeps its
// 0. A null is not the same as a missing member, since it clears the optional.
TEST(JsonRecord, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored) {
    Sample target;
    target.count = 5;
    target.name = "kept";
    target.maybe = 1;
    ASSERT_TRUE(FromJson(R"({"flag":true,"unknown":[1,2],"origin":{"y":2},"maybe":null,"count":3.0})", target));
    EXPECT_TRUE(target.flag);
    EXPECT_EQ(target.count, 3);  // a whole number written with a fraction
    EXPECT_EQ(target.name, "kept");
    EXPECT_EQ(target.maybe, std::nullopt);
    EXPECT_EQ(target.origin, (Point{0, 2}));
}

TEST(JsonRecord, FailsWithALoggedErrorAndLeavesTheTargetUntouched) {
    // Pairs a bad text with the part of the message that names the fault. Faults inside lists and
    // nested records are reported with their path, such as points[1].x.
    struct Case {
        const char* text;
        const char* logged;  // a part of the error text
    };
    const Case cases[] = {
        {R"({"count":1,)", "the text is malformed"},
        {"[1,2]", "the text must be an object, found array"},
        {R"({"count":"3"})", "member \"count\" must be a whole number, found string"},
        {R"({"count":2.5})", "member \"count\" must be a whole number in the range of its field"},
        {R"({"small":300})", "member \"small\" holds 300, beyond the range of its field"},
        {R"({"small":-1})", "member \"small\" holds -1, beyond the range of its field"},
        {R"({"flag":1})", "member \"flag\" must be true or false, found number"},
        {R"({"numbers":{}})", "member \"numbers\" must be an array, found object"},
        {R"({"points":[{"x":1},{"x":"far"}]})", "member \"points[1].x\" must be a number, found string"},
        {R"({"origin":{"y":null}})", "member \"origin.y\" must be a number, found null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a filled target so that a partial write would show. In the points case the
        // first element reads well before the second fails, and still nothing may change.
        Sample target = FilledSample();
        // Made anew for each case, so the count of one error below covers this read alone.
        LogCapture log;
        EXPECT_FALSE(FromJson(c.text, target));
        EXPECT_EQ(target, FilledSample());
        const auto errors = log.Texts(LogSeverity::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Cannot read Sample from JSON: "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    }
}

// ---- callbacks

struct Totals {
    // parts and sum are listed in the record below; the two other fields are not, so they stay out
    // of the JSON and serve to observe the hooks.
    std::vector<int> parts;
    int sum = 0;  // derived on write
    // Keeps -1 until the read hook has run.
    int afterReadSum = -1;
    int beforeCalls = 0;

    void OnBeforeSerialize() {
        ++beforeCalls;
        // Starts again from zero, so writing the same object twice does not double the sum.
        sum = 0;
        for (int part : parts) sum += part;
    }
    void OnAfterDeserialize() {
        // Runs once the fields are filled.
        afterReadSum = 0;
        for (int part : parts) afterReadSum += part;
    }
    ENGINE_JSON_RECORD(Totals, parts, sum)
};

// Its hooks depend on the nested record's, which makes the order between outer and inner visible
// in the results.
struct Report {
    Totals totals;
    // Tells the outcomes apart: -2 means this hook did not run, -1 that it ran before the inner
    // one, and a real sum that the inner one came first.
    int seenInnerSum = -2;
    void OnBeforeSerialize() { totals.parts.push_back(100); }  // before the nested record writes
    void OnAfterDeserialize() { seenInnerSum = totals.afterReadSum; }
    ENGINE_JSON_RECORD(Report, totals)
};

TEST(JsonRecord, CallsOnBeforeSerializeBeforeWritingNestedRecordsToo) {
    Report report;
    report.totals.parts = {1, 2};
    // The outer hook adds 100 before the inner one sums: 1 + 2 + 100 = 103. In the opposite order
    // the sum would read 3.
    EXPECT_EQ(ToJson(report), R"({"totals":{"parts":[1,2,100],"sum":103}})");
    // A mutable value keeps what its callbacks did.
    EXPECT_EQ(report.totals.sum, 103);
    EXPECT_EQ(report.totals.beforeCalls, 1);

    // A const value is written through a copy and stays as it was.
    const Report fixed = [] {
        Report r;
        r.totals.parts = {5};
        return r;
    }();
    // The copy receives the extra 100, giving 5 + 100 = 105 in the text, while the original keeps
    // its single part.
    EXPECT_EQ(ToJson(fixed), R"({"totals":{"parts":[5,100],"sum":105}})");
    EXPECT_EQ(fixed.totals.parts, std::vector<int>{5});
    EXPECT_EQ(fixed.totals.beforeCalls, 0);
}

TEST(JsonRecord, CallsOnAfterDeserializeAfterTheFieldsInnermostFirst) {
    Report report;
    // The text has no sum, so the 9 expected below can come only from the inner hook adding 4 and
    // 5.
    ASSERT_TRUE(FromJson(R"({"totals":{"parts":[4,5]}})", report));
    EXPECT_EQ(report.totals.afterReadSum, 9);
    EXPECT_EQ(report.seenInnerSum, 9);
}

// ---- records with private fields, inheritance and adapters

class Account {
public:
    Account() = default;
    Account(std::string id, int level) : _id(std::move(id)), _level(level) {}
    [[nodiscard]] const std::string& Id() const { return _id; }
    [[nodiscard]] int Level() const { return _level; }

private:
    std::string _id;
    int _level = 0;
    // Placed inside the class so that it can reach the private fields. The keys are the field
    // names as written, underscore included.
    ENGINE_JSON_RECORD(Account, _id, _level)
};

class PremiumAccount : public Account {
public:
    std::string tier;
    ENGINE_JSON_RECORD_DERIVED(PremiumAccount, Account, tier)
};

// Declares no field list of its own and is written with the one it inherits from Account.
class PlainSubclass : public Account {};

TEST(JsonRecord, WritesPrivateAndInheritedFieldsBaseFirst) {
    PremiumAccount premium;
    // The derived member comes first in this text: reading goes by name, although writing puts the
    // base fields first.
    ASSERT_TRUE(FromJson(R"({"tier":"gold","_id":"p1","_level":4})", premium));
    EXPECT_EQ(premium.Id(), "p1");
    EXPECT_EQ(premium.Level(), 4);
    EXPECT_EQ(ToJson(premium), R"({"_id":"p1","_level":4,"tier":"gold"})");

    PlainSubclass plain;
    // Assigns just the Account part, whose fields are private and have no setters.
    static_cast<Account&>(plain) = Account("q", 2);
    EXPECT_EQ(ToJson(plain), R"({"_id":"q","_level":2})");
}

// Has no field list, so the adapter below decides how it looks in JSON.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Theme {
    Rgb background;
    ENGINE_JSON_RECORD(Theme, background)
};

}  // namespace

// A colour written as one "#rrggbb" string.
template <>
struct Engine::JsonAdapter<Rgb> {
    static void Write(Engine::OrderedJson& out, const Rgb& value) {
        // Exactly enough: the hash, six hex digits and the terminating null make 8.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", value.r, value.g, value.b);
        out = text;
    }
    static bool Read(const Engine::OrderedJson& in, Rgb& value, std::string& problem) {
        // The %x conversions store through pointers to unsigned int, so the byte fields cannot be
        // passed directly.
        unsigned r, g, b;
        // The type is tested first because get_ref throws when the value is not a string.
        if (!in.is_string() ||
            std::sscanf(in.get_ref<const std::string&>().c_str(), "#%02x%02x%02x", &r, &g, &b) != 3) {
            problem = "must be a colour like \"#a0b1c2\"";
            return false;
        }
        value = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        return true;
    }
};

namespace {

TEST(JsonRecord, UsesAdaptersForCustomFieldTypes) {
    // In hex 16, 32 and 255 are 10, 20 and ff; the padding to two digits keeps small values such
    // as 0a readable again.
    Theme theme{{16, 32, 255}};
    EXPECT_EQ(ToJson(theme), R"({"background":"#1020ff"})");
    Theme read;
    ASSERT_TRUE(FromJson(R"({"background":"#0a0b0c"})", read));
    EXPECT_EQ(read.background, (Rgb{10, 11, 12}));

    LogCapture log;
    EXPECT_FALSE(FromJson(R"({"background":7})", read));
    // The adapter supplies just the middle of this message; the record reader adds the type, the
    // member's path and the closing advice.
    EXPECT_TRUE(log.Contains(LogSeverity::Error,
                             "Cannot read Theme from JSON: member \"background\" must be a colour like \"#a0b1c2\"; "
                             "fix the text or the field's type"));
}

TEST(JsonRecord, WritesInvalidUtf8AsReplacementCharacters) {
    // The byte FF cannot occur in valid UTF-8. It is written as EF BF BD, the encoding of U+FFFD,
    // and the rest of the text is kept.
    Account account("bad\xFF", 1);
    EXPECT_EQ(ToJson(account), "{\"_id\":\"bad\xEF\xBF\xBD\",\"_level\":1}");
}

}  // namespace
