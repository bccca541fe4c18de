#pragma once
// A stand-in for the outside analytics SDK (its app-event service cannot be reached from this
// build): the operations the game's analytics wrapper relies on, with what they do made
// visible instead of sent.
//
// - Init(onInitComplete, onHideGame): start-up is asynchronous; it completes in a later Poll()
//   (never inside Init), sets IsInitialized() and calls onInitComplete once. SetInitFails(true)
//   makes the next start-ups complete without initializing, as a failed start-up would.
//   SimulateOwnInterface(covering) calls onHideGame(false) when the SDK's own interface would
//   cover the game, onHideGame(true) when the game shows again.
// - SetAdvertiserTrackingEnabled(bool), ActivateApp(): remembered (AdvertiserTrackingEnabled(),
//   IsActivated(), ActivationCount()).
// - LogAppEvent(name, valueToSum, parameters): fire and forget. Each event is kept in memory
//   (Events(), for tests) and, once SetEventLogFolder() named the data folder, appended there
//   to "analytics-events.jsonl" as one JSON object a line, for a person to read:
//     {"time":"2025-01-31T12:34:56.789Z","event":"FB_FirstOpen","activated":true,
//      "valueToSum":1.5,"parameters":{"level":3}}
//   ("valueToSum" and "parameters" only when given). The SDK logs events before activation
//   too; "activated" tells them apart.
//
// Main thread only. Poll() is called once per frame (DeviceSystem). The state belongs to the
// current runtime and goes with it, as the Application's does (see there): a new runtime starts
// not initialized, with nothing recorded and no folder; every call needs a runtime.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

using AnalyticsValue = std::variant<std::string, int64_t, double, bool>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;  // in order

struct AnalyticsEvent {
    std::string Name;
    std::optional<float> ValueToSum;
    AnalyticsParameters Parameters;
    bool Activated = false;  // the app had been activated when it was logged
};

class AnalyticsSdk {
public:
    [[nodiscard]] static bool IsInitialized();
    static void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame = {});
    static void SetAdvertiserTrackingEnabled(bool enabled);
    static void ActivateApp();
    static void LogAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt,
                            const AnalyticsParameters& parameters = {});

    // What the stand-in saw.
    [[nodiscard]] static const std::vector<AnalyticsEvent>& Events();
    [[nodiscard]] static bool IsActivated() { return ActivationCount() > 0; }
    [[nodiscard]] static int ActivationCount();
    [[nodiscard]] static std::optional<bool> AdvertiserTrackingEnabled();
    [[nodiscard]] static int InitCount();

    // Where the event lines go: "<folder>/analytics-events.jsonl" (the folder is created when
    // missing). Empty: memory only, the default.
    static void SetEventLogFolder(const std::filesystem::path& folder);
    [[nodiscard]] static std::filesystem::path EventLogFile();

    static void SetInitFails(bool fails);
    static void SimulateOwnInterface(bool covering);

    // Completes start-ups begun before this call.
    static void Poll();
};

}  // namespace Engine
