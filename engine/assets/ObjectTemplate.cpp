/*
 * Builds a tree of GameObjects from a JSON description, either passed in or loaded by name, and
 * hands back its root, or null when anything in it was wrong. BuildRoot creates the root inactive,
 * Build fills in an object and recurses through BuildChild, and components are made by the
 * ComponentRegistry. Mistakes do not stop the build: they gather in one ContentProblems, shared
 * with included templates, and BuildRoot destroys the tree if there is any. The root gets its own
 * active state last, after the deferred work has run.
 */
#include "engine/assets/ObjectTemplate.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/Resources.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Engine {

using nlohmann::json;

namespace {
constexpr int MaxTemplateNesting = 16;  // a template that includes itself stops here

// The members of an object description, and those an including child may override.
const std::initializer_list<std::string_view> ObjectKeys = {"name",     "tag",   "layer",    "active",    "position",
                                                            "rotation", "scale", "children", "components"};
const std::initializer_list<std::string_view> IncludeKeys = {"template", "name",     "tag",      "layer",
                                                             "active",   "position", "rotation", "scale"};

// An object's place: finite, and near enough for the physics, the fighters' walks and the
// camera to work in single precision (a spawn point at 1e21 m would be walked to forever).
constexpr double MaxPositionMetres = 10000.0;
// The bounds hold for each component separately: [0, 20000, 0] is refused for its second number.
// The options are built once, on the first call.
const FieldOptions& PositionOptions() {
    static const FieldOptions options = FieldOptions()
                                            .AtLeast(-MaxPositionMetres)
                                            .AtMost(MaxPositionMetres)
                                            .Hint("metres from the parent; a scene spans at most 10 km");
    return options;
}

// The value of a present field that can be read; none when absent (or reported).
template <class V>
std::optional<V> Present(const FieldReader& at, const json& description, const char* field,
                         const FieldOptions& options = {}) {
    // Read returns true for an absent field and leaves `value` as it was, so without this test an
    // absent "scale" would be applied as zeros.
    if (!description.contains(field)) return std::nullopt;
    V value{};
    if (!at.Read(description, field, value, options)) return std::nullopt;
    return value;
}

// The name an object is created with; a "name" that is not a string is reported by
// ApplyObjectFields.
std::string NameOf(const json& description) {
    auto it = description.find("name");
    return it != description.end() && it->is_string() ? it->get<std::string>() : std::string("GameObject");
}

// "active", true when absent.
bool ActiveOf(const json& description, const FieldReader& at) {
    // Read leaves this untouched when the field is absent or is not a boolean; the latter is also
    // recorded as a problem.
    bool active = true;
    at.Read(description, "active", active);
    return active;
}

// Sets the fields that are present and leaves the others as the object has them. That lets
// BuildChild call it a second time to lay an including child's overrides over the template's own
// values. A field that cannot be read is reported and the rest are still applied.
void ApplyObjectFields(GameObject& object, const json& description, const FieldReader& at) {
    if (auto name = Present<std::string>(at, description, "name")) object.SetName(*name);
    if (auto tag = Present<std::string>(at, description, "tag")) object.SetTag(*tag);
    if (auto it = description.find("layer"); it != description.end()) {
        if (it->is_string()) {
            auto layer = object.OwningScene().GetRuntime().Context().Layers.Register(it->get<std::string>());
            if (layer)
                object.SetLayer(*layer);
            else
                at.Problem("field \"layer\": no free layer for " + QuotedExcerpt(it->get_ref<const std::string&>()) +
                           " (there are " + std::to_string(Layers::Count) + ")");
        } else if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < Layers::Count) {
            // The range was checked in 64 bits, so a number too large for an int was refused
            // before this narrowing.
            object.SetLayer(it->get<int>());
        } else {
            at.Expected("layer", "a layer name or a number from 0 to " + std::to_string(Layers::Count - 1), *it);
        }
    }
    Transform& t = object.GetTransform();
    if (auto position = Present<Vector3>(at, description, "position", PositionOptions())) t.SetLocalPosition(*position);
    if (auto rotation = Present<Vector3>(at, description, "rotation", FieldOptions().Hint("Euler angles in degrees")))
        t.SetLocalRotation(EulerDegrees(*rotation));
    if (auto scale = Present<Vector3>(at, description, "scale", FieldOptions().Uniform())) t.SetLocalScale(*scale);
}

void Build(GameObject& object, const json& description, TemplateContext& context, int depth, const FieldReader& at);

// Returns null, with the problem reported, when the entry cannot be built at all. An entry with
// "template" becomes the root of an included asset; any other entry describes the child in place.
GameObject* BuildChild(const json& description, Transform& parent, TemplateContext& context, int depth,
                       const FieldReader& parentAt, size_t index) {
    const std::string entry = "children[" + std::to_string(index) + "]";
    if (!description.is_object()) {
        parentAt.Expected(entry, "an object description", description);
        return nullptr;
    }
    if (auto it = description.find("template"); it != description.end()) {
        // The entry has no usable name yet, so its problems are placed by list position, as in
        // "Level_Frost.children[2]".
        const FieldReader entryAt = parentAt.Member(entry);
        if (!it->is_string()) {
            entryAt.Expected("template", "the name of a template asset", *it);
            return nullptr;
        }
        const std::string name = it->get<std::string>();
        // Depth grows by one with each include and not with plain children. Includes at depths 0
        // to 15 pass and one at 16 is refused, before its asset is loaded, which also ends two
        // templates that include each other.
        if (depth >= MaxTemplateNesting) {
            entryAt.Problem("templates nest deeper than " + std::to_string(MaxTemplateNesting) +
                            " (a template includes itself?)");
            return nullptr;
        }
        std::string loadProblem;
        auto asset = Resources::LoadJson(name, &loadProblem);
        if (!asset || !asset->is_object()) {
            entryAt.Problem("template " + QuotedExcerpt(name) + " cannot be loaded: " +
                            (asset ? std::string("it must be a JSON object describing its root") : loadProblem));
            return nullptr;
        }
        // The included template is read in its own file and resolves its references against
        // its own root; the including child's overrides are this file's.
        const FieldReader childAt = parentAt.Child(description.contains("name") ? NameOf(description) : NameOf(*asset));
        childAt.KnownFields(description, IncludeKeys);
        GameObject& child = GameObject::Create(NameOf(*asset), &parent);
        // The new child is the root of its own context, but the problem list is the outer one, so
        // a mistake inside an included template fails the whole build.
        TemplateContext inner(child, name, Resources::DescribeFile(name), context.Problems());
        const FieldReader innerAt = inner.Reader(NameOf(*asset));
        Build(child, *asset, inner, depth + 1, innerAt);
        // After Build, so that the including file wins: a template at [0, 1, 0] included with
        // "position": [5, 0, 0] ends at [5, 0, 0]. The deferred work then runs on an object that
        // already has its overrides.
        ApplyObjectFields(child, description, childAt);
        inner.RunDeferred();
        // The template's own state comes first and the including child's replaces it, so "active":
        // true here turns on a template that says false.
        if (!ActiveOf(*asset, innerAt)) child.SetActive(false);
        if (description.contains("active")) child.SetActive(ActiveOf(description, childAt));
        return &child;
    }
    GameObject& child = GameObject::Create(NameOf(description), &parent);
    const FieldReader childAt = parentAt.Child(NameOf(description));
    // A child described in place keeps the same context and depth: its references start at the
    // same root, and it does not count as nesting.
    Build(child, description, context, depth, childAt);
    if (!ActiveOf(description, childAt)) child.SetActive(false);
    return &child;
}

// Children are built before components, so the tree below an object exists when its components are
// created. This is also why a bad "components" value can return early: nothing comes after it.
void Build(GameObject& object, const json& description, TemplateContext& context, int depth, const FieldReader& at) {
    ApplyObjectFields(object, description, at);
    at.KnownFields(description, ObjectKeys);
    // Room for the children listed and two more (a sword dropped into a fighter's root, a spark
    // under a blade, blood on a body), so that play adds them without allocating.
    const auto children = description.find("children");
    // Three listed children reserve room for 5; an absent or malformed list reserves 2.
    object.GetTransform().ReserveChildren(
        (children != description.end() && children->is_array() ? children->size() : 0) + 2);
    if (const auto& it = children; it != description.end()) {
        if (!it->is_array())
            at.Expected("children", "a list of object descriptions", *it);
        else {
            // A null result is ignored: BuildChild has reported the reason, and the siblings are
            // still built so that their problems show up in the same run.
            for (size_t i = 0; i < it->size(); ++i) BuildChild((*it)[i], object.GetTransform(), context, depth, at, i);
        }
    }
    if (auto it = description.find("components"); it != description.end()) {
        if (!it->is_array()) {
            at.Expected("components", "a list of components, each {\"type\": ..., fields}", *it);
            return;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const json& component = (*it)[i];
            // Used for reading "type", while the component is not yet known by name. The registry
            // gets `at`, the object's own place, instead.
            const FieldReader entryAt = at.Member("components").Entry(i);
            if (!component.is_object()) {
                at.Expected("components[" + std::to_string(i) + "]", "a component, {\"type\": ..., fields}", component);
                continue;
            }
            std::string type;
            // An absent, empty or mistyped "type" is reported by Read, and only that entry is
            // skipped.
            if (!entryAt.Read(component, "type", type,
                              FieldOptions().Required().NonEmpty().Hint("a registered component type")))
                continue;
            object.OwningScene().GetRuntime().Context().Services.Get<ComponentRegistry>().Create(
                type, object, component, at, context);
        }
    }
}

// A message goes to `error` when the caller gives one and to the log otherwise. `label` is what
// problems name as their file; without a file it is the source.
GameObject* BuildRoot(const json& description, Transform* parent, std::string_view source, const std::string& file,
                      std::string* error) {
    const std::string label = file.empty() ? std::string(source) : file;
    auto fail = [&](const std::string& message) -> GameObject* {
        if (error)
            *error = message;
        else
            Log::Error(message + ".");
        return nullptr;
    };
    const std::string refused = "Template \"" + std::string(source) + "\" cannot be built: ";
    if (!description.is_object()) {
        // No ContentProblems exists yet to log this one, so it is logged here even when the caller
        // also receives it.
        const std::string message =
            refused + label + ": the top level must be a JSON object describing the root object";
        Log::Error(message + ".");
        if (error) *error = message;
        return nullptr;
    }
    // Built inactive so that every component's fields and references are set before any
    // creation hook runs.
    GameObject& root = GameObject::Create(NameOf(description), parent);
    root.SetActive(false);
    ContentProblems problems(ContentProblems::Logging::EachProblem);
    TemplateContext context(root, std::string(source), label, problems);
    const FieldReader at = context.Reader(NameOf(description));
    Build(root, description, context, 0, at);
    context.RunDeferred();
    // Read before the problems are counted, so that an "active" that is not a boolean fails the
    // build too.
    const bool active = ActiveOf(description, at);
    if (problems.Any()) {
        // No hook has run on the inactive tree, so it goes without a trace.
        GameObject::DestroyImmediate(&root);
        return fail(refused + problems.Summary());
    }
    // The only place the root can become active, once the whole tree has been built without a
    // problem.
    root.SetActive(active);
    return &root;
}
}  // namespace

// An empty path or "." is the root itself; other paths are looked up from the root's transform.
// Null means nothing was found, and callers must expect it.
GameObject* TemplateContext::FindObject(std::string_view path) const {
    if (path.empty() || path == ".") return _root;
    Transform* found = _root->GetTransform().Find(path);
    return found ? &found->Owner() : nullptr;
}

GameObject* InstantiateTemplate(const json& description, Transform* parent, std::string_view source,
                                std::string* error) {
    return BuildRoot(description, parent, source, "", error);
}

// Returns null both when the asset cannot be loaded and when its content has problems; with
// `error` given, either reason is written there.
GameObject* Instantiate(std::string_view name, Transform* parent, std::string* error) {
    std::string problem;
    auto asset = Resources::LoadJson(name, &problem);
    if (!asset) {
        // LoadJson has logged what is wrong with the file.
        if (error) *error = "Template " + QuotedExcerpt(name) + " cannot be loaded: " + problem;
        return nullptr;
    }
    return BuildRoot(*asset, parent, name, Resources::DescribeFile(name), error);
}

}  // namespace Engine
