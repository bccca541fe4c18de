#pragma once
// The game's own settings for the SDK (set per game on the SDK controller), and the settings
// as merged with what the tracker sends at initialization.

#include <optional>
#include <string>

#include "sdk/utils/Json.h"

namespace CobaltGM {

struct GameSettings {
    std::string AppStoreId;
    bool PersistentProgressEnabled = false;
    bool SubscriptionEnabled = false;
    bool LegacyMarketingEnabled = true;
};

// Member names of the tracker's game-settings object are in the comments.
struct CobGmGameSettings {
    std::optional<std::string> AdjustFirstOpenEventToken;  // adjustFirstOpenEvent
    std::optional<std::string> AdjustFirstLevelCompletedEvent;  // adjustFirstLevelCompletedEvent
    std::optional<std::string> AdjustInterstitialAttemptEvent;  // adjustInterstitialAttemptEvent
    std::optional<std::string> AdjustInterstitialShowEvent;  // adjustInterstitialShowEvent
    std::optional<std::string> AdjustRewardedShowEvent;  // adjustRewardedShowEvent
    std::optional<std::string> AdjustPaymentInitEventToken;  // adjustPaymentInitEvent
    std::optional<std::string> AdjustGiftEventToken;  // adjustGiftEvent
    float MinClientVersion = 0.0f;  // minClientVersion
    std::optional<std::string> AppStoreId;  // appStoreId
    bool TrackProgress = false;  // trackProgress
    bool PushEnabled = false;  // pushEnabled
    bool LiveTuneEnabled = false;  // liveTuneEnabled
    bool SubscriptionEnabled = false;  // subscriptionEnabled
    bool LeaderboardEnabled = false;  // leaderboardEnabled
    bool LegacyMarketingEnabled = false;  // legacyMarketingEnabled
    bool PersistentProgressEnabled = false;  // local only, never sent by the tracker

    CobGmGameSettings() = default;
    CobGmGameSettings(std::string appStoreId, bool legacyMarketingEnabled, bool subscriptionEnabled,
                      bool persistentProgressEnabled)
        : AppStoreId(std::move(appStoreId)),
          SubscriptionEnabled(subscriptionEnabled),
          LegacyMarketingEnabled(legacyMarketingEnabled),
          PersistentProgressEnabled(persistentProgressEnabled) {}

    // Reads the tracker's object by member name: members it does not name stay none, 0 or false;
    // members of another kind count as missing, unknown members are ignored.
    [[nodiscard]] static CobGmGameSettings FromJson(const CobaltUtils::JsonObject& json);

    // Takes the tracker's values: texts and the minimum version only when the tracker sent
    // them; the switches always, so one the tracker leaves out turns off. The local-only
    // PersistentProgressEnabled stays.
    void CopyFrom(const CobGmGameSettings& other);
};

}  // namespace CobaltGM
