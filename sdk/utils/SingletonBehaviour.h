#pragma once
// Base of scene components of which exactly one instance is expected. `Instance()` finds the
// active one in the loaded scene on first use and calls its one-time set-up `OnAwake`; a
// second instance destroys its own scene object when it is created.
// Subclasses that override OnCreate must call SingletonBehaviour<T>::OnCreate() first.
//
// The instance found is kept per runtime (in its service slots), so each runtime finds the one
// in its own scene. With no runtime alive there is none: Instance() logs the error and returns
// none, HasInstance() is false.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeFacade.h"
#include "sdk/utils/TypeName.h"

namespace CobaltUtils {

template <class T>
class SingletonBehaviour : public Engine::Component {
public:
    // The live instance, found in the scene when none is stored; null (with an error) when
    // the scene has none.
    static T* Instance() {
        Engine::Ref<T>* stored =
            Engine::Runtime::HasCurrent() ? &Engine::CurrentState<InstanceState>().Instance : nullptr;
        if (T* live = stored ? stored->Get() : nullptr) return live;
        T* found = stored ? Engine::Runtime::Current().GetScene().template FindFirst<T>() : nullptr;
        if (!found) {
            Engine::Log::Error("An instance of " + TypeName<T>() + " is needed in the scene, but there is none.");
            return nullptr;
        }
        *stored = Engine::Ref<T>(found);
        static_cast<SingletonBehaviour<T>*>(found)->OnAwake();
        return found;
    }
    [[nodiscard]] static bool HasInstance() {
        const InstanceState* state = Engine::FindState<InstanceState>();
        return state && static_cast<bool>(state->Instance);
    }

protected:
    virtual void OnAwake() {}

    void OnCreate() override {
        T* instance = Instance();
        if (instance && instance != static_cast<T*>(this)) Engine::GameObject::Destroy(&GetGameObject());
    }

private:
    struct InstanceState {
        Engine::Ref<T> Instance;
    };
};

}  // namespace CobaltUtils
