#pragma once
// What the device tells about itself, read from the platform: one backend per platform
// (native/DevicePlatformDesktop.cpp: environment, kernel and firmware; web/DevicePlatformBrowser.cpp:
// the browser's navigator and screen). Application and SystemInfo answer from these unless a
// test fixed a reading.

#include <string>

#include "engine/device/Application.h"

namespace Engine::DevicePlatform {

[[nodiscard]] RuntimePlatform Kind();
// The user's locale as the platform names it ("de_DE.UTF-8", "de-DE"); empty when unknown.
[[nodiscard]] std::string LocaleName();
// Whether a network other than loopback can be used. Allocates nothing (read every second).
[[nodiscard]] bool NetworkUsable();
[[nodiscard]] std::string Model();
[[nodiscard]] std::string OperatingSystem();

}  // namespace Engine::DevicePlatform
