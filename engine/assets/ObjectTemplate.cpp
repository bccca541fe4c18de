#include "engine/assets/ObjectTemplate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace Engine {

using nlohmann::json;

namespace {
constexpr int MaxTemplateNesting = 16;  // a template that includes itself stops here

// The members of an object description, and those an including child may override.
const std::initializer_list<std::string_view> ObjectKeys = {"name",     "tag",      "layer",    "active",
                                                                "position", "rotation", "scale",    "children",
                                                                "components"};
const std::initializer_list<std::string_view> IncludeKeys = {"template", "name",     "tag",     "layer",
                                                                 "active",   "position", "rotation", "scale"};

// JSON numbers are doubles; a float field must also fit a float (1e40 would become infinity).
bool FitsFloat(const json& value) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool ReadVec3(const json& value, Vector3& out) {
    if (!value.is_array() || value.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!FitsFloat(value[i])) return false;
    out = Vector3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
    return true;
}

std::string KeyList(std::initializer_list<std::string_view> keys) {
    std::string list;
    for (std::string_view key : keys) list += (list.empty() ? "" : ", ") + std::string(key);
    return list;
}

void CheckKeys(const json& description, std::initializer_list<std::string_view> known, const std::string& owner,
               TemplateContext& context) {
    for (const auto& item : description.items()) {
        const std::string& key = item.key();
        if (key.starts_with('_') || std::find(known.begin(), known.end(), key) != known.end()) continue;
        context.Error("unknown field \"" + key + "\" on " + owner + " (expected " + KeyList(known) + ")");
    }
}

// The name an object is created with; a "name" that is not a string is reported by
// ApplyObjectFields.
std::string NameOf(const json& description) {
    auto it = description.find("name");
    return it != description.end() && it->is_string() ? it->get<std::string>() : std::string("GameObject");
}

// "active", true when absent.
bool ActiveOf(const json& description, const std::string& owner, TemplateContext& context) {
    auto it = description.find("active");
    if (it == description.end()) return true;
    if (it->is_boolean()) return it->get<bool>();
    context.Error("field active of " + owner + " must be true or false");
    return true;
}

void ApplyObjectFields(GameObject& object, const json& description, TemplateContext& context) {
    if (auto it = description.find("name"); it != description.end()) {
        if (it->is_string()) object.SetName(it->get<std::string>());
        else context.Error("field name of " + object.Name() + " must be a string");
    }
    if (auto it = description.find("tag"); it != description.end()) {
        if (it->is_string()) object.SetTag(it->get<std::string>());
        else context.Error("field tag of " + object.Name() + " must be a string");
    }
    if (auto it = description.find("layer"); it != description.end()) {
        if (it->is_string()) {
            auto layer = Layers::Register(it->get<std::string>());
            if (layer) object.SetLayer(*layer);
            else context.Error("no free layer for \"" + it->get<std::string>() + "\"");
        } else if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < Layers::Count) {
            object.SetLayer(it->get<int>());
        } else {
            context.Error("field layer of " + object.Name() + " must be a layer name or a number from 0 to " +
                          std::to_string(Layers::Count - 1));
        }
    }
    Transform& t = object.GetTransform();
    Vector3 v;
    if (auto it = description.find("position"); it != description.end()) {
        if (ReadVec3(*it, v)) t.SetLocalPosition(v);
        else context.Error("\"position\" of " + object.Name() + " must be [x, y, z]");
    }
    if (auto it = description.find("rotation"); it != description.end()) {
        if (ReadVec3(*it, v)) t.SetLocalRotation(EulerDegrees(v));
        else context.Error("\"rotation\" of " + object.Name() + " must be [x, y, z] in degrees");
    }
    if (auto it = description.find("scale"); it != description.end()) {
        if (ReadVec3(*it, v)) t.SetLocalScale(v);
        else if (FitsFloat(*it)) t.SetLocalScale(Vector3(it->get<float>()));
        else context.Error("\"scale\" of " + object.Name() + " must be [x, y, z] or a number");
    }
}

void Build(GameObject& object, const json& description, TemplateContext& context, int depth);

GameObject* BuildChild(const json& description, Transform& parent, TemplateContext& context, int depth) {
    if (!description.is_object()) {
        context.Error("a child of " + parent.Owner().Name() + " must be an object description");
        return nullptr;
    }
    if (auto it = description.find("template"); it != description.end()) {
        if (!it->is_string()) {
            context.Error("\"template\" must be an asset name");
            return nullptr;
        }
        const std::string name = it->get<std::string>();
        CheckKeys(description, IncludeKeys, "the child including \"" + name + "\"", context);
        if (depth >= MaxTemplateNesting) {
            context.Error("templates nest deeper than " + std::to_string(MaxTemplateNesting) + " (a template includes itself?)");
            return nullptr;
        }
        auto asset = Resources::LoadJson(name);
        if (!asset || !asset->is_object()) {
            context.Error("template \"" + name + "\" cannot be loaded" +
                          (asset ? std::string(": it must be a JSON object describing its root") : std::string()));
            return nullptr;
        }
        // The included template resolves its own references against its own root.
        GameObject& child = GameObject::Create(NameOf(*asset), &parent);
        TemplateContext inner(child, name);
        Build(child, *asset, inner, depth + 1);
        ApplyObjectFields(child, description, context);
        inner.RunDeferred();
        const bool active = ActiveOf(*asset, child.Name(), inner);
        context.Absorb(inner);
        if (!active) child.SetActive(false);
        if (description.contains("active")) child.SetActive(ActiveOf(description, child.Name(), context));
        return &child;
    }
    GameObject& child = GameObject::Create(NameOf(description), &parent);
    Build(child, description, context, depth);
    if (!ActiveOf(description, child.Name(), context)) child.SetActive(false);
    return &child;
}

void Build(GameObject& object, const json& description, TemplateContext& context, int depth) {
    ApplyObjectFields(object, description, context);
    CheckKeys(description, ObjectKeys, object.Name(), context);
    if (auto it = description.find("children"); it != description.end()) {
        if (!it->is_array()) context.Error("\"children\" of " + object.Name() + " must be a list");
        else
            for (const json& child : *it) BuildChild(child, object.GetTransform(), context, depth);
    }
    if (auto it = description.find("components"); it != description.end()) {
        if (!it->is_array()) {
            context.Error("\"components\" of " + object.Name() + " must be a list");
            return;
        }
        for (const json& component : *it) {
            auto type = component.is_object() ? component.find("type") : component.end();
            if (!component.is_object() || type == component.end() || !type->is_string() ||
                type->get_ref<const std::string&>().empty()) {
                context.Error("a component of " + object.Name() + " has no \"type\"");
                continue;
            }
            ComponentRegistry::Instance().Create(type->get<std::string>(), object, component, context);
        }
    }
}

GameObject* BuildRoot(const json& description, Transform* parent, std::string_view source, const std::string& file,
                      std::string* error) {
    const std::string where = "Template \"" + std::string(source) + "\"" + (file.empty() ? "" : " (" + file + ")");
    auto fail = [&](const std::string& message) -> GameObject* {
        if (error) *error = message;
        else Log::Error(message + ".");
        return nullptr;
    };
    if (!description.is_object()) {
        const std::string message = where + " must be a JSON object describing the root object";
        Log::Error(message + ".");
        if (error) *error = message;
        return nullptr;
    }
    // Built inactive so that every component's fields and references are set before any
    // creation hook runs.
    GameObject& root = GameObject::Create(NameOf(description), parent);
    root.SetActive(false);
    TemplateContext context(root, std::string(source));
    Build(root, description, context, 0);
    context.RunDeferred();
    const bool active = ActiveOf(description, root.Name(), context);
    if (context.HasErrors()) {
        // No hook has run on the inactive tree, so it goes without a trace.
        GameObject::DestroyImmediate(&root);
        return fail(where + " cannot be built: " + context.FirstError() +
                    (context.ErrorCount() > 1 ? " (and " + std::to_string(context.ErrorCount() - 1) + " more problem(s), logged)"
                                              : std::string()));
    }
    root.SetActive(active);
    return &root;
}
}  // namespace

GameObject* TemplateContext::FindObject(std::string_view path) const {
    if (path.empty() || path == ".") return _root;
    Transform* found = _root->GetTransform().Find(path);
    return found ? &found->Owner() : nullptr;
}

void TemplateContext::Error(const std::string& message) {
    ++_errors;
    if (_firstError.empty()) _firstError = message;
    Log::Error("Template \"" + _source + "\": " + message + ".");
}

void TemplateContext::Absorb(const TemplateContext& inner) {
    if (!inner.HasErrors()) return;
    if (_firstError.empty()) _firstError = "in template \"" + inner._source + "\": " + inner._firstError;
    _errors += inner._errors;
}

bool TemplateContext::CheckFields(const json& fields, std::initializer_list<std::string_view> known,
                                  const std::string& owner) {
    const int before = _errors;
    for (const auto& item : fields.items()) {
        const std::string& key = item.key();
        if (key == "type" || key.starts_with('_') || std::find(known.begin(), known.end(), key) != known.end())
            continue;
        Error("unknown field \"" + key + "\" of " + owner + " (expected " + KeyList(known) + ")");
    }
    return _errors == before;
}

float TemplateContext::Float(const json& fields, const char* name, float fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    if (!FitsFloat(*it)) {
        Error(std::string("field ") + name + " must be a number" + (it->is_number() ? " within the range of a float" : ""));
        return fallback;
    }
    return it->get<float>();
}

int TemplateContext::Int(const json& fields, const char* name, int fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    const bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                      : it->is_number_integer() ? it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                      it->get<int64_t>() <= std::numeric_limits<int>::max()
                                                : false;
    if (!fits) {
        Error(std::string("field ") + name + " must be a whole number" +
              (it->is_number_integer() ? " within the range of a 32-bit integer" : ""));
        return fallback;
    }
    return it->get<int>();
}

bool TemplateContext::Bool(const json& fields, const char* name, bool fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    if (!it->is_boolean()) {
        Error(std::string("field ") + name + " must be true or false");
        return fallback;
    }
    return it->get<bool>();
}

std::string TemplateContext::String(const json& fields, const char* name, std::string fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    if (!it->is_string()) {
        Error(std::string("field ") + name + " must be a string");
        return fallback;
    }
    return it->get<std::string>();
}

Vector3 TemplateContext::Vec3(const json& fields, const char* name, Vector3 fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    Vector3 v;
    if (!ReadVec3(*it, v)) {
        Error(std::string("field ") + name + " must be [x, y, z]");
        return fallback;
    }
    return v;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

Component* ComponentRegistry::Create(std::string_view name, GameObject& object, const json& fields,
                                     TemplateContext& context) {
    auto it = _factories.find(std::string(name));
    if (it == _factories.end()) {
        context.Error("unknown component type \"" + std::string(name) + "\" on " + object.Name() +
                      " (register it with ComponentRegistry)");
        return nullptr;
    }
    return &it->second(object, fields, context);
}

GameObject* InstantiateTemplate(const json& description, Transform* parent, std::string_view source, std::string* error) {
    return BuildRoot(description, parent, source, "", error);
}

GameObject* Instantiate(std::string_view name, Transform* parent, std::string* error) {
    auto asset = Resources::LoadJson(name);
    if (!asset) {
        // LoadJson has logged what is wrong with the file.
        if (error) *error = "Template \"" + std::string(name) + "\" cannot be loaded: " + Resources::DescribeFile(name) +
                            " is missing or not valid JSON (see the error above)";
        return nullptr;
    }
    return BuildRoot(*asset, parent, name, Resources::DescribeFile(name), error);
}

}  // namespace Engine
