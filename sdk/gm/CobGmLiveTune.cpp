/*
 * Searches for a quality level whose frame rate comes close to the target, and remembers it. Once
 * the SDK is initialized, a level comes from the preference store, else from the remote settings,
 * else from a short measurement (QuickTune). Unless a stored level closed the search, TakeSnapshot
 * then measures the current level and ApplyResult compares the last two measurements, to move the
 * level or end the search. Levels change through SetQualitySetting, which also notices a return to
 * a measured level. The final level is stored, reported to the tracker and raised as
 * TuningCompleted.
 */
#include "sdk/gm/CobGmLiveTune.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Excerpt.h"
#include "engine/core/Format.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/TrackerRequest.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/InternetConnectionController.h"

namespace CobaltGM {

using CobaltUtils::JsonObject;
using CobaltUtils::JsonValue;
using Engine::Format::General;
using InitializedAction = std::function<void(const JsonObject&, const CobGmGameSettings&)>;

namespace {

// Nearest integer, halves to the even neighbour (the platform's float rounding).
int RoundHalfToEven(float value) {
    // The clamp lets NaN through, and converting NaN to int is undefined, so it is caught first.
    // The clamp then keeps the cast within int; 6.5 gives 6 and 7.5 gives 8.
    if (std::isnan(value)) return 0;
    const float rounded = std::nearbyint(std::clamp(value, -2.0e9f, 2.0e9f));
    return static_cast<int>(rounded);
}

// The member's text form read as a 32-bit integer: an integer member, a whole double (its text
// has no decimals: 4.0 reads "4") or a string holding one (surrounding blanks and a sign
// allowed). Fractions, bools, other kinds and out-of-range values do not parse.
std::optional<int> ParseInt32(const JsonValue& value) {
    if (const auto number = value.TryGetInt()) {
        if (*number < INT32_MIN || *number > INT32_MAX) return std::nullopt;
        return static_cast<int>(*number);
    }
    if (const auto real = value.TryGetDouble()) {
        // NaN fails the first test because it never equals itself; infinity passes it but fails
        // the range test, so the cast sees only whole values that fit.
        if (*real != std::trunc(*real) || *real < INT32_MIN || *real > INT32_MAX) return std::nullopt;
        return static_cast<int>(*real);
    }
    const auto text = value.TryGetString();
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!digits.empty() && blank(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && blank(digits.back())) digits.remove_suffix(1);
    // from_chars takes a minus sign but no plus, so the plus is removed by hand.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return parsed;
}

}  // namespace

const CobaltLog::CobLog& CobGmLiveTune::Log() {
    static const CobaltLog::CobLog log("CobGmLiveTune", CobaltLog::DebugLevels::Debug);
    return log;
}

CobGmLiveTune::CobGmLiveTune() {
    CobGm::DoAfterInitialized(InitializedAction(WhileAlive(
        [this](const JsonObject& /*parameters*/, const CobGmGameSettings& settings) { OnSdkInitialized(settings); })));
}

CobGmLiveTune::~CobGmLiveTune() = default;

void CobGmLiveTune::OnSdkInitialized(const CobGmGameSettings& settings) {
    _isLiveTuneEnabledFromGameSettings = settings.LiveTuneEnabled;
    if (!IsLiveTuneEnabled()) return;
    // ResolutionFor multiplies this size, so it must be read before any level is applied; later it
    // could be an already scaled one.
    _initialWidth = Engine::ScreenInfo::Width();
    _initialHeight = Engine::ScreenInfo::Height();
    _source = LiveTuneSource::None;
    // One fixed step later, so that the frame that initialized the SDK is not measured.
    CobaltCoroutine::CoroutineController::DoAfterFixedStep(WhileAlive([this] { LoadConfig(); }));
}

bool CobGmLiveTune::IsLiveTuneEnabled() {
    // -1 means not read yet. The preference is read once and cached, and a missing key counts as
    // on.
    if (_isLiveTuneEnabled == -1) {
        const Engine::Preferences& prefs = Engine::Preferences::Instance();
        _isLiveTuneEnabled = prefs.HasKey(LiveTuneEnabledKey) ? prefs.GetInt(LiveTuneEnabledKey, 0) : 1;
    }
    return _isLiveTuneEnabled == 1 && _isLiveTuneEnabledFromGameSettings;
}

void CobGmLiveTune::SetIsLiveTuneEnabled(bool enabled) {
    // The cached copy must change too: once it is filled, IsLiveTuneEnabled no longer looks at the
    // store.
    _isLiveTuneEnabled = enabled ? 1 : 0;
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    prefs.SetInt(LiveTuneEnabledKey, _isLiveTuneEnabled);
    prefs.Save();
}

// Linear from one half at level 1 (9/18) to full size at level 10 (18/18). Level 5 gives 13/18,
// which turns 1920 x 1080 into 1387 x 780.
float CobGmLiveTune::ResolutionMultiplier(int qualitySetting) {
    return (static_cast<float>(qualitySetting) + 8.0f) / 18.0f;
}

CobGmLiveTune::Resolution CobGmLiveTune::ResolutionFor(int qualitySetting) const {
    const float multiplier = ResolutionMultiplier(qualitySetting);
    return {RoundHalfToEven(multiplier * static_cast<float>(_initialWidth)),
            RoundHalfToEven(multiplier * static_cast<float>(_initialHeight))};
}

// The result is kept in _isConfigApplied because ApplyResult treats the first snapshot after an
// applied config as a baseline only.
void CobGmLiveTune::LoadConfig() {
    _isConfigApplied = ApplyLocalConfig();
    if (_isConfigApplied) return;
    if (!CobaltUtils::InternetConnectionController::HasConnection()) {
        QuickTune();
        return;
    }
    CobGm::DoAfterInitialized(
        InitializedAction(WhileAlive([this](const JsonObject& parameters, const CobGmGameSettings&) {
            _isConfigApplied = ApplyRemoteConfig(parameters);
            if (!_isConfigApplied) QuickTune();
        })));
}

bool CobGmLiveTune::ApplyLocalConfig() {
    // -1 stands for no stored level. A stored one is the final level of an earlier search, so
    // tuning is marked complete and CanBeTuned refuses further sampling.
    const int stored = Engine::Preferences::Instance().GetInt(QualitySettingKey, -1);
    if (stored < 0) return false;
    _receivedQualitySetting = stored;
    IsTuningCompleted = true;
    Log().Debug("Local Config will be applied. QualitySetting: " + std::to_string(stored));
    ApplyConfig(stored);
    return true;
}

bool CobGmLiveTune::ApplyRemoteConfig(const JsonObject& parameters) {
    const JsonValue* member = parameters.Find(QualitySettingKey);
    if (!member) {
        Log().Debug("Server did NOT return any QualitySetting");
        return false;
    }
    const std::optional<int> level = ParseInt32(*member);
    if (!level) {
        Log().Error("Server returned MALFORMED QualitySetting");
        return false;
    }
    // Unlike a stored level, a received one leaves tuning open: snapshots may still move away from
    // it.
    _source = LiveTuneSource::Remote;
    _receivedQualitySetting = *level;
    Log().Debug("Received QualitySetting from Server. QualitySetting: " + std::to_string(*level));
    ApplyConfig(*level);
    return true;
}

bool CobGmLiveTune::ApplyConfig(int qualitySetting) {
    Log().Info("Config will be applied. QualitySetting: " + std::to_string(qualitySetting));
    SetQualitySetting(qualitySetting);
    return true;
}

bool CobGmLiveTune::CanBeTuned() {
    if (!IsLiveTuneEnabled()) {
        Log().Debug("LiveTune is DISABLED");
        return false;
    }
    if (IsTuningCompleted) {
        Log().Debug("Tuning is already completed");
        return false;
    }
    // A snapshot that ApplyResult has not consumed blocks the next one; otherwise the previous and
    // last rates would shift twice for one decision.
    if (_waitingForApplyResult) {
        Log().Warning("There is unapplied results. Snapshot will NOT be taken");
        return false;
    }
    return true;
}

void CobGmLiveTune::QuickTune() {
    if (!CanBeTuned()) return;
    Log().Debug("QuickTune is started. Taking sample");
    _fpsSampler.TakeSample(QuickTuneSampleCount, QuickTuneSampleRate, WhileAlive([this](float average) {
                               // Recorded under the level that was measured, so it must come
                               // before SetQualitySetting changes _currentQualitySetting.
                               RecordSample(_currentQualitySetting, average);
                               if (average / static_cast<float>(_targetFps) > QuickTuneEnoughRatio) {
                                   Log().Debug("Average FPS: " + General(average) + ", No need to QuickTune!");
                                   return;
                               }
                               // Set only when a new level is calculated; otherwise the first
                               // snapshot supplies the initial rate.
                               _initialFps = static_cast<int>(average);
                               const int level = CalculateQualitySetting(average, _targetFps);
                               Log().Debug("QuickTune is finished. Average FPS: " + General(average) +
                                           ", QualitySetting: " + std::to_string(level));
                               SetQualitySetting(level);
                           }));
}

void CobGmLiveTune::TakeSnapshot(int duration) {
    if (!CanBeTuned()) return;
    Log().Debug("Taking Snapshot");
    // The duration is in seconds of real time, since that many times SampleRate samples are taken
    // at SampleRate per second.
    _fpsSampler.TakeSample(duration * SampleRate, SampleRate, WhileAlive([this](float average) {
                               Log().Debug("## Average FPS: " + General(average));
                               RecordSample(_currentQualitySetting, average);
                               // min() is the smallest positive normal float, so this asks whether
                               // no earlier snapshot gave a real rate; the -1 test keeps a value
                               // QuickTune has set.
                               if (_fpsOnlastSnapshot < std::numeric_limits<float>::min() && _initialFps == -1) {
                                   _initialFps = static_cast<int>(average);
                                   Log().Debug("Initial FPS: " + std::to_string(_initialFps));
                               }
                               _fpsOnPreviousSnapshot = _fpsOnlastSnapshot;
                               _fpsOnlastSnapshot = average;
                               _waitingForApplyResult = true;
                           }));
}

// Maps the reached share of the target onto the levels: nothing gives 1, the full target 10, and
// anything faster is clamped. At 30 of 60 the value is 5.5, which rounds to 6.
int CobGmLiveTune::CalculateQualitySetting(float averageFps, int targetFps) {
    const float value = averageFps * 9.0f / static_cast<float>(targetFps) + 1.0f;
    if (std::isnan(value)) return MinQualitySetting;
    return std::clamp(RoundHalfToEven(value), MinQualitySetting, MaxQualitySetting);
}

// One step of the search. It either sets another level and returns, leaving that level for the
// next snapshot to measure, or reaches the end, where the current level becomes final.
void CobGmLiveTune::ApplyResult() {
    if (IsTuningCompleted) {
        Log().Debug("Tuning is already completed");
        return;
    }
    if (!_waitingForApplyResult) {
        Log().Debug("No Snapshot to Apply");
        return;
    }
    // The first snapshot after a config has nothing to be compared with. Clearing the flag lets
    // CanBeTuned admit the next one.
    if (_isConfigApplied && _fpsOnPreviousSnapshot < 0.0f) {
        Log().Debug("Config applied but previous snapshot is NOT available. Wait for next capture.");
        _waitingForApplyResult = false;
        return;
    }
    _waitingForApplyResult = false;
    const float last = _fpsOnlastSnapshot;
    const float limit = static_cast<float>(_minInitialFpsLimit);
    // Lowers the goal before the ratios below divide by it. If the limit were 20, level 4 at 38
    // fps would qualify and level 6 at 38 would not.
    if (last <= limit || (_currentQualitySetting <= 5 && last <= 2.0f * limit)) _targetFps = 30;

    const float target = static_cast<float>(_targetFps);
    const float fpsToTarget = last / target;
    // A share of the target, not a number of frames: at target 60, going from 30 to 48 is 0.3.
    const float increase = (last - _fpsOnPreviousSnapshot) / target;
    Log().Debug(
        fmt::format("FpsToTarget: {},\nIncreaseInLastTry: {},\nFpsOnPreviousSnapshot: {},\n"
                    "CurrentQualitySetting: {}",
                    General(fpsToTarget), General(increase), General(_fpsOnPreviousSnapshot), _currentQualitySetting));

    const double toTarget = fpsToTarget;
    const double change = increase;
    // Halfway between the last two levels. 5 and 8 give 6, but 7 and 8 give 8, the current level
    // again; the branches below then step by one instead.
    const int mid = RoundHalfToEven(static_cast<float>((_previousQualitySetting + _currentQualitySetting) * 0.5));
    if (fpsToTarget > 0.9f) {
        // Such a jump suggests the last step went too far down. From level 10 at 30 fps to level 4
        // at 58, with target 60, the change is 0.47 and level 7 is tried.
        if (toTarget > 0.95 && change > 0.3 && _fpsOnPreviousSnapshot >= 0.0f) {
            Log().Debug("Target FPS is reached. But There was too big difference try higher value");
            SetQualitySetting(mid == _currentQualitySetting ? _currentQualitySetting + 1 : mid);
            return;
        }
        Log().Debug("Target FPS is reached");
    } else if (std::abs(change) < 0.05) {
        // Less than 5% of the target was gained or lost, so the search ends at this level although
        // the target is missed.
        Log().Debug("Nothing changed on last try, stay! targetFrameRate:" + General(last));
    } else if (change < -0.2) {
        Log().Debug("Gone too bad, try lower value");
        SetQualitySetting(mid == _currentQualitySetting ? _currentQualitySetting - 1 : mid);
        return;
    } else if (change < -0.05) {
        Log().Debug("Gone a little bad, go back and stay");
        // If the previous level was already measured, SetQualitySetting picks the best sample and
        // ends the search itself.
        SetQualitySetting(_previousQualitySetting);
    } else {
        Log().Debug("Got better");
        // Better but still short of the target, so the level goes down, by one step at least. At
        // 40 of 60 the calculation gives 7: level 9 becomes 7, level 6 becomes 5.
        const int calculated = CalculateQualitySetting(last, _targetFps);
        SetQualitySetting(calculated < _currentQualitySetting ? calculated : _currentQualitySetting - 1);
        return;
    }
    // SetQualitySetting may have finished the search itself (it came back to a measured level).
    if (!IsTuningCompleted) SetFinalQualitySetting(_currentQualitySetting);
}

const float* CobGmLiveTune::FindSample(int qualitySetting) const {
    for (const auto& [level, fps] : _previousSamples)
        if (level == qualitySetting) return &fps;
    return nullptr;
}

void CobGmLiveTune::SetQualitySetting(int qualitySetting) {
    int level = std::clamp(qualitySetting, MinQualitySetting, MaxQualitySetting);
    if (level == _currentQualitySetting) {
        ApplyQualitySetting(_currentQualitySetting);
        return;
    }
    bool backInALoop = false;
    if (FindSample(level)) {
        Log().Debug("We are in a loop, choose best sample and continue");
        // The highest measured rate wins, not the level asked for: with 10 at 30 fps, 7 at 45 and
        // 5 at 52, a request for 7 gives 5. On a tie the earlier sample stays.
        int bestLevel = 0;
        float bestFps = 0.0f;
        for (const auto& [sampleLevel, fps] : _previousSamples) {
            if (fps > bestFps) {
                bestLevel = sampleLevel;
                bestFps = fps;
            }
        }
        Log().Debug("## BEST SAMPLE: QualitySetting: " + std::to_string(bestLevel) + ", FPS: " + General(bestFps));
        level = bestLevel;
        // SetFinalQualitySetting takes the final rate from this field, so it must match the chosen
        // sample rather than the latest snapshot.
        _fpsOnlastSnapshot = bestFps;
        backInALoop = true;
    }
    Log().Debug("Set QualitySetting: " + std::to_string(level));
    _previousQualitySetting = _currentQualitySetting;
    _currentQualitySetting = level;
    ApplyQualitySetting(level);
    if (backInALoop) SetFinalQualitySetting(level);
}

void CobGmLiveTune::ApplyQualitySetting(int qualitySetting) {
    // Set again with each level because ApplyResult may have lowered the target to 30. Scaling the
    // resolution is left to the listeners of the event.
    Engine::FramePacing::SetTargetFrameRate(_targetFps);
    Engine::FramePacing::SetVSyncCount(0);
    QualitySettingsApplied.Raise(qualitySetting);
}

void CobGmLiveTune::SetFinalQualitySetting(int qualitySetting) {
    // Set first, so that listeners of TuningCompleted and the closing check in ApplyResult see the
    // search as over.
    IsTuningCompleted = true;
    Log().Info("Best value for Quality Setting is: " + std::to_string(qualitySetting) +
               ", best FPS available: " + General(_fpsOnlastSnapshot));
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    prefs.SetInt(QualitySettingKey, qualitySetting);
    prefs.Save();  // the next launch applies it and skips tuning, even after a crash
    const int finalFps = static_cast<int>(_fpsOnlastSnapshot);
    // From here the frame rate aims at what was measured, cut to whole frames: 52.7 becomes 52.
    Engine::FramePacing::SetTargetFrameRate(finalFps);
    if (qualitySetting != _receivedQualitySetting) _source = LiveTuneSource::Runtime;
    ReportPerformance(qualitySetting, _initialFps, finalFps);
    TuningCompleted.Raise(qualitySetting, finalFps, _source);
}

void CobGmLiveTune::ReportPerformance(int qualitySetting, int initialFps, int finalFps) {
    CobaltCoroutine::CoroutineController::StartCoroutine(
        PerformanceReportRoutine(qualitySetting, initialFps, finalFps));
}

// The parameters are taken by value and the form and answer are coroutine locals, so they outlive
// the wait at co_yield; a reference parameter could dangle there.
Engine::Routine CobGmLiveTune::PerformanceReportRoutine(int qualitySetting, int initialFps, int finalFps) {
    if (!CobGm::IsInitialized()) {
        Log().Error("CobGm is NOT Initialized yet!");
        co_return;
    }
    const std::shared_ptr<CobGmConfig> config = CobGm::Config();
    Log().Debug(
        fmt::format("PerformanceReport:\nplayerId:{}\ngameId: {}\nqualitySetting: {}\ninitialFps: {}\n"
                    "finalFps: {}",
                    CobGm::PlayerId(), config->GameId, qualitySetting, initialFps, finalFps));
    Engine::HttpForm form = CobGm::CreateRequest();
    form.AddField("deviceModel", config->DeviceModel)
        .AddField("deviceOs", config->DeviceOs)
        .AddField("qualitySetting", int64_t{qualitySetting})
        .AddField("initialFps", int64_t{initialFps})
        .AddField("finalFps", int64_t{finalFps});
    TrackerAnswer answer;
    co_yield TrackerRequest::Exchange({.Path = "performance", .Envelope = EnvelopeCheck::WhenOk}, form, answer);

    const Engine::HttpResponse& response = answer.Response();
    // A rejected report is logged and not sent again here.
    if (!answer.Ok()) {
        Log().Error(fmt::format("Performance report REJECTED! responseCode: {} errorCode: {}", response.StatusCode,
                                Engine::Excerpt(response.Body)));
        co_return;
    }
    if (answer.EnvelopeAccepted) Log().Info("Performance report is sent!");
}

// The first average of a level is kept and later ones are ignored, so each level has one entry
// when SetQualitySetting looks for the best.
void CobGmLiveTune::RecordSample(int qualitySetting, float averageFps) {
    if (FindSample(qualitySetting)) {
        Log().Warning("Sample is ALREADY recorded");
        return;
    }
    _previousSamples.emplace_back(qualitySetting, averageFps);
}

}  // namespace CobaltGM
