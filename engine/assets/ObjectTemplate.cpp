#include "engine/assets/ObjectTemplate.h"

#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace Engine {

using nlohmann::json;

namespace {
constexpr int MaxTemplateNesting = 16;  // a template that includes itself stops here

bool ReadVec3(const json& value, Vector3& out) {
    if (!value.is_array() || value.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!value[i].is_number()) return false;
    out = Vector3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
    return true;
}

void ApplyObjectFields(GameObject& object, const json& description, TemplateContext& context) {
    if (auto it = description.find("name"); it != description.end() && it->is_string()) object.SetName(it->get<std::string>());
    if (auto it = description.find("tag"); it != description.end() && it->is_string()) object.SetTag(it->get<std::string>());
    if (auto it = description.find("layer"); it != description.end()) {
        if (it->is_string()) {
            auto layer = Layers::Register(it->get<std::string>());
            if (layer) object.SetLayer(*layer);
            else context.Error("no free layer for \"" + it->get<std::string>() + "\"");
        } else if (it->is_number_integer()) {
            object.SetLayer(it->get<int>());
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
        else if (it->is_number()) t.SetLocalScale(Vector3(it->get<float>()));
        else context.Error("\"scale\" of " + object.Name() + " must be [x, y, z] or a number");
    }
}

void Build(GameObject& object, const json& description, TemplateContext& context, int depth);

GameObject* BuildChild(const json& description, Transform& parent, TemplateContext& context, int depth) {
    if (!description.is_object()) {
        context.Error("a child must be an object description");
        return nullptr;
    }
    if (auto it = description.find("template"); it != description.end()) {
        if (!it->is_string()) {
            context.Error("\"template\" must be an asset name");
            return nullptr;
        }
        if (depth >= MaxTemplateNesting) {
            context.Error("templates nest deeper than " + std::to_string(MaxTemplateNesting) + " (a template includes itself?)");
            return nullptr;
        }
        auto asset = Resources::LoadJson(it->get<std::string>());
        if (!asset || !asset->is_object()) {
            context.Error("template \"" + it->get<std::string>() + "\" cannot be loaded");
            return nullptr;
        }
        // The included template resolves its own references against its own root.
        GameObject& child = GameObject::Create(asset->value("name", std::string("GameObject")), &parent);
        TemplateContext inner(child, it->get<std::string>());
        Build(child, *asset, inner, depth + 1);
        ApplyObjectFields(child, description, context);
        inner.RunDeferred();
        if (!asset->value("active", true)) child.SetActive(false);
        if (description.contains("active")) child.SetActive(description.value("active", true));
        return &child;
    }
    GameObject& child = GameObject::Create(description.value("name", std::string("GameObject")), &parent);
    Build(child, description, context, depth);
    if (!description.value("active", true)) child.SetActive(false);
    return &child;
}

void Build(GameObject& object, const json& description, TemplateContext& context, int depth) {
    ApplyObjectFields(object, description, context);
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
            const std::string type = component.is_object() ? component.value("type", std::string()) : std::string();
            if (type.empty()) {
                context.Error("a component of " + object.Name() + " has no \"type\"");
                continue;
            }
            ComponentRegistry::Instance().Create(type, object, component, context);
        }
    }
}
}  // namespace

GameObject* TemplateContext::FindObject(std::string_view path) const {
    if (path.empty() || path == ".") return _root;
    Transform* found = _root->GetTransform().Find(path);
    return found ? &found->Owner() : nullptr;
}

void TemplateContext::Error(const std::string& message) {
    ++_errors;
    Log::Error("Template \"" + _source + "\": " + message + ".");
}

float TemplateContext::Float(const json& fields, const char* name, float fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    if (!it->is_number()) {
        Error(std::string("field ") + name + " must be a number");
        return fallback;
    }
    return it->get<float>();
}

int TemplateContext::Int(const json& fields, const char* name, int fallback) {
    auto it = fields.find(name);
    if (it == fields.end()) return fallback;
    if (!it->is_number_integer()) {
        Error(std::string("field ") + name + " must be an integer");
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

GameObject* InstantiateTemplate(const json& description, Transform* parent, std::string_view source) {
    if (!description.is_object()) {
        Log::Error("Template \"" + std::string(source) + "\" must be a JSON object describing the root object.");
        return nullptr;
    }
    // Built inactive so that every component's fields and references are set before any
    // creation hook runs.
    GameObject& root = GameObject::Create(description.value("name", std::string("GameObject")), parent);
    root.SetActive(false);
    TemplateContext context(root, std::string(source));
    Build(root, description, context, 0);
    context.RunDeferred();
    root.SetActive(description.value("active", true));
    return &root;
}

GameObject* Instantiate(std::string_view name, Transform* parent) {
    auto asset = Resources::LoadJson(name);
    if (!asset) return nullptr;
    return InstantiateTemplate(*asset, parent, name);
}

}  // namespace Engine
