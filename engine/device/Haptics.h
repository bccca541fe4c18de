#pragma once
// The device's vibration motor. Vibrate() hands the request to the platform's backend: on the
// desktop (native/HapticsDesktop.cpp) there is no motor, so it does nothing but log the request
// in a debug build; in a browser (web/HapticsBrowser.cpp) it asks navigator.vibrate where there
// is one. Every request is counted in
// the current runtime's state, so tests see what the game asked for on any platform. Whether
// the player wants vibration is the game's setting, checked before calling.

#include <cstdint>
#include <string_view>

namespace Engine {

class Haptics {
public:
    struct State {
        static constexpr std::string_view StateName = "the vibration motor's state";
        uint64_t Requests = 0;
        int LastMilliseconds = 0;
    };

    // One pulse of `milliseconds` (clamped to 1..1000); never blocks and never allocates.
    static void Vibrate(int milliseconds);
    // Requests made in the current runtime, and the length of the last one (0 before any).
    [[nodiscard]] static uint64_t Requests();
    [[nodiscard]] static int LastMilliseconds();
};

// The platform's backend, one file per platform.
void PlatformVibrate(int milliseconds);

}  // namespace Engine
