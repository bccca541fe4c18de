/*
 * Checks the list helpers on small literal vectors: iteration, slicing, identity search, random
 * picks, shuffling and bounds-checked reads. The two tests that use randomness seed the shared
 * Engine::Random generator first, so their draws repeat from run to run. The edge cases matter
 * most here: clipped or reversed ranges, empty lists and out-of-range indices must give a defined
 * result instead of failing.
 */
#include "extensions/ListExtensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using Game::Scripts::Helpers::ListExtensions;

TEST(ListExtensions, ForEachAndInvokeVisitInOrderAndReturnTheSameList) {
    std::vector<int> list{1, 2, 3};
    std::vector<int> visited;
    std::vector<int>& returned = ListExtensions::ForEach(list, [&](int& v) {
        // Recording before the multiplication keeps 1, 2, 3 here while the list itself ends as 10,
        // 20, 30.
        visited.push_back(v);
        v *= 10;
    });
    // Addresses are compared because a returned copy would have equal contents too.
    EXPECT_EQ(&returned, &list);
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(&ListExtensions::Invoke(list, [](int&) {}), &list);
}

TEST(ListExtensions, SubsetTakesAnEndIndexAndClipsToTheList) {
    const std::vector<char> list{'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    // The last argument is an exclusive end, not a count: indices 2, 3 and 4 are taken, whereas a
    // count of 5 would reach 'g'.
    EXPECT_EQ(ListExtensions::Subset(list, 2, 5), (std::vector<char>{'c', 'd', 'e'}));
    EXPECT_EQ(ListExtensions::Subset(list, 5, 100), (std::vector<char>{'f', 'g'}));
    EXPECT_EQ(ListExtensions::Subset(list, -3, 1), (std::vector<char>{'a'}));
    EXPECT_TRUE(ListExtensions::Subset(list, 4, 4).empty());
    // A reversed range is empty; its ends are not swapped.
    EXPECT_TRUE(ListExtensions::Subset(list, 5, 2).empty());
}

TEST(ListExtensions, IndexOfComparesIdentityNotEquality) {
    // Two allocations with equal text, so only a pointer comparison can tell them apart.
    auto a = std::make_shared<std::string>("same");
    auto b = std::make_shared<std::string>("same");
    const std::vector<std::shared_ptr<std::string>> shared{a, b};
    EXPECT_EQ(ListExtensions::IndexOf(shared, b), 1);
    EXPECT_EQ(ListExtensions::IndexOf(shared, b.get()), 1);
    EXPECT_EQ(ListExtensions::IndexOf(shared, std::make_shared<std::string>("same")), -1);

    std::string x = "x", y = "x";
    const std::vector<std::string*> raw{&x, &y};
    EXPECT_EQ(ListExtensions::IndexOf(raw, &y), 1);

    const std::vector<int> values{7, 7, 7};
    const int seven = 7;
    EXPECT_EQ(ListExtensions::IndexOf(values, seven), -1);  // an equal value elsewhere
    // The reference binds to the third element, so its address gives 2; a search by value would
    // stop at 0.
    EXPECT_EQ(ListExtensions::IndexOf(values, values[2]), 2);  // the element itself
}

TEST(ListExtensions, GetRandomElementHonoursPredicateAndRange) {
    Engine::Random::Seed(5);
    const std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ListExtensions::GetRandomElement(list, [](int v) { return v == 6; }), 6);
        const int inRange = ListExtensions::GetRandomElement(list, 3, 5);
        EXPECT_TRUE(inRange == 3 || inRange == 4) << inRange;
        // Nothing satisfies it: still some element after the tries run out.
        const int any = ListExtensions::GetRandomElement(list, [](int) { return false; });
        EXPECT_GE(any, 0);
        EXPECT_LE(any, 9);
    }
    // With uniform draws, the odds of one given element staying unseen after 300 picks are
    // 0.9^300, about 2e-14.
    std::vector<bool> seen(list.size());
    for (int i = 0; i < 300; ++i) seen[static_cast<size_t>(ListExtensions::GetRandomElement(list))] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));

    EXPECT_EQ(ListExtensions::GetRandomElement(std::vector<std::string*>{}), nullptr);
    EXPECT_EQ(ListExtensions::GetRandomElement(list, 8, 3), 0);  // empty range: the default value
}

TEST(ListExtensions, ShuffleIsARepeatablePermutation) {
    std::vector<int> original(20);
    for (int i = 0; i < 20; ++i) original[static_cast<size_t>(i)] = i;
    Engine::Random::Seed(1);
    std::vector<int> first = original;
    ListExtensions::Shuffle(first);
    // The second shuffle needs the same seed again, or it would continue the first one's random
    // sequence.
    Engine::Random::Seed(1);
    std::vector<int> second = original;
    ListExtensions::Shuffle(second);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, original);
    // Sorting back to the original shows that no element was lost or duplicated.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, original);

    std::vector<int> one{42};
    ListExtensions::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{42});
}

TEST(ListExtensions, TryGetValueChecksBounds) {
    const std::vector<int> list{4, 5};
    int value = -1;
    EXPECT_TRUE(ListExtensions::TryGetValue(list, 1, value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(ListExtensions::TryGetValue(list, 2, value));
    EXPECT_EQ(value, 0);
    // Reset, so that the zero left by the previous failure cannot satisfy the next check.
    value = -1;
    EXPECT_FALSE(ListExtensions::TryGetValue(list, -1, value));
    EXPECT_EQ(value, 0);
}
