#pragma once
// The SDK joined to a run of the game: its settings from the game's config (assets
// Config/Sdk.json), the HTTP client and the device answers polled in every frame's input phase
// (never blocking), and the SDK controller added to the session's kept object.

#include <string>

#include "app/CommandLine.h"
#include "engine/device/DeviceSystem.h"
#include "sdk/gm/CobGmControllerBase.h"

namespace Game::Scripts::Controllers {
class GameSession;
}

namespace App {

struct SdkConfig {
    CobaltGM::CobGmControllerSettings Controller;
    std::string TrackerUrl;  // base URL, endpoints follow after a slash
};

// Reads the game's SDK config; false with `error` naming the file, the field and the fix.
bool LoadSdkConfig(SdkConfig& config, std::string& error);

// Lives as long as the session's loop. Make it before session.Start.
class SdkWiring {
public:
    // `trackerUrl` replaces the config's when not empty (--tracker).
    SdkWiring(Game::Scripts::Controllers::GameSession& session, const SdkConfig& config, const std::string& trackerUrl);
    SdkWiring(const SdkWiring&) = delete;
    SdkWiring& operator=(const SdkWiring&) = delete;

private:
    Engine::DeviceSystem _device;
};

// Raises the application's quit notification (once per process), so the SDK records it.
void NotifyQuit();

}  // namespace App
