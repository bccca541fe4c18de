// The JSON reader: Json::Deserialize and the single-pass parser behind it.
//
// The parser builds the tree bottom-up. Finished values wait on a stack of raw 16-byte value
// images until their array or object closes; then they are copied in one piece into a block of
// the document's arena, exactly as large as the container. Strings are copied into the arena as
// they are read. No value allocates on its own, and freeing the document frees a few chunks.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sdk/utils/Json.h"
#include "sdk/utils/JsonArena.h"
#include "engine/core/Compat.h"

namespace CobaltUtils {

namespace Detail {
namespace {

// Character classes of single bytes. Word breaks end bare words and numbers; bytes that may
// start a multi-byte white-space character (U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000) need a closer look.
enum : std::uint8_t { Plain = 0, Break = 1, MaybeSpace = 2 };

constexpr auto MakeCharClasses() {
    std::array<std::uint8_t, 256> classes{};
    for (unsigned char c : std::string_view(" \t\n\v\f\r{}[],:\"")) classes[c] = Break;
    classes[0xC2] = classes[0xE1] = classes[0xE2] = classes[0xE3] = MaybeSpace;
    return classes;
}
constexpr std::array<std::uint8_t, 256> CharClasses = MakeCharClasses();

inline bool IsAsciiSpace(unsigned char c) noexcept { return c == ' ' || static_cast<unsigned>(c - '\t') <= 4u; }

// Length in bytes of the white-space character at p (0 when there is none), by the Unicode
// white-space test applied to UTF-8 text.
std::size_t WhitespaceLength(const char* p, const char* end) noexcept {
    const auto c = static_cast<unsigned char>(*p);
    if (IsAsciiSpace(c)) return 1;
    if (c < 0x80) return 0;
    const std::size_t left = static_cast<std::size_t>(end - p);
    const auto b1 = left >= 2 ? static_cast<unsigned char>(p[1]) : 0u;
    const auto b2 = left >= 3 ? static_cast<unsigned char>(p[2]) : 0u;
    switch (c) {
        case 0xC2:
            return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;
        case 0xE1:
            return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
        case 0xE2:
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        case 0xE3:
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

inline bool IsWordBreakAt(const char* p, const char* end) noexcept {
    const std::uint8_t cls = CharClasses[static_cast<unsigned char>(*p)];
    return cls == Break || (cls == MaybeSpace && WhitespaceLength(p, end) != 0);
}

inline bool IsDigit(char c) noexcept { return static_cast<unsigned>(c - '0') < 10u; }

inline std::uint64_t Load8(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Highs = 0x8080808080808080ull;
constexpr bool LittleEndian = std::endian::native == std::endian::little;

// Index of the lowest byte flagged by a zero-byte test (little-endian words only).
inline std::size_t FirstFlaggedByte(std::uint64_t flags) noexcept {
    return static_cast<std::size_t>(std::countr_zero(flags)) >> 3;
}

inline int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at p as one UTF-16 code unit, or -1.
inline int ReadHex4(const char* p) noexcept {
    const int d0 = HexDigit(p[0]), d1 = HexDigit(p[1]), d2 = HexDigit(p[2]), d3 = HexDigit(p[3]);
    if ((d0 | d1 | d2 | d3) < 0) return -1;
    return (d0 << 12) | (d1 << 8) | (d2 << 4) | d3;
}

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    char bytes[4];
    std::size_t n;
    if (codePoint < 0x80) {
        bytes[0] = static_cast<char>(codePoint);
        n = 1;
    } else if (codePoint < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        bytes[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        n = 2;
    } else if (codePoint < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (codePoint >> 18));
        bytes[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        n = 4;
    }
    out.append(bytes, n);
}

#if defined(__SSE2__)
// Sixteen bytes at a time where the processor has SSE2 (every x86-64 does); eight through
// arithmetic on words elsewhere.
inline unsigned QuoteOrBackslashMask(__m128i bytes) noexcept {
    const __m128i quotes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i slashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quotes, slashes)));
}
#endif

// First double quote or backslash in [p, end), or end. Strings are most of a tracker response
// and often long.
const char* FindQuoteOrBackslash(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const unsigned mask = QuoteOrBackslashMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (mask) return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    if constexpr (LittleEndian) {
        while (end - p >= 8) {
            const std::uint64_t word = Load8(p);
            const std::uint64_t quotes = word ^ (Ones * '"');
            const std::uint64_t slashes = word ^ (Ones * '\\');
            // A zero byte in either marks a match; the lowest flagged byte is always a true match.
            const std::uint64_t found = ((quotes - Ones) & ~quotes & Highs) | ((slashes - Ones) & ~slashes & Highs);
            if (found) return p + FirstFlaggedByte(found);
            p += 8;
        }
    }
    while (p != end && *p != '"' && *p != '\\') ++p;
    return p;
}

// First byte in [p, end) that is no space, or end: the indentation of pretty-printed text.
const char* SkipSpaces(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
        if (spaces != 0xFFFFu) return p + std::countr_one(spaces);
        p += 16;
    }
#else
    if constexpr (LittleEndian) {
        while (end - p >= 8) {
            const std::uint64_t others = Load8(p) ^ (Ones * ' ');
            if (others) return p + FirstFlaggedByte(others);  // the lowest byte that is no space
            p += 8;
        }
    }
#endif
    while (p != end && *p == ' ') ++p;
    return p;
}

// The integer reading of a number word: optional sign, digits, optional exponent, and the value
// must be a whole number within 64 bits; anything else reads as 0.
std::int64_t ParseIntegerWord(std::string_view word) noexcept {
    std::size_t i = 0;
    const std::size_t n = word.size();
    bool negative = false;
    if (i < n && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    const std::size_t digitsBegin = i;
    while (i < n && IsDigit(word[i])) ++i;
    std::string_view digits = word.substr(digitsBegin, i - digitsBegin);
    if (digits.empty()) return 0;
    long exponent = 0;
    if (i < n && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (word[i] == '-' || word[i] == '+')) negativeExponent = word[i++] == '-';
        const std::size_t exponentBegin = i;
        while (i < n && IsDigit(word[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (word[i] - '0');
            ++i;
        }
        if (i == exponentBegin) return 0;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != n) return 0;

    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    if (exponent < 0) {
        // Only trailing zeros may be divided away: 150e-1 is 15, 15e-1 is no integer.
        const auto drop = static_cast<std::size_t>(-exponent);
        if (drop > digits.size()) return 0;
        if (digits.find_first_not_of('0', digits.size() - drop) != std::string_view::npos) return 0;
        digits.remove_suffix(drop);
        exponent = 0;
    }
    if (digits.size() + static_cast<std::size_t>(exponent) > 19) return 0;
    std::uint64_t magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    for (long e = 0; e < exponent; ++e) magnitude *= 10;  // at most 19 digits: cannot wrap
    constexpr std::uint64_t MaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > MaxPositive + (negative ? 1u : 0u)) return 0;
    if (negative)
        return magnitude == MaxPositive + 1u ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// The double reading of a number word (one that holds a full stop); anything that does not
// read completely, or lies beyond the double range, reads as 0.
double ParseDoubleWord(std::string_view word) noexcept {
    const char* first = word.data();
    const char* last = first + word.size();
    double value = 0.0;
    const auto [stop, error] = Engine::FromChars(first, last, value);
    if (error != std::errc() || stop != last) return 0.0;
    return value;
}

// Every string the reader stores is followed by zero bytes up to the next multiple of 8 (at least
// one), so eight bytes can be loaded from the start of any stored string, the empty one included.
alignas(8) constexpr char EmptyString[8] = {};

// Keys are equal when their lengths and first eight bytes are; the rest is compared only then.
inline bool SameKey(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && Load8(a.data()) == Load8(b.data()) &&
           (a.size() <= 8 || std::memcmp(a.data() + 8, b.data() + 8, a.size() - 8) == 0);
}

// From the first and the last eight bytes: enough to tell apart the keys of one object.
inline std::uint64_t KeyHash(std::string_view key) noexcept {
    const std::uint64_t first = Load8(key.data());
    const std::uint64_t last = key.size() > 8 ? Load8(key.data() + key.size() - 8) : 0;
    std::uint64_t hash = (first ^ std::rotl(last, 29) ^ key.size()) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 31);
}

}  // namespace

// The bit image of a JsonValue as the parser builds it. It is trivially copyable, so it travels in
// registers and moves by memcpy; the arena blocks made of these images are read as JsonValue.
struct RawValue {
    JsonHeader header;
    std::uint64_t payload;
};
// The bit image of a JsonObject::Member.
struct RawMember {
    std::string_view key;
    RawValue value;
};
static_assert(sizeof(RawValue) == sizeof(JsonValue) && alignof(RawValue) == alignof(JsonValue));
static_assert(sizeof(RawMember) == sizeof(JsonObject::Member) && alignof(RawMember) == alignof(JsonObject::Member));
static_assert(std::is_trivially_copyable_v<RawValue> && std::is_trivially_copyable_v<RawMember>);

// Byte stack of the values and members of the open arrays and objects, innermost last.
class PendingStack {
public:
    PendingStack() = default;
    ~PendingStack() { ::operator delete(_data); }
    PendingStack(const PendingStack&) = delete;
    PendingStack& operator=(const PendingStack&) = delete;

    [[nodiscard]] std::size_t Size() const noexcept { return _size; }
    template <class T>
    [[nodiscard]] T* At(std::size_t offset) noexcept {
        return reinterpret_cast<T*>(_data + offset);
    }
    void Truncate(std::size_t size) noexcept { _size = size; }

    template <class T>
    void Push(const T& item) {
        if (_capacity - _size < sizeof(T)) Grow();
        std::memcpy(_data + _size, &item, sizeof(T));
        _size += sizeof(T);
    }

private:
    void Grow() {
        const std::size_t capacity = _capacity ? _capacity * 2 : 8192;
        auto* data = static_cast<char*>(::operator new(capacity));
        if (_size) std::memcpy(data, _data, _size);
        ::operator delete(_data);
        _data = data;
        _capacity = capacity;
    }

    char* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
};

// Single-pass reader over the text with one character of look-ahead. The end of the text raises
// only where a character must still be examined (a token is due, or a \u escape needs its four
// digits); inside a string or a word, or right after white space, the end just stops the read.
//
// Token kinds follow one rule set throughout: left brace, left bracket, colon, double quote, a
// digit and the minus sign are looked at without being consumed; right brace, right bracket and
// comma are consumed; anything else is read as a bare word up to the next word break, and the
// words true, false and null are the only ones that mean something.
class JsonParser {
public:
    explicit JsonParser(std::string_view text)
        : _begin(text.data()), _p(text.data()), _end(text.data() + text.size()), _arena(FirstChunkBytes(text.size())) {}

    JsonValue Read() {
        RawValue raw = ParseValue();
        if (raw.header.type == JsonType::String) {
            // A bare string owns its bytes rather than keep the arena for them alone.
            JsonValue value(std::string_view(reinterpret_cast<const char*>(raw.payload), raw.header.size));
            return value;
        }
        if (raw.header.storage == JsonStorage::Arena) {
            // The root of the document: from here on its blocks free the arena's chunks.
            raw.header.storage = JsonStorage::ArenaRoot;
            const auto chunks = reinterpret_cast<std::uintptr_t>(_arena.Release());
            std::memcpy(_rootBlock, &chunks, sizeof chunks);
        }
        JsonValue value;
        std::memcpy(static_cast<void*>(&value), &raw, sizeof raw);
        return value;
    }

private:
    enum class Word : std::uint8_t { Other, True, False, Null };

    // Objects up to this size are de-duplicated by comparing keys pairwise, larger ones through
    // a hash table.
    static constexpr std::size_t SmallObject = 8;
    static constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;
    // Bytes before the root container's block: the handle of the arena's chunks.
    static constexpr std::size_t RootPrefixBytes = sizeof(std::uintptr_t);

    // A read document takes about one and a half times the bytes of its text when it is mostly
    // short values, less when it is indented or mostly long strings.
    static std::size_t FirstChunkBytes(std::size_t textBytes) noexcept {
        const std::size_t wanted = textBytes + textBytes / 2;
        return (std::clamp<std::size_t>(wanted, 1024, std::size_t{64} << 20) + 7) & ~std::size_t{7};
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw JsonParseError("JSON text " + what + " (at offset " + std::to_string(_p - _begin) + ")");
    }
    [[noreturn]] void FailAtEnd() const { Fail("ends where a value, member or closing bracket must follow"); }

    void EnterContainer() {
        if (++_depth > Json::MaxDepth) {
            --_depth;
            Fail("nests objects and arrays deeper than the limit of " + std::to_string(Json::MaxDepth) + " levels");
        }
    }

    // ---- raw values

    static RawValue Raw(JsonType type, std::uint32_t size, JsonStorage storage, std::uint64_t payload) noexcept {
        return {{size, type, storage, 0}, payload};
    }
    template <class T>
    static std::uint64_t PayloadOf(T value) noexcept {
        std::uint64_t payload = 0;
        std::memcpy(&payload, &value, sizeof value);  // the union member at the payload's first byte
        return payload;
    }
    static RawValue NoneRaw() noexcept { return Raw(JsonType::None, 0, JsonStorage::Inline, 0); }
    static RawValue BoolRaw(bool value) noexcept {
        return Raw(JsonType::Bool, 0, JsonStorage::Inline, PayloadOf(value));
    }
    static RawValue IntRaw(std::int64_t value) noexcept {
        return Raw(JsonType::Int, 0, JsonStorage::Inline, PayloadOf(value));
    }
    static RawValue DoubleRaw(double value) noexcept {
        return Raw(JsonType::Double, 0, JsonStorage::Inline, PayloadOf(value));
    }
    static RawValue StringRaw(std::string_view text) noexcept {
        return Raw(JsonType::String, static_cast<std::uint32_t>(text.size()), JsonStorage::Arena,
                   PayloadOf(text.data()));
    }
    // Empty containers point nowhere and belong to nothing.
    static RawValue ContainerRaw(JsonType type, const void* block, std::size_t count) noexcept {
        return Raw(type, static_cast<std::uint32_t>(count), count ? JsonStorage::Arena : JsonStorage::Inline,
                   PayloadOf(count ? block : nullptr));
    }
    // The images above must match the layout of the value types.
    static void CheckLayout() noexcept {
        static_assert(std::is_standard_layout_v<JsonValue::Scalar> && std::is_standard_layout_v<JsonArray> &&
                      std::is_standard_layout_v<JsonObject>);
        static_assert(offsetof(JsonValue::Scalar, header) == 0 && offsetof(JsonValue::Scalar, integer) == 8 &&
                      offsetof(JsonValue::Scalar, number) == 8 && offsetof(JsonValue::Scalar, boolean) == 8 &&
                      offsetof(JsonValue::Scalar, chars) == 8);
        static_assert(offsetof(JsonArray, _header) == 0 && offsetof(JsonArray, _items) == 8);
        static_assert(offsetof(JsonObject, _header) == 0 && offsetof(JsonObject, _members) == 8);
        static_assert(offsetof(JsonObject::Member, first) == offsetof(RawMember, key) &&
                      offsetof(JsonObject::Member, second) == offsetof(RawMember, value));
    }

    // ---- white space and words

    // Skips white space. Raises when the text is exhausted before any was skipped (a token is
    // due there); false when skipping reached the end.
    bool SkipSpace() {
        if (_p == _end) FailAtEnd();
        for (;;) {
            const auto c = static_cast<unsigned char>(*_p);
            if (c > ' ') {
                if (c < 0x80) return true;
                const std::size_t length = WhitespaceLength(_p, _end);
                if (length == 0) return true;
                _p += length;
            } else if (IsAsciiSpace(c)) {
                // Indentation comes in runs of spaces after a line break, or one space after a colon.
                _p = SkipSpaces(_p + 1, _end);
            } else {
                return true;
            }
            if (_p == _end) return false;
        }
    }

    // Characters up to the next word break or the end; at least one when called on a
    // character that is no word break.
    std::string_view ReadWord() noexcept {
        const char* start = _p;
        while (_p != _end && !IsWordBreakAt(_p, _end)) ++_p;
        return {start, static_cast<std::size_t>(_p - start)};
    }

    Word ReadWordToken() noexcept {
        const std::string_view word = ReadWord();
        if (word == "true") return Word::True;
        if (word == "false") return Word::False;
        if (word == "null") return Word::Null;
        return Word::Other;
    }

    // Consumes the token at _p (white space already skipped) the way the tokenizer would.
    void SkipToken() noexcept {
        switch (*_p) {
            case '}':
            case ']':
            case ',':
                ++_p;
                break;
            case '{':
            case '[':
            case ':':
            case '"':
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                break;
            default:
                ReadWord();
                break;
        }
    }

    // ---- values

    // The value of the next token; none for a token that cannot start one.
    RawValue ParseValue() {
        if (!SkipSpace()) return NoneRaw();
        switch (*_p) {
            case '{':
                return ParseObject();
            case '[':
                return ParseArray();
            case '"':
                return StringRaw(ReadString());
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return ParseNumber();
            case '}':
            case ']':
            case ',':
                ++_p;
                return NoneRaw();
            case ':':
                return NoneRaw();
            default: {
                const Word word = ReadWordToken();
                return word == Word::True || word == Word::False ? BoolRaw(word == Word::True) : NoneRaw();
            }
        }
    }

    // A copy of the bytes in the arena, zero-padded (see EmptyString).
    std::string_view StoreString(const char* text, std::size_t size) {
        if (size == 0) return {EmptyString, 0};  // NOLINT(bugprone-string-constructor): see EmptyString
        const std::size_t padded = (size + 8) & ~std::size_t{7};
        char* chars = static_cast<char*>(_arena.Allocate(padded));
        std::memset(chars + padded - 8, 0, 8);
        std::memcpy(chars, text, size);
        return {chars, size};
    }

    // Skips the first character (the opening quote, or whatever stands where a key must
    // start), then reads up to an unescaped quote or the end of the text.
    std::string_view ReadString() {
        if (_p != _end) ++_p;
        const char* start = _p;
        const char* clean = start;  // bytes before it hold no quote and no backslash
#if defined(__SSE2__)
        {
            // Copies straight into the arena while looking for the end: one pass over the bytes.
            // Each step stores sixteen bytes and the end zeroes eight, hence the room it needs.
            char* to = _arena.Top();
            const std::size_t room = _arena.Room();
            std::size_t n = 0;
            while (_end - (start + n) >= 16 && n + 24 <= room) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + n));
                const unsigned mask = QuoteOrBackslashMask(bytes);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), bytes);
                if (mask) {
                    n += static_cast<std::size_t>(std::countr_zero(mask));
                    if (start[n] == '\\') return ReadEscapedString(start, start + n);
                    _p = start + n + 1;
                    if (n == 0) return {EmptyString, 0};  // NOLINT(bugprone-string-constructor): see EmptyString
                    std::memset(to + n, 0, 8);
                    _arena.Commit((n + 8) & ~std::size_t{7});
                    return {to, n};
                }
                n += 16;
            }
            clean = start + n;
        }
#endif
        const char* stop = FindQuoteOrBackslash(clean, _end);
        if (stop == _end || *stop == '"') {
            _p = stop == _end ? _end : stop + 1;
            return StoreString(start, static_cast<std::size_t>(stop - start));
        }
        return ReadEscapedString(start, stop);
    }

    // The rest of a string from its first backslash on, decoded into a scratch buffer first.
    std::string_view ReadEscapedString(const char* start, const char* backslash) {
        std::string& out = _scratch;
        out.assign(start, backslash);
        _p = backslash;
        for (;;) {
            if (_p == _end) break;
            if (*_p++ == '"') break;
            if (_p == _end) break;
            const char escaped = *_p++;
            switch (escaped) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(escaped);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    AppendUnicodeEscape(out);
                    break;
                default:
                    // An unknown escape drops the whole character, all bytes of it.
                    if (static_cast<unsigned char>(escaped) >= 0xC0)
                        for (int i = 0; i < 3 && _p != _end && (static_cast<unsigned char>(*_p) & 0xC0) == 0x80; ++i)
                            ++_p;
                    break;
            }
            const char* stop = FindQuoteOrBackslash(_p, _end);
            out.append(_p, static_cast<std::size_t>(stop - _p));
            _p = stop;
        }
        return StoreString(out.data(), out.size());
    }

    // After "\u": one UTF-16 code unit. A high surrogate directly followed by an escaped low
    // surrogate makes one code point; any other surrogate becomes U+FFFD.
    void AppendUnicodeEscape(std::string& out) {
        if (_end - _p < 4) {
            _p = _end;
            FailAtEnd();
        }
        const int unit = ReadHex4(_p);
        if (unit < 0) Fail("holds a \\u escape without four hexadecimal digits");
        _p += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (_end - _p >= 6 && _p[0] == '\\' && _p[1] == 'u') {
                const int low = ReadHex4(_p + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    _p += 6;
                    AppendUtf8(out, 0x10000u + ((static_cast<std::uint32_t>(unit) - 0xD800u) << 10) +
                                        (static_cast<std::uint32_t>(low) - 0xDC00u));
                    return;
                }
            }
            AppendUtf8(out, 0xFFFD);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, static_cast<std::uint32_t>(unit));
        }
    }

    RawValue ParseNumber() {
        // Fast path: a plain integer of up to 18 digits, the common case.
        const char* start = _p;
        const bool negative = *_p == '-';
        const char* q = _p + (negative ? 1 : 0);
        const char* digitsBegin = q;
        const char* digitsLimit = _end - q > 18 ? q + 18 : _end;
        std::uint64_t magnitude = 0;
        while (q != digitsLimit && IsDigit(*q)) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        if (q != digitsBegin && (q == _end || CharClasses[static_cast<unsigned char>(*q)] == Break)) {
            _p = q;
            const auto value = static_cast<std::int64_t>(magnitude);
            return IntRaw(negative ? -value : value);
        }
        _p = start;
        const std::string_view word = ReadWord();
        if (word.find('.') == std::string_view::npos) return IntRaw(ParseIntegerWord(word));
        return DoubleRaw(ParseDoubleWord(word));
    }

    RawValue ParseArray() {
        EnterContainer();
        ++_p;  // the opening bracket
        const std::size_t base = _stack.Size();
        for (;;) {
            if (!SkipSpace()) return Abandon(base);
            RawValue value;
            switch (*_p) {
                case ',':
                // The tokenizer leaves a colon unread, so reading it as a value would never
                // advance. A stray colon is skipped like a separator, the way commas are.
                case ':':
                    ++_p;
                    continue;
                case ']':
                    ++_p;
                    return CloseArray(base);
                case '{':
                    value = ParseObject();
                    break;
                case '[':
                    value = ParseArray();
                    break;
                case '"':
                    value = StringRaw(ReadString());
                    break;
                case '-':
                case '0':
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7':
                case '8':
                case '9':
                    value = ParseNumber();
                    break;
                case '}':
                    ++_p;
                    value = NoneRaw();
                    break;
                default: {
                    const Word word = ReadWordToken();
                    if (word == Word::Other) return Abandon(base);
                    value = word == Word::Null ? NoneRaw() : BoolRaw(word == Word::True);
                    break;
                }
            }
            _stack.Push(value);
        }
    }

    RawValue ParseObject() {
        EnterContainer();
        ++_p;  // the opening brace
        const std::size_t base = _stack.Size();
        for (;;) {
            if (!SkipSpace()) return Abandon(base);
            switch (*_p) {
                case ',':
                    ++_p;
                    continue;
                case '}':
                    ++_p;
                    return CloseObject(base);
                // Any other token starts a member, read as a string whose first character is
                // skipped as if it were the opening quote.
                case '{':
                case '[':
                case ':':
                case '"':
                case '-':
                case '0':
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7':
                case '8':
                case '9':
                    break;
                case ']':
                    ++_p;
                    break;
                default:
                    if (ReadWordToken() == Word::Other) return Abandon(base);
                    break;
            }
            const std::string_view key = ReadString();
            if (!SkipSpace()) return Abandon(base);
            if (*_p != ':') {
                SkipToken();
                return Abandon(base);
            }
            ++_p;  // the colon
            const RawValue value = ParseValue();
            _stack.Push(RawMember{key, value});
        }
    }

    // A failed array or object: none, and its values are dropped (their bytes stay in the arena).
    RawValue Abandon(std::size_t base) noexcept {
        _stack.Truncate(base);
        --_depth;
        return NoneRaw();
    }

    // Space for a container's block; the root's is preceded by the handle of the arena's chunks.
    void* AllocateBlock(std::size_t bytes) {
        if (_depth != 1) return _arena.Allocate(bytes);
        char* block = static_cast<char*>(_arena.Allocate(RootPrefixBytes + bytes)) + RootPrefixBytes;
        _rootBlock = block - RootPrefixBytes;
        return block;
    }

    RawValue CloseArray(std::size_t base) {
        const std::size_t bytes = _stack.Size() - base;
        RawValue* items = nullptr;
        if (bytes) {
            items = static_cast<RawValue*>(AllocateBlock(bytes));
            std::memcpy(items, _stack.At<char>(base), bytes);
        }
        _stack.Truncate(base);
        --_depth;
        return ContainerRaw(JsonType::Array, items, bytes / sizeof(RawValue));
    }

    RawValue CloseObject(std::size_t base) {
        std::size_t count = (_stack.Size() - base) / sizeof(RawMember);
        if (count > 1) count = KeepLastOfEachKey(_stack.At<RawMember>(base), count);
        RawMember* members = nullptr;
        if (count) {
            members = static_cast<RawMember*>(AllocateBlock(count * sizeof(RawMember)));
            std::memcpy(members, _stack.At<char>(base), count * sizeof(RawMember));
        }
        _stack.Truncate(base);
        --_depth;
        return ContainerRaw(JsonType::Object, members, count);
    }

    // A later member with an equal key replaces the value of the earlier one, which keeps its
    // place. Compacts the members and returns how many are left.
    std::size_t KeepLastOfEachKey(RawMember* members, std::size_t count) {
        std::size_t kept = 0;
        if (count <= SmallObject) {
            for (std::size_t i = 0; i < count; ++i) {
                std::size_t j = 0;
                while (j < kept && !SameKey(members[j].key, members[i].key)) ++j;
                if (j < kept)
                    members[j].value = members[i].value;
                else
                    members[kept++] = members[i];
            }
            return kept;
        }
        // Open addressing over a reused slot table: no allocation per object.
        std::size_t capacity = 32;
        while (capacity < count * 2) capacity *= 2;
        const std::size_t mask = capacity - 1;
        _slots.assign(capacity, EmptySlot);
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t slot = static_cast<std::size_t>(KeyHash(members[i].key)) & mask;
            for (;;) {
                const std::uint32_t existing = _slots[slot];
                if (existing == EmptySlot) {
                    _slots[slot] = static_cast<std::uint32_t>(kept);
                    members[kept++] = members[i];
                    break;
                }
                if (SameKey(members[existing].key, members[i].key)) {
                    members[existing].value = members[i].value;
                    break;
                }
                slot = (slot + 1) & mask;
            }
        }
        return kept;
    }

    const char* _begin;
    const char* _p;
    const char* _end;
    int _depth = 0;
    JsonArena _arena;
    PendingStack _stack;
    char* _rootBlock = nullptr;  // where the root container's chunk handle goes
    std::string _scratch;  // strings with escapes are decoded here first
    std::vector<std::uint32_t> _slots;  // hash table of KeepLastOfEachKey, indices into the members
};

}  // namespace Detail

// ---------------------------------------------------------------------------------------------
// Json

JsonValue Json::Deserialize(std::string_view json) {
    // Sizes inside a value are 32-bit; no string or container can outgrow text below 4 GiB.
    if (json.size() > std::numeric_limits<std::uint32_t>::max())
        throw JsonParseError("JSON text of " + std::to_string(json.size()) +
                             " bytes is beyond the reader's limit of 4 GiB - 1 bytes; split it into smaller documents");
    Detail::JsonParser parser(json);
    return parser.Read();
}

JsonValue Json::Deserialize(std::optional<std::string_view> json) {
    if (!json) return JsonValue();
    return Deserialize(*json);
}

JsonValue Json::Deserialize(const std::optional<std::string>& json) {
    if (!json) return JsonValue();
    return Deserialize(std::string_view(*json));
}

JsonValue Json::Deserialize(const char* json) {
    if (!json) return JsonValue();
    return Deserialize(std::string_view(json));
}

}  // namespace CobaltUtils
