/*
 * Turns JSON values into typed C++ values, or into one-line problems that say where and why a
 * value was refused. The header's FieldReader::Read finds a field and hands it, wrapped in a
 * FieldInput, to the FieldCodec of its type. A codec here writes its output once the whole value
 * has passed; otherwise it returns in.Expected with its own Describe text. That goes through
 * FieldReader::Problem, which puts the file and path in front, to ContentProblems::Add. Readers
 * derived from one another point at the same ContentProblems, so it must outlive them.
 */
#include "engine/assets/FieldReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"

namespace Engine {

using nlohmann::json;

namespace {

// Values are quoted as an excerpt: the message names the field, the value only has to be
// recognisable. A string is cut without writing it out whole (it may be megabytes long).
std::string Shown(const json& value) {
    if (value.is_string()) return QuotedExcerpt(value.get_ref<const std::string&>());
    // By default dump throws on invalid UTF-8; the replace handler keeps a bad string nested in a
    // list or object from ending the report of a problem. The indent of -1 keeps the value on one
    // line.
    return Excerpt(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Shortest text that reads back as the same double; std::to_string would write 0.5 as 0.500000.
std::string Number(double value) { return fmt::format("{}", value); }

// JSON numbers are doubles; a float field must also fit a float (1e40 would become infinity).
bool FitsFloat(const json& value) {
    // The type test comes first because get<double>() throws on a string, a list or an object.
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

// Succeeds for a list of exactly `count` numbers that each fit a float and lie in range. It stops
// at the first bad entry with the earlier ones already written, so callers pass a local buffer and
// copy from it after success. It reports nothing: the caller words the problem.
bool ReadFloats(const json& value, size_t count, float* out, const FieldOptions& options) {
    if (!value.is_array() || value.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!FitsFloat(value[i]) || !options.InRange(value[i].get<double>())) return false;
        out[i] = value[i].get<float>();
    }
    return true;
}

// With Uniform set, a lone 2 gives (2, 2, 2) in a Vector3. A lone number out of range falls
// through to ReadFloats, which refuses it for not being a list, so it ends in the same message as
// a list of the wrong length.
template <size_t N, class V>
bool ReadVector(const FieldInput& in, V& out) {
    const FieldOptions& options = in.Options();
    if (options.IsUniform() && FitsFloat(in.Value()) && options.InRange(in.Value().get<double>())) {
        out = V(in.Value().get<float>());
        return true;
    }
    float v[N];
    if (!ReadFloats(in.Value(), N, v, options)) return in.Expected(FieldCodec<V>::Describe(options));
    for (size_t i = 0; i < N; ++i) out[static_cast<int>(i)] = v[i];
    return true;
}

// Three components with Uniform and a lower bound of 0 read "3 numbers or a number, each of at
// least 0". `many` gives the plural that follows "a list of".
std::string DescribeVector(size_t count, const FieldOptions& options, bool many) {
    std::string text = many ? fmt::format("lists of {} numbers", count) : fmt::format("{} numbers", count);
    if (options.IsUniform()) text += many ? " or numbers" : " or a number";
    const std::string range = options.RangeText();
    if (!range.empty()) text += ", each" + range;
    return FieldText::WithHint(std::move(text), options);
}

// "#FF8000" gives red 255/255 = 1, green 128/255 (about 0.502), blue 0, and alpha 1 because seven
// characters carry no alpha.
std::optional<Color> HexColor(const std::string& text) {
    // The length test guards text[0] and the substrings below, and the digit test keeps std::stoi
    // from throwing on "#GG0000". The cast is needed because std::isxdigit is undefined for
    // negative values, which a non-ASCII char can be.
    const bool hex =
        (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex) return std::nullopt;
    auto channel = [&](size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
    return Color{channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
}

// An empty part is dropped together with its separator, so a problem at the top level of a file,
// where the path is empty, shows no doubled colon.
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string line;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!line.empty()) line += ": ";
        line += part;
    }
    return line;
}

// A template because the two KnownFields overloads bring different containers of names. The loop
// goes on after an unknown key, so one pass reports them all; `ok` turns false through Problem,
// which returns false.
template <class Names>
bool CheckKnown(const FieldReader& at, const json& object, const Names& known,
                std::initializer_list<std::string_view> ignored) {
    bool ok = true;
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        if (key.starts_with('_') || std::find(ignored.begin(), ignored.end(), key) != ignored.end() ||
            std::find(known.begin(), known.end(), key) != known.end())
            continue;
        std::string list;
        for (const auto& name : known) list += (list.empty() ? "" : ", ") + std::string(name);
        ok = at.Problem("unknown field " + QuotedExcerpt(key) + " " +
                        (list.empty() ? "(it takes no fields)" : "(expected " + list + ")"));
    }
    return ok;
}

}  // namespace

void ContentProblems::Add(std::string line) {
    // Every quote of content in a problem is an excerpt already; this bounds a line that quoted
    // a name whole all the same.
    constexpr size_t MaxLineBytes = 1000;
    if (line.size() > MaxLineBytes || !IsPrintable(line)) line = Excerpt(line, MaxLineBytes);
    ++_count;
    if (_logging == Logging::EachProblem) Log::Error(line + ".");
    // Moved last, as the log call above still needs the text.
    if (_first.empty()) _first = std::move(line);
}

std::string ContentProblems::Summary() const {
    // The first problem is quoted in full, so three problems give 3 - 1 = 2 more. The word
    // "logged" is added when Add has written each of them to the log.
    if (_count <= 1) return _first;
    return fmt::format("{} (and {} more problem(s){})", _first, _count - 1,
                       _logging == Logging::EachProblem ? ", logged" : "");
}

// Above(0) refuses 0 itself while AtLeast(0) takes it; the upper bound has no excluded form. NaN
// compares false with both bounds and would pass, so the float readers call FitsFloat first.
bool FieldOptions::InRange(double value) const {
    if (_min && (_minExcluded ? value <= *_min : value < *_min)) return false;
    return !(_max && value > *_max);
}

// The text starts with a space so that it can follow "a number" or ", each" directly.
std::string FieldOptions::RangeText() const {
    if (_min && _max)
        return _minExcluded ? " above " + Number(*_min) + " and at most " + Number(*_max)
                            : " from " + Number(*_min) + " to " + Number(*_max);
    if (_min) return (_minExcluded ? " above " : " of at least ") + Number(*_min);
    if (_max) return " of at most " + Number(*_max);
    return "";
}

// Object and member names come from the content too: they are quoted in every problem below them.
FieldReader FieldReader::Child(std::string_view name) const {
    // The separator is left out while the path is empty, so that a path never starts with "/".
    return FieldReader(*_problems, _file, _path.empty() ? Excerpt(name) : _path + "/" + Excerpt(name));
}

FieldReader FieldReader::Member(std::string_view field) const {
    return FieldReader(*_problems, _file, _path.empty() ? Excerpt(field) : _path + "." + Excerpt(field));
}

FieldReader FieldReader::Entry(size_t index) const {
    return FieldReader(*_problems, _file, _path + "[" + std::to_string(index) + "]");
}

bool FieldReader::Problem(std::string_view text) const {
    _problems->Add(Join({_file, _path, text}));
    return false;
}

bool FieldReader::Expected(std::string_view field, std::string_view expected, const json& got,
                           std::string_view why) const {
    // `why` follows the value directly, so it has to bring its own leading space or punctuation.
    return Problem(fmt::format("field \"{}\" must be {}, got {}{}", field, expected, Shown(got), why));
}

bool FieldReader::Missing(std::string_view field, std::string_view expected) const {
    return Problem(fmt::format("field \"{}\" is missing; it must be {}", field, expected));
}

bool FieldReader::KnownFields(const json& object, std::initializer_list<std::string_view> known,
                              std::initializer_list<std::string_view> ignored) const {
    return CheckKnown(*this, object, known, ignored);
}

bool FieldReader::KnownFields(const json& object, const std::vector<std::string>& known,
                              std::initializer_list<std::string_view> ignored) const {
    return CheckKnown(*this, object, known, ignored);
}

bool FieldInput::Problem(std::string_view text) const {
    return _at.Problem(fmt::format("field \"{}\": {}", _name, text));
}

namespace FieldText {

// Three names a, b and c read "a", "b" or "c": at i = 1 the separator is a comma, and at i = 2,
// the last, it is "or". An empty table falls back to "a name".
std::string NameChoice(const std::vector<std::pair<std::string, int64_t>>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += "\"" + names[i].first + "\"";
    }
    return text.empty() ? "a name" : text;
}

std::string WithHint(std::string expected, const FieldOptions& options) {
    if (!options.HintText().empty()) expected += " (" + options.HintText() + ")";
    return expected;
}

}  // namespace FieldText

// ---- Codecs ----

bool FieldCodec<float>::Read(const FieldInput& in, float& out) {
    const json& v = in.Value();
    // A number too large for a float gets its own wording: Describe would answer 1e40 with "must
    // be a number", which it already is.
    if (v.is_number() && !FitsFloat(v)) return in.Expected("a number within the range of a float");
    if (!FitsFloat(v) || !in.Options().InRange(v.get<double>())) return in.Expected(Describe(in.Options()));
    out = v.get<float>();
    return true;
}

std::string FieldCodec<float>::Describe(const FieldOptions& options, bool many) {
    return FieldText::WithHint((many ? "numbers" : "a number") + options.RangeText(), options);
}

// Unsigned values are compared as uint64_t, because one above the int64_t maximum would turn
// negative in a signed comparison. 3000000000 is a whole number that does not fit and gets the
// 32-bit message; 2.5 and 2.0 are stored as floating point and get the Describe text. Past both
// tests the value fits an int, so neither conversion below loses anything.
bool FieldCodec<int>::Read(const FieldInput& in, int& out) {
    const json& v = in.Value();
    const bool fits =
        v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
        : v.is_number_integer()
            ? v.get<int64_t>() >= std::numeric_limits<int>::min() && v.get<int64_t>() <= std::numeric_limits<int>::max()
            : false;
    if (v.is_number_integer() && !fits) return in.Expected("a whole number within the range of a 32-bit integer");
    if (!fits || !in.Options().InRange(static_cast<double>(v.get<int64_t>())))
        return in.Expected(Describe(in.Options()));
    out = v.get<int>();
    return true;
}

std::string FieldCodec<int>::Describe(const FieldOptions& options, bool many) {
    return FieldText::WithHint((many ? "whole numbers" : "a whole number") + options.RangeText(), options);
}

bool FieldCodec<uint64_t>::Read(const FieldInput& in, uint64_t& out) {
    const json& v = in.Value();
    // The parser stores non-negative whole numbers as unsigned, but a json value made in code from
    // an int, such as Default(5), is signed; the second half lets that in.
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
        return in.Expected(Describe(in.Options()));
    out = v.get<uint64_t>();
    return true;
}

std::string FieldCodec<uint64_t>::Describe(const FieldOptions& options, bool many) {
    return FieldText::WithHint(many ? "whole numbers of at least 0" : "a whole number of at least 0", options);
}

bool FieldCodec<bool>::Read(const FieldInput& in, bool& out) {
    if (!in.Value().is_boolean()) return in.Expected(Describe(in.Options()));
    out = in.Value().get<bool>();
    return true;
}

std::string FieldCodec<bool>::Describe(const FieldOptions& options, bool) {
    return FieldText::WithHint("true or false", options);
}

bool FieldCodec<std::string>::Read(const FieldInput& in, std::string& out) {
    const json& v = in.Value();
    // get_ref throws on a value that is not a string, so the type test must stay in front of it.
    if (!v.is_string() || (in.Options().IsNonEmpty() && v.get_ref<const std::string&>().empty()))
        return in.Expected(Describe(in.Options()));
    out = v.get<std::string>();
    return true;
}

std::string FieldCodec<std::string>::Describe(const FieldOptions& options, bool many) {
    const char* text =
        options.IsNonEmpty() ? (many ? "non-empty strings" : "a non-empty string") : (many ? "strings" : "a string");
    return FieldText::WithHint(text, options);
}

bool FieldCodec<Vector2>::Read(const FieldInput& in, Vector2& out) { return ReadVector<2>(in, out); }
std::string FieldCodec<Vector2>::Describe(const FieldOptions& options, bool many) {
    return DescribeVector(2, options, many);
}
bool FieldCodec<Vector3>::Read(const FieldInput& in, Vector3& out) { return ReadVector<3>(in, out); }
std::string FieldCodec<Vector3>::Describe(const FieldOptions& options, bool many) {
    return DescribeVector(3, options, many);
}

bool FieldCodec<Color>::Read(const FieldInput& in, Color& out) {
    const json& v = in.Value();
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Alpha starts at 1 and ReadFloats fills as many channels as the list has, so [1, 0, 0] is
        // an opaque red.
        float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (ReadFloats(v, v.size(), c, in.Options())) {
            out = Color{c[0], c[1], c[2], c[3]};
            return true;
        }
    }
    // A string HexColor refuses, a list with a bad entry and any other type all end in the one
    // report below.
    if (v.is_string())
        if (auto color = HexColor(v.get_ref<const std::string&>())) {
            out = *color;
            return true;
        }
    return in.Expected(Describe(in.Options()));
}

std::string FieldCodec<Color>::Describe(const FieldOptions& options, bool many) {
    return FieldText::WithHint(
        std::string(many ? "colours" : "a colour") + " (\"#RRGGBB\", \"#RRGGBBAA\", [r, g, b] or [r, g, b, a])",
        options);
}

bool FieldCodec<FloatRange>::Read(const FieldInput& in, FloatRange& out) {
    const json& v = in.Value();
    const FieldOptions& options = in.Options();
    // A lone number is a range without width: 1 sets both ends to 1. One out of range goes on to
    // ReadFloats, which refuses it as not being a list.
    if (FitsFloat(v) && options.InRange(v.get<double>())) {
        out.Min = out.Max = v.get<float>();
        return true;
    }
    float ends[2];
    if (!ReadFloats(v, 2, ends, options)) return in.Expected(Describe(options));
    // [1.5, 0.5] is accepted and becomes 0.5 to 1.5, so Min is at most Max after every successful
    // read.
    out.Min = std::min(ends[0], ends[1]);
    out.Max = std::max(ends[0], ends[1]);
    return true;
}

std::string FieldCodec<FloatRange>::Describe(const FieldOptions& options, bool many) {
    std::string text = many ? "numbers or [min, max] pairs" : "a number or [min, max]";
    const std::string range = options.RangeText();
    if (!range.empty()) text += ", each" + range;
    return FieldText::WithHint(std::move(text), options);
}

}  // namespace Engine
