#pragma once
// What the SDK reports about the device it runs on.

#include <string>

namespace CobaltUtils {

class DeviceUtility {
public:
    [[nodiscard]] static std::string GetDeviceOs();
    [[nodiscard]] static std::string GetDeviceModel();
    // The platform's per-install id (Android's "android_id" secure setting; the engine's
    // stand-in elsewhere). Callers that need it across launches save it.
    [[nodiscard]] static std::string GetDeviceUniqueId();
};

}  // namespace CobaltUtils
