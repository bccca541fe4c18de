/*
 * Supplies the path lookup and the problem texts for fields that refer to other template objects.
 * DescribeReference serves the reading step, while the other two run in the deferred step, once
 * the objects exist.
 */
#include "engine/assets/FieldBinder.h"

#include "engine/core/Transform.h"

namespace Engine::Binding {

// The non-empty wording applies only to lists; a single path reads the same with or without that
// option.
std::string DescribeReference(const FieldOptions& options, bool list) {
    const char* from = options.IsFromRoot() ? " from the template's root" : "";
    std::string text =
        list ? std::string(options.IsNonEmpty() ? "a non-empty list of object paths" : "a list of object paths") + from
             : std::string("an object path") + from;
    return FieldText::WithHint(std::move(text), options);
}

GameObject* FindReferenced(const FieldReader& at, const std::string& field, const std::string& path, GameObject& from) {
    if (path.empty() || path == ".") return &from;
    if (Transform* found = from.GetTransform().Find(path)) return &found->Owner();
    at.Expected(field, "the path of an object below " + from.Name(), path, ", which names none");
    return nullptr;
}

void ReportMissingComponent(const FieldReader& at, const std::string& field, const std::string& path,
                            std::type_index type) {
    // The name is empty for a type that was never registered, so the message then falls back to
    // general wording.
    const std::string name = RegisteredTypeName(type);
    at.Expected(field,
                "the path of an object with " + (name.empty() ? std::string("the component it needs") : "a " + name),
                path, ", which has none");
}

}  // namespace Engine::Binding
