#pragma once
// The engine's JSON writer and reader for plain records.
//
// A record lists its serialized fields once, inside its own body (private fields work too):
//
//     struct PlayerProgress {
//         std::string level;
//         std::int64_t startedAt = 0;
//         std::vector<Attempt> attempts;   // Attempt is a record as well
//         ENGINE_JSON_RECORD(PlayerProgress, level, startedAt, attempts)
//     };
//
//     std::string text = Engine::ToJson(progress);      // {"level":"3","startedAt":17,"attempts":[]}
//     PlayerProgress back;
//     if (!Engine::FromJson(text, back)) { ... }         // false: logged, `back` untouched
//
// Output is compact (no spaces), member names are the field names, members in declared order.
// Field kinds: bool, integers, floating point, enumerations (as their integer values),
// std::string, std::vector, std::optional (none is null), nested records, and any type with a
// JsonAdapter specialization. A record subclass that adds fields uses
// ENGINE_JSON_RECORD_DERIVED(Type, Base, fields...); one that adds none needs no macro.
//
// Serialization callbacks: a record with a public `void OnBeforeSerialize()` has it called just
// before its fields are written, and one with `void OnAfterDeserialize()` just after its fields
// were read; nested records get theirs too (the outer record's OnBeforeSerialize runs before its
// fields, hence before the nested ones').
//
// Reading overwrites: members missing from the text keep the values the target had (its
// defaults, for a fresh object); unknown members are ignored. Malformed text, a member of the
// wrong kind or a number out of its field's range makes FromJson log an error naming the member
// and return false, leaving the target as it was.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/serialize/JsonRecordFields.h"

namespace Engine {

// Member order is kept as declared.
using OrderedJson = nlohmann::ordered_json;

// Extension point for field types that are neither records nor built-in kinds (math vectors,
// say). A specialization provides
//     static void Write(OrderedJson& out, const T& value);
//     static bool Read(const OrderedJson& in, T& value, std::string& problem);  // problem: what was wrong
template <class T, class Enable = void>
struct JsonAdapter {};

namespace JsonDetail {

// Poison pill: the field visitors of records are found only by argument-dependent look-up.
void EngineJsonVisitFields() = delete;
void EngineJsonRecordName() = delete;

struct IgnoreFields {
    template <class Field>
    void operator()(const char*, Field&) const noexcept {}
};

template <class T>
concept Record = requires(T& value) {
    EngineJsonVisitFields(value, IgnoreFields{});
};

template <class T>
concept HasAdapter = requires(OrderedJson& out, const OrderedJson& in, T& value, std::string& problem) {
    JsonAdapter<T>::Write(out, std::as_const(value));
    { JsonAdapter<T>::Read(in, value, problem) } -> std::same_as<bool>;
};

template <class T>
concept HasOnBeforeSerialize = requires(T& value) {
    value.OnBeforeSerialize();
};
template <class T>
concept HasOnAfterDeserialize = requires(T& value) {
    value.OnAfterDeserialize();
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool AlwaysFalse = false;

template <class T>
std::string RecordName() {
    if constexpr (Record<T>)
        return std::string(EngineJsonRecordName(static_cast<const T*>(nullptr)));
    else
        return "the value";
}

// ---- writing

template <class T>
void WriteValue(OrderedJson& out, T& value);

template <class T>
void WriteRecord(OrderedJson& out, T& record) {
    if constexpr (HasOnBeforeSerialize<T>) record.OnBeforeSerialize();
    out = OrderedJson::object();
    EngineJsonVisitFields(record, [&out](const char* name, auto& field) { WriteValue(out[name], field); });
}

template <class T>
void WriteValue(OrderedJson& out, T& value) {
    using U = std::remove_cv_t<T>;
    if constexpr (HasAdapter<U>) {
        JsonAdapter<U>::Write(out, value);
    } else if constexpr (std::is_arithmetic_v<U> || std::is_same_v<U, std::string>) {
        out = value;
    } else if constexpr (std::is_enum_v<U>) {
        out = static_cast<std::underlying_type_t<U>>(value);
    } else if constexpr (IsOptional<U>::value) {
        if (value)
            WriteValue(out, *value);
        else
            out = nullptr;
    } else if constexpr (IsVector<U>::value) {
        out = OrderedJson::array();
        out.get_ref<OrderedJson::array_t&>().reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            OrderedJson element;
            if constexpr (std::is_same_v<typename U::value_type, bool>) {
                element = static_cast<bool>(value[i]);
            } else {
                WriteValue(element, value[i]);
            }
            out.push_back(std::move(element));
        }
    } else if constexpr (Record<U>) {
        WriteRecord(out, value);
    } else {
        static_assert(AlwaysFalse<U>,
                      "This type cannot be written as JSON: declare it with ENGINE_JSON_RECORD "
                      "or specialize Engine::JsonAdapter for it");
    }
}

// ---- reading

struct ReadContext {
    std::string path;  // member path of the value being read ("m_values[2].data")
    std::string problem;  // set on the first failure
};

inline bool Fail(ReadContext& context, const std::string& what) {
    context.problem = (context.path.empty() ? std::string("the text") : "member \"" + context.path + "\"") + " " + what;
    return false;
}

inline bool WrongKind(ReadContext& context, const char* expected, const OrderedJson& in) {
    return Fail(context, std::string("must be ") + expected + ", found " + in.type_name());
}

template <class T>
bool ReadInteger(const OrderedJson& in, T& value, ReadContext& context) {
    using Limits = std::numeric_limits<T>;
    if (in.is_number_unsigned()) {
        const auto number = in.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(Limits::max()))
            return Fail(context, "holds " + std::to_string(number) + ", beyond the range of its field");
        value = static_cast<T>(number);
        return true;
    }
    if (in.is_number_integer()) {
        const auto number = in.get<std::int64_t>();
        const bool fits = Limits::is_signed ? number >= static_cast<std::int64_t>(Limits::min()) &&
                                                  number <= static_cast<std::int64_t>(Limits::max())
                                            : number >= 0 && static_cast<std::uint64_t>(number) <=
                                                                 static_cast<std::uint64_t>(Limits::max());
        if (!fits) return Fail(context, "holds " + std::to_string(number) + ", beyond the range of its field");
        value = static_cast<T>(number);
        return true;
    }
    if (in.is_number_float()) {
        // A whole number written with a fraction (3.0) is accepted; 3.5 is not.
        const double number = in.get<double>();
        if (std::trunc(number) != number || std::abs(number) >= 9.2233720368547758e18)
            return Fail(context, "must be a whole number in the range of its field, found " + in.dump());
        OrderedJson whole = static_cast<std::int64_t>(number);
        return ReadInteger(whole, value, context);
    }
    return WrongKind(context, "a whole number", in);
}

template <class T>
bool ReadValue(const OrderedJson& in, T& value, ReadContext& context);

template <class T>
bool ReadRecord(const OrderedJson& in, T& record, ReadContext& context) {
    if (!in.is_object()) return WrongKind(context, "an object", in);
    bool ok = true;
    EngineJsonVisitFields(record, [&](const char* name, auto& field) {
        if (!ok) return;
        const auto member = in.find(name);
        if (member == in.end()) return;
        const std::size_t pathLength = context.path.size();
        if (!context.path.empty()) context.path += '.';
        context.path += name;
        ok = ReadValue(*member, field, context);
        if (ok) context.path.resize(pathLength);
    });
    if (!ok) return false;
    if constexpr (HasOnAfterDeserialize<T>) record.OnAfterDeserialize();
    return true;
}

template <class T>
bool ReadValue(const OrderedJson& in, T& value, ReadContext& context) {
    static_assert(!std::is_const_v<T>, "A const field cannot be read from JSON");
    if constexpr (HasAdapter<T>) {
        std::string problem;
        if (JsonAdapter<T>::Read(in, value, problem)) return true;
        return Fail(context, problem.empty() ? std::string("cannot be read") : problem);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_boolean()) return WrongKind(context, "true or false", in);
        value = in.get<bool>();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> number{};
        if (!ReadInteger(in, number, context)) return false;
        value = static_cast<T>(number);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return ReadInteger(in, value, context);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!in.is_number()) return WrongKind(context, "a number", in);
        value = static_cast<T>(in.get<double>());
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!in.is_string()) return WrongKind(context, "a string", in);
        value = in.get_ref<const std::string&>();
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            value.reset();
            return true;
        }
        if (!value) value.emplace();
        return ReadValue(in, *value, context);
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) return WrongKind(context, "an array", in);
        T elements;
        elements.reserve(in.size());
        const std::size_t pathLength = context.path.size();
        for (std::size_t i = 0; i < in.size(); ++i) {
            context.path += '[' + std::to_string(i) + ']';
            typename T::value_type element{};
            if (!ReadValue(in[i], element, context)) return false;
            elements.push_back(std::move(element));
            context.path.resize(pathLength);
        }
        value = std::move(elements);
        return true;
    } else if constexpr (Record<T>) {
        return ReadRecord(in, value, context);
    } else {
        static_assert(AlwaysFalse<T>,
                      "This type cannot be read from JSON: declare it with ENGINE_JSON_RECORD "
                      "or specialize Engine::JsonAdapter for it");
    }
}

}  // namespace JsonDetail

// The JSON tree of a value. Runs OnBeforeSerialize on the value and its nested records in place.
template <class T>
OrderedJson ToJsonValue(T& value) {
    OrderedJson out;
    JsonDetail::WriteValue(out, value);
    return out;
}

// The compact JSON text of a value. Runs OnBeforeSerialize on the value and its nested records
// in place, so their serialized mirrors stay set afterwards.
template <class T>
std::string ToJson(T& value) {
    // Invalid UTF-8 in strings is written as U+FFFD rather than failing the whole write.
    return ToJsonValue(value).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// The compact JSON text of a value that may not change: the callbacks run on a copy.
template <class T>
std::string ToJson(const T& value) {
    T copy(value);
    return ToJson(copy);
}

// Reads a JSON tree into `out`; on failure logs an error naming the member and the problem and
// leaves `out` untouched.
template <class T>
bool FromJsonValue(const OrderedJson& json, T& out) {
    T result(out);
    JsonDetail::ReadContext context;
    if (!JsonDetail::ReadValue(json, result, context)) {
        Log::Error("Cannot read " + JsonDetail::RecordName<T>() + " from JSON: " + context.problem +
                   "; fix the text or the field's type");
        return false;
    }
    out = std::move(result);
    return true;
}

// Parses JSON text and reads it into `out`; false (and an error logged) for malformed text or
// a member of the wrong kind, with `out` untouched.
template <class T>
bool FromJson(std::string_view text, T& out) {
    OrderedJson json;
    try {
        json = OrderedJson::parse(text.begin(), text.end());
    } catch (const OrderedJson::exception& error) {
        Log::Error("Cannot read " + JsonDetail::RecordName<T>() + " from JSON: the text is malformed (" + error.what() +
                   "); pass complete JSON text such as ToJson writes");
        return false;
    }
    return FromJsonValue(json, out);
}

}  // namespace Engine
