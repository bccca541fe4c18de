#pragma once
// The typed reader of JSON content fields, and the one style its problems are told in:
//
//   <file>: <where in the file>: field "<name>" must be <what is expected>, got <value>
//   /.../assets/Levels/Level_Frost.json: Level_Frost/Ground/BoxCollider: field "size" must be 3 numbers, got "big"
//
// "Where" joins object names with "/" (from the template's root, then the component type),
// fields inside a value with "." and list entries with "[i]": "bones.ArmR.rotation[0]" in a
// clip, "Level_Frost/BladeLevelBehaviour.skybox" for the level's sky. Object templates,
// graphics descriptions (materials, meshes, particle settings) and animation files all read
// through it, so a mistake is named the same way whatever the file.
//
// Content is read strictly: a field nobody reads, or a value that cannot be read as its type
// (a string for a number, 1e40 for a float, 2.5 for a whole number), is a problem, never a
// silent default. Keys starting with "_" are notes for whoever edits the file and are skipped.
//
// Types a field can be read as (FieldCodec): float, int, uint64_t, bool, std::string,
// Vector2, Vector3, Color ("#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a]), FloatRange (a
// number or [min, max]), any enum with FieldOptions::Names, std::vector of any of them, and
// nlohmann::json (the value as it is, for readers of their own).

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine {

class GameObject;
class TemplateContext;

// The problems found while reading one piece of content (a template and what it includes, a
// clip). Each is one line in the style above.
class ContentProblems {
public:
    enum class Logging {
        None,  // the owner reports (a clip logs its first problem)
        EachProblem,  // every problem is logged as an error when found (templates)
    };
    explicit ContentProblems(Logging logging = Logging::None) : _logging(logging) {}

    void Add(std::string line);
    [[nodiscard]] int Count() const { return _count; }
    [[nodiscard]] bool Any() const { return _count > 0; }
    // The first problem found, "" when there is none.
    [[nodiscard]] const std::string& First() const { return _first; }
    // The first problem, followed by how many more there are.
    [[nodiscard]] std::string Summary() const;

private:
    Logging _logging;
    int _count = 0;
    std::string _first;
};

// What a field accepts besides its type, and what it is when absent. Chained:
//   FieldOptions().Above(0).Hint("kilograms")
class FieldOptions {
public:
    // Absent is a problem.
    FieldOptions& Required() {
        _required = true;
        return *this;
    }
    // An empty string or list is a problem.
    FieldOptions& NonEmpty() {
        _nonEmpty = true;
        return *this;
    }
    // A vector field also takes one number for each of its components ("scale": 2).
    FieldOptions& Uniform() {
        _uniform = true;
        return *this;
    }
    // An object reference is a path from the template's root, not from the component's object.
    FieldOptions& FromRoot() {
        _fromRoot = true;
        return *this;
    }
    // Bounds of a number (of each number of a vector, a range or a list).
    FieldOptions& AtLeast(double min) {
        _min = min;
        _minExcluded = false;
        return *this;
    }
    FieldOptions& Above(double min) {
        _min = min;
        _minExcluded = true;
        return *this;
    }
    FieldOptions& AtMost(double max) {
        _max = max;
        return *this;
    }
    // Said after what is expected, in parentheses: units, typical values, what it means.
    FieldOptions& Hint(std::string hint) {
        _hint = std::move(hint);
        return *this;
    }
    // The names an enum field is written with.
    template <class E>
    requires std::is_enum_v<E> FieldOptions& Names(std::initializer_list<std::pair<const char*, E>> names) {
        _names.clear();
        for (const auto& [name, value] : names) _names.emplace_back(name, static_cast<int64_t>(value));
        return *this;
    }
    // Read in place of an absent field (a binder then applies it like a value from the file).
    FieldOptions& Default(nlohmann::json value) {
        _default = std::move(value);
        return *this;
    }

    [[nodiscard]] bool IsRequired() const { return _required; }
    [[nodiscard]] bool IsNonEmpty() const { return _nonEmpty; }
    [[nodiscard]] bool IsUniform() const { return _uniform; }
    [[nodiscard]] bool IsFromRoot() const { return _fromRoot; }
    [[nodiscard]] bool InRange(double value) const;
    // " above 0", " of at least 0", " from 0 to 180", or "" without bounds.
    [[nodiscard]] std::string RangeText() const;
    [[nodiscard]] const std::string& HintText() const { return _hint; }
    [[nodiscard]] const std::vector<std::pair<std::string, int64_t>>& NameTable() const { return _names; }
    [[nodiscard]] const std::optional<nlohmann::json>& DefaultValue() const { return _default; }
    // The options of a list's entries: the same bounds and names, but a list's own emptiness and
    // default are not theirs.
    [[nodiscard]] FieldOptions ForEntries() const {
        FieldOptions entries = *this;
        entries._nonEmpty = false;
        entries._default.reset();
        return entries;
    }

private:
    bool _required = false;
    bool _nonEmpty = false;
    bool _uniform = false;
    bool _fromRoot = false;
    std::optional<double> _min, _max;
    bool _minExcluded = false;
    std::string _hint;
    std::vector<std::pair<std::string, int64_t>> _names;
    std::optional<nlohmann::json> _default;
};

// True when every read succeeded. Each read is done (a braced list is evaluated in order), so
// that every problem of an object is reported, not only the first:
//   const bool ok = AllRead({at.Read(d, "position", p), at.Read(d, "scale", s)});
[[nodiscard]] inline bool AllRead(std::initializer_list<bool> results) {
    for (const bool result : results)
        if (!result) return false;
    return true;
}

// Both ends of a range field ("lifetime": 1 or [0.5, 1.5]); read in order, lowest first.
struct FloatRange {
    float Min = 0.0f;
    float Max = 0.0f;
};

// Where in which file the fields being read are, and where their problems go. Cheap to copy.
class FieldReader {
public:
    FieldReader(ContentProblems& problems, std::string file, std::string path = {})
        : _problems(&problems), _file(std::move(file)), _path(std::move(path)) {}

    // An object below this one ("Level_Frost" -> "Level_Frost/Ground").
    [[nodiscard]] FieldReader Child(std::string_view name) const;
    // A field's value holding fields of its own ("bones" -> "bones.ArmR").
    [[nodiscard]] FieldReader Member(std::string_view field) const;
    // An entry of a list ("events" -> "events[2]").
    [[nodiscard]] FieldReader Entry(size_t index) const;
    // The top level of another file (an asset the content names), problems going to the same place.
    [[nodiscard]] FieldReader InFile(std::string file) const { return FieldReader(*_problems, std::move(file)); }

    [[nodiscard]] const std::string& File() const { return _file; }
    [[nodiscard]] const std::string& Path() const { return _path; }
    [[nodiscard]] ContentProblems& Problems() const { return *_problems; }

    // Records "<file>: <path>: <text>". Always false, so a reader can `return at.Problem(...)`.
    bool Problem(std::string_view text) const;
    // 'field "<field>" must be <expected>, got <value>' followed by `why` when given.
    bool Expected(std::string_view field, std::string_view expected, const nlohmann::json& got,
                  std::string_view why = {}) const;
    // 'field "<field>" is missing; it must be <expected>'.
    bool Missing(std::string_view field, std::string_view expected) const;
    // Reports every key of `object` that is neither in `known` nor in `ignored` (nor a "_" note);
    // false when there was one.
    bool KnownFields(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                     std::initializer_list<std::string_view> ignored = {}) const;
    bool KnownFields(const nlohmann::json& object, const std::vector<std::string>& known,
                     std::initializer_list<std::string_view> ignored = {}) const;

    // Reads `field` of `object` (a JSON object) into `out`. Absent: the options' default is read
    // when there is one, a required field is a problem, otherwise `out` keeps its value. True
    // when nothing was wrong.
    template <class V>
    bool Read(const nlohmann::json& object, std::string_view field, V& out, const FieldOptions& options = {}) const;

private:
    ContentProblems* _problems;
    std::string _file;
    std::string _path;
};

// One field being read: its value, its name, what it accepts, and where it is. Codecs and the
// readers of components' own fields receive it.
class FieldInput {
public:
    FieldInput(const FieldReader& at, std::string name, const nlohmann::json& value, const FieldOptions& options,
               const nlohmann::json* holder = nullptr, TemplateContext* context = nullptr, GameObject* self = nullptr)
        : _at(at),
          _name(std::move(name)),
          _value(&value),
          _options(&options),
          _holder(holder),
          _context(context),
          _self(self) {}

    [[nodiscard]] const nlohmann::json& Value() const { return *_value; }
    [[nodiscard]] const std::string& Name() const { return _name; }
    [[nodiscard]] const FieldOptions& Options() const { return *_options; }
    // Where the object holding the field is.
    [[nodiscard]] const FieldReader& At() const { return _at; }
    // Inside the value, for a value holding fields of its own (a material).
    [[nodiscard]] FieldReader Inside() const { return _at.Member(_name); }
    // The JSON object holding the field (none for a default value read on its own).
    [[nodiscard]] const nlohmann::json* Holder() const { return _holder; }
    // The template being built and the component's object (none outside a template).
    [[nodiscard]] TemplateContext* Template() const { return _context; }
    [[nodiscard]] GameObject* Self() const { return _self; }

    // 'field "<name>" must be <expected>, got <value><why>'. Always false.
    bool Expected(std::string_view expected, std::string_view why = {}) const {
        return _at.Expected(_name, expected, *_value, why);
    }
    // 'field "<name>": <text>'. Always false.
    bool Problem(std::string_view text) const;
    // Entry `index` of a list value, named "<name>[index]", read with `options`.
    [[nodiscard]] FieldInput Entry(size_t index, const FieldOptions& options) const {
        return FieldInput(_at, _name + "[" + std::to_string(index) + "]", (*_value)[index], options, _holder, _context,
                          _self);
    }

private:
    FieldReader _at;
    std::string _name;
    const nlohmann::json* _value;
    const FieldOptions* _options;
    const nlohmann::json* _holder;
    TemplateContext* _context;
    GameObject* _self;
};

// How a value of type V is read: Read reports what is wrong through the input and returns
// false; Describe says what is expected ("a number above 0"), `many` for a list of them.
template <class V, class Enable = void>
struct FieldCodec;

// NOLINTBEGIN(bugprone-macro-parentheses): Type names a type, which takes no parentheses
#define ENGINE_FIELD_CODEC(Type)                                                     \
    template <>                                                                      \
    struct FieldCodec<Type> {                                                        \
        static bool Read(const FieldInput& in, Type& out);                           \
        static std::string Describe(const FieldOptions& options, bool many = false); \
    }
// NOLINTEND(bugprone-macro-parentheses)
ENGINE_FIELD_CODEC(float);
ENGINE_FIELD_CODEC(int);
ENGINE_FIELD_CODEC(uint64_t);
ENGINE_FIELD_CODEC(bool);
ENGINE_FIELD_CODEC(std::string);
ENGINE_FIELD_CODEC(Vector2);
ENGINE_FIELD_CODEC(Vector3);
ENGINE_FIELD_CODEC(Color);
ENGINE_FIELD_CODEC(FloatRange);
#undef ENGINE_FIELD_CODEC

template <>
struct FieldCodec<nlohmann::json> {
    static bool Read(const FieldInput& in, nlohmann::json& out) {
        out = in.Value();
        return true;
    }
    static std::string Describe(const FieldOptions&, bool many = false) { return many ? "values" : "a value"; }
};

namespace FieldText {
// '"skybox" or "color"', from an enum's names.
std::string NameChoice(const std::vector<std::pair<std::string, int64_t>>& names);
// The expected text with its hint: 'a number above 0 (kilograms)'.
std::string WithHint(std::string expected, const FieldOptions& options);
}  // namespace FieldText

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const FieldInput& in, E& out) {
        const auto& names = in.Options().NameTable();
        if (in.Value().is_string())
            for (const auto& [name, value] : names)
                if (in.Value().get_ref<const std::string&>() == name) {
                    out = static_cast<E>(value);
                    return true;
                }
        return in.Expected(Describe(in.Options()));
    }
    static std::string Describe(const FieldOptions& options, bool many = false) {
        return FieldText::WithHint((many ? "names among " : "") + FieldText::NameChoice(options.NameTable()), options);
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static bool Read(const FieldInput& in, std::vector<V>& out) {
        if (!in.Value().is_array() || (in.Options().IsNonEmpty() && in.Value().empty()))
            return in.Expected(Describe(in.Options()));
        const FieldOptions entries = in.Options().ForEntries();
        std::vector<V> values(in.Value().size());
        bool ok = true;
        for (size_t i = 0; i < values.size(); ++i) ok = FieldCodec<V>::Read(in.Entry(i, entries), values[i]) && ok;
        if (ok) out = std::move(values);
        return ok;
    }
    static std::string Describe(const FieldOptions& options, bool = false) {
        return std::string(options.IsNonEmpty() ? "a non-empty list of " : "a list of ") +
               FieldCodec<V>::Describe(options.ForEntries(), true);
    }
};

template <class V>
bool FieldReader::Read(const nlohmann::json& object, std::string_view field, V& out,
                       const FieldOptions& options) const {
    const auto it = object.find(std::string(field));
    if (it != object.end())
        return FieldCodec<V>::Read(FieldInput(*this, std::string(field), *it, options, &object), out);
    if (options.DefaultValue())
        return FieldCodec<V>::Read(FieldInput(*this, std::string(field), *options.DefaultValue(), options, &object),
                                   out);
    if (options.IsRequired()) return Missing(field, FieldCodec<V>::Describe(options));
    return true;
}

}  // namespace Engine
