/*
 * Keeps analytics events in memory and, when a folder is set, also appends them to a file as JSON
 * lines. Each runtime has its own AnalyticsState, reached through State(). Init only queues its
 * completion callback; a later Poll delivers it, so a start-up never finishes without Poll.
 * LogAppEvent waits for neither, and marks each event with whether ActivateApp had been called by
 * then.
 */
#include "engine/device/AnalyticsSdk.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/RuntimeFacade.h"

namespace Engine {

namespace {

// The fraction is the millisecond remainder: 1500 ms after the epoch gives
// 1970-01-01T00:00:01.500Z.
std::string UtcNow() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

struct PendingInit {
    std::function<void()> OnComplete;
    bool Fails = false;
};

// One runtime's analytics SDK (see CurrentState).
struct AnalyticsState {
    static constexpr std::string_view StateName = "the application's and the device's state";
    bool Initialized = false;
    bool InitFails = false;
    int InitCount = 0;
    int Activations = 0;
    std::optional<bool> TrackingEnabled;
    std::vector<PendingInit> Pending;
    // The batch Poll is running, held apart from Pending so that a callback may call Init without
    // growing the vector being looped over.
    std::vector<PendingInit> Delivering;
    std::function<void(bool)> OnHideGame;
    std::vector<AnalyticsEvent> Events;
    std::filesystem::path Folder;
    bool WriteFailed = false;
};

// The default argument is evaluated at the call, so CurrentState gets the position of the method
// that called State().
AnalyticsState& State(SourceLocation where = SourceLocation::current()) { return CurrentState<AnalyticsState>(where); }

}  // namespace

bool AnalyticsSdk::IsInitialized() { return State().Initialized; }
void AnalyticsSdk::SetAdvertiserTrackingEnabled(bool enabled) { State().TrackingEnabled = enabled; }
const std::vector<AnalyticsEvent>& AnalyticsSdk::Events() { return State().Events; }
int AnalyticsSdk::ActivationCount() { return State().Activations; }
std::optional<bool> AnalyticsSdk::AdvertiserTrackingEnabled() { return State().TrackingEnabled; }
int AnalyticsSdk::InitCount() { return State().InitCount; }
void AnalyticsSdk::SetInitFails(bool fails) { State().InitFails = fails; }

void AnalyticsSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    AnalyticsState& state = State();
    ++state.InitCount;
    state.OnHideGame = std::move(onHideGame);
    // The failure setting is copied now, so a later SetInitFails affects only start-ups not yet
    // queued.
    state.Pending.push_back({std::move(onInitComplete), state.InitFails});
}

void AnalyticsSdk::ActivateApp() {
    AnalyticsState& state = State();
    ++state.Activations;
    if (state.Activations == 1) Log::Info("Analytics SDK (stand-in): app activated; events are recorded, not sent.");
}

void AnalyticsSdk::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                               const AnalyticsParameters& parameters) {
    AnalyticsState& state = State();
    AnalyticsEvent event{std::string(name), valueToSum, parameters, state.Activations > 0};
    if (!state.Folder.empty()) {
        nlohmann::ordered_json line;
        line["time"] = UtcNow();
        line["event"] = event.Name;
        line["activated"] = event.Activated;
        if (valueToSum) line["valueToSum"] = *valueToSum;
        if (!parameters.empty()) {
            nlohmann::ordered_json values = nlohmann::ordered_json::object();
            for (const auto& parameter : parameters)
                std::visit([&](const auto& v) { values[parameter.first] = v; }, parameter.second);
            line["parameters"] = values;
        }
        std::ofstream out(EventLogFile(), std::ios::app);
        // Without an indent the dump stays on one line, and invalid UTF-8 is replaced instead of
        // making dump throw.
        out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // Forces buffered text out, so that a failed write shows in the stream state tested next;
        // a failed open shows there too.
        out.flush();
        if (!out && !state.WriteFailed) {
            state.WriteFailed = true;
            Log::Warning("Analytics SDK (stand-in): cannot append to " + EventLogFile().string() +
                         "; events are kept in memory only. Check that the data folder is writable.");
        }
    }
    state.Events.push_back(std::move(event));
}

void AnalyticsSdk::SetEventLogFolder(const std::filesystem::path& folder) {
    AnalyticsState& state = State();
    state.Folder = folder;
    state.WriteFailed = false;
    if (folder.empty()) return;
    std::error_code ec;
    // The error is not reported here: if the folder cannot be made, the next append fails and
    // warns.
    std::filesystem::create_directories(folder, ec);
}

std::filesystem::path AnalyticsSdk::EventLogFile() {
    const std::filesystem::path& folder = State().Folder;
    return folder.empty() ? std::filesystem::path() : folder / "analytics-events.jsonl";
}

void AnalyticsSdk::SimulateOwnInterface(bool covering) {
    const std::function<void(bool)>& onHideGame = State().OnHideGame;
    // Inverted: covering true passes false to the callback.
    if (onHideGame) onHideGame(!covering);
}

void AnalyticsSdk::Poll() {
    // Nothing can be pending in a runtime that never used the SDK.
    AnalyticsState* state = FindState<AnalyticsState>();
    if (!state || state->Pending.empty()) return;
    std::swap(state->Pending, state->Delivering);  // a start-up begun by a callback completes next time
    for (PendingInit& init : state->Delivering) {
        // Set before the callback runs, which can therefore already read IsInitialized as true. A
        // failed start-up still calls back but leaves the flag as it was.
        if (!init.Fails) state->Initialized = true;
        const std::function<void()> onComplete = std::move(init.OnComplete);
        if (onComplete) onComplete();
    }
    // Emptied for the next swap, which would otherwise put delivered entries back into Pending.
    state->Delivering.clear();
}

}  // namespace Engine
