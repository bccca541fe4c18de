/*
 * Searches object hierarchies by tag and removes components by class. Both tag searches share one
 * recursive walk that appends to a single list, started at a given object or at each root of the
 * current scene. Removal by type takes at most one component per call.
 */
#include "extensions/SceneObjectExtensions.h"

#include "engine/core/Scene.h"

namespace Game::Scripts::Extensions {

using Engine::GameObject;

namespace {
void CollectTagged(GameObject& object, std::string_view tag, std::vector<GameObject*>& out) {
    if (object.CompareTag(tag)) out.push_back(&object);
    for (Engine::Transform* child : object.GetTransform().Children()) CollectTagged(child->Owner(), tag, out);
}
}  // namespace

std::vector<GameObject*> SceneObjectExtensions::FindObjectsWithTag(std::string_view tag, GameObject& parent) {
    std::vector<GameObject*> found;
    CollectTagged(parent, tag, found);
    return found;
}

std::vector<GameObject*> SceneObjectExtensions::FindObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> found;
    const std::vector<Engine::Transform*> roots = Engine::Runtime::Current().GetScene().RootTransforms();
    for (Engine::Transform* root : roots) CollectTagged(root->Owner(), tag, found);
    return found;
}

bool SceneObjectExtensions::DestroyComponent(GameObject& obj, std::type_index componentType) {
    for (Engine::Component* component : obj.GetComponents<Engine::Component>()) {
        // The dereferenced pointer gives the runtime class, so a component of a class derived from
        // componentType does not match.
        if (std::type_index(typeid(*component)) == componentType) {
            GameObject::Destroy(component);
            return true;
        }
    }
    return false;
}

void SceneObjectExtensions::DestroyComponents(GameObject& obj, std::span<const std::type_index> componentTypes) {
    // The result is ignored, so a type the object lacks does not stop the later ones.
    for (const std::type_index& type : componentTypes) DestroyComponent(obj, type);
}

}  // namespace Game::Scripts::Extensions
