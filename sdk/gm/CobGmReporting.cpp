/*
 * Turns pauses, ad views and id events into form posts to the tracker. Ad views pile up in
 * counters and an impression list until a pause stops the stopwatch and ReportSession posts the
 * duration with the ads, then clears them. The push token, A/B test and advertising id calls each
 * start a coroutine that checks its preconditions, yields on the exchange and then reads the
 * answer. Push token and advertising id work that comes too early waits in _afterInitialized, and
 * when such a request fails, its public entry point is queued again, so the checks run anew.
 */
#include "sdk/gm/CobGmReporting.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Excerpt.h"
#include "engine/serialize/JsonRecord.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmConfig.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "sdk/gm/CobGmIDFAController.h"
#include "sdk/gm/TrackerRequest.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"

namespace CobaltGM {

// The header states the interval as its own int, so changing one of the two constants alone stops
// the build.
static_assert(static_cast<float>(CobGmReporting::_retryInterval) == TrackerRequest::RetrySeconds);

using CobaltCoroutine::CoroutineController;
using CobaltUtils::AdFormat;

// The lambda holds _alive weakly. The flag dies with the object, lock() then gives null, and the
// action, which holds a raw this, is skipped. The lock is only a test and does not extend the
// object's life, which is enough on a single thread.
template <class F>
auto CobGmReporting::Guarded(F action) {
    return [alive = std::weak_ptr<bool>(_alive), action = std::move(action)]() mutable {
        if (alive.lock()) action();
    };
}

CobGmReporting::CobGmReporting() {
    _advertisingIdReceived =
        CobGmConfig::AdvertisingIdReceived.Subscribe(this, &CobGmReporting::OnAdvertisingIdReceived);
    // Undecided tracking: the id goes out once the user allows it (on Android the status is
    // NotNecessary and nothing waits).
    if (CobGmIDFAController::IDFAAuthorizationStatus() == IDFAAuthorizationStatus::NotDetermined) {
        _authorizationStatusChanged = CobGmIDFAController::AuthorizationStatusChanged.Subscribe(
            this, &CobGmReporting::OnAuthorizationStatusChanged);
    }
    _afterInitialized.push_back(CobaltUtils::DoAfterReady(CobGm::Initialized.Get(), CobGm::IsInitialized(), [this] {
        // Pauses are listened to only from here on, so one that comes before initialization
        // neither stops the stopwatch nor sends a report.
        _pauseStateChanged =
            CobGmControllerBase::PauseStateChanged.Subscribe(this, &CobGmReporting::OnPauseStateChanged);
        Log.Debug("Initial session date set!");
        _stopwatch.Start();
    }));
}

CobGmReporting::~CobGmReporting() = default;

// ---- sessions

void CobGmReporting::OnPauseStateChanged(bool paused) {
    if (paused) {
        _stopwatch.Stop();
        // 2.5 gives 2 and 3.5 gives 4. A session of 0.5 or less gives 0, which ReportSession
        // refuses.
        const int duration = static_cast<int>(std::nearbyint(_stopwatch.Elapsed()));  // halves to even
        ReportSession(duration);
        Log.Debug("Paused,\nTimeBeforePause: " + std::to_string(duration));
    } else {
        _stopwatch.Restart();
    }
}

void CobGmReporting::ReportSession(int duration) {
    // Both early returns come before the reset at the end, so the ads counted so far are kept and
    // go out with the next report that passes these checks.
    if (!CobGm::IsInitialized()) {
        Log.Error("Cobalt GM is NOT initialized yet!");
        return;
    }
    if (duration <= 0) {
        Log.Error("Duration can NOT be lower than 1!");
        return;
    }
    Engine::HttpForm form = CobGm::CreateRequest();
    form.AddField("playerId", CobGm::PlayerId()).AddField("duration", duration);
    // The setting picks one of two shapes: three totals, or the impression list as JSON text.
    // Impressions saved directly through the ImpressionData overload raise no counter, so the
    // totals leave them out.
    if (CobGm::GameSettings().LegacyMarketingEnabled) {
        form.AddField("rewardedWatched", _rewardedCountInCurrentSession)
            .AddField("interstitialWatched", _interstitialCountInCurrentSession)
            .AddField("bannerWatched", _bannerCountInCurrentSession);
    } else {
        ImpressionDataContainer container;
        // The keys serve only the merging in SaveAdWatched and are left out of the upload.
        for (const auto& [key, impression] : _impressionDataCollection)
            container.impressionDataList.push_back(impression);
        form.AddField("impressionData", Engine::ToJson(container));
    }
    // Best effort: nobody waits for the answer.
    TrackerRequest::PostAndForget({.Path = "updateSession"}, form);
    Log.Debug(fmt::format("Session report Duration: {}\nBanner Count: {}\nInterstitial Count: {}\nRewarded Count: {}",
                          duration, _bannerCountInCurrentSession, _interstitialCountInCurrentSession,
                          _rewardedCountInCurrentSession));
    // Cleared whichever shape was sent and without knowing whether the post arrived, so the ads of
    // a lost report are not sent again. This must stay after the form and the log line, which read
    // the same counters.
    _rewardedCountInCurrentSession = 0;
    _interstitialCountInCurrentSession = 0;
    _bannerCountInCurrentSession = 0;
    _impressionDataCollection.clear();
}

// ---- ads

void CobGmReporting::SaveAdWatched(AdFormat adFormat) {
    // Becomes the second half of the merge key; an interstitial is filed as "Fullscreen", giving
    // "NaN_Fullscreen". A format outside the three cases raises no counter but is still recorded
    // below.
    std::string format;
    switch (adFormat) {
        case AdFormat::Banner:
            ++_bannerCountInCurrentSession;
            format = "Banner";
            break;
        case AdFormat::RewardedVideo:
            ++_rewardedCountInCurrentSession;
            format = "Rewarded Video";
            break;
        case AdFormat::Interstitial:
            ++_interstitialCountInCurrentSession;
            format = "Fullscreen";
            break;
        default:
            break;
    }
    // With a fixed network name and no revenue, repeated views of one format fall into a single
    // entry: two banners leave "NaN_Banner" with a watch count of 2 and revenue 0.
    SaveAdWatched(ImpressionData("NaN", {}, format, 1, 0.0f, {}));
    Log.Debug("Ad Watch is count");
}

void CobGmReporting::SaveAdWatched(const ImpressionData& impressionData) {
    // Network and format alone decide what is merged. The ad group and SDK version are not
    // compared, so the entry keeps those of its first impression.
    const std::string key = fmt::format("{0}_{1}", impressionData.AdNetwork(), impressionData.AdUnitFormat());
    const auto it = std::find_if(_impressionDataCollection.begin(), _impressionDataCollection.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (it == _impressionDataCollection.end()) {
        _impressionDataCollection.emplace_back(key, impressionData);
        return;
    }
    // An entry with 2 views and 0.5 revenue that meets an impression with 1 view and 0.25 becomes
    // 3 views and 0.75.
    it->second.SetWatchCount(it->second.WatchCount() + impressionData.WatchCount());
    it->second.SetAdRevenue(it->second.AdRevenue() + impressionData.AdRevenue());
}

// ---- push token

void CobGmReporting::UpdatePushToken(const std::string& pushToken, const std::optional<std::string>& oneSignalId) {
    Log.Debug("Push token update is requested");
    // The token and id are captured by value because the action may run long after the caller's
    // arguments are gone.
    _afterInitialized.push_back(CobaltUtils::DoAfterReady(
        CobGm::Initialized.Get(), CobGm::IsInitialized(), Guarded([this, pushToken, oneSignalId] {
            CoroutineController::StartCoroutine(UpdatePushTokenRoutine(pushToken, oneSignalId));
        })));
}

// Parameters are taken by value so that they live in the coroutine frame; references could dangle
// once the routine has yielded.
Engine::Routine CobGmReporting::UpdatePushTokenRoutine(std::string pushToken, std::optional<std::string> oneSignalId) {
    if (pushToken.empty()) {
        Log.Error("Push token can NOT be empty");
        co_return;
    }
    const std::shared_ptr<CobGmConfig> config = CobGm::Config();
    // Checked on each attempt, so a retry still queued when another call has succeeded ends here
    // instead of sending again.
    if (config && config->IsPushTokenSent()) {
        Log.Error("PushToken is ALREADY updated!", "UpdatePushTokenRoutine");
        co_return;
    }
    if (!CobGm::IsInitialized() || !config) {
        Log.Error("Cobalt GM is NOT initialized yet!", "UpdatePushTokenRoutine");
        co_return;
    }
    Engine::HttpForm form = CobGm::CreateRequest();
    form.AddField("playerId", CobGm::PlayerId()).AddField("pushToken", pushToken);
    TrackerAnswer answer;
    // The routine is suspended here until the exchange is over. The form and answer are locals of
    // the coroutine frame, so they outlive the yield and can be used afterwards.
    co_yield TrackerRequest::Exchange({.Path = "updatePlayerPushAttributes",
                                       .TimeoutSeconds = RequestTimeoutSeconds,
                                       .Envelope = EnvelopeCheck::WhenOk,
                                       .Log = &Log,
                                       .SendingLine = "Sending updatePlayerPushAttributes request"},
                                      form, answer);

    if (!answer.Accepted()) {
        const Engine::HttpResponse& response = answer.Response();
        Log.Error(fmt::format("Push Attributes Update FAILED!\nresponseCode: {0}\nerror: {1}\ntext: {2}",
                              response.StatusCode, Engine::Excerpt(response.Error), Engine::Excerpt(response.Body)));
        // Goes back through UpdatePushToken rather than resending the form, so the request is
        // rebuilt and the empty, already sent and initialized checks run again.
        TrackerRequest::RetryLater(
            Guarded([this, pushToken, oneSignalId] { UpdatePushToken(pushToken, oneSignalId); }));
        co_return;
    }
    Log.Debug("Push Token is updated successfully");
    // Set only after an accepted answer; setting it earlier would make the retry stop at the check
    // above.
    config->SetIsPushTokenSent(true);
}

// ---- A/B test

void CobGmReporting::UpdateAbTestAttributes(int abTestId, int abTestGroup, std::function<void(bool)> callback) {
    CoroutineController::StartCoroutine(UpdateAbTestAttributesCoroutine(abTestId, abTestGroup, std::move(callback)));
}

Engine::Routine CobGmReporting::UpdateAbTestAttributesCoroutine(int abTestId, int abTestGroup,
                                                                std::function<void(bool)> callback) {
    if (!CobGm::IsInitialized()) {
        Log.Error("Cobalt GM is NOT initialized yet!", "UpdateAbTestAttributesCoroutine");
        co_return;
    }
    Engine::HttpForm form = CobGm::CreateRequest();
    form.AddField("playerId", CobGm::PlayerId()).AddField("abTestId", abTestId).AddField("abTestGroup", abTestGroup);
    TrackerAnswer answer;
    co_yield TrackerRequest::Exchange({.Path = "updatePlayerAbTestAttributes",
                                       .TimeoutSeconds = RequestTimeoutSeconds,
                                       .Log = &Log,
                                       .SendingLine = "Sending updatePlayerAbTestAttributes request"},
                                      form, answer);

    // A failure is final here: nothing queues a retry, so another attempt is up to the caller.
    const bool updated = answer.Ok();
    if (!updated)
        Log.Error("AB Test update FAILED!");
    else
        Log.Debug("AB Test Attributes is updated successfully");
    // Calling an empty std::function throws, hence the test; a caller that does not need the
    // result may pass none.
    if (callback) callback(updated);
}

// ---- advertising id

void CobGmReporting::OnAdvertisingIdReceived() {
    // Waits for the controller's initialization, not CobGm's, which ReportAdvertisingIdCoroutine
    // checks itself. The config is fetched inside the action, so it is the one in place when the
    // action runs.
    _afterInitialized.push_back(CobaltUtils::DoAfterReady(
        CobGmControllerBase::Initialized.Get(), CobGmControllerBase::IsInitialized(), Guarded([this] {
            const std::shared_ptr<CobGmConfig> config = CobGm::Config();
            if (config && config->IsFirstSession)
                UpdatePlayerAdvertisingId();
            else
                Log.Debug("Not First Session, Skip Advertiser Id Update");
        })));
}

void CobGmReporting::OnAuthorizationStatusChanged(IDFAAuthorizationStatus status) {
    // Only the first change counts: the handler drops itself whatever the new status is, and
    // anything but Authorized sends nothing.
    CobGmIDFAController::AuthorizationStatusChanged.Unsubscribe(this, &CobGmReporting::OnAuthorizationStatusChanged);
    if (status == IDFAAuthorizationStatus::Authorized) UpdatePlayerAdvertisingId();
}

void CobGmReporting::UpdatePlayerAdvertisingId() {
    CoroutineController::StartCoroutine(ReportAdvertisingIdCoroutine());
}

// Each retry starts at the top again, so the id, the initialization state and the sent flag are
// read afresh on every attempt.
Engine::Routine CobGmReporting::ReportAdvertisingIdCoroutine() {
    const std::shared_ptr<CobGmConfig> config = CobGm::Config();
    // Nothing to send: none yet, or the all-zero id of a device that withholds it.
    if (!config || config->AdvertisingId.empty() || config->AdvertisingId == CobGmConfig::ZeroAdvertisingId) co_return;
    if (!CobGm::IsInitialized()) {
        Log.Error("Cobalt GM is NOT initialized yet!", "ReportAdvertisingIdCoroutine");
        // This run ends, and a new one starts from the top once CobGm is initialized.
        _afterInitialized.push_back(CobaltUtils::DoAfterReady(CobGm::Initialized.Get(), CobGm::IsInitialized(),
                                                              Guarded([this] { UpdatePlayerAdvertisingId(); })));
        co_return;
    }
    // The first-session path and the authorization path can both ask for the upload; this flag
    // keeps the later one from repeating an upload that succeeded.
    if (config->IsAdvertisingIdUpdated()) {
        Log.Info("Advertising Id is ALREADY Sent!");
        co_return;
    }
    Engine::HttpForm form = CobGm::CreateRequest();
    form.AddField("playerId", CobGm::PlayerId()).AddField("advertiserId", config->AdvertisingId);
    TrackerAnswer answer;
    co_yield TrackerRequest::Exchange({.Path = "updatePlayerAdvertiserId",
                                       .TimeoutSeconds = RequestTimeoutSeconds,
                                       .Log = &Log,
                                       .SendingLine = "Sending updatePlayerAdvertiserId request"},
                                      form, answer);

    if (!answer.Ok()) {
        Log.Error("Player Advertising Id could NOT be updated! Retrying...");
        TrackerRequest::RetryLater(Guarded([this] { UpdatePlayerAdvertisingId(); }));
        co_return;
    }
    Log.Debug("Player Advertising Id is updated successfully");
    config->SetIsAdvertisingIdUpdated(true);
}

}  // namespace CobaltGM
