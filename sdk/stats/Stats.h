#pragma once
// Stat models: named, typed, range-limited values. A stat can only be read and written with
// its own value type; any other type fails with StatTypeError (an invalid cast).

#include <cstdint>
#include <limits>
#include <type_traits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/events/Event.h"

namespace Solvane::Plugins::SolStats::Models {

// Invalid cast: a stat read or written with a type other than its own.
class StatTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A date-time as 100 ns ticks since 0001-01-01 00:00:00.
struct DateTime {
    int64_t Ticks = 0;
    static constexpr int64_t MinTicks = 0;
    static constexpr int64_t MaxTicks = 3155378975999999999LL;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The stat kind of each value type: `Type` is the stat class; `Argument`, where present, is
// what Set takes instead of the value type itself.
template <class T>
struct StatFor;

namespace Detail {
template <class T>
struct ArgumentOf {
    using Type = T;
};
template <class T>
requires requires { typename StatFor<T>::Argument; }
struct ArgumentOf<T> {
    using Type = typename StatFor<T>::Argument;
};
}  // namespace Detail

template <class T>
using StatArgument = typename Detail::ArgumentOf<T>::Type;

class BaseStat {
public:
    virtual ~BaseStat() = default;

    Engine::Event<> Changed;

    [[nodiscard]] bool IsDirty() const { return _isDirty; }
    // Setting true raises Changed; setting false raises nothing.
    void SetIsDirty(bool dirty) {
        _isDirty = dirty;
        if (dirty) Changed.Raise();
    }
    // Clears the flag without any event (after a save).
    void ClearDirty() { _isDirty = false; }

    [[nodiscard]] virtual std::type_index GetStatType() const = 0;
    [[nodiscard]] virtual std::string TypeName() const = 0;
    void ValidateType(std::type_index type) const {
        if (type != GetStatType())
            throw StatTypeError("Invalid cast: stat of type " + TypeName() + " used with another type");
    }

    // The value as T: a copy for the scalar kinds, the live collection for lists and
    // dictionaries, the live model for objects (see StatFor).
    template <class T>
    [[nodiscard]] decltype(auto) Get();
    template <class T>
    bool Set(const StatArgument<T>& value);

protected:
    // The base set only marks the stat dirty.
    bool MarkChanged() {
        SetIsDirty(true);
        return true;
    }

private:
    bool _isDirty = false;
};

class BoolStat final : public BaseStat {
public:
    explicit BoolStat(bool current) : Current(current) {}
    bool Current;
    std::type_index GetStatType() const override { return typeid(bool); }
    std::string TypeName() const override { return "Boolean"; }
    bool SetValue(bool value) {
        if (value == Current) return false;
        Current = value;
        return MarkChanged();
    }
};

template <class V, const char* Name>
class RangedStat : public BaseStat {
public:
    RangedStat(V min, V max) : Min(min), Max(max), Current(min) {}
    RangedStat(V min, V max, V current) : Min(min), Max(max), Current(current) {}  // not clamped
    V Min, Max, Current;
    std::type_index GetStatType() const override { return typeid(V); }
    std::string TypeName() const override { return Name; }
    bool SetValue(V value) {
        const V clamped = value < Min ? Min : (value > Max ? Max : value);
        if (!Differs(clamped)) return false;
        Current = clamped;
        return MarkChanged();
    }

private:
    bool Differs(V clamped) const {
        if constexpr (std::is_floating_point_v<V>) {
            const V diff = clamped > Current ? clamped - Current : Current - clamped;
            return diff >= std::numeric_limits<V>::denorm_min();
        } else {
            return clamped != Current;
        }
    }
};

inline constexpr char IntName[] = "Int32";
inline constexpr char FloatName[] = "Single";
inline constexpr char LongName[] = "Int64";
using IntStat = RangedStat<int32_t, IntName>;
using FloatStat = RangedStat<float, FloatName>;
using LongStat = RangedStat<int64_t, LongName>;

class DateStat final : public BaseStat {
public:
    DateStat() : Current{DateTime::MinTicks} {}
    explicit DateStat(DateTime current) : Current(current) {}
    const DateTime Min{DateTime::MinTicks};
    const DateTime Max{DateTime::MaxTicks};
    DateTime Current;
    std::type_index GetStatType() const override { return typeid(DateTime); }
    std::string TypeName() const override { return "DateTime"; }
    bool SetValue(DateTime value) {
        const int64_t t = value.Ticks < Min.Ticks ? Min.Ticks : (value.Ticks > Max.Ticks ? Max.Ticks : value.Ticks);
        if (t == Current.Ticks) return false;
        Current = DateTime{t};
        return MarkChanged();
    }
};

class StringStat : public BaseStat {
public:
    explicit StringStat(std::string current) : Current(std::move(current)) {}
    std::string Current;
    std::type_index GetStatType() const override { return typeid(std::string); }
    std::string TypeName() const override { return "String"; }
    virtual bool SetValue(const std::string& value) {
        if (value == Current) return false;
        Current = value;
        return MarkChanged();
    }
    // Rebuilds a structured stat from stored text; nothing for a plain string.
    virtual void Reconstruct(const std::string& /*value*/) {}
    // True for the kinds whose value lives in JSON text (lists, dictionaries, objects).
    [[nodiscard]] virtual bool IsStructured() const { return false; }
};

// Error of GetMin/GetMax for a type that is not numeric.
class CustomStatException : public std::runtime_error {
public:
    explicit CustomStatException(const std::string& typeName)
        : std::runtime_error("Given Type: " + typeName + " is NOT numerical") {}
};

template <>
struct StatFor<bool> {
    using Type = BoolStat;
};
template <>
struct StatFor<int32_t> {
    using Type = IntStat;
};
template <>
struct StatFor<float> {
    using Type = FloatStat;
};
template <>
struct StatFor<int64_t> {
    using Type = LongStat;
};
template <>
struct StatFor<DateTime> {
    using Type = DateStat;
};
template <>
struct StatFor<std::string> {
    using Type = StringStat;
};

// Structured kinds hand out their live value through Value() and take a new one through
// Assign(); the scalar kinds copy Current and take SetValue().
template <class T>
decltype(auto) BaseStat::Get() {
    ValidateType(typeid(T));
    auto& stat = static_cast<typename StatFor<T>::Type&>(*this);
    if constexpr (requires { stat.Value(); })
        return stat.Value();
    else
        return T(stat.Current);
}

template <class T>
bool BaseStat::Set(const StatArgument<T>& value) {
    ValidateType(typeid(T));
    auto& stat = static_cast<typename StatFor<T>::Type&>(*this);
    if constexpr (requires { stat.Assign(value); })
        return stat.Assign(value);
    else
        return stat.SetValue(value);
}

// The table of stats, in declaration order; entries are replaced in place as values load.
class StatTable {
public:
    using Entry = std::pair<std::string, std::shared_ptr<BaseStat>>;
    StatTable() = default;
    StatTable(std::initializer_list<Entry> entries) : _entries(entries) {}

    [[nodiscard]] std::shared_ptr<BaseStat> Find(std::string_view key) const {
        for (const auto& [k, stat] : _entries)
            if (k == key) return stat;
        return nullptr;
    }
    [[nodiscard]] bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    void Replace(std::string_view key, std::shared_ptr<BaseStat> stat) {
        for (auto& [k, s] : _entries)
            if (k == key) s = std::move(stat);
    }
    void Add(std::string key, std::shared_ptr<BaseStat> stat) {
        _entries.emplace_back(std::move(key), std::move(stat));
    }
    [[nodiscard]] std::shared_ptr<BaseStat> operator[](std::string_view key) const { return Find(key); }
    [[nodiscard]] const std::vector<Entry>& Entries() const { return _entries; }
    [[nodiscard]] std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& entry : _entries) keys.push_back(entry.first);
        return keys;
    }

private:
    std::vector<Entry> _entries;
};

}  // namespace Solvane::Plugins::SolStats::Models
