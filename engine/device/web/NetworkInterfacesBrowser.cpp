#include "engine/device/DevicePlatform.h"
#include "engine/device/NetworkInterfaces.h"

// The browser lists no interfaces; whether it is online is all it tells.
namespace Engine::NetworkInterfaces {

bool AnyUsable() { return DevicePlatform::NetworkUsable(); }
bool AnyUsableInInet6List(const char* /*path*/) { return false; }

}  // namespace Engine::NetworkInterfaces
