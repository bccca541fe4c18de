#pragma once
// The loaded scene: owns every scene object, steps components in creation order, and applies
// destruction at safe points (end of frame, or after a delay).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

class Runtime;

class Scene {
public:
    explicit Scene(Runtime& runtime) : _runtime(&runtime) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The runtime that owns this scene (and its time, input, layers, clocks and systems).
    [[nodiscard]] Runtime& GetRuntime() const { return *_runtime; }

    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    [[nodiscard]] const std::vector<Transform*>& RootTransforms() const { return _roots; }
    [[nodiscard]] size_t ObjectCount() const { return _objects.size(); }

    // The first live component of class T, in creation order, whose object is active.
    template <class T>
    [[nodiscard]] T* FindFirst() const {
        for (Component* c : _components)
            if (c && !c->_destroying && c->GetGameObject().ActiveInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> result;
        for (Component* c : _components)
            if (c && !c->_destroying && (includeInactive || c->GetGameObject().ActiveInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) result.push_back(t);
        return result;
    }
    // Finds a root object by name.
    [[nodiscard]] GameObject* FindRoot(std::string_view name) const;

    void Destroy(GameObject* object, float delaySeconds);
    void Destroy(Component* component, float delaySeconds);
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);

    // A scene change: destroys every root object not kept across scene changes.
    void ChangeScene();
    // Destroys everything (shutdown).
    void Clear();

    // Frame phases, driven by the Runtime.
    void StartPending();
    void UpdateAll();
    void FixedUpdateAll();
    void EndOfFrame(double gameTime);

private:
    friend class GameObject;
    friend class Transform;

    struct PendingDestroy {
        double Due;
        Ref<GameObject> Object;
        Ref<Component> Comp;
    };

    void AddRoot(GameObject* object);
    void RemoveRoot(GameObject* object);
    void Register(Component* component);
    void DestroyHierarchy(GameObject& object);
    void DestroyComponentNow(Component& component);
    void ReleaseObject(GameObject& object);

    Runtime* _runtime;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<Transform*> _roots;
    std::vector<Component*> _components;  // creation order; null after removal
    std::vector<Component*> _pendingStart;
    std::vector<Component*> _startingNow;  // StartPending's walk; kept for its capacity
    // Snapshots of children for walks that may change them (destruction, activation), used as a
    // stack by nested walks; kept for its capacity.
    std::vector<Transform*> _transformScratch;
    std::vector<PendingDestroy> _destroyQueue;
    std::vector<std::unique_ptr<GameObject>> _deadObjects;
    std::vector<std::unique_ptr<Component>> _deadComponents;
    size_t _nullComponents = 0;
};

}  // namespace Engine
