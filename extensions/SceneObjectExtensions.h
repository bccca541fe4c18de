#pragma once
// Finding scene objects by tag and components by type (inactive ones included), and removing
// components by type.

#include <span>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace Game::Scripts::Extensions {

class SceneObjectExtensions {
public:
    // Every object of parent's hierarchy that carries the tag, parent first, depth first,
    // inactive ones included. Each object appears once.
    static std::vector<Engine::GameObject*> FindObjectsWithTag(std::string_view tag, Engine::GameObject& parent);
    // The same over every root object of the current scene, in root order.
    static std::vector<Engine::GameObject*> FindObjectsWithTag(std::string_view tag);

    // Every component of type T in the hierarchies of all root objects, inactive ones included.
    template <class T>
    static std::vector<T*> FindObjectsOfTypeAll() {
        std::vector<T*> found;
        // A copy: the caller may not change the roots, but nothing here should depend on that.
        const std::vector<Engine::Transform*> roots = Engine::Runtime::Current().GetScene().RootTransforms();
        for (Engine::Transform* root : roots)
            for (T* component : root->Owner().GetComponentsInChildren<T>(true)) found.push_back(component);
        return found;
    }

    // Destroys (at the end of the frame) the object's first component whose class is exactly
    // componentType; true when there was one.
    static bool DestroyComponent(Engine::GameObject& obj, std::type_index componentType);
    // The same for the first component that is a T (or derives from it).
    template <class T>
    static bool DestroyComponent(Engine::GameObject& obj) {
        T* component = obj.GetComponent<T>();
        if (!component) return false;
        Engine::GameObject::Destroy(component);
        return true;
    }
    // DestroyComponent for each listed type in turn.
    static void DestroyComponents(Engine::GameObject& obj, std::span<const std::type_index> componentTypes);
};

}  // namespace Game::Scripts::Extensions
