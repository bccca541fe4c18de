/*
 * Finds component types in the two tables Register fills, one from template name to factory and
 * one from C++ type to name, so a type must be registered before a template naming it is built.
 */
#include "engine/assets/ComponentRegistry.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Runtime.h"

namespace Engine {

ComponentRegistry& ComponentRegistry::Current() {
    return Runtime::Current().Context().Services.Get<ComponentRegistry>();
}

std::string ComponentRegistry::TypeNameOf(std::type_index type) const {
    auto it = _names.find(type);
    return it != _names.end() ? it->second : std::string();
}

Component* ComponentRegistry::Create(std::string_view type, GameObject& object, const nlohmann::json& fields,
                                     const FieldReader& at, TemplateContext& context) {
    auto it = _types.find(std::string(type));
    if (it == _types.end()) {
        at.Problem("unknown component type " + QuotedExcerpt(type) +
                   " (a misspelt type, or one not registered with ComponentRegistry)");
        return nullptr;
    }
    // The factory adds the component before reading its fields, so a component with bad fields is
    // still returned; null means an unknown type.
    return it->second(object, fields, at, context);
}

std::string RegisteredTypeName(std::type_index type) { return ComponentRegistry::Current().TypeNameOf(type); }

}  // namespace Engine
