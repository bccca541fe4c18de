#pragma once
// What the device says about itself: model, operating system, and a per-install identifier.
//
// - DeviceModel(): on Linux the firmware's vendor and product ("LENOVO 20XWCTO1WW"), or the
//   machine type ("x86_64") when the firmware tells nothing.
// - OperatingSystem(): "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 x86_64".
// - DeviceUniqueIdentifier(): on Android the SDK reads the secure setting "android_id" through
//   the platform bridge; no such bridge exists in this build, so on every platform this is a
//   stand-in: a random 64-bit number as 16 lower-case hex digits (the form of an android_id),
//   made once per process. It is not stored: a caller that needs it across launches saves it
//   (the SDK keeps it in the preference store).
//
// Main thread only. The Set functions fix a reading (tests); Reset() returns to the device's.

#include <optional>
#include <string>

namespace Engine {

class SystemInfo {
public:
    [[nodiscard]] static std::string DeviceModel();
    [[nodiscard]] static std::string OperatingSystem();
    [[nodiscard]] static std::string DeviceUniqueIdentifier();

    static void SetDeviceModel(std::optional<std::string> model) { s_model = std::move(model); }
    static void SetOperatingSystem(std::optional<std::string> text) { s_os = std::move(text); }
    static void SetDeviceUniqueIdentifier(std::optional<std::string> id) { s_id = std::move(id); }
    // Forgets the overrides and the identifier made so far (the next one is new).
    static void Reset();

private:
    static inline std::optional<std::string> s_model;
    static inline std::optional<std::string> s_os;
    static inline std::optional<std::string> s_id;
    static inline std::string s_made;  // the stand-in's identifier, once made
};

}  // namespace Engine
