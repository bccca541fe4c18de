#include "engine/core/StartupHooks.h"

namespace Engine {

StartupHooks::StateData& StartupHooks::State() {
    // Built on first use: registrations run during static initialisation, in any order.
    static StateData state;
    return state;
}

bool StartupHooks::Register(Hook hook) {
    if (hook) State().Pending.push_back(hook);
    return true;
}

void StartupHooks::SceneLoaded() {
    StateData& state = State();
    if (state.Loaded && state.Pending.empty()) return;
    state.Loaded = true;
    // A hook may register another: it waits for the next load.
    std::vector<Hook> hooks;
    hooks.swap(state.Pending);
    for (Hook hook : hooks) hook();
}

}  // namespace Engine
