#pragma once
// A component: behaviour attached to a scene object. The object owns its components.
//
// Lifecycle hooks, called by the engine:
//   OnCreate   once, when the component is created on an active object, or else when its
//              object is first activated
//   OnEnable   whenever it becomes enabled on an active object (after OnCreate the first time)
//   OnStart    once, before its first OnUpdate
//   OnUpdate   every frame while enabled on an active object
//   OnFixedUpdate every physics step, same condition
//   OnDisable  when it stops being enabled or its object stops being active
//   OnDestroy  when it is destroyed (only if OnCreate ran)
// Disabling a component stops only its steps; deactivating or destroying its object also
// stops the routines it hosts.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"

namespace Engine {

class GameObject;
class Runtime;
class Transform;
struct ContactInfo;

class Component : public Object {
public:
    // Room for a couple of hosted routines, so that a duel that starts one on a fighter made at
    // level load does not allocate.
    Component() { _routines.reserve(2); }
    ~Component() override = default;

    [[nodiscard]] GameObject& GetGameObject() const { return *_gameObject; }
    [[nodiscard]] Transform& GetTransform() const;
    // The runtime of the scene this component lives in.
    [[nodiscard]] Runtime& GetRuntime() const;
    [[nodiscard]] bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    [[nodiscard]] bool IsActiveAndEnabled() const;
    [[nodiscard]] const std::string& Name() const;

    template <class T>
    [[nodiscard]] T* GetComponent() const;

    // Starts a routine hosted by this component (runs at once to its first yield).
    // Refused, with an error logged, when the object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    [[nodiscard]] bool IsRoutineRunning(RoutineHandle handle) const;

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A physics contact began between a collider of this object and another collider.
    virtual void OnContact(const ContactInfo&) {}

private:
    friend class GameObject;
    friend class Scene;
    friend class Runtime;
    friend class ComponentHooks;

    GameObject* _gameObject = nullptr;
    std::vector<RoutineHandle> _routines;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
    bool _live = false;  // OnEnable has run without a matching OnDisable
    bool _destroying = false;
    size_t _sceneSlot = 0;
    size_t _routinesAtLastPrune = 0;
};

// Lets engine services (physics, animation) call the protected hooks of components.
class ComponentHooks {
public:
    static void Contact(Component& c, const ContactInfo& info) { c.OnContact(info); }
};

}  // namespace Engine
