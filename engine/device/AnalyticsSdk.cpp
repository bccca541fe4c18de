/*
 * Queues SDK start-ups for a later Poll() and records app events in memory and, with a folder set,
 * in a file. Init only queues; Poll() sets the initialized flag and then runs the completion
 * callback. Logging needs neither start-up nor activation: each event just notes whether
 * activation had happened by then. All state is static and stays until Reset().
 */
#include "engine/device/AnalyticsSdk.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/core/Log.h"

namespace Engine {

namespace {

// One clock reading supplies both parts, so seconds and fraction agree: 1500 ms gives second 1 and
// ".500". tm_year counts from 1900 and tm_mon from 0, hence the offsets.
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

}  // namespace

void AnalyticsSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    ++s_initCount;
    s_onHideGame = std::move(onHideGame);
    // The failure setting is copied now, so a later SetInitFails() leaves queued start-ups as they
    // are.
    s_pending.push_back({std::move(onInitComplete), s_initFails});
}

void AnalyticsSdk::ActivateApp() {
    ++s_activations;
    if (s_activations == 1) Log::Info("Analytics SDK (stand-in): app activated; events are recorded, not sent.");
}

void AnalyticsSdk::LogAppEvent(std::string_view name, std::optional<float> valueToSum,
                               const AnalyticsParameters& parameters) {
    AnalyticsEvent event{std::string(name), valueToSum, parameters, IsActivated()};
    if (!s_folder.empty()) {
        nlohmann::ordered_json line;
        line["time"] = UtcNow();
        line["event"] = event.Name;
        line["activated"] = event.Activated;
        if (valueToSum) line["valueToSum"] = *valueToSum;
        if (!parameters.empty()) {
            nlohmann::ordered_json values = nlohmann::ordered_json::object();
            // A repeated parameter name overwrites the earlier value in the file line, while the
            // event in memory keeps both.
            for (const auto& parameter : parameters)
                std::visit([&](const auto& v) { values[parameter.first] = v; }, parameter.second);
            line["parameters"] = values;
        }
        std::ofstream out(EventLogFile(), std::ios::app);
        // Indent -1 keeps the object on one line; invalid UTF-8 is replaced, where the default
        // handler would throw.
        out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        out.flush();
        // Warns once per folder setting; the event still reaches s_events below.
        if (!out && !s_writeFailed) {
            s_writeFailed = true;
            Log::Warning("Analytics SDK (stand-in): cannot append to " + EventLogFile().string() +
                         "; events are kept in memory only. Check that the data folder is writable.");
        }
    }
    s_events.push_back(std::move(event));
}

void AnalyticsSdk::SetEventLogFolder(const std::filesystem::path& folder) {
    s_folder = folder;
    s_writeFailed = false;
    if (folder.empty()) return;
    // With the error code a failure does not throw here; it shows at the first append.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

std::filesystem::path AnalyticsSdk::EventLogFile() {
    return s_folder.empty() ? std::filesystem::path() : s_folder / "analytics-events.jsonl";
}

void AnalyticsSdk::SimulateOwnInterface(bool covering) {
    if (s_onHideGame) s_onHideGame(!covering);
}

void AnalyticsSdk::Poll() {
    if (s_pending.empty()) return;
    std::swap(s_pending, s_delivering);  // a start-up begun by a callback completes next time
    for (PendingInit& init : s_delivering) {
        // Set before the callback, which therefore already sees IsInitialized() as true. A failed
        // start-up does not undo an earlier success.
        if (!init.Fails) s_initialized = true;
        const std::function<void()> onComplete = std::move(init.OnComplete);
        if (onComplete) onComplete();
    }
    s_delivering.clear();
}

void AnalyticsSdk::Reset() {
    s_initialized = false;
    s_initFails = false;
    s_initCount = 0;
    s_activations = 0;
    s_trackingEnabled.reset();
    s_pending.clear();
    s_delivering.clear();
    s_onHideGame = nullptr;
    s_events.clear();
    s_folder.clear();
    s_writeFailed = false;
}

}  // namespace Engine
