#pragma once
// Object templates: scene-object trees described as JSON assets, instantiated into copies.
//
//   {
//     "name": "Stage_1", "tag": "Untagged", "layer": "Default", "active": true,
//     "position": [0, 0, 12], "rotation": [0, 180, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "StageController", "_spawnPositions": ["Spawn_0", "Spawn_1"] } ],
//     "children": [ { "name": "Spawn_0", "position": [0, 0, 3] },
//                   { "template": "Characters/Sword_Broad", "position": [0, 0.1, 0] } ]
//   }
//
// Rotations are Euler angles in degrees. A child with "template" instantiates that asset
// (its other members override the asset's root). Component types are registered by name with
// a configure step that reads their fields; references to other objects of the same template
// are paths relative to the template root, resolved once the whole tree exists. Components
// receive their creation hook only after every field is set.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MathTypes.h"

namespace Engine {

class TemplateContext {
public:
    TemplateContext(GameObject& root, std::string source) : _root(&root), _source(std::move(source)) {}

    [[nodiscard]] GameObject& Root() const { return *_root; }
    [[nodiscard]] const std::string& Source() const { return _source; }
    // "" or "." is the root; "Stages/Stage_1" walks names from the root.
    [[nodiscard]] GameObject* FindObject(std::string_view path) const;
    template <class T>
    [[nodiscard]] T* FindComponent(std::string_view path) const {
        GameObject* object = FindObject(path);
        return object ? object->GetComponent<T>() : nullptr;
    }
    // Runs `step` once the whole template exists (for references between its objects).
    void Defer(std::function<void()> step) { _deferred.push_back(std::move(step)); }
    // Records a problem with the template; the instantiation logs it and still completes.
    void Error(const std::string& message);
    [[nodiscard]] bool HasErrors() const { return _errors > 0; }

    // Field readers with defaults; a present field of the wrong type is reported.
    [[nodiscard]] float Float(const nlohmann::json& fields, const char* name, float fallback);
    [[nodiscard]] int Int(const nlohmann::json& fields, const char* name, int fallback);
    [[nodiscard]] bool Bool(const nlohmann::json& fields, const char* name, bool fallback);
    [[nodiscard]] std::string String(const nlohmann::json& fields, const char* name, std::string fallback);
    [[nodiscard]] Vector3 Vec3(const nlohmann::json& fields, const char* name, Vector3 fallback);

    // Runs the deferred steps in order (steps may defer more); called by the instantiation.
    void RunDeferred() {
        for (size_t i = 0; i < _deferred.size(); ++i) _deferred[i]();
        _deferred.clear();
    }

private:
    GameObject* _root;
    std::string _source;
    std::vector<std::function<void()>> _deferred;
    int _errors = 0;
};

class ComponentRegistry {
public:
    using Factory = std::function<Component&(GameObject&, const nlohmann::json&, TemplateContext&)>;

    static ComponentRegistry& Instance();

    // Registers component type T under `name`; `configure` reads its fields from the template.
    template <class T>
    void Register(std::string name, std::function<void(T&, const nlohmann::json&, TemplateContext&)> configure = {}) {
        _factories[std::move(name)] = [configure](GameObject& object, const nlohmann::json& fields,
                                                  TemplateContext& context) -> Component& {
            T& component = object.AddComponent<T>();
            if (configure) configure(component, fields, context);
            return component;
        };
    }
    [[nodiscard]] bool Has(std::string_view name) const { return _factories.contains(std::string(name)); }
    Component* Create(std::string_view name, GameObject& object, const nlohmann::json& fields, TemplateContext& context);

private:
    std::unordered_map<std::string, Factory> _factories;
};

// Instantiates the template asset `name` (see Resources) under `parent`; null, with an error
// naming the asset, when it is missing or malformed.
GameObject* Instantiate(std::string_view name, Transform* parent = nullptr);
GameObject* InstantiateTemplate(const nlohmann::json& description, Transform* parent, std::string_view source);

}  // namespace Engine
