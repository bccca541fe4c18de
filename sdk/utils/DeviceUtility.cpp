/*
 * Forwards each query to the engine's SystemInfo and returns its string as it comes; nothing is
 * cached here between calls.
 */
#include "sdk/utils/DeviceUtility.h"

#include "engine/device/SystemInfo.h"

namespace CobaltUtils {

std::string DeviceUtility::GetDeviceOs() { return Engine::SystemInfo::OperatingSystem(); }
std::string DeviceUtility::GetDeviceModel() { return Engine::SystemInfo::DeviceModel(); }
std::string DeviceUtility::GetDeviceUniqueId() { return Engine::SystemInfo::DeviceUniqueIdentifier(); }

}  // namespace CobaltUtils
