#pragma once
// The scene component that brings the SDK to life and ties it to the application's lifecycle.
// Placed once (CobGmController), kept across scene changes:
// - created: starts the connection monitor, installs the server-certificate check, makes CobGm
//   and its services;
// - started: builds the client identity and starts initialization (which waits for a network
//   and retries every 10 s);
// - IsInitialized turns true (and Initialized is raised) once the remote settings are usable,
//   from the tracker or, offline, from the copy cached by an earlier run: that is what the
//   game's start-up waits for (DoAfterInitialized);
// - the application's pause, focus and quit become PauseStateChanged, FocusStateChanged and
//   ApplicationQuit (not during the first physics step, while the engine settles; a pause then
//   still records the last-active time).
//
//   game.AddComponent<CobGmController>(CobGmControllerSettings{.GameId = 12, .SecretKey = key});
//   CobGmControllerBase::DoAfterInitialized([] { LoadFirstLevel(); });
//
// A second controller (a later scene bringing its own) destroys its object; the SDK is made once.
// The secret key is configuration and never logged. The events and the readiness belong to the
// current engine runtime, like CobGm's state (engine/core/RuntimeFacade.h). Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/events/Subscription.h"
#include "engine/net/HttpClient.h"
#include "sdk/gm/GameSettings.h"
#include "sdk/gm/RemoteVariable.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/SingletonBehaviour.h"

namespace CobaltGM {

// The per-game values the controller is given.
struct CobGmControllerSettings {
    int32_t GameId = 0;  // the game's id at the tracker; 0 is refused
    std::string SecretKey;
    GameSettings Settings;
};

class CobGmControllerBase : public CobaltUtils::SingletonBehaviour<CobGmControllerBase> {
    // What one runtime's controller shares with the SDK; made on first use.
    struct RuntimeState {
        static constexpr std::string_view StateName = "the SDK's CobGmControllerBase state";
        Engine::Event<> Initialized;
        Engine::Event<bool> PauseStateChanged;
        Engine::Event<bool> FocusStateChanged;
        Engine::Event<> ApplicationQuit;
        Engine::Event<> UpdateRequired;
        Engine::Event<int, int> ResolutionChanged;
        bool IsInitialized = false;

        static RuntimeState& Current();
    };

public:
    static constexpr Engine::RuntimeEvent<&RuntimeState::Initialized> Initialized{};  // IsInitialized turned true
    static constexpr Engine::RuntimeEvent<&RuntimeState::PauseStateChanged> PauseStateChanged{};  // true: paused
    static constexpr Engine::RuntimeEvent<&RuntimeState::FocusStateChanged> FocusStateChanged{};  // true: has focus
    static constexpr Engine::RuntimeEvent<&RuntimeState::ApplicationQuit> ApplicationQuit{};
    static constexpr Engine::RuntimeEvent<&RuntimeState::UpdateRequired>
        UpdateRequired{};  // the tracker demands a newer client
    static constexpr Engine::RuntimeEvent<&RuntimeState::ResolutionChanged> ResolutionChanged{};  // width, height

    explicit CobGmControllerBase(CobGmControllerSettings settings);
    ~CobGmControllerBase() override;

    // True once the SDK's remote settings are usable; never false again.
    [[nodiscard]] static bool IsInitialized() { return RuntimeState::Current().IsInitialized; }
    // Runs `action` now when initialized, otherwise once, when Initialized is raised.
    static void DoAfterInitialized(std::function<void()> action);

    // Whether the tracker's minimum client version is above this one; none (with an Error log)
    // while the SDK is not initialized.
    [[nodiscard]] std::optional<bool> IsUpdateRequired() const;

    // The server-certificate check: accepts exactly the certificates the standard checks passed.
    static bool RemoteCertificateValidationCallback(const Engine::ServerCertificate& certificate);

    [[nodiscard]] const CobaltLog::CobLog& Log() const { return _log; }
    // True until one physics step (real time) after creation.
    [[nodiscard]] bool IsFirstFrame() const { return _firstFrame; }

protected:
    void OnAwake() override;
    virtual void OnApplicationPause(bool pauseStatus);
    virtual void OnApplicationFocus(bool hasFocus);
    // A quality setting (1 to 10) was applied by the live-tune service: scales the render
    // resolution from the initial one and chooses the antialiasing
    // (RenderSettings::AntialiasingForQuality).
    virtual void OnQualitySettingsApplied(int qualitySetting);

    void OnStart() override;
    void OnDestroy() override;

private:
    static void SetIsInitialized(bool value);
    void OnApplicationQuit();
    void AfterInitialization();

    int32_t _gameId = 0;
    std::string _secretKey;
    GameSettings _gameSettings;
    bool _firstFrame = true;
    RemoteBool _idfaAuthenticationOnInitialize;
    CobaltLog::CobLog _log;

    bool _awake = false;  // this is the instance the SDK runs on (a second one destroys itself)
    Engine::Subscription _onQualityApplied;
    Engine::Subscription _onPause;
    Engine::Subscription _onFocus;
    Engine::Subscription _onQuit;
};

}  // namespace CobaltGM
