/*
 * Reads the game's identity, tracker URL and SDK switches from a JSON asset, then connects a game
 * session to the SDK with them. LoadSdkConfig has to succeed first; its result goes to SdkWiring,
 * which RunHeadless builds before it starts the session. The tracker URL lives in shared SDK
 * state, set by the wiring from the command line or, failing that, from the config.
 */
#include "app/Sdk.h"

#include "engine/device/AnalyticsSdk.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/CommandLine.h"
#include "engine/assets/Resources.h"
#include "engine/core/Excerpt.h"
#include "engine/device/Application.h"
#include "engine/net/HttpClient.h"
#include "game/loop/GameSession.h"
#include "sdk/gm/CobGm.h"

namespace App {

namespace {
constexpr std::string_view ConfigAsset = "Config/Sdk";

// True for http(s)://127.0.0.1, [::1] or localhost, with or without a port and path.
bool IsLoopbackUrl(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!url.starts_with(scheme)) continue;
        std::string_view rest = url.substr(scheme.size());
        for (std::string_view host : {"127.0.0.1", "[::1]", "localhost"}) {
            if (!rest.starts_with(host)) continue;
            const std::string_view after = rest.substr(host.size());
            if (after.empty() || after.front() == ':' || after.front() == '/') return true;
        }
    }
    return false;
}
}  // namespace

// Returns false with `error` set at the first problem. The four required fields are checked before
// `config` is touched, but a bad entry in gameSettings is found while it is being filled, so
// callers must not use it after a failure.
bool LoadSdkConfig(SdkConfig& config, std::string& error) {
    const std::string file = Engine::Resources::DescribeFile(ConfigAsset);
    const auto json = Engine::Resources::LoadJson(ConfigAsset);
    const std::string fix = "; fix the file or reinstall the assets folder";
    if (!json || !json->is_object()) {
        error = "the SDK config " + file + " is missing or not a JSON object" + fix;
        return false;
    }
    // Finds a required field and tests it with `check`, which runs only if the field exists. The
    // pointer it returns points into `json` and lasts only as long as that does; on null, `error`
    // is already written.
    const auto field = [&](const char* name, auto check, const char* expected) -> const nlohmann::json* {
        const auto it = json->find(name);
        if (it == json->end() || !check(*it)) {
            error = "the SDK config " + file + " needs \"" + name + "\": " + expected + fix;
            return nullptr;
        }
        return &*it;
    };
    const auto* gameId = field(
        "gameId",
        [](const nlohmann::json& v) {
            // The type test comes first because get() throws on a text. The upper limit matches
            // the int32_t it is stored as: 2147483648 is refused here rather than turned into
            // another number.
            return v.is_number_integer() && v.get<int64_t>() > 0 &&
                   v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        },
        "the game's id at the tracker, a whole number above 0");
    if (!gameId) return false;
    const auto isText = [](const nlohmann::json& v) { return v.is_string(); };
    const auto* secretKey = field("secretKey", isText, "the game's secret key at the tracker, a text");
    if (!secretKey) return false;
    const auto* trackerUrl = field("trackerUrl", isText, "the tracker's base URL, a text");
    if (!trackerUrl) return false;
    if (const std::string why = TrackerUrlProblem(trackerUrl->get<std::string>()); !why.empty()) {
        error = "the SDK config " + file + " needs \"trackerUrl\": an http:// or https:// base URL, not " +
                Engine::QuotedExcerpt(trackerUrl->get<std::string>()) + ": " + why + fix;
        return false;
    }
    const auto* settings = field(
        "gameSettings", [](const nlohmann::json& v) { return v.is_object(); }, "an object of SDK switches");
    if (!settings) return false;

    // Each field's type was checked above, so these conversions cannot throw for a wrong kind.
    config.Controller.GameId = gameId->get<int32_t>();
    config.Controller.SecretKey = secretKey->get<std::string>();
    config.TrackerUrl = trackerUrl->get<std::string>();
    CobaltGM::GameSettings& game = config.Controller.Settings;
    for (const auto& [name, value] : settings->items()) {
        // Stays null for appStoreId and for unknown names. An unknown name is an error, so a
        // misspelled switch is noticed rather than ignored; a switch that is absent keeps the
        // value `config` came with.
        bool* flag = name == "persistentProgressEnabled" ? &game.PersistentProgressEnabled
                     : name == "subscriptionEnabled"     ? &game.SubscriptionEnabled
                     : name == "legacyMarketingEnabled"  ? &game.LegacyMarketingEnabled
                                                         : nullptr;
        if (name == "appStoreId" && value.is_string()) {
            game.AppStoreId = value.get<std::string>();
        } else if (flag && value.is_boolean()) {
            *flag = value.get<bool>();
        } else {
            error = "the SDK config " + file + ": \"gameSettings\" field \"" + name +
                    "\" is unknown or of the wrong kind (appStoreId is a text; persistentProgressEnabled, "
                    "subscriptionEnabled and legacyMarketingEnabled are true or false)" +
                    fix;
            return false;
        }
    }
    return true;
}

SdkWiring::SdkWiring(Game::Scripts::Controllers::GameSession& session, const SdkConfig& config,
                     const std::string& trackerUrl) {
    // An empty `trackerUrl` means that --tracker was not given. This must come before the
    // reachability test below, which reads the URL back.
    CobaltGM::CobGm::CobGmTrackerUrl = trackerUrl.empty() ? config.TrackerUrl : trackerUrl;
    // A tracker on this machine is reachable whatever the network interfaces say.
    if (IsLoopbackUrl(CobaltGM::CobGm::CobGmTrackerUrl.Get()) &&
        Engine::Application::InternetReachability() == Engine::NetworkReachability::NotReachable)
        Engine::Application::SetReachability(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);

    // The analytics stand-in's app events, where a person can read them.
    Engine::AnalyticsSdk::SetEventLogFolder(session.Settings().DataDir);

    // The HTTP client is the process-wide one, the same that RunHeadless gives the --ca-bundle
    // file before it builds this object.
    Engine::Runtime& runtime = session.GetRuntime();
    runtime.AddSystem(Engine::HttpClient::Default());
    runtime.AddSystem(_device);

    // The session adds the controller to its kept object first: the game's start-up waits for it.
    session.JoinSdk(config.Controller);
}

// RunHeadless calls this just before session.Save() on each way out once its loop has run, so
// whatever quitting changes in the session comes before the save.
void NotifyQuit() { Engine::Application::NotifyQuit(); }

}  // namespace App
