#pragma once
// Lenient JSON reader for tracker responses and the remote settings text.
//
// It turns UTF-8 JSON text into a tree of dynamically typed values. It accepts some text that
// strict JSON forbids (optional and repeated commas, unquoted garbage becomes none), returns
// none for some malformed text and raises JsonParseError for other malformed text: the empty
// text, text that ends where a character must still be examined (inside an object or array),
// a bad \u escape, and nesting deeper than Json::MaxDepth. There is no writer.
//
// Numbers without a full stop arrive as 64-bit integers, numbers with one as doubles. Strings
// are UTF-8; \u escapes are UTF-16 code units, so a surrogate pair becomes one code point and
// a lone surrogate becomes U+FFFD.
//
//     JsonValue root = Json::Deserialize(text);
//     if (const JsonObject* response = root.TryGetObject()) {
//         std::int64_t id = response->TryGetInt("player_id").value_or(0);
//     }

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace CobaltUtils {

class JsonValue;
class JsonObject;
namespace Detail {
class JsonParser;
}

// An ordered list of values; elements may be none.
using JsonArray = std::vector<JsonValue>;

// The kinds a value can have; the order matches the storage of JsonValue.
enum class JsonType : std::uint8_t { None, Bool, Int, Double, String, Array, Object };

const char* ToString(JsonType type) noexcept;

// Malformed text that the reader refuses (as opposed to malformed text that reads as none).
class JsonParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value read as a kind it does not have (AsInt() on a string, ...): a programming error of the
// caller, who should have tested the kind first.
class JsonTypeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A map from string keys to values. Members keep the position of the first occurrence of their
// key; setting an existing key replaces its value. Lookups compare keys one by one, which beats
// hashing for the dozen members a tracker response has.
class JsonObject {
public:
    using Member = std::pair<std::string, JsonValue>;
    using const_iterator = std::vector<Member>::const_iterator;
    using iterator = std::vector<Member>::iterator;

    JsonObject() = default;
    JsonObject(std::initializer_list<Member> members);

    [[nodiscard]] std::size_t Size() const noexcept { return _members.size(); }
    [[nodiscard]] bool Empty() const noexcept { return _members.empty(); }
    void Reserve(std::size_t count) { _members.reserve(count); }
    void Clear() noexcept { _members.clear(); }

    // nullptr when the key is missing.
    [[nodiscard]] const JsonValue* Find(std::string_view key) const noexcept;
    [[nodiscard]] JsonValue* Find(std::string_view key) noexcept;
    [[nodiscard]] bool Contains(std::string_view key) const noexcept { return Find(key) != nullptr; }
    // Throws std::out_of_range naming the key when it is missing.
    [[nodiscard]] const JsonValue& At(std::string_view key) const;
    [[nodiscard]] JsonValue& At(std::string_view key);
    // The member's value, or a none value when the key is missing.
    [[nodiscard]] const JsonValue& operator[](std::string_view key) const noexcept;

    // Inserts or replaces; returns the stored value.
    JsonValue& Set(std::string key, JsonValue value);
    bool Remove(std::string_view key);

    // Typed look-ups: nothing (nullptr) when the key is missing or holds another kind.
    [[nodiscard]] std::optional<bool> TryGetBool(std::string_view key) const noexcept;
    [[nodiscard]] std::optional<std::int64_t> TryGetInt(std::string_view key) const noexcept;
    [[nodiscard]] std::optional<double> TryGetDouble(std::string_view key) const noexcept;
    // An integer or a double, as a double.
    [[nodiscard]] std::optional<double> TryGetNumber(std::string_view key) const noexcept;
    [[nodiscard]] const std::string* TryGetString(std::string_view key) const noexcept;
    [[nodiscard]] const JsonArray* TryGetArray(std::string_view key) const noexcept;
    [[nodiscard]] const JsonObject* TryGetObject(std::string_view key) const noexcept;

    [[nodiscard]] const_iterator begin() const noexcept { return _members.begin(); }
    [[nodiscard]] const_iterator end() const noexcept { return _members.end(); }
    [[nodiscard]] iterator begin() noexcept { return _members.begin(); }
    [[nodiscard]] iterator end() noexcept { return _members.end(); }

    // Equal when both hold the same keys with equal values, whatever the member order.
    friend bool operator==(const JsonObject& a, const JsonObject& b);

private:
    friend class Detail::JsonParser;
    std::vector<Member> _members;
};

// One parsed value: none, bool, 64-bit integer, double, string, array or object.
class JsonValue {
public:
    JsonValue() noexcept = default;
    JsonValue(std::nullptr_t) noexcept {}
    JsonValue(bool value) noexcept : _data(std::in_place_type<bool>, value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonValue(T value) noexcept : _data(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(value)) {}
    JsonValue(double value) noexcept : _data(std::in_place_type<double>, value) {}
    JsonValue(std::string value) noexcept : _data(std::in_place_type<std::string>, std::move(value)) {}
    JsonValue(std::string_view value) : _data(std::in_place_type<std::string>, value) {}
    JsonValue(const char* value) : _data(std::in_place_type<std::string>, value) {}
    // Other pointers would silently read as bool.
    template <class T>
        requires(!std::same_as<std::remove_cv_t<T>, char>)
    JsonValue(T*) = delete;
    JsonValue(JsonArray value) noexcept : _data(std::in_place_type<JsonArray>, std::move(value)) {}
    JsonValue(JsonObject value) noexcept : _data(std::in_place_type<JsonObject>, std::move(value)) {}

    [[nodiscard]] JsonType Type() const noexcept { return static_cast<JsonType>(_data.index()); }
    [[nodiscard]] bool IsNone() const noexcept { return Type() == JsonType::None; }
    [[nodiscard]] bool IsBool() const noexcept { return Type() == JsonType::Bool; }
    [[nodiscard]] bool IsInt() const noexcept { return Type() == JsonType::Int; }
    [[nodiscard]] bool IsDouble() const noexcept { return Type() == JsonType::Double; }
    [[nodiscard]] bool IsNumber() const noexcept { return IsInt() || IsDouble(); }
    [[nodiscard]] bool IsString() const noexcept { return Type() == JsonType::String; }
    [[nodiscard]] bool IsArray() const noexcept { return Type() == JsonType::Array; }
    [[nodiscard]] bool IsObject() const noexcept { return Type() == JsonType::Object; }

    // Strict accessors: throw JsonTypeError when the value has another kind.
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] std::int64_t AsInt() const;
    [[nodiscard]] double AsDouble() const;
    // An integer or a double, as a double.
    [[nodiscard]] double AsNumber() const;
    [[nodiscard]] const std::string& AsString() const;
    [[nodiscard]] const JsonArray& AsArray() const;
    [[nodiscard]] JsonArray& AsArray();
    [[nodiscard]] const JsonObject& AsObject() const;
    [[nodiscard]] JsonObject& AsObject();

    // Lenient accessors: nothing (nullptr) when the value has another kind.
    [[nodiscard]] std::optional<bool> TryGetBool() const noexcept;
    [[nodiscard]] std::optional<std::int64_t> TryGetInt() const noexcept;
    [[nodiscard]] std::optional<double> TryGetDouble() const noexcept;
    [[nodiscard]] std::optional<double> TryGetNumber() const noexcept;
    [[nodiscard]] const std::string* TryGetString() const noexcept { return std::get_if<std::string>(&_data); }
    [[nodiscard]] const JsonArray* TryGetArray() const noexcept { return std::get_if<JsonArray>(&_data); }
    [[nodiscard]] JsonArray* TryGetArray() noexcept { return std::get_if<JsonArray>(&_data); }
    [[nodiscard]] const JsonObject* TryGetObject() const noexcept { return std::get_if<JsonObject>(&_data); }
    [[nodiscard]] JsonObject* TryGetObject() noexcept { return std::get_if<JsonObject>(&_data); }

    // Path-style reads that never throw: a member of an object or an element of an array, or a
    // none value when this is not an object / array or the key / index is missing.
    //     root["settings"]["quality"].TryGetInt()
    [[nodiscard]] const JsonValue& operator[](std::string_view key) const noexcept;
    [[nodiscard]] const JsonValue& operator[](std::size_t index) const noexcept;

    // Same kind and equal content (an integer never equals a double).
    friend bool operator==(const JsonValue& a, const JsonValue& b) { return a._data == b._data; }

    // The shared none value returned by the lenient look-ups.
    static const JsonValue& NoneValue() noexcept;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, JsonArray, JsonObject> _data;
};

class Json {
public:
    // Deepest nesting of objects and arrays the reader follows; deeper text raises JsonParseError.
    // Tracker responses nest fewer than ten levels; the limit keeps hostile text from exhausting
    // the call stack.
    static constexpr int MaxDepth = 512;

    // Reads one value from the start of the text; text after that value is ignored.
    // None input gives none. Throws JsonParseError for the failures listed at the top of this file.
    static JsonValue Deserialize(std::optional<std::string_view> json);
    static JsonValue Deserialize(std::string_view json);
    static JsonValue Deserialize(const std::string& json) { return Deserialize(std::string_view(json)); }
    static JsonValue Deserialize(const std::optional<std::string>& json);
    // A null pointer is none input.
    static JsonValue Deserialize(const char* json);
};

}  // namespace CobaltUtils
