// The value tree of the JSON reader: JsonValue, JsonArray and JsonObject. The reader itself is in
// JsonReader.cpp.

#include "sdk/utils/Json.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "sdk/utils/JsonArena.h"

namespace CobaltUtils {

using Detail::JsonStorage;

// These names end up in the JsonTypeError texts. The switch has no default, so the last return is
// reached only by a value outside the listed kinds.
const char* ToString(JsonType type) noexcept {
    switch (type) {
        case JsonType::None:
            return "none";
        case JsonType::Bool:
            return "bool";
        case JsonType::Int:
            return "integer";
        case JsonType::Double:
            return "double";
        case JsonType::String:
            return "string";
        case JsonType::Array:
            return "array";
        case JsonType::Object:
            return "object";
    }
    return "?";
}

namespace {

// Sizes are 32-bit: the reader refuses text of 4 GiB or more, so only hand-built values can reach it.
constexpr std::size_t MaxSize = std::numeric_limits<std::uint32_t>::max();

// Guards the narrowing to the 32-bit size in the header: 4294967295 passes, 4294967296 throws
// std::length_error instead of wrapping to 0. `what` names the kind of value in the message.
void CheckSize(std::size_t size, const char* what) {
    if (size > MaxSize) throw std::length_error(std::string("JSON ") + what + " would exceed 4 GiB - 1 entries");
}

// Element blocks of containers start with one word: the capacity of a Heap block, the chunk handle
// of an ArenaRoot block.
constexpr std::size_t BlockPrefixBytes = sizeof(std::uintptr_t);

// Returns raw memory for `capacity` elements, none of them constructed. The result points just
// past the prefix word, so it must go back through FreeHeapBlock and not straight to operator
// delete.
template <class T>
T* AllocateHeapBlock(std::size_t capacity) {
    auto* raw = static_cast<char*>(::operator new(BlockPrefixBytes + capacity * sizeof(T)));
    const auto word = static_cast<std::uintptr_t>(capacity);
    std::memcpy(raw, &word, sizeof word);
    return reinterpret_cast<T*>(raw + BlockPrefixBytes);
}

// Only for items whose block starts with the prefix word, that is Heap and ArenaRoot storage.
// Nested Arena containers and empty ones have no such word to read.
std::uintptr_t BlockPrefix(const void* items) noexcept {
    std::uintptr_t word;
    std::memcpy(&word, static_cast<const char*>(items) - BlockPrefixBytes, sizeof word);
    return word;
}

void FreeHeapBlock(void* items) noexcept { ::operator delete(static_cast<char*>(items) - BlockPrefixBytes); }

// The prefix is a chunk handle here, so a Heap block must not come this way: its capacity would be
// taken for a handle.
void FreeArenaRootBlock(const void* items) noexcept {
    Detail::JsonArena::FreeChunks(reinterpret_cast<Detail::JsonArena::Chunks>(BlockPrefix(items)));
}

// Moves values to new memory without running constructors: a value's bits hold no pointer to
// itself, so they stay valid at any address.
void Relocate(void* to, const void* from, std::size_t bytes) noexcept {
    // memmove rather than memcpy, because JsonObject::Remove shifts members within one block and
    // the two ranges overlap. The source slots must not be destroyed afterwards, as their contents
    // now belong to the new place.
    if (bytes) std::memmove(to, from, bytes);
}

// An owned copy of a key; empty keys own nothing.
std::string_view CopyKey(std::string_view key) {
    if (key.empty()) return {};
    char* chars = new char[key.size()];
    std::memcpy(chars, key.data(), key.size());
    return {chars, key.size()};
}

// Only for keys made by CopyKey. An empty key has a null data pointer there, which delete[]
// accepts.
void FreeKey(std::string_view key) noexcept { delete[] key.data(); }

// Shared by empty strings, so their character pointer is non-null and the text ends in a zero
// without an allocation. It is paired with non-Heap storage, which keeps Release from deleting it.
alignas(8) constexpr char EmptyChars[8] = {};

// Being noreturn, it lets the AsXxx methods end in this call without a return value. AsNumber
// passes Double as the expected kind, so a string read as a number reports "string, not double".
[[noreturn]] void ThrowWrongType(JsonType expected, JsonType actual) {
    throw JsonTypeError(std::string("JSON value is ") + ToString(actual) + ", not " + ToString(expected) +
                        "; test its kind (IsXxx or TryGetXxx) before reading it");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The storage JsonArray and JsonObject share

namespace {
void CopyElement(JsonValue* to, const JsonValue& from) { ::new (static_cast<void*>(to)) JsonValue(from); }
void CopyElement(JsonObject::Member* to, const JsonObject::Member& from) {
    const std::string_view key = CopyKey(from.first);
    try {
        ::new (static_cast<void*>(to)) JsonObject::Member{key, from.second};
    } catch (...) {
        // Copying the value can throw after the key was allocated. No member exists yet that would
        // free the key, so it is freed here.
        FreeKey(key);
        throw;
    }
}
void DestroyElement(JsonValue& value) noexcept { value.~JsonValue(); }
void DestroyElement(JsonObject::Member& member) noexcept {
    // The key is a plain string_view whose destructor frees nothing, so its characters have to be
    // released by hand. This holds for members in Heap blocks, whose keys came from CopyKey.
    FreeKey(member.first);
    member.~Member();
}
}  // namespace

// A container is a header and a pointer to its elements (the values of an array, the members of
// an object); the elements live nowhere (none), in a heap block of the container's own, or inside
// the blocks of a read document.
template <class Container>
struct Detail::JsonBlock {
    static constexpr bool IsArray = std::is_same_v<Container, JsonArray>;
    using Element = std::conditional_t<IsArray, JsonValue, JsonObject::Member>;
    static constexpr JsonType Type = IsArray ? JsonType::Array : JsonType::Object;
    static constexpr const char* What = IsArray ? "array" : "object";
    // The state of a container that owns nothing. Release and TakeFrom put it back together with a
    // null items pointer, and the two must change together.
    static constexpr JsonHeader Empty{0, Type, JsonStorage::Inline, 0};

    explicit JsonBlock(Container& container) : self(container), items(ItemsOf(container)) {}

    static Element*& ItemsOf(Container& container) noexcept {
        if constexpr (IsArray)
            return container._items;
        else
            return container._members;
    }
    static const Element* ItemsOf(const Container& container) noexcept {
        return ItemsOf(const_cast<Container&>(container));
    }

    Container& self;
    Element*& items;  // the container's

    // Into an empty container: a heap block of `other`'s elements, copied (keys included).
    void CopyFrom(const Container& other) {
        // The copy's capacity is exactly the element count, so the next append reallocates. The
        // container is touched only once all the elements are built; if one throws, those already
        // built are destroyed in reverse and the container stays empty.
        const std::size_t count = other._header.size;
        if (count == 0) return;
        Element* block = AllocateHeapBlock<Element>(count);
        std::size_t built = 0;
        try {
            for (; built < count; ++built) CopyElement(block + built, ItemsOf(other)[built]);
        } catch (...) {
            while (built) DestroyElement(block[--built]);
            FreeHeapBlock(block);
            throw;
        }
        self._header = {static_cast<std::uint32_t>(count), Type, JsonStorage::Heap, 0};
        items = block;
    }

    // Into an empty container: `other`'s elements, leaving `other` empty.
    void TakeFrom(Container& other) noexcept {
        // The storage kind travels with the pointer. Heap and ArenaRoot containers hand over their
        // ownership this way, while a nested Arena container still points into its document's
        // blocks after the move, so that document must stay alive.
        self._header = other._header;
        items = ItemsOf(other);
        other._header = Empty;
        ItemsOf(other) = nullptr;
    }

    void MoveAssign(Container& other) noexcept {
        // Without this test a self-move would release the elements and then take over an empty
        // container.
        if (&self == &other) return;
        Release();
        TakeFrom(other);
    }

    void DestroyElements() noexcept {
        for (std::size_t i = 0; i < self._header.size; ++i) DestroyElement(items[i]);
    }

    // Heap elements are destroyed one by one before their block is freed. An ArenaRoot gives back
    // the whole document's chunks at once, and a nested Arena container frees nothing because its
    // root does that. The container is left empty, so a second call is harmless.
    void Release() noexcept {
        switch (self._header.storage) {
            case JsonStorage::Heap:
                DestroyElements();
                FreeHeapBlock(items);
                break;
            case JsonStorage::ArenaRoot:
                FreeArenaRootBlock(items);
                break;
            case JsonStorage::Inline:
            case JsonStorage::Arena:
                break;
        }
        self._header = Empty;
        items = nullptr;
    }

    // For anything but a Heap block the capacity equals the size, which means there is never spare
    // room in a read document.
    [[nodiscard]] std::size_t Capacity() const noexcept {
        return self._header.storage == JsonStorage::Heap ? static_cast<std::size_t>(BlockPrefix(items))
                                                         : self._header.size;
    }

    // A block of the container's own. The elements of a read document are copied first: the
    // document's blocks cannot grow, and the document may be freed before this container.
    void Reallocate(std::size_t capacity) {
        // `capacity` must be at least the current size, since all the elements are carried over;
        // Reserve, MakeOwn and AppendSlot see to that.
        CheckSize(capacity, What);
        if (self._header.storage != JsonStorage::Heap && self._header.size > 0) {
            Container copy(self);
            // The copy is already in a Heap block, so this nested call takes the path below and
            // ends there. Appending to a read array of 5 asks for 10: the copy starts with a block
            // of 5, is relocated to one of 10, then replaces the original.
            JsonBlock(copy).Reallocate(capacity);
            self = std::move(copy);
            return;
        }
        Element* block = AllocateHeapBlock<Element>(capacity);
        const std::size_t count = self._header.size;
        if (self._header.storage == JsonStorage::Heap) {
            // The elements move as bits, so the old block is freed without destroying them;
            // running their destructors would free strings and keys that the new block now owns.
            Relocate(block, items, count * sizeof(Element));
            FreeHeapBlock(items);
        }
        self._header = {static_cast<std::uint32_t>(count), Type, JsonStorage::Heap, 0};
        items = block;
    }

    // Before a change to the elements of a read document: a block of the container's own.
    void MakeOwn() {
        // An empty container is skipped, as it has no document elements to preserve.
        if (self._header.storage != JsonStorage::Heap && self._header.size > 0) Reallocate(self._header.size);
    }

    // Makes room for one more element and returns its (unconstructed) place.
    Element* AppendSlot() {
        // Growth doubles from a minimum of 4, so an empty container goes 4, 8, 16. A read one of 3
        // elements goes to 4, one of 5 to 10. Earlier pointers to elements become invalid whenever
        // this reallocates.
        if (self._header.storage != JsonStorage::Heap || self._header.size == Capacity()) {
            const std::size_t capacity = Capacity();
            Reallocate(capacity < 4 ? 4 : capacity * 2);
        }
        // The size is left unchanged. The caller constructs the element and only then counts it,
        // as JsonObject::Set does, so an exception in between leaves no raw slot inside the
        // counted range.
        return items + self._header.size;
    }

    void Reserve(std::size_t count) {
        // The second test moves a read document to its own block even when it is large enough:
        // reserve(2) on 5 read elements makes a Heap block of 5, and the maximum keeps it from
        // dropping any. A count of 0 does nothing.
        if (count > Capacity() || (self._header.storage != JsonStorage::Heap && count > 0))
            Reallocate(std::max(count, static_cast<std::size_t>(self._header.size)));
    }

    void Clear() noexcept {
        // A Heap block is kept for reuse with its capacity intact. Other storage cannot be
        // refilled in place, so the container lets go of it and starts over empty.
        if (self._header.storage == JsonStorage::Heap) {
            DestroyElements();
            self._header.size = 0;
        } else {
            Release();
        }
    }
};

using ArrayBlock = Detail::JsonBlock<JsonArray>;
using ObjectBlock = Detail::JsonBlock<JsonObject>;

// ---------------------------------------------------------------------------------------------
// JsonArray

JsonArray::JsonArray(std::initializer_list<JsonValue> values) {
    reserve(values.size());
    for (const JsonValue& value : values) push_back(value);
}

JsonArray::JsonArray(const JsonArray& other) { ArrayBlock(*this).CopyFrom(other); }

JsonArray::JsonArray(JsonArray&& other) noexcept { ArrayBlock(*this).TakeFrom(other); }

JsonArray& JsonArray::operator=(const JsonArray& other) {
    // The copy is finished before the old elements are released. If copying throws, this array is
    // unchanged, and `other` may even be nested inside this array.
    if (this != &other) *this = JsonArray(other);
    return *this;
}

JsonArray& JsonArray::operator=(JsonArray&& other) noexcept {
    ArrayBlock(*this).MoveAssign(other);
    return *this;
}

JsonArray::~JsonArray() { ArrayBlock(*this).Release(); }

JsonValue* JsonArray::AppendSlot() { return ArrayBlock(*this).AppendSlot(); }

const JsonValue& JsonArray::at(std::size_t index) const {
    // Index 3 in an array of 3 throws here, as does any index into an empty array.
    if (index >= size())
        throw std::out_of_range("JSON array index " + std::to_string(index) + " is past its " + std::to_string(size()) +
                                " elements");
    return _items[index];
}

JsonValue& JsonArray::at(std::size_t index) {
    return const_cast<JsonValue&>(static_cast<const JsonArray&>(*this).at(index));
}

void JsonArray::reserve(std::size_t count) { ArrayBlock(*this).Reserve(count); }

void JsonArray::push_back(const JsonValue& value) { emplace_back(value); }

void JsonArray::push_back(JsonValue&& value) { emplace_back(std::move(value)); }

void JsonArray::pop_back() {
    if (_header.size == 0) return;
    // Has to come before the element is picked, because it may replace `_items` with a new block.
    // The capacity is kept after the removal.
    ArrayBlock(*this).MakeOwn();
    _items[--_header.size].~JsonValue();
}

void JsonArray::clear() noexcept { ArrayBlock(*this).Clear(); }

bool operator==(const JsonArray& a, const JsonArray& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a._items[i] == b._items[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// JsonObject

JsonObject::JsonObject(std::initializer_list<Member> members) {
    Reserve(members.size());
    // Going through Set means a repeated key keeps its first position and takes the last value:
    // a=1, b=2, a=3 becomes a=3, b=2 with two members.
    for (const Member& member : members) Set(member.first, member.second);
}

JsonObject::JsonObject(const JsonObject& other) { ObjectBlock(*this).CopyFrom(other); }

JsonObject::JsonObject(JsonObject&& other) noexcept { ObjectBlock(*this).TakeFrom(other); }

JsonObject& JsonObject::operator=(const JsonObject& other) {
    if (this != &other) *this = JsonObject(other);
    return *this;
}

JsonObject& JsonObject::operator=(JsonObject&& other) noexcept {
    ObjectBlock(*this).MoveAssign(other);
    return *this;
}

JsonObject::~JsonObject() { ObjectBlock(*this).Release(); }

void JsonObject::Reserve(std::size_t count) { ObjectBlock(*this).Reserve(count); }

void JsonObject::Clear() noexcept { ObjectBlock(*this).Clear(); }

const JsonValue* JsonObject::Find(std::string_view key) const noexcept {
    // A linear search in stored order, so its cost grows with the number of members and the first
    // match wins. The returned pointer is good only until the members are moved or removed.
    for (const Member& member : *this)
        if (member.first == key) return &member.second;
    return nullptr;
}

JsonValue* JsonObject::Find(std::string_view key) noexcept {
    return const_cast<JsonValue*>(static_cast<const JsonObject&>(*this).Find(key));
}

const JsonValue& JsonObject::At(std::string_view key) const {
    if (const JsonValue* value = Find(key)) return *value;
    throw std::out_of_range("JSON object has no member \"" + std::string(key) + "\"");
}

JsonValue& JsonObject::At(std::string_view key) {
    return const_cast<JsonValue&>(static_cast<const JsonObject&>(*this).At(key));
}

const JsonValue& JsonObject::operator[](std::string_view key) const noexcept {
    const JsonValue* value = Find(key);
    // A missing key yields the shared none value, so lookups can be chained without checks. A
    // caller that must tell a missing key from a stored null should use Find.
    return value ? *value : JsonValue::NoneValue();
}

JsonValue& JsonObject::Set(std::string_view key, JsonValue value) {
    ObjectBlock block(*this);
    // Done before the search, so that `existing` points into the block that will be changed and
    // not into a document's block that was left behind.
    block.MakeOwn();
    if (JsonValue* existing = Find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    Member* slot = block.AppendSlot();
    ::new (static_cast<void*>(slot)) Member{CopyKey(key), std::move(value)};
    // Counted only now: copying the key above can throw, and the slot must not be destroyed as a
    // member if it was never built.
    ++_header.size;
    return slot->second;
}

bool JsonObject::Remove(std::string_view key) {
    const JsonValue* found = Find(key);
    if (!found) return false;
    // MakeOwn may move the members and leave `found` dangling, so the loop below searches again by
    // index. Looking first spares a copy of the document when the key is absent.
    ObjectBlock(*this).MakeOwn();
    for (std::size_t i = 0; i < _header.size; ++i) {
        if (_members[i].first != key) continue;
        DestroyElement(_members[i]);
        // Closes the gap and keeps the order of the rest. Removing index 1 of 5 moves 5 - 1 - 1 =
        // 3 members down one place; removing the last moves 0 bytes.
        Relocate(_members + i, _members + i + 1, (_header.size - i - 1) * sizeof(Member));
        --_header.size;
        return true;
    }
    return false;
}

// These TryGet methods go through operator[], so a missing key and a value of another kind both
// come back as empty, or as null for arrays and objects.
std::optional<bool> JsonObject::TryGetBool(std::string_view key) const noexcept { return (*this)[key].TryGetBool(); }
std::optional<std::int64_t> JsonObject::TryGetInt(std::string_view key) const noexcept {
    return (*this)[key].TryGetInt();
}
std::optional<double> JsonObject::TryGetDouble(std::string_view key) const noexcept {
    return (*this)[key].TryGetDouble();
}
std::optional<double> JsonObject::TryGetNumber(std::string_view key) const noexcept {
    return (*this)[key].TryGetNumber();
}
std::optional<std::string_view> JsonObject::TryGetString(std::string_view key) const noexcept {
    return (*this)[key].TryGetString();
}
const JsonArray* JsonObject::TryGetArray(std::string_view key) const noexcept { return (*this)[key].TryGetArray(); }
const JsonObject* JsonObject::TryGetObject(std::string_view key) const noexcept { return (*this)[key].TryGetObject(); }

bool operator==(const JsonObject& a, const JsonObject& b) noexcept {
    // Members are matched by key, so their order does not matter. Each one costs a linear Find,
    // which makes comparing large objects quadratic.
    if (a.Size() != b.Size()) return false;
    for (const JsonObject::Member& member : a) {
        const JsonValue* other = b.Find(member.first);
        if (!other || !(*other == member.second)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// JsonValue

JsonValue::JsonValue(std::string_view value) : _scalar{} { InitString(value); }

// Only for a value that owns nothing yet, since the old contents are overwritten without being
// released.
void JsonValue::InitString(std::string_view value) {
    _scalar.header = Header(JsonType::String);
    CheckSize(value.size(), "string");
    if (value.empty()) {
        _scalar.chars = EmptyChars;
        return;
    }
    char* chars = new char[value.size() + 1];
    std::memcpy(chars, value.data(), value.size());
    // The terminator is outside the counted size: "abc" allocates 4 bytes and stores size 3. Zero
    // bytes inside the text are kept, because AsString goes by the size.
    chars[value.size()] = '\0';
    _scalar.header = {static_cast<std::uint32_t>(value.size()), JsonType::String, JsonStorage::Heap, 0};
    _scalar.chars = chars;
}

JsonValue::JsonValue(const JsonValue& other) : _scalar{} {
    switch (other.Type()) {
        case JsonType::String:
            // Inline characters are not freed by Release, so both values may share the pointer.
            // Heap and Arena strings get characters of their own, which lets the copy outlive the
            // source or its document.
            if (other._scalar.header.storage == JsonStorage::Inline)
                CopyBitsFrom(other);
            else
                InitString(other.AsString());
            break;
        case JsonType::Array:
            ::new (static_cast<void*>(&_array)) JsonArray(other._array);
            break;
        case JsonType::Object:
            ::new (static_cast<void*>(&_object)) JsonObject(other._object);
            break;
        default:
            CopyBitsFrom(other);
            break;
    }
}

JsonValue::JsonValue(JsonValue&& other) noexcept : _scalar{} {
    // Both values share one set of owned memory until the source is reset on the next line;
    // without that reset both destructors would free it.
    CopyBitsFrom(other);
    ::new (static_cast<void*>(&other._scalar)) Scalar{};
}

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) *this = JsonValue(other);
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        Release();
        CopyBitsFrom(other);
        ::new (static_cast<void*>(&other._scalar)) Scalar{};
    }
    return *this;
}

JsonValue::~JsonValue() { Release(); }

// Copies ownership bits along with the rest. The caller must reset the source afterwards or know
// that it holds nothing to free.
void JsonValue::CopyBitsFrom(const JsonValue& other) noexcept {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(JsonValue));
}

// Frees what the value owns but leaves the header as it was, so the caller must overwrite the
// value at once or be its destructor; a second call would free the same memory again.
void JsonValue::Release() noexcept {
    switch (Type()) {
        case JsonType::String:
            if (_scalar.header.storage == JsonStorage::Heap) delete[] _scalar.chars;
            break;
        case JsonType::Array:
            _array.~JsonArray();
            break;
        case JsonType::Object:
            _object.~JsonObject();
            break;
        default:
            break;
    }
}

const JsonValue& JsonValue::NoneValue() noexcept {
    static const JsonValue none;
    return none;
}

bool JsonValue::AsBool() const {
    if (IsBool()) return _scalar.boolean;
    ThrowWrongType(JsonType::Bool, Type());
}

std::int64_t JsonValue::AsInt() const {
    if (IsInt()) return _scalar.integer;
    ThrowWrongType(JsonType::Int, Type());
}

double JsonValue::AsDouble() const {
    if (IsDouble()) return _scalar.number;
    ThrowWrongType(JsonType::Double, Type());
}

// Takes both numeric kinds, unlike AsDouble, which throws for an integer 3 where this gives 3.0.
// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double JsonValue::AsNumber() const {
    if (IsDouble()) return _scalar.number;
    if (IsInt()) return static_cast<double>(_scalar.integer);
    ThrowWrongType(JsonType::Double, Type());
}

// The view points at the value's own characters, so it must not be used after the value is changed
// or destroyed.
std::string_view JsonValue::AsString() const {
    if (IsString()) return {_scalar.chars, _scalar.header.size};
    ThrowWrongType(JsonType::String, Type());
}

const JsonArray& JsonValue::AsArray() const {
    if (IsArray()) return _array;
    ThrowWrongType(JsonType::Array, Type());
}

const JsonObject& JsonValue::AsObject() const {
    if (IsObject()) return _object;
    ThrowWrongType(JsonType::Object, Type());
}

std::optional<bool> JsonValue::TryGetBool() const noexcept {
    if (IsBool()) return _scalar.boolean;
    return std::nullopt;
}

std::optional<std::int64_t> JsonValue::TryGetInt() const noexcept {
    if (IsInt()) return _scalar.integer;
    return std::nullopt;
}

std::optional<double> JsonValue::TryGetDouble() const noexcept {
    if (IsDouble()) return _scalar.number;
    return std::nullopt;
}

// The same conversion and rounding as AsNumber, with an empty result in place of the exception.
std::optional<double> JsonValue::TryGetNumber() const noexcept {
    if (IsDouble()) return _scalar.number;
    if (IsInt()) return static_cast<double>(_scalar.integer);
    return std::nullopt;
}

std::optional<std::string_view> JsonValue::TryGetString() const noexcept {
    if (IsString()) return std::string_view(_scalar.chars, _scalar.header.size);
    return std::nullopt;
}

// A value that is no object gives the none value too, so a path such as v["a"]["b"] is fine when
// "a" is missing or a number.
const JsonValue& JsonValue::operator[](std::string_view key) const noexcept {
    if (IsObject()) return _object[key];
    return NoneValue();
}

const JsonValue& JsonValue::operator[](std::size_t index) const noexcept {
    return IsArray() && index < _array.size() ? _array[index] : NoneValue();
}

bool operator==(const JsonValue& a, const JsonValue& b) noexcept {
    // Kinds are compared first, so integer 1 and double 1.0 are unequal.
    if (a.Type() != b.Type()) return false;
    switch (a.Type()) {
        case JsonType::None:
            return true;
        case JsonType::Bool:
            return a._scalar.boolean == b._scalar.boolean;
        case JsonType::Int:
            return a._scalar.integer == b._scalar.integer;
        case JsonType::Double:
            // Plain floating-point comparison: 0.0 equals -0.0, and a NaN is unequal even to
            // itself, as is any array or object holding one.
            return a._scalar.number == b._scalar.number;
        case JsonType::String:
            return a.AsString() == b.AsString();
        case JsonType::Array:
            return a._array == b._array;
        case JsonType::Object:
            return a._object == b._object;
    }
    return false;
}

}  // namespace CobaltUtils
