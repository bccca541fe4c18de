#pragma once
// Helpers over std::vector, for lists of values and of pointers (raw or shared). Random
// picks come from Engine::Random::Default(). Where a pick or look-up has nothing to return it
// gives a default value (nullptr for pointers) instead of reading out of range.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace Game::Scripts::Helpers {

class ListExtensions {
public:
    // Runs action on every element in order and returns the same list. The action must not
    // add or remove elements.
    template <typename T, typename Action>
    static std::vector<T>& ForEach(std::vector<T>& source, Action&& action) {
        for (size_t i = 0; i < source.size(); ++i) action(source[i]);
        return source;
    }
    template <typename T, typename Action>
    static std::vector<T>& Invoke(std::vector<T>& list, Action&& invoker) {
        return ForEach(list, std::forward<Action>(invoker));
    }

    // In place: element i swaps with one drawn from [i, count), for i = 0 .. count - 2.
    template <typename T>
    static void Shuffle(std::vector<T>& ts) {
        const int count = static_cast<int>(ts.size());
        for (int i = 0; i < count - 1; ++i) {
            const int j = Engine::Random::Default().Range(i, count);
            std::swap(ts[static_cast<size_t>(i)], ts[static_cast<size_t>(j)]);
        }
    }

    // Index of the first element that is the very same object as o: for pointer elements the
    // same address, for value elements o must be that element itself (equal values elsewhere do
    // not count). -1 when absent.
    template <typename T, typename U>
    static int IndexOf(const std::vector<T>& ts, const U& o) {
        for (size_t i = 0; i < ts.size(); ++i)
            if (SameObject(ts[i], o)) return static_cast<int>(i);
        return -1;
    }

    // A uniformly random element; the default value for an empty list.
    template <typename T>
    static T GetRandomElement(const std::vector<T>& ts) {
        return GetRandomElement(ts, 0, static_cast<int>(ts.size()));
    }
    // Up to 100 random tries for an element that satisfies predicate, then any random element.
    template <typename T, typename Predicate>
    static T GetRandomElement(const std::vector<T>& ts, Predicate&& predicate) {
        return GetRandomElement(ts, 0, static_cast<int>(ts.size()), std::forward<Predicate>(predicate));
    }
    // The same with the index drawn from [startIndex, endIndex), clipped to the list.
    template <typename T>
    static T GetRandomElement(const std::vector<T>& ts, int startIndex, int endIndex) {
        return GetRandomElement(ts, startIndex, endIndex, [](const T&) { return true; });
    }
    template <typename T, typename Predicate>
    static T GetRandomElement(const std::vector<T>& ts, int startIndex, int endIndex, Predicate&& predicate) {
        startIndex = std::max(startIndex, 0);
        endIndex = std::min(endIndex, static_cast<int>(ts.size()));
        if (endIndex <= startIndex) return T{};
        auto& source = Engine::Random::Default();
        for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
            const T& candidate = ts[static_cast<size_t>(source.Range(startIndex, endIndex))];
            if (predicate(candidate)) return candidate;
        }
        return ts[static_cast<size_t>(source.Range(startIndex, endIndex))];
    }

    // The elements at indices startIndex .. endIndex - 1 (the second number is an end index,
    // not a count), clipped to the list.
    template <typename T>
    static std::vector<T> Subset(const std::vector<T>& ts, int startIndex, int endIndex) {
        startIndex = std::max(startIndex, 0);
        endIndex = std::min(endIndex, static_cast<int>(ts.size()));
        if (endIndex <= startIndex) return {};
        return std::vector<T>(ts.begin() + startIndex, ts.begin() + endIndex);
    }

    // True with the element when 0 <= index < count; false with the default value otherwise.
    template <typename T>
    static bool TryGetValue(const std::vector<T>& ts, int index, T& value) {
        if (index >= 0 && index < static_cast<int>(ts.size())) {
            value = ts[static_cast<size_t>(index)];
            return true;
        }
        value = T{};
        return false;
    }

private:
    static constexpr int MaxAttempts = 100;

    template <typename T, typename U>
    static bool SameObject(T* const& element, U* const& o) {
        return static_cast<const void*>(element) == static_cast<const void*>(o);
    }
    template <typename T, typename U>
    static bool SameObject(const std::shared_ptr<T>& element, const U& o) {
        if constexpr (requires { o.get(); })
            return static_cast<const void*>(element.get()) == static_cast<const void*>(o.get());
        else
            return static_cast<const void*>(element.get()) == static_cast<const void*>(o);
    }
    template <typename T, typename U>
    requires(!std::is_pointer_v<T>) static bool SameObject(const T& element, const U& o) {
        return static_cast<const void*>(std::addressof(element)) == static_cast<const void*>(std::addressof(o));
    }
};

}  // namespace Game::Scripts::Helpers
