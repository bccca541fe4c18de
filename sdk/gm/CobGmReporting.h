#pragma once
// Tells the tracker about the player beyond progress: the length of each play session with the
// ads seen in it ("updateSession", best effort, sent at every pause), the advertising id
// ("updatePlayerAdvertiserId", once per install, retried every 10 s until the tracker answers
// 200), the push token ("updatePlayerPushAttributes", once, retried likewise) and A/B test
// attributes ("updatePlayerAbTestAttributes", no retry; the callback says whether it worked).
//
// A session runs from the SDK's initialization, or from the last resume, to the next pause; time
// before initialization and while paused is not counted, and quitting without a pause sends
// nothing. One per runtime, made by CobGm. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/events/Subscription.h"
#include "engine/core/Routine.h"
#include "engine/serialize/JsonRecordFields.h"
#include "sdk/gm/AdFormat.h"
#include "sdk/gm/CobGmIDFAController.h"
#include "sdk/gm/Stopwatch.h"
#include "sdk/log/CobLog.h"

namespace CobaltGM {

class CobGmReporting {
public:
    // One ad network and format's impressions since the last session report. Stored as
    // {"n":"NaN","g":"","f":"Banner","c":2,"r":0.0,"v":""}.
    class ImpressionData {
    public:
        ImpressionData() = default;
        ImpressionData(std::string adNetwork, std::string adGroupType, std::string adUnitFormat, int32_t watchCount,
                       float adRevenue, std::string mopubSdkVersion)
            : n(std::move(adNetwork)),
              g(std::move(adGroupType)),
              f(std::move(adUnitFormat)),
              c(watchCount),
              r(adRevenue),
              v(std::move(mopubSdkVersion)) {}

        [[nodiscard]] const std::string& AdNetwork() const { return n; }
        [[nodiscard]] const std::string& AdGroupType() const { return g; }
        [[nodiscard]] const std::string& AdUnitFormat() const { return f; }
        [[nodiscard]] int32_t WatchCount() const { return c; }
        [[nodiscard]] float AdRevenue() const { return r; }
        [[nodiscard]] const std::string& MopubSdkVersion() const { return v; }
        void SetWatchCount(int32_t value) { c = value; }
        void SetAdRevenue(float value) { r = value; }

        ENGINE_JSON_RECORD(ImpressionData, n, g, f, c, r, v)

    private:
        std::string n;
        std::string g;
        std::string f;
        int32_t c = 0;
        float r = 0.0f;
        std::string v;
    };

    struct ImpressionDataContainer {
        std::vector<ImpressionData> impressionDataList;
        ENGINE_JSON_RECORD(ImpressionDataContainer, impressionDataList)
    };

    static constexpr int _retryInterval = 10;  // TrackerRequest::RetrySeconds (checked)
    static constexpr double RequestTimeoutSeconds = 10.0;

    CobGmReporting();
    ~CobGmReporting();
    CobGmReporting(const CobGmReporting&) = delete;
    CobGmReporting& operator=(const CobGmReporting&) = delete;

    void SaveAdWatched(CobaltUtils::AdFormat adFormat);
    void SaveAdWatched(const ImpressionData& impressionData);
    // Sends a session report of `duration` whole seconds with the ads counted since the last one.
    void ReportSession(int duration);
    void UpdatePlayerAttribution() {}
    void UpdatePushToken(const std::string& pushToken, const std::optional<std::string>& oneSignalId = std::nullopt);
    void UpdateAbTestAttributes(int abTestId, int abTestGroup, std::function<void(bool)> callback);
    void UpdatePlayerAdvertisingId();

    void OnPauseStateChanged(bool paused);
    void OnAdvertisingIdReceived();
    void OnAuthorizationStatusChanged(IDFAAuthorizationStatus status);

    // For inspection: the counters and impressions since the last report, in insertion order.
    [[nodiscard]] int RewardedCount() const { return _rewardedCountInCurrentSession; }
    [[nodiscard]] int InterstitialCount() const { return _interstitialCountInCurrentSession; }
    [[nodiscard]] int BannerCount() const { return _bannerCountInCurrentSession; }
    [[nodiscard]] const std::vector<std::pair<std::string, ImpressionData>>& Impressions() const {
        return _impressionDataCollection;
    }

    const CobaltLog::CobLog Log{"CobGm", CobaltLog::DebugLevels::Debug};

private:
    Engine::Routine UpdatePushTokenRoutine(std::string pushToken, std::optional<std::string> oneSignalId);
    Engine::Routine UpdateAbTestAttributesCoroutine(int abTestId, int abTestGroup, std::function<void(bool)> callback);
    Engine::Routine ReportAdvertisingIdCoroutine();
    template <class F>
    auto Guarded(F action);

    Stopwatch _stopwatch;
    int _rewardedCountInCurrentSession = 0;
    int _interstitialCountInCurrentSession = 0;
    int _bannerCountInCurrentSession = 0;
    // Keyed by network and format ("NaN_Banner"); kept in insertion order, as reports list them.
    std::vector<std::pair<std::string, ImpressionData>> _impressionDataCollection;

    Engine::Subscription _advertisingIdReceived;
    Engine::Subscription _pauseStateChanged;
    Engine::Subscription _authorizationStatusChanged;
    std::vector<Engine::Subscription> _afterInitialized;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace CobaltGM
