#pragma once
// Picks a rendering quality level for the device, 1 (lowest) to 10 (highest), from measured
// frame rates, and tells the tracker ("performance") which level it settled on.
//
// It does not apply a level itself: QualitySettingsApplied(level) is raised and the SDK
// controller turns the level into a render resolution (ResolutionFor: the resolution at set-up
// scaled by (level + 8) / 18). Once the SDK is initialized, with live tune on (the merged
// game setting "liveTuneEnabled" and the preference "LiveTuneEnabled", absent = on), one fixed
// step later the level comes from, in this order:
//   - the preference "qualitySetting" left by an earlier finished tuning (tuning completed);
//   - the "qualitySetting" member of the initialization response (applied, not completed);
//   - QuickTune: two seconds of frame rates; below 75 % of the target a lower level follows
//     from the measured rate, otherwise the level stays 10 and nothing is applied.
// A finer search (TakeSnapshot, then ApplyResult, repeated) is offered for games that drive it;
// its final level is stored, reported to the tracker and raises TuningCompleted.
//
// Created by CobGm's constructor (CobGm::LiveTune()); main thread only. Samplings and the report
// run as routines on the shared worker; they do nothing once this object is gone.

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/events/Event.h"
#include "engine/core/Routine.h"
#include "sdk/gm/CobGmFpsSampler.h"
#include "sdk/gm/GameSettings.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/Json.h"

namespace CobaltGM {

// Where the final level came from.
enum class LiveTuneSource { None = 0, Remote = 1, Runtime = 2 };

class CobGmLiveTune {
public:
    static constexpr int SampleRate = 10;  // samples per second of a snapshot
    static constexpr std::string_view QualitySettingKey = "qualitySetting";  // preference and response member
    static constexpr std::string_view LiveTuneEnabledKey = "LiveTuneEnabled";
    static constexpr int MinQualitySetting = 1;
    static constexpr int MaxQualitySetting = 10;
    // QuickTune: 30 samples at 15 a second; a rate above 75 % of the target needs no tuning.
    static constexpr int QuickTuneSampleCount = 30;
    static constexpr int QuickTuneSampleRate = 15;
    static constexpr float QuickTuneEnoughRatio = 0.75f;

    struct Resolution {
        int Width = 0;
        int Height = 0;
        friend bool operator==(const Resolution&, const Resolution&) = default;
    };

    // Raised whenever a level is applied (also when it is applied again unchanged).
    Engine::Event<int> QualitySettingsApplied;
    // True once a final level is known (a stored level or the search's result).
    bool IsTuningCompleted = false;
    // (level, fps, source) when the search ends with a final level.
    Engine::Event<int, int, LiveTuneSource> TuningCompleted;

    // Waits for the SDK's initialization (CobGm::DoAfterInitialized).
    CobGmLiveTune();
    virtual ~CobGmLiveTune();
    CobGmLiveTune(const CobGmLiveTune&) = delete;
    CobGmLiveTune& operator=(const CobGmLiveTune&) = delete;

    // The preference (read once, absent = on) and the merged game setting must both be on. The
    // setter writes the preference only; the game setting stays as the tracker sent it.
    [[nodiscard]] bool IsLiveTuneEnabled();
    void SetIsLiveTuneEnabled(bool enabled);

    // The screen resolution when tuning was set up (0 before).
    [[nodiscard]] int InitialWidth() const { return _initialWidth; }
    [[nodiscard]] int InitialHeight() const { return _initialHeight; }
    // The initial resolution scaled for `qualitySetting`: each side times (level + 8) / 18,
    // rounded to the nearest integer, halves to even (level 10 keeps it, level 1 halves it).
    [[nodiscard]] Resolution ResolutionFor(int qualitySetting) const;
    // (level + 8) / 18 as a 32-bit float.
    [[nodiscard]] static float ResolutionMultiplier(int qualitySetting);

    void LoadConfig();
    bool ApplyLocalConfig();
    bool ApplyRemoteConfig(const CobaltUtils::JsonObject& parameters);
    bool ApplyConfig(int qualitySetting);
    bool CanBeTuned();
    void QuickTune();
    // Measures `duration` whole seconds at SampleRate samples a second; ApplyResult evaluates it.
    void TakeSnapshot(int duration);
    void ApplyResult();
    // averageFps * 9 / targetFps + 1, rounded (halves to even), clamped to [1, 10].
    [[nodiscard]] static int CalculateQualitySetting(float averageFps, int targetFps);
    virtual void SetQualitySetting(int qualitySetting);
    void ApplyQualitySetting(int qualitySetting);
    void SetFinalQualitySetting(int qualitySetting);
    // Posts "performance" to the tracker once; not retried.
    void ReportPerformance(int qualitySetting, int initialFps, int finalFps);
    // Keeps the first average measured for a level.
    void RecordSample(int qualitySetting, float averageFps);

    // State, for the controller and for tests.
    [[nodiscard]] int CurrentQualitySetting() const { return _currentQualitySetting; }
    [[nodiscard]] int PreviousQualitySetting() const { return _previousQualitySetting; }
    [[nodiscard]] int TargetFps() const { return _targetFps; }
    [[nodiscard]] int InitialFps() const { return _initialFps; }
    [[nodiscard]] LiveTuneSource Source() const { return _source; }
    [[nodiscard]] bool IsConfigApplied() const { return _isConfigApplied; }
    [[nodiscard]] int ReceivedQualitySetting() const { return _receivedQualitySetting; }
    // One average per level measured, in the order they were measured.
    [[nodiscard]] const std::vector<std::pair<int, float>>& PreviousSamples() const { return _previousSamples; }
    [[nodiscard]] CobGmFpsSampler& FpsSampler() { return _fpsSampler; }

    static const CobaltLog::CobLog& Log();

private:
    void OnSdkInitialized(const CobGmGameSettings& settings);
    const float* FindSample(int qualitySetting) const;
    static Engine::Routine PerformanceReportRoutine(int qualitySetting, int initialFps, int finalFps);
    // Wraps `action` so that it runs only while this object lives.
    template <class F>
    auto WhileAlive(F action) {
        return [alive = std::weak_ptr<int>(_alive), action = std::move(action)](auto&&... args) mutable {
            if (!alive.expired()) action(std::forward<decltype(args)>(args)...);
        };
    }

    int _isLiveTuneEnabled = -1;  // cached preference: -1 not read yet, 0 off, 1 on
    bool _isLiveTuneEnabledFromGameSettings = false;
    LiveTuneSource _source = LiveTuneSource::None;
    int _receivedQualitySetting = 0;  // from the stored preference or the server
    int _targetFps = 60;  // only ever falls to 30
    std::vector<std::pair<int, float>> _previousSamples;
    CobGmFpsSampler _fpsSampler;
    int _initialWidth = 0;
    int _initialHeight = 0;
    int _initialFps = -1;  // first measured average, truncated
    float _fpsOnPreviousSnapshot = -1.0f;  // negative: none
    float _fpsOnlastSnapshot = -1.0f;  // negative: none
    bool _waitingForApplyResult = false;
    bool _isConfigApplied = false;
    int _previousQualitySetting = 10;
    int _currentQualitySetting = 10;
    int _minInitialFpsLimit = 20;  // at or below it the target drops to 30
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace CobaltGM
