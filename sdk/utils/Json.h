#pragma once
// Lenient JSON reader for tracker responses and the remote settings text.
//
// It turns UTF-8 JSON text into a tree of dynamically typed values. It accepts some text that
// strict JSON forbids (optional and repeated commas, unquoted garbage becomes none), returns
// none for some malformed text and raises JsonParseError for other malformed text: the empty
// text, text that ends where a character must still be examined (inside an object or array),
// a bad \u escape, nesting deeper than Json::MaxDepth, and text of 4 GiB or more. There is no
// writer.
//
// Numbers without a full stop arrive as 64-bit integers, numbers with one as doubles. Strings
// are UTF-8; \u escapes are UTF-16 code units, so a surrogate pair becomes one code point and
// a lone surrogate becomes U+FFFD.
//
//     JsonValue root = Json::Deserialize(text);
//     if (const JsonObject* response = root.TryGetObject()) {
//         std::int64_t id = response->TryGetInt("player_id").value_or(0);
//     }
//
// Ownership. A tree read from text lives in a few large blocks owned by its root value: the
// reader allocates nothing per value, and freeing the root frees the whole tree at once. Such a
// tree is read-only: JsonValue hands out only const access to what it holds, so nothing inside a
// document can be changed or moved out of it, only copied. A copy (of the root or of any part)
// is a tree of its own that owns each of its strings and containers. Arrays and objects built
// by hand (JsonArray, JsonObject) are ordinary containers that can be edited, then stored in a
// JsonValue. Moving a root (or returning it) is a 16-byte copy.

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

namespace CobaltUtils {

class JsonValue;
class JsonArray;
class JsonObject;

// The kinds a value can have.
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

namespace Detail {
class JsonParser;
// The storage code JsonArray and JsonObject share (Json.cpp).
template <class Container>
struct JsonBlock;

// Where the bytes of a string, array or object live.
enum class JsonStorage : std::uint8_t {
    Inline,  // nowhere else: scalars, empty strings, empty containers
    Heap,  // an allocation of the value's own, freed with it (built by hand or copied)
    Arena,  // inside the blocks of a read document, freed with the document's root
    ArenaRoot,  // the root of a read document: its blocks are freed with it
};

// The leading fields of every representation of a value (kept first so that the kind can be read
// whichever representation is active).
struct JsonHeader {
    std::uint32_t size;  // bytes of a string, elements of an array, members of an object
    JsonType type;
    JsonStorage storage;
    std::uint16_t unused;
};
}  // namespace Detail

// An ordered list of values; elements may be none. The members follow std::vector's names (it
// replaced one) and iterators are plain pointers.
class JsonArray {
public:
    using value_type = JsonValue;
    using size_type = std::size_t;
    using iterator = JsonValue*;
    using const_iterator = const JsonValue*;

    JsonArray() noexcept = default;
    JsonArray(std::initializer_list<JsonValue> values);
    JsonArray(const JsonArray& other);
    JsonArray(JsonArray&& other) noexcept;
    JsonArray& operator=(const JsonArray& other);
    JsonArray& operator=(JsonArray&& other) noexcept;
    ~JsonArray();

    [[nodiscard]] std::size_t size() const noexcept { return _header.size; }
    [[nodiscard]] bool empty() const noexcept { return _header.size == 0; }
    [[nodiscard]] const JsonValue& operator[](std::size_t index) const noexcept;
    [[nodiscard]] JsonValue& operator[](std::size_t index) noexcept;
    // Throws std::out_of_range naming the index and the size.
    [[nodiscard]] const JsonValue& at(std::size_t index) const;
    [[nodiscard]] JsonValue& at(std::size_t index);
    [[nodiscard]] const JsonValue& front() const noexcept { return (*this)[0]; }
    [[nodiscard]] const JsonValue& back() const noexcept { return (*this)[size() - 1]; }
    [[nodiscard]] const JsonValue* begin() const noexcept { return _items; }
    [[nodiscard]] const JsonValue* end() const noexcept;
    [[nodiscard]] JsonValue* begin() noexcept { return _items; }
    [[nodiscard]] JsonValue* end() noexcept;

    void reserve(std::size_t count);
    void push_back(const JsonValue& value);
    void push_back(JsonValue&& value);
    template <class... Args>
    JsonValue& emplace_back(Args&&... args);
    void pop_back();
    void clear() noexcept;

    friend bool operator==(const JsonArray& a, const JsonArray& b) noexcept;

private:
    friend class JsonValue;
    friend class Detail::JsonParser;
    friend struct Detail::JsonBlock<JsonArray>;

    // Makes room for one more element and returns its (unconstructed) place.
    JsonValue* AppendSlot();

    Detail::JsonHeader _header{0, JsonType::Array, Detail::JsonStorage::Inline, 0};
    JsonValue* _items = nullptr;
};

// A map from string keys to values. Members keep the position of the first occurrence of their
// key; setting an existing key replaces its value. Lookups compare keys one by one, which beats
// hashing for the dozen members a tracker response has. Members are read through const
// iterators only: a key is changed by Remove and Set.
class JsonObject {
public:
    struct Member;  // { std::string_view first; JsonValue second; }, defined below JsonValue
    using const_iterator = const Member*;

    JsonObject() noexcept = default;
    // Later duplicates of a key replace the value of the first.
    JsonObject(std::initializer_list<Member> members);
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    [[nodiscard]] std::size_t Size() const noexcept { return _header.size; }
    [[nodiscard]] bool Empty() const noexcept { return _header.size == 0; }
    void Reserve(std::size_t count);
    void Clear() noexcept;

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
    JsonValue& Set(std::string_view key, JsonValue value);
    bool Remove(std::string_view key);

    // Typed look-ups: nothing (nullptr) when the key is missing or holds another kind.
    [[nodiscard]] std::optional<bool> TryGetBool(std::string_view key) const noexcept;
    [[nodiscard]] std::optional<std::int64_t> TryGetInt(std::string_view key) const noexcept;
    [[nodiscard]] std::optional<double> TryGetDouble(std::string_view key) const noexcept;
    // An integer or a double, as a double.
    [[nodiscard]] std::optional<double> TryGetNumber(std::string_view key) const noexcept;
    [[nodiscard]] std::optional<std::string_view> TryGetString(std::string_view key) const noexcept;
    [[nodiscard]] const JsonArray* TryGetArray(std::string_view key) const noexcept;
    [[nodiscard]] const JsonObject* TryGetObject(std::string_view key) const noexcept;

    [[nodiscard]] const Member* begin() const noexcept { return _members; }
    [[nodiscard]] const Member* end() const noexcept;

    // Equal when both hold the same keys with equal values, whatever the member order.
    friend bool operator==(const JsonObject& a, const JsonObject& b) noexcept;

private:
    friend class JsonValue;
    friend class Detail::JsonParser;
    friend struct Detail::JsonBlock<JsonObject>;

    Detail::JsonHeader _header{0, JsonType::Object, Detail::JsonStorage::Inline, 0};
    Member* _members = nullptr;
};

// One value: none, bool, 64-bit integer, double, string, array or object; 16 bytes.
class JsonValue {
public:
    JsonValue() noexcept : _scalar{} {}
    JsonValue(std::nullptr_t) noexcept : _scalar{} {}
    JsonValue(bool value) noexcept : _scalar{Header(JsonType::Bool), {}} { _scalar.boolean = value; }
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonValue(T value)
    noexcept : _scalar{Header(JsonType::Int), {}} { _scalar.integer = static_cast<std::int64_t>(value); }
    JsonValue(double value) noexcept : _scalar{Header(JsonType::Double), {}} { _scalar.number = value; }
    // Strings are copied. Throws std::length_error for 4 GiB or more.
    JsonValue(std::string_view value);
    JsonValue(const std::string& value) : JsonValue(std::string_view(value)) {}
    JsonValue(const char* value) : JsonValue(std::string_view(value)) {}
    // Other pointers would silently read as bool.
    template <class T>
    requires(!std::same_as<std::remove_cv_t<T>, char>) JsonValue(T*)
    = delete;
    JsonValue(JsonArray value) noexcept : _array(std::move(value)) {}
    JsonValue(JsonObject value) noexcept : _object(std::move(value)) {}

    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    [[nodiscard]] JsonType Type() const noexcept { return _scalar.header.type; }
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
    // Valid as long as this value (or the document it belongs to) lives.
    [[nodiscard]] std::string_view AsString() const;
    [[nodiscard]] const JsonArray& AsArray() const;
    [[nodiscard]] const JsonObject& AsObject() const;

    // Lenient accessors: nothing (nullptr) when the value has another kind.
    [[nodiscard]] std::optional<bool> TryGetBool() const noexcept;
    [[nodiscard]] std::optional<std::int64_t> TryGetInt() const noexcept;
    [[nodiscard]] std::optional<double> TryGetDouble() const noexcept;
    [[nodiscard]] std::optional<double> TryGetNumber() const noexcept;
    [[nodiscard]] std::optional<std::string_view> TryGetString() const noexcept;
    [[nodiscard]] const JsonArray* TryGetArray() const noexcept { return IsArray() ? &_array : nullptr; }
    [[nodiscard]] const JsonObject* TryGetObject() const noexcept { return IsObject() ? &_object : nullptr; }

    // Path-style reads that never throw: a member of an object or an element of an array, or a
    // none value when this is not an object / array or the key / index is missing.
    //     root["settings"]["quality"].TryGetInt()
    [[nodiscard]] const JsonValue& operator[](std::string_view key) const noexcept;
    [[nodiscard]] const JsonValue& operator[](std::size_t index) const noexcept;

    // Same kind and equal content (an integer never equals a double).
    friend bool operator==(const JsonValue& a, const JsonValue& b) noexcept;

    // The shared none value returned by the lenient look-ups.
    static const JsonValue& NoneValue() noexcept;

private:
    friend class JsonArray;
    friend class JsonObject;
    friend class Detail::JsonParser;

    // None, bool, integer, double and string.
    struct Scalar {
        Detail::JsonHeader header;
        union {
            bool boolean;
            std::int64_t integer;
            double number;
            const char* chars;
        };
    };

    static constexpr Detail::JsonHeader Header(JsonType type) noexcept {
        return {0, type, Detail::JsonStorage::Inline, 0};
    }
    void InitString(std::string_view value);
    // The representation as it is, without copying what it points to: moves, and the reader.
    void CopyBitsFrom(const JsonValue& other) noexcept;
    void Release() noexcept;

    // All three start with a JsonHeader, so Type() may read it through _scalar whichever is active.
    union {
        Scalar _scalar;
        JsonArray _array;
        JsonObject _object;
    };
};

struct JsonObject::Member {
    std::string_view first;
    JsonValue second;
};

static_assert(sizeof(JsonValue) == 16, "JsonValue is meant to be two words");
static_assert(sizeof(JsonObject::Member) == sizeof(std::string_view) + sizeof(JsonValue),
              "a member is a key view and a value");

inline const JsonValue& JsonArray::operator[](std::size_t index) const noexcept { return _items[index]; }
inline JsonValue& JsonArray::operator[](std::size_t index) noexcept { return _items[index]; }
inline const JsonValue* JsonArray::end() const noexcept { return _items + _header.size; }
inline JsonValue* JsonArray::end() noexcept { return _items + _header.size; }
inline const JsonObject::Member* JsonObject::end() const noexcept { return _members + _header.size; }

template <class... Args>
JsonValue& JsonArray::emplace_back(Args&&... args) {
    JsonValue value(std::forward<Args>(args)...);
    JsonValue* slot = AppendSlot();
    ::new (static_cast<void*>(slot)) JsonValue(std::move(value));
    ++_header.size;
    return *slot;
}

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
