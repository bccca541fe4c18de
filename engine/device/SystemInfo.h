#pragma once
// What the device says about itself: model, operating system, and a per-install identifier.
//
// - DeviceModel(): on Linux the firmware's vendor and product ("LENOVO 20XWCTO1WW"), or the
//   machine type ("x86_64") when the firmware tells nothing.
// - OperatingSystem(): "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64".
// - DeviceUniqueIdentifier(): on Android the SDK reads the secure setting "android_id" through
//   the platform bridge; no such bridge exists in this build, so on every platform this is a
//   stand-in: a random 64-bit number as 16 lower-case hex digits (the form of an android_id),
//   made once per runtime (the game runs one per process). It is not stored: a caller that needs
//   it across launches saves it (the SDK keeps it in the preference store).
//
// Main thread only. The Set functions fix a reading (tests) for the current runtime; a new
// runtime reads the device again and makes a new identifier. Every call needs a runtime, as the
// Application's do (see there).

#include <optional>
#include <string>

namespace Engine {

class SystemInfo {
public:
    [[nodiscard]] static std::string DeviceModel();
    [[nodiscard]] static std::string OperatingSystem();
    [[nodiscard]] static std::string DeviceUniqueIdentifier();

    static void SetDeviceModel(std::optional<std::string> model);
    static void SetOperatingSystem(std::optional<std::string> text);
    static void SetDeviceUniqueIdentifier(std::optional<std::string> id);
};

}  // namespace Engine
