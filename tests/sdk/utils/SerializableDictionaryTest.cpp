/*
 * Checks a dictionary whose JSON form is two parallel arrays, from plain map operations to whole
 * round trips. Writing copies the live map into the arrays; reading fills the arrays and then
 * rebuilds the map from them. The arrays are optional: absent on a new instance, present after a
 * write, and absent again once a read has moved them into the map. Comparisons of several entries
 * use sorted copies, so no test depends on iteration order.
 */
#include "sdk/utils/SerializableDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/serialize/JsonRecord.h"

using CobaltUtils::SerializableDictionary;
using CobaltUtils::SerializableDictionaryStorage;
using Engine::FromJson;
using Engine::ToJson;

namespace {

using IntDictionary = SerializableDictionary<std::string, int>;

// Copies the entries into a std::map, so the key type needs operator< and, for the comparisons,
// the value type needs ==. The decay drops any const on the entry's key, which could not serve as
// the map's plain Key.
template <class Dictionary>
auto Sorted(const Dictionary& dictionary) {
    using Key = std::decay_t<decltype(dictionary.begin()->first)>;
    using Value = std::decay_t<decltype(dictionary.begin()->second)>;
    return std::map<Key, Value>(dictionary.begin(), dictionary.end());
}

// The arrays as key -> value pairs, checking they line up.
template <class Dictionary>
auto MirroredPairs(const Dictionary& dictionary) {
    const auto& keys = dictionary.SerializedKeys();
    const auto& values = dictionary.SerializedValues();
    EXPECT_TRUE(keys.has_value());
    EXPECT_TRUE(values.has_value());
    using Key = typename std::decay_t<decltype(*keys)>::value_type;
    using Value = typename std::decay_t<decltype(*values)>::value_type;
    std::vector<std::pair<Key, Value>> pairs;
    // EXPECT_TRUE records a failure but carries on, so this return is what keeps an empty optional
    // from being dereferenced below. ASSERT_TRUE cannot be used in a function that returns a
    // value.
    if (!keys || !values) return pairs;
    EXPECT_EQ(keys->size(), values->size());
    // Bounded by the shorter array, so a length mismatch shows up as the failed check above and
    // not as a read past the end.
    for (std::size_t i = 0; i < std::min(keys->size(), values->size()); ++i)
        pairs.emplace_back((*keys)[i], (*values)[i]);
    // Pairs sort by key and then by value, so callers must list the expected pairs in that order.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(SerializableDictionary, MapOperationsFailLikeThePlatformMap) {
    IntDictionary dictionary;
    EXPECT_FALSE(dictionary.IsReadOnly());
    dictionary.Add("a", 1);
    dictionary.Add({"b", 2});
    // The refused Add must also leave the entry alone: the next line still reads 1, not 9.
    EXPECT_THROW(dictionary.Add("a", 9), std::invalid_argument);
    EXPECT_EQ(dictionary["a"], 1);
    // A failed read must not insert the key. If it did, the count after the two Set calls would be
    // 4 instead of 3.
    EXPECT_THROW((void)dictionary["missing"], std::out_of_range);

    dictionary.Set("a", 10);  // indexer write replaces
    dictionary.Set("c", 3);  // or inserts
    EXPECT_EQ(dictionary.Count(), 3u);
    EXPECT_TRUE(dictionary.ContainsKey("c"));

    int value = -1;
    EXPECT_TRUE(dictionary.TryGetValue("a", value));
    EXPECT_EQ(value, 10);
    // A miss overwrites the output with the default value: it held 10 from the hit above and
    // becomes 0.
    EXPECT_FALSE(dictionary.TryGetValue("zz", value));
    EXPECT_EQ(value, 0);

    EXPECT_TRUE(dictionary.Contains({"b", 2}));
    EXPECT_FALSE(dictionary.Contains({"b", 3}));
    // Removing by pair needs both key and value to match, so ("b", 3) leaves the stored ("b", 2)
    // for the next line to remove.
    EXPECT_FALSE(dictionary.Remove(std::pair<std::string, int>("b", 3)));
    EXPECT_TRUE(dictionary.Remove(std::pair<std::string, int>("b", 2)));
    EXPECT_FALSE(dictionary.Remove(std::string("b")));
    EXPECT_TRUE(dictionary.Remove(std::string("c")));

    auto keys = dictionary.Keys();
    EXPECT_EQ(keys, std::vector<std::string>{"a"});
    EXPECT_EQ(dictionary.Values(), std::vector<int>{10});

    std::vector<std::pair<std::string, int>> target(3);
    dictionary.CopyTo(target, 2);
    EXPECT_EQ(target[2], (std::pair<std::string, int>("a", 10)));
    // With three slots and one entry, index 2 just fits. Index 4 lies beyond the end and is out of
    // range, while index 3 is an allowed position with no room left, hence the different
    // exception.
    EXPECT_THROW(dictionary.CopyTo(target, 4), std::out_of_range);
    EXPECT_THROW(dictionary.CopyTo(target, 3), std::invalid_argument);

    dictionary.Clear();
    EXPECT_EQ(dictionary.Count(), 0u);
    EXPECT_EQ(dictionary.begin(), dictionary.end());
}

TEST(SerializableDictionary, SerializingMirrorsTheCurrentMapIntoTheArrays) {
    IntDictionary dictionary;
    EXPECT_FALSE(dictionary.SerializedKeys().has_value());  // a new instance has no arrays

    // An empty map gives arrays that are present but empty, which is distinct from having none.
    dictionary.OnBeforeSerialize();
    EXPECT_EQ(dictionary.SerializedKeys(), std::vector<std::string>{});
    EXPECT_EQ(dictionary.SerializedValues(), std::vector<int>{});

    dictionary.Add("a", 1);
    dictionary.Add("b", 2);
    dictionary.OnBeforeSerialize();
    dictionary.Remove(std::string("a"));
    dictionary.Set("c", 3);
    // The second call must replace what the first one mirrored. Appending would leave a, b, b, c,
    // where b and c are expected.
    dictionary.OnBeforeSerialize();
    EXPECT_EQ(MirroredPairs(dictionary), (std::vector<std::pair<std::string, int>>{{"b", 2}, {"c", 3}}));
    EXPECT_EQ(dictionary.Count(), 2u);  // the live map is untouched
}

TEST(SerializableDictionary, ReadsTheArraysBackIntoTheMapAndDropsThem) {
    IntDictionary dictionary;
    ASSERT_TRUE(FromJson(R"({"m_keys":["a","b","a"],"m_values":[1,2,3]})", dictionary));
    EXPECT_EQ(Sorted(dictionary),
              (std::map<std::string, int>{{"a", 3}, {"b", 2}}));  // a repeated key keeps its last value
    EXPECT_FALSE(dictionary.SerializedKeys().has_value());
    EXPECT_FALSE(dictionary.SerializedValues().has_value());
}

TEST(SerializableDictionary, MismatchedOrMissingArraysLeaveTheMapAlone) {
    IntDictionary fresh;
    // Two keys against three values are not paired up as far as they go: the count stays 0. The
    // read still returns true, so a length mismatch is not a read error.
    ASSERT_TRUE(FromJson(R"({"m_keys":["a","b"],"m_values":[1,2,3]})", fresh));
    EXPECT_EQ(fresh.Count(), 0u);
    EXPECT_EQ(fresh.SerializedKeys(), (std::vector<std::string>{"a", "b"}));  // the arrays are kept
    EXPECT_EQ(fresh.SerializedValues(), (std::vector<int>{1, 2, 3}));

    IntDictionary filled;
    filled.Add("x", 1);
    // With m_values absent nothing is rebuilt, so the entry added before the read survives.
    ASSERT_TRUE(FromJson(R"({"m_keys":["a"]})", filled));
    EXPECT_EQ(Sorted(filled), (std::map<std::string, int>{{"x", 1}}));

    IntDictionary other;
    ASSERT_TRUE(FromJson("{}", other));
    EXPECT_EQ(other.Count(), 0u);
    EXPECT_FALSE(other.SerializedKeys().has_value());
}

TEST(SerializableDictionary, StoresExactlyTheTwoArraysAsJson) {
    IntDictionary empty;
    EXPECT_EQ(ToJson(empty), R"({"m_keys":[],"m_values":[]})");
    IntDictionary back;
    // The stale entry shows that two empty arrays are a valid pair that empties the map, unlike
    // missing arrays, which leave it as it was.
    back.Add("stale", 1);
    ASSERT_TRUE(FromJson(ToJson(empty), back));
    EXPECT_EQ(back.Count(), 0u);

    IntDictionary one;
    one.Add("level", 4);
    // A single entry keeps the exact text independent of the map's order.
    EXPECT_EQ(ToJson(one), R"({"m_keys":["level"],"m_values":[4]})");
}

// A record used as a dictionary value. The defaulted == is what lets the std::map copies be
// compared after the round trip.
struct PlayerProgress {
    std::string level;
    double playTime = 0;
    std::vector<int> scores;
    bool operator==(const PlayerProgress&) const = default;
    ENGINE_JSON_RECORD(PlayerProgress, level, playTime, scores)
};

TEST(SerializableDictionary, RoundTripsRecordValuesThroughJson) {
    SerializableDictionary<std::string, PlayerProgress> progress;
    progress.Add("1", {"Level_1", 12.5, {3, 4}});
    progress.Add("2", {"Level_2", 0, {}});
    const std::string text = ToJson(progress);

    SerializableDictionary<std::string, PlayerProgress> read;
    ASSERT_TRUE(FromJson(text, read));
    EXPECT_EQ(Sorted(read), Sorted(progress));
}

// The gap before Hold makes the JSON check meaningful: 7 is the enumerator's value, where its
// position would give 2.
enum class TutorialType { Swipe = 0, Tap = 1, Hold = 7 };

// Declared the way the game declares its tables: a subclass with no members of its own.
class TutorialDictionary : public SerializableDictionary<TutorialType, std::string> {};
class VariationsDictionary : public SerializableDictionary<std::string, SerializableDictionary<std::string, int>> {};

TEST(SerializableDictionary, SubclassesWithEnumKeysAndNestedDictionariesRoundTrip) {
    TutorialDictionary tutorials;
    tutorials.Add(TutorialType::Hold, "hold");
    EXPECT_EQ(ToJson(tutorials), R"({"m_keys":[7],"m_values":["hold"]})");
    TutorialDictionary tutorialsRead;
    ASSERT_TRUE(FromJson(R"({"m_keys":[0,7],"m_values":["swipe","hold"]})", tutorialsRead));
    EXPECT_EQ(Sorted(tutorialsRead),
              (std::map<TutorialType, std::string>{{TutorialType::Swipe, "swipe"}, {TutorialType::Hold, "hold"}}));

    SerializableDictionary<std::string, int> inner;
    inner.Add("x", 1);
    VariationsDictionary variations;
    variations.Add("v", inner);
    const std::string text = ToJson(variations);
    EXPECT_EQ(text, R"({"m_keys":["v"],"m_values":[{"m_keys":["x"],"m_values":[1]}]})");

    VariationsDictionary read;
    ASSERT_TRUE(FromJson(text, read));
    // Must stop the test here if the key is missing, because the indexer below throws for an
    // absent key.
    ASSERT_TRUE(read.ContainsKey("v"));
    EXPECT_EQ(Sorted(read["v"]), (std::map<std::string, int>{{"x", 1}}));
}

// Passed as the third template argument, this changes only the stored form: 5 is written as
// {"data":5}, while Add and the indexer still deal in plain int.
struct IntStorage : SerializableDictionaryStorage<int> {};

TEST(SerializableDictionary, WrappedFormStoresEachValueInADataRecord) {
    SerializableDictionary<std::string, int, IntStorage> wrapped;
    wrapped.Add("a", 5);
    const std::string text = ToJson(wrapped);
    EXPECT_EQ(text, R"({"m_keys":["a"],"m_values":[{"data":5}]})");

    SerializableDictionary<std::string, int, IntStorage> read;
    ASSERT_TRUE(FromJson(R"({"m_keys":["a","b"],"m_values":[{"data":5},{}]})", read));
    EXPECT_EQ(read["a"], 5);
    EXPECT_EQ(read["b"], 0);  // a wrapper without data holds the default
}

TEST(SerializableDictionary, AWrongKindInTheArraysFailsTheWholeRead) {
    IntDictionary dictionary;
    dictionary.Add("kept", 1);
    Engine::LogCapture log;
    // Unlike a length mismatch, a wrong element type makes the read return false. The map is
    // neither cleared nor given the key "a".
    EXPECT_FALSE(FromJson(R"({"m_keys":["a"],"m_values":["one"]})", dictionary));
    EXPECT_EQ(Sorted(dictionary), (std::map<std::string, int>{{"kept", 1}}));
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Error,
                             "Cannot read SerializableDictionary from JSON: member \"m_values[0]\" must be a whole "
                             "number, found string; fix the text or the field's type"));
}

}  // namespace
