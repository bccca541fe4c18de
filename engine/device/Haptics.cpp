/*
 * Clamps each vibration request, records it in the current runtime's state and passes it to the
 * platform's backend; the two readers return 0 when no state is found.
 */
#include "engine/device/Haptics.h"

#include <algorithm>

#include "engine/core/RuntimeFacade.h"

namespace Engine {

void Haptics::Vibrate(int milliseconds) {
    // 0 and negative lengths become 1, and 5000 becomes 1000; the clamped length is also the one
    // recorded.
    const int clamped = std::clamp(milliseconds, 1, 1000);
    State& state = CurrentState<State>();
    ++state.Requests;
    state.LastMilliseconds = clamped;
    PlatformVibrate(clamped);
}

uint64_t Haptics::Requests() {
    const State* state = FindState<State>();
    return state ? state->Requests : 0;
}

int Haptics::LastMilliseconds() {
    const State* state = FindState<State>();
    return state ? state->LastMilliseconds : 0;
}

}  // namespace Engine
