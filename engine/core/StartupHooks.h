#pragma once
// Functions the engine runs by itself once the application has loaded its first scene, the way
// a package starts a service nobody in the game calls (the analytics wrapper):
//
//   ENGINE_RUN_AFTER_FIRST_SCENE_LOAD(CobFacebookController::Initialize);   // in a .cpp file
//
// The loader of a scene calls SceneLoaded() when the scene is active; the first call in the
// process runs the registered hooks, in registration order, and later calls do nothing. A hook
// registered after that first load runs at the next SceneLoaded().

#include <vector>

namespace Engine {

class StartupHooks {
public:
    using Hook = void (*)();

    // Returns true, so that a registration can initialise a static.
    static bool Register(Hook hook);
    static void SceneLoaded();
    // True once a first scene has loaded in this process.
    [[nodiscard]] static bool FirstSceneLoaded() { return State().Loaded; }

private:
    struct StateData {
        std::vector<Hook> Pending;
        bool Loaded = false;
    };
    static StateData& State();
};

}  // namespace Engine

#define ENGINE_HOOK_CONCAT_INNER(a, b) a##b
#define ENGINE_HOOK_CONCAT(a, b) ENGINE_HOOK_CONCAT_INNER(a, b)
#define ENGINE_RUN_AFTER_FIRST_SCENE_LOAD(function)                                       \
    [[maybe_unused]] static const bool ENGINE_HOOK_CONCAT(engineStartupHook_, __LINE__) = \
        ::Engine::StartupHooks::Register(&(function))
