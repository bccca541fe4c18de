#pragma once
// The component types object templates can create, by their template type name. Each runtime
// has its own registry (in its context's service slots); a template builds its components with the
// registry of the runtime it is built in. Each module registers its own types with an explicit
// list (RegisterPhysicsComponents() and the like) into the current runtime's registry, so
// nothing depends on static initialisation, and a type in a static library is registered
// whether or not anything else of its object file is used.
//
//   void RegisterPhysicsComponents() {
//       auto& registry = ComponentRegistry::Current();
//       registry.Register<Rigidbody>();   // runs Rigidbody::Bind (see FieldBinder.h)
//   }
//
// Registering a type again replaces it; registering is not per-frame work.

#include <cassert>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/assets/FieldBinderFwd.h"

namespace Engine {

class Component;
class FieldReader;
class GameObject;
class TemplateContext;

class ComponentRegistry {
public:
    // The current runtime's registry (a runtime must exist).
    [[nodiscard]] static ComponentRegistry& Current();

    // Registers T under the type name and fields its static Bind(FieldBinder<T>&) declares.
    // Register<T> reads content: its caller includes FieldBinder.h (this header only names the
    // binder and the JSON type, so the code that includes it does not compile them).
    template <class T>
    void Register() {
        Register<T>(std::string(), &T::Bind);
    }
    // Registers T under `type` with the fields `bind` declares (none when empty): for types
    // without a Bind of their own, such as test components.
    template <class T>
    void Register(std::string type, std::function<void(FieldBinder<T>&)> bind = {}) {
        auto binder = std::make_shared<FieldBinder<T>>();
        if (bind) bind(*binder);
        if (type.empty()) type = binder->TypeName();
        assert(!type.empty() && "a component type's Bind names its template type with binder.Type(\"...\")");
        // A generic body, compiled where Register<T> is used, with the whole binder and reader.
        _types[type] = [binder, type](auto& object, const auto& fields, const auto& at, auto& context) -> Component* {
            T& component = object.template AddComponent<T>();
            binder->Read(fields, component, at.Child(type), &context, &object, {"type"});
            return &component;
        };
        _names[std::type_index(typeid(T))] = std::move(type);
    }

    [[nodiscard]] bool Has(std::string_view type) const { return _types.contains(std::string(type)); }
    // The type name T was registered under, "" when it was not.
    [[nodiscard]] std::string TypeNameOf(std::type_index type) const;
    // Adds a component of `type` to `object` and reads its fields (`at` is the object in
    // problems, "<object path>/<type>" the component); none, with a problem, for a type that is
    // not registered.
    Component* Create(std::string_view type, GameObject& object, const nlohmann::json& fields, const FieldReader& at,
                      TemplateContext& context);

private:
    using Factory = std::function<Component*(GameObject&, const nlohmann::json&, const FieldReader&, TemplateContext&)>;
    std::unordered_map<std::string, Factory> _types;
    std::unordered_map<std::type_index, std::string> _names;
};

}  // namespace Engine
