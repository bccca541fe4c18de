#pragma once
// Who the client is to the tracker: the game (id and secret key), the platform, the device (a
// per-install id kept in the preference store, model, system, language), the app version,
// days since the first launch, the first-session mark, the advertising id and the A/B test
// the server assigned. It also keeps the once-only flags of the reporting service.
//
// One per runtime, made when the SDK starts; AdvertisingIdReceived and SimulatePlatform belong to
// the current engine runtime, like CobGm's state (engine/core/RuntimeFacade.h). Values live in Engine::Preferences::Instance();
// dates are stored as their "en-GB" long text ("17 December 2024") and read back at midnight
// of that day. The secret key is sent with every request and never logged.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "sdk/log/CobLog.h"

namespace CobaltGM {

class CobGmConfig {
    struct RuntimeState {
        static constexpr std::string_view StateName = "the SDK's CobGmConfig state";
        Engine::Event<> AdvertisingIdReceived;
        int SimulatePlatform = 0;

        static RuntimeState& Current();
    };

public:
    static constexpr std::string_view DeviceIdKey = "gmDeviceId";
    static constexpr std::string_view IsFirstSessionKey = "gmIsFirstTime";
    static constexpr std::string_view InitialLaunchTimeKey = "gmInitialLaunchTime";
    static constexpr std::string_view LastActiveAtKey = "gmLastActiveAt";
    static constexpr std::string_view PushTokenKey = "gmPushToken";
    static constexpr std::string_view IsPushTokenSentKey = "gmIsPushTokenSent";
    static constexpr std::string_view IsAttributionUpdatedKey = "gmIsAttributionUpdated";
    static constexpr std::string_view AdvertisingIdUpdatedKey = "gmAdvertisingIdUpdated";
    static constexpr std::string_view ZeroAdvertisingId = "00000000-0000-0000-0000-000000000000";

    // Raised when a usable advertising id has arrived.
    static constexpr Engine::RuntimeEvent<&RuntimeState::AdvertisingIdReceived> AdvertisingIdReceived{};
    // The platform id reported when running neither on iOS nor on Android.
    static constexpr Engine::RuntimeValue<&RuntimeState::SimulatePlatform> SimulatePlatform{};

    // Builds the identity; on the first run after install marks the session as the first one
    // and stores the install date. Asks the device for its advertising id.
    CobGmConfig(int32_t gameId, std::string secretKey);
    ~CobGmConfig();
    CobGmConfig(const CobGmConfig&) = delete;
    CobGmConfig& operator=(const CobGmConfig&) = delete;

    int32_t GameId = 0;
    std::string SecretKey;
    std::string AdvertisingId;  // empty until one arrives
    std::string DeviceId;
    std::string DeviceModel;
    std::string DeviceOs;
    std::string Language;
    bool IsFirstSession = false;
    int32_t AbTestId = 0;
    int32_t AbTestGroup = 0;

    // 1 on iOS, 2 on Android, otherwise SimulatePlatform.
    [[nodiscard]] int PlatformId() const;
    [[nodiscard]] int Environment() const { return 3; }
    // The application's version text as a number (1.5 for "1.5"); 0 when it is no number.
    [[nodiscard]] float ClientVersion() const;
    // Whole days from midnight of the install day to now (UTC).
    [[nodiscard]] int UserAge() const;

    // Date-time ticks (Engine::DateTime); the getters give now (UTC) when nothing readable is stored.
    [[nodiscard]] int64_t InitialLaunchTime() const;
    void SetInitialLaunchTime(int64_t ticks);
    [[nodiscard]] int64_t LastActiveAt() const;
    void SetLastActiveAt(int64_t ticks);

    [[nodiscard]] std::optional<std::string> PushToken() const;
    void SetPushToken(std::string_view token);
    [[nodiscard]] bool IsAttributionUpdated() const { return GetFlag(IsAttributionUpdatedKey); }
    void SetIsAttributionUpdated(bool value) { SetFlag(IsAttributionUpdatedKey, value); }
    [[nodiscard]] bool IsPushTokenSent() const { return GetFlag(IsPushTokenSentKey); }
    void SetIsPushTokenSent(bool value) { SetFlag(IsPushTokenSentKey, value); }
    [[nodiscard]] bool IsAdvertisingIdUpdated() const { return GetFlag(AdvertisingIdUpdatedKey); }
    void SetIsAdvertisingIdUpdated(bool value) { SetFlag(AdvertisingIdUpdatedKey, value); }
    [[nodiscard]] std::string SavedDeviceId() const;
    void SetSavedDeviceId(std::string_view id);

    // Asks the device for its advertising id; the answer comes to OnAdvertisingIdReceived.
    void GetAdvertisingId();
    void OnAdvertisingIdReceived(const std::string& advertisingId, bool trackingEnabled, const std::string& error);

    // What the "refSource" and "adjustId" request fields carry.
    [[nodiscard]] static std::string_view GetNonEmptyRefSource() { return "NotIntegrated"; }

    [[nodiscard]] const CobaltLog::CobLog& Log() const { return _log; }

private:
    [[nodiscard]] static bool GetFlag(std::string_view key);
    static void SetFlag(std::string_view key, bool value);
    [[nodiscard]] static int64_t GetDate(std::string_view key);
    static void SetDate(std::string_view key, int64_t ticks);

    CobaltLog::CobLog _log;
    // Lets an advertising-id answer that arrives after this config is gone do nothing.
    std::shared_ptr<CobGmConfig*> _self;
};

}  // namespace CobaltGM
