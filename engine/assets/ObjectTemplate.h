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
//
// Templates are read strictly: a field that is misspelt or whose value cannot be read is a
// problem, never a silent default. Keys starting with "_" are notes for whoever edits the
// file and are skipped. A template with any problem (in itself or in a template it includes)
// is not built: every problem is logged, and the instantiation returns null.

#include <functional>
#include <initializer_list>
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
    // Records (and logs) a problem with the template; a template with problems is not built.
    void Error(const std::string& message);
    [[nodiscard]] bool HasErrors() const { return _errors > 0; }
    [[nodiscard]] int ErrorCount() const { return _errors; }
    // The first problem recorded, "" when there is none.
    [[nodiscard]] const std::string& FirstError() const { return _firstError; }
    // Counts the problems of an included template as this one's (they are logged already).
    void Absorb(const TemplateContext& inner);

    // Field readers: an absent field gives `fallback`; a present one that cannot be read as
    // the type (a string for a number, 1e40 for a float, 2.5 or 1e12 for an int) is reported
    // and gives `fallback`.
    [[nodiscard]] float Float(const nlohmann::json& fields, const char* name, float fallback);
    [[nodiscard]] int Int(const nlohmann::json& fields, const char* name, int fallback);
    [[nodiscard]] bool Bool(const nlohmann::json& fields, const char* name, bool fallback);
    [[nodiscard]] std::string String(const nlohmann::json& fields, const char* name, std::string fallback);
    [[nodiscard]] Vector3 Vec3(const nlohmann::json& fields, const char* name, Vector3 fallback);
    // Reports every field of `fields` that is not in `known` (besides "type" and "_" notes);
    // `owner` names the component in the message ("StageController on Stage_1").
    bool CheckFields(const nlohmann::json& fields, std::initializer_list<std::string_view> known,
                     const std::string& owner);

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
    std::string _firstError;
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

// Instantiates the template asset `name` (see Resources) under `parent`. Null when it is
// missing, malformed or has any problem: each problem is logged, and `error`, when given,
// receives one line naming the asset's file and the first problem.
GameObject* Instantiate(std::string_view name, Transform* parent = nullptr, std::string* error = nullptr);
GameObject* InstantiateTemplate(const nlohmann::json& description, Transform* parent, std::string_view source,
                                std::string* error = nullptr);

}  // namespace Engine
