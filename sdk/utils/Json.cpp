#include "sdk/utils/Json.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>

namespace CobaltUtils {

const char* ToString(JsonType type) noexcept {
    switch (type) {
        case JsonType::None: return "none";
        case JsonType::Bool: return "bool";
        case JsonType::Int: return "integer";
        case JsonType::Double: return "double";
        case JsonType::String: return "string";
        case JsonType::Array: return "array";
        case JsonType::Object: return "object";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// JsonObject

JsonObject::JsonObject(std::initializer_list<Member> members) {
    _members.reserve(members.size());
    for (const Member& member : members) Set(member.first, member.second);
}

const JsonValue* JsonObject::Find(std::string_view key) const noexcept {
    for (const Member& member : _members)
        if (member.first == key) return &member.second;
    return nullptr;
}

JsonValue* JsonObject::Find(std::string_view key) noexcept {
    for (Member& member : _members)
        if (member.first == key) return &member.second;
    return nullptr;
}

const JsonValue& JsonObject::At(std::string_view key) const {
    if (const JsonValue* value = Find(key)) return *value;
    throw std::out_of_range("JSON object has no member \"" + std::string(key) + "\"");
}

JsonValue& JsonObject::At(std::string_view key) {
    if (JsonValue* value = Find(key)) return *value;
    throw std::out_of_range("JSON object has no member \"" + std::string(key) + "\"");
}

const JsonValue& JsonObject::operator[](std::string_view key) const noexcept {
    const JsonValue* value = Find(key);
    return value ? *value : JsonValue::NoneValue();
}

JsonValue& JsonObject::Set(std::string key, JsonValue value) {
    if (JsonValue* existing = Find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return _members.emplace_back(std::move(key), std::move(value)).second;
}

bool JsonObject::Remove(std::string_view key) {
    for (auto it = _members.begin(); it != _members.end(); ++it) {
        if (it->first == key) {
            _members.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<bool> JsonObject::TryGetBool(std::string_view key) const noexcept {
    return (*this)[key].TryGetBool();
}
std::optional<std::int64_t> JsonObject::TryGetInt(std::string_view key) const noexcept {
    return (*this)[key].TryGetInt();
}
std::optional<double> JsonObject::TryGetDouble(std::string_view key) const noexcept {
    return (*this)[key].TryGetDouble();
}
std::optional<double> JsonObject::TryGetNumber(std::string_view key) const noexcept {
    return (*this)[key].TryGetNumber();
}
const std::string* JsonObject::TryGetString(std::string_view key) const noexcept {
    return (*this)[key].TryGetString();
}
const JsonArray* JsonObject::TryGetArray(std::string_view key) const noexcept {
    return (*this)[key].TryGetArray();
}
const JsonObject* JsonObject::TryGetObject(std::string_view key) const noexcept {
    return (*this)[key].TryGetObject();
}

bool operator==(const JsonObject& a, const JsonObject& b) {
    if (a._members.size() != b._members.size()) return false;
    for (const JsonObject::Member& member : a._members) {
        const JsonValue* other = b.Find(member.first);
        if (!other || !(*other == member.second)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// JsonValue

namespace {
[[noreturn]] void ThrowWrongType(JsonType expected, JsonType actual) {
    throw JsonTypeError(std::string("JSON value is ") + ToString(actual) + ", not " + ToString(expected) +
                        "; test its kind (IsXxx or TryGetXxx) before reading it");
}
}  // namespace

const JsonValue& JsonValue::NoneValue() noexcept {
    static const JsonValue none;
    return none;
}

bool JsonValue::AsBool() const {
    if (const bool* value = std::get_if<bool>(&_data)) return *value;
    ThrowWrongType(JsonType::Bool, Type());
}

std::int64_t JsonValue::AsInt() const {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&_data)) return *value;
    ThrowWrongType(JsonType::Int, Type());
}

double JsonValue::AsDouble() const {
    if (const double* value = std::get_if<double>(&_data)) return *value;
    ThrowWrongType(JsonType::Double, Type());
}

double JsonValue::AsNumber() const {
    if (const double* value = std::get_if<double>(&_data)) return *value;
    if (const std::int64_t* value = std::get_if<std::int64_t>(&_data)) return static_cast<double>(*value);
    ThrowWrongType(JsonType::Double, Type());
}

const std::string& JsonValue::AsString() const {
    if (const std::string* value = std::get_if<std::string>(&_data)) return *value;
    ThrowWrongType(JsonType::String, Type());
}

const JsonArray& JsonValue::AsArray() const {
    if (const JsonArray* value = std::get_if<JsonArray>(&_data)) return *value;
    ThrowWrongType(JsonType::Array, Type());
}

JsonArray& JsonValue::AsArray() {
    if (JsonArray* value = std::get_if<JsonArray>(&_data)) return *value;
    ThrowWrongType(JsonType::Array, Type());
}

const JsonObject& JsonValue::AsObject() const {
    if (const JsonObject* value = std::get_if<JsonObject>(&_data)) return *value;
    ThrowWrongType(JsonType::Object, Type());
}

JsonObject& JsonValue::AsObject() {
    if (JsonObject* value = std::get_if<JsonObject>(&_data)) return *value;
    ThrowWrongType(JsonType::Object, Type());
}

std::optional<bool> JsonValue::TryGetBool() const noexcept {
    if (const bool* value = std::get_if<bool>(&_data)) return *value;
    return std::nullopt;
}

std::optional<std::int64_t> JsonValue::TryGetInt() const noexcept {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&_data)) return *value;
    return std::nullopt;
}

std::optional<double> JsonValue::TryGetDouble() const noexcept {
    if (const double* value = std::get_if<double>(&_data)) return *value;
    return std::nullopt;
}

std::optional<double> JsonValue::TryGetNumber() const noexcept {
    if (const double* value = std::get_if<double>(&_data)) return *value;
    if (const std::int64_t* value = std::get_if<std::int64_t>(&_data)) return static_cast<double>(*value);
    return std::nullopt;
}

const JsonValue& JsonValue::operator[](std::string_view key) const noexcept {
    if (const JsonObject* object = TryGetObject()) return (*object)[key];
    return NoneValue();
}

const JsonValue& JsonValue::operator[](std::size_t index) const noexcept {
    const JsonArray* array = TryGetArray();
    return array && index < array->size() ? (*array)[index] : NoneValue();
}

// ---------------------------------------------------------------------------------------------
// The reader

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
        case 0xC2: return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;
        case 0xE1: return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
        case 0xE2:
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        case 0xE3: return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
        default: return 0;
    }
}

inline bool IsWordBreakAt(const char* p, const char* end) noexcept {
    const std::uint8_t cls = CharClasses[static_cast<unsigned char>(*p)];
    return cls == Break || (cls == MaybeSpace && WhitespaceLength(p, end) != 0);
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

// First double quote or backslash in [p, end), or end. Eight bytes per step: strings are most
// of a tracker response and often long.
const char* FindQuoteOrBackslash(const char* p, const char* end) noexcept {
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    constexpr std::uint64_t Highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t quotes = word ^ (Ones * '"');
        const std::uint64_t slashes = word ^ (Ones * '\\');
        // A zero byte in either marks a match; the lowest flagged byte is always a true match.
        const std::uint64_t found = ((quotes - Ones) & ~quotes & Highs) | ((slashes - Ones) & ~slashes & Highs);
        if (found) {
            if constexpr (std::endian::native == std::endian::little)
                return p + (__builtin_ctzll(found) >> 3);
            else
                break;
        }
        p += 8;
    }
    while (p != end && *p != '"' && *p != '\\') ++p;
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
    while (i < n && static_cast<unsigned>(word[i] - '0') < 10u) ++i;
    std::string_view digits = word.substr(digitsBegin, i - digitsBegin);
    if (digits.empty()) return 0;
    long exponent = 0;
    if (i < n && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (word[i] == '-' || word[i] == '+')) negativeExponent = word[i++] == '-';
        const std::size_t exponentBegin = i;
        while (i < n && static_cast<unsigned>(word[i] - '0') < 10u) {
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
    if (negative) return magnitude == MaxPositive + 1u ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// The double reading of a number word (one that holds a full stop); anything that does not
// read completely, or lies beyond the double range, reads as 0.
double ParseDoubleWord(std::string_view word) noexcept {
    const char* first = word.data();
    const char* last = first + word.size();
    double value = 0.0;
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last) return 0.0;
    return value;
}

}  // namespace

// Token kinds of the reader. NULL is taken by the C macro, hence NULL_WORD.
enum class TOKEN : std::uint8_t {
    NONE = 0,
    CURLY_OPEN = 1,
    CURLY_CLOSE = 2,
    SQUARED_OPEN = 3,
    SQUARED_CLOSE = 4,
    COLON = 5,
    COMMA = 6,
    STRING = 7,
    NUMBER = 8,
    TRUE = 9,
    FALSE = 10,
    NULL_WORD = 11,
};

// Single-pass reader over the text with one character of look-ahead. The end of the text raises
// only where a character must still be examined (a token is due, or a \u escape needs its four
// digits); inside a string or a word, or right after white space, the end just stops the read.
class JsonParser {
public:
    explicit JsonParser(std::string_view text)
        : _begin(text.data()), _p(text.data()), _end(text.data() + text.size()) {
        _values.reserve(64);
        _members.reserve(64);
    }

    JsonValue ParseValue() { return ParseByToken(NextToken()); }

private:
    // Objects up to this size are de-duplicated by comparing keys pairwise, larger ones through
    // a hash table.
    static constexpr std::size_t SmallObject = 16;
    static constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;

    // FNV-1a: keys are short, and this is cheaper than a general-purpose string hash.
    static std::size_t KeyHash(std::string_view key) noexcept {
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }

    class DepthGuard {
    public:
        explicit DepthGuard(JsonParser& parser) : _parser(parser) {
            if (++_parser._depth > Json::MaxDepth) {
                --_parser._depth;
                _parser.Fail("nests objects and arrays deeper than the limit of " + std::to_string(Json::MaxDepth) +
                             " levels");
            }
        }
        ~DepthGuard() { --_parser._depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        JsonParser& _parser;
    };

    [[noreturn]] void Fail(const std::string& what) const {
        throw JsonParseError("JSON text " + what + " (at offset " + std::to_string(_p - _begin) + ")");
    }
    [[noreturn]] void FailAtEnd() const { Fail("ends where a value, member or closing bracket must follow"); }

    void EatWhitespace() {
        if (_p == _end) FailAtEnd();
        for (;;) {
            // Indentation of pretty-printed text comes in long runs of spaces.
            constexpr std::uint64_t EightSpaces = 0x2020202020202020ull;
            std::uint64_t word;
            while (_end - _p >= 8 && (std::memcpy(&word, _p, 8), word == EightSpaces)) _p += 8;
            if (_p == _end) return;
            const auto c = static_cast<unsigned char>(*_p);
            if (IsAsciiSpace(c)) {
                ++_p;
            } else if (c < 0x80) {
                return;
            } else {
                const std::size_t length = WhitespaceLength(_p, _end);
                if (length == 0) return;
                _p += length;
            }
            if (_p == _end) return;
        }
    }

    // Characters up to the next word break or the end; at least one when called on a
    // character that is no word break.
    std::string_view NextWord() noexcept {
        const char* start = _p;
        while (_p != _end && !IsWordBreakAt(_p, _end)) ++_p;
        return {start, static_cast<std::size_t>(_p - start)};
    }

    TOKEN NextToken() {
        EatWhitespace();
        if (_p == _end) return TOKEN::NONE;
        switch (*_p) {
            case '{': return TOKEN::CURLY_OPEN;
            case '}': ++_p; return TOKEN::CURLY_CLOSE;
            case '[': return TOKEN::SQUARED_OPEN;
            case ']': ++_p; return TOKEN::SQUARED_CLOSE;
            case ',': ++_p; return TOKEN::COMMA;
            case ':': return TOKEN::COLON;
            case '"': return TOKEN::STRING;
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
            case '-': return TOKEN::NUMBER;
            default: break;
        }
        const std::string_view word = NextWord();
        if (word == "false") return TOKEN::FALSE;
        if (word == "true") return TOKEN::TRUE;
        if (word == "null") return TOKEN::NULL_WORD;
        return TOKEN::NONE;
    }

    JsonValue ParseByToken(TOKEN token) {
        switch (token) {
            case TOKEN::STRING: {
                std::string text;
                ParseString(text);
                return JsonValue(std::move(text));
            }
            case TOKEN::NUMBER: return ParseNumber();
            case TOKEN::CURLY_OPEN: return ParseObject();
            case TOKEN::SQUARED_OPEN: return ParseArray();
            case TOKEN::TRUE: return JsonValue(true);
            case TOKEN::FALSE: return JsonValue(false);
            default: return JsonValue();
        }
    }

    // Skips the first character (the opening quote, or whatever stands where a key must
    // start), then reads up to an unescaped quote or the end of the text.
    void ParseString(std::string& out) {
        if (_p != _end) ++_p;
        for (;;) {
            const char* stop = FindQuoteOrBackslash(_p, _end);
            out.append(_p, static_cast<std::size_t>(stop - _p));
            _p = stop;
            if (_p == _end) return;
            if (*_p++ == '"') return;
            if (_p == _end) return;
            const char escaped = *_p++;
            switch (escaped) {
                case '"': case '\\': case '/': out.push_back(escaped); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': AppendUnicodeEscape(out); break;
                default:
                    // An unknown escape drops the whole character, all bytes of it.
                    if (static_cast<unsigned char>(escaped) >= 0xC0)
                        for (int i = 0; i < 3 && _p != _end && (static_cast<unsigned char>(*_p) & 0xC0) == 0x80; ++i) ++_p;
                    break;
            }
        }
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

    JsonValue ParseNumber() {
        // Fast path: a plain integer of up to 18 digits, the common case.
        const char* start = _p;
        const bool negative = *_p == '-';
        const char* q = _p + (negative ? 1 : 0);
        const char* digitsBegin = q;
        std::uint64_t magnitude = 0;
        while (q != _end && static_cast<unsigned>(*q - '0') < 10u && q - digitsBegin < 18) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        if (q != digitsBegin && (q == _end || CharClasses[static_cast<unsigned char>(*q)] == Break)) {
            _p = q;
            const auto value = static_cast<std::int64_t>(magnitude);
            return JsonValue(negative ? -value : value);
        }
        _p = start;
        const std::string_view word = NextWord();
        if (word.find('.') == std::string_view::npos) return JsonValue(ParseIntegerWord(word));
        return JsonValue(ParseDoubleWord(word));
    }

    JsonValue ParseObject() {
        DepthGuard depth(*this);
        ++_p;  // the opening brace
        const std::size_t base = _members.size();
        for (;;) {
            const TOKEN token = NextToken();
            switch (token) {
                case TOKEN::NONE: DropMembers(base); return JsonValue();
                case TOKEN::COMMA: continue;
                case TOKEN::CURLY_CLOSE: return JsonValue(TakeObject(base));
                default: {
                    std::string key;
                    ParseString(key);
                    if (NextToken() != TOKEN::COLON) {
                        DropMembers(base);
                        return JsonValue();
                    }
                    ++_p;  // the colon
                    JsonValue value = ParseValue();
                    _members.emplace_back(std::move(key), std::move(value));
                    break;
                }
            }
        }
    }

    JsonValue ParseArray() {
        DepthGuard depth(*this);
        ++_p;  // the opening bracket
        const std::size_t base = _values.size();
        for (;;) {
            const TOKEN token = NextToken();
            switch (token) {
                case TOKEN::NONE: DropValues(base); return JsonValue();
                case TOKEN::COMMA: continue;
                case TOKEN::SQUARED_CLOSE: {
                    JsonArray array(std::make_move_iterator(_values.begin() + static_cast<std::ptrdiff_t>(base)),
                                    std::make_move_iterator(_values.end()));
                    DropValues(base);
                    return JsonValue(std::move(array));
                }
                case TOKEN::COLON:
                    // The tokenizer leaves a colon unread, so reading it as a value would never
                    // advance. A stray colon is skipped like a separator, the way commas are.
                    ++_p;
                    continue;
                default: {
                    JsonValue value = ParseByToken(token);
                    _values.push_back(std::move(value));
                    break;
                }
            }
        }
    }

    void DropMembers(std::size_t base) {
        _members.erase(_members.begin() + static_cast<std::ptrdiff_t>(base), _members.end());
    }
    void DropValues(std::size_t base) {
        _values.erase(_values.begin() + static_cast<std::ptrdiff_t>(base), _values.end());
    }

    // Moves the members read since base into an object of exactly their size; a later member
    // with an equal key replaces the value of the earlier one.
    JsonObject TakeObject(std::size_t base) {
        const auto first = _members.begin() + static_cast<std::ptrdiff_t>(base);
        const auto count = static_cast<std::size_t>(_members.end() - first);
        JsonObject object;
        std::vector<JsonObject::Member>& out = object._members;
        out.reserve(count);
        if (count <= SmallObject) {
            for (auto it = first; it != _members.end(); ++it) {
                JsonObject::Member* existing = nullptr;
                for (JsonObject::Member& kept : out) {
                    if (kept.first == it->first) {
                        existing = &kept;
                        break;
                    }
                }
                if (existing)
                    existing->second = std::move(it->second);
                else
                    out.push_back(std::move(*it));
            }
        } else {
            // Open addressing over a reused slot table: no allocation per object.
            std::size_t capacity = 64;
            while (capacity < count * 2) capacity *= 2;
            const std::size_t mask = capacity - 1;
            _slots.assign(capacity, EmptySlot);
            for (auto it = first; it != _members.end(); ++it) {
                std::size_t slot = KeyHash(it->first) & mask;
                for (;;) {
                    const std::uint32_t kept = _slots[slot];
                    if (kept == EmptySlot) {
                        _slots[slot] = static_cast<std::uint32_t>(out.size());
                        out.push_back(std::move(*it));
                        break;
                    }
                    if (out[kept].first == it->first) {
                        out[kept].second = std::move(it->second);
                        break;
                    }
                    slot = (slot + 1) & mask;
                }
            }
        }
        DropMembers(base);
        return object;
    }

    const char* _begin;
    const char* _p;
    const char* _end;
    int _depth = 0;
    // Values and members of the open arrays and objects, innermost last; each container takes
    // its own when it closes, so it is allocated once at its final size.
    std::vector<JsonValue> _values;
    std::vector<JsonObject::Member> _members;
    std::vector<std::uint32_t> _slots;  // hash table of TakeObject, indices into the object being built
};

}  // namespace Detail

// ---------------------------------------------------------------------------------------------
// Json

JsonValue Json::Deserialize(std::string_view json) {
    Detail::JsonParser parser(json);
    return parser.ParseValue();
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
