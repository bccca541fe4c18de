/*
 * Reports the device's model, operating system and identifier, each replaceable by a value fixed
 * for the current runtime. Model and system are otherwise read from DevicePlatform on each call,
 * while the identifier is generated on first request and then kept in the runtime's state.
 */
#include "engine/device/SystemInfo.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "engine/core/RuntimeFacade.h"
#include "engine/device/DevicePlatform.h"

namespace Engine {

namespace {

std::string NewIdentifier() {
    // Not the game's seeded random source: drawing from it would change seeded play.
    std::random_device device;
    // The cast must come before the shift: random_device yields unsigned int, and shifting a
    // 32-bit value by 32 is undefined.
    const uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
    // Sixteen digits and the terminating zero; small values are padded, so 255 gives
    // "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One runtime's readings (see CurrentState).
struct SystemInfoState {
    static constexpr std::string_view StateName = "the application's and the device's state";
    std::optional<std::string> Model;
    std::optional<std::string> Os;
    std::optional<std::string> Id;
    std::string Made;  // the stand-in's identifier, once made
};

SystemInfoState& State(SourceLocation where = SourceLocation::current()) {
    return CurrentState<SystemInfoState>(where);
}

}  // namespace

void SystemInfo::SetDeviceModel(std::optional<std::string> model) { State().Model = std::move(model); }
void SystemInfo::SetOperatingSystem(std::optional<std::string> text) { State().Os = std::move(text); }
void SystemInfo::SetDeviceUniqueIdentifier(std::optional<std::string> id) { State().Id = std::move(id); }

std::string SystemInfo::DeviceModel() {
    if (const auto& model = State().Model) return *model;
    return DevicePlatform::Model();
}

std::string SystemInfo::OperatingSystem() {
    if (const auto& os = State().Os) return *os;
    return DevicePlatform::OperatingSystem();
}

std::string SystemInfo::DeviceUniqueIdentifier() {
    SystemInfoState& state = State();
    if (state.Id) return *state.Id;
    // Kept apart from Id, so clearing a fixed identifier brings back the same generated one.
    if (state.Made.empty()) state.Made = NewIdentifier();
    return state.Made;
}

}  // namespace Engine
