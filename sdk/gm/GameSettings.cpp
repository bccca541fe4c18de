/*
 * Names the initialization states for display, reads the tracker's settings object and merges it
 * into the settings already held. FromJson records an absent text as none and an absent minimum
 * version as 0, and CopyFrom relies on exactly those marks to keep the current value. The switches
 * carry no such mark, so a merge overwrites them.
 */
#include "sdk/gm/GameSettings.h"

#include <cmath>
#include <limits>

#include "sdk/gm/InitializationStatus.h"

namespace CobaltGM {

const char* ToString(InitializationStatus status) noexcept {
    switch (status) {
        case InitializationStatus::Failed:
            return "Failed";
        case InitializationStatus::NotStarted:
            return "NotStarted";
        case InitializationStatus::Initializing:
            return "Initializing";
        case InitializationStatus::RetryingToSolveConnectionProblems:
            return "RetryingToSolveConnectionProblems";
        case InitializationStatus::WaitingToConnectInternet:
            return "WaitingToConnectInternet";
        case InitializationStatus::Initialized:
            return "Initialized";
    }
    // The switch has no default, so a value outside the enumerators, such as 4, ends up here.
    return "?";
}

CobGmGameSettings CobGmGameSettings::FromJson(const CobaltUtils::JsonObject& json) {
    CobGmGameSettings s;
    // An empty string that was sent stays distinct from none: CopyFrom lets the first replace a
    // text and ignores the second.
    const auto text = [&](const char* name) -> std::optional<std::string> {
        if (const auto value = json.TryGetString(name)) return std::string(*value);
        return std::nullopt;
    };
    const auto flag = [&](const char* name) { return json.TryGetBool(name).value_or(false); };
    s.AdjustFirstOpenEventToken = text("adjustFirstOpenEvent");
    s.AdjustFirstLevelCompletedEvent = text("adjustFirstLevelCompletedEvent");
    s.AdjustInterstitialAttemptEvent = text("adjustInterstitialAttemptEvent");
    s.AdjustInterstitialShowEvent = text("adjustInterstitialShowEvent");
    s.AdjustRewardedShowEvent = text("adjustRewardedShowEvent");
    s.AdjustPaymentInitEventToken = text("adjustPaymentInitEvent");
    s.AdjustGiftEventToken = text("adjustGiftEvent");
    s.MinClientVersion = static_cast<float>(json.TryGetNumber("minClientVersion").value_or(0.0));
    s.AppStoreId = text("appStoreId");
    s.TrackProgress = flag("trackProgress");
    s.PushEnabled = flag("pushEnabled");
    s.LiveTuneEnabled = flag("liveTuneEnabled");
    s.SubscriptionEnabled = flag("subscriptionEnabled");
    s.LeaderboardEnabled = flag("leaderboardEnabled");
    s.LegacyMarketingEnabled = flag("legacyMarketingEnabled");
    return s;
}

void CobGmGameSettings::CopyFrom(const CobGmGameSettings& other) {
    // The loop goes over pointers to the optional text members; a new text setting must be added
    // to this list as well as to FromJson, or merging drops it.
    for (auto member :
         {&CobGmGameSettings::AdjustFirstOpenEventToken, &CobGmGameSettings::AdjustFirstLevelCompletedEvent,
          &CobGmGameSettings::AdjustInterstitialAttemptEvent, &CobGmGameSettings::AdjustInterstitialShowEvent,
          &CobGmGameSettings::AdjustRewardedShowEvent, &CobGmGameSettings::AdjustPaymentInitEventToken,
          &CobGmGameSettings::AdjustGiftEventToken, &CobGmGameSettings::AppStoreId}) {
        if (other.*member) this->*member = other.*member;
    }
    // In effect a test for non-zero, so a tracker that sends 0 cannot lower a minimum version
    // already set.
    if (std::fabs(other.MinClientVersion) > std::numeric_limits<float>::denorm_min())
        MinClientVersion = other.MinClientVersion;
    // With LegacyMarketingEnabled true here and the member missing from the JSON, FromJson yields
    // false and the merge turns it off.
    TrackProgress = other.TrackProgress;
    PushEnabled = other.PushEnabled;
    LiveTuneEnabled = other.LiveTuneEnabled;
    SubscriptionEnabled = other.SubscriptionEnabled;
    LeaderboardEnabled = other.LeaderboardEnabled;
    LegacyMarketingEnabled = other.LegacyMarketingEnabled;
}

}  // namespace CobaltGM
