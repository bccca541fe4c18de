#pragma once
// The tracker's endpoints, answers and faults.
//
// POST /tracker/<endpoint> with an application/x-www-form-urlencoded body. Every request is
// stored before it is answered (TrackerStore). Answers are one JSON object, the envelope, whose
// "ServerReturnCode" is 0 on success:
//   initialize           {"ServerReturnCode":0,"playerId":N,"gameSettings":"<json text>",
//                         "serverTime":<ms since 1970>,"settings":"<json text>"
//                         [,"abTestId":I,"abTestGroup":G][,"qualitySetting":Q]}
//   updatePlayerProgress, updateSession, updatePlayerPushAttributes,
//   updatePlayerAbTestAttributes, updatePlayerAdvertiserId, performance
//                        {"ServerReturnCode":0}
// A request missing a field its endpoint needs (the common "clientApiVersion", "secretKey",
// "gameId", then the endpoint's own) is answered {"ServerReturnCode":1,"error":"..."}; an
// unknown endpoint gets status 404 with {"ServerReturnCode":-1,"error":"..."}.
//
// Faults (the command line's initial one, or POST /admin/fault) change the answers of matching
// endpoints: a delay, another status code, a garbage or truncated body, a dropped connection,
// a huge body (the envelope followed by 8 MiB of blanks), or another "ServerReturnCode".

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/tracker/TrackerStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace Tracker {

enum class BodyFault { None, Garbage, Truncated, Drop, Huge };

struct Fault {
    std::string Path = "*";  // endpoint it applies to ("initialize"), "*" for all
    int DelayMs = 0;  // wait before answering
    int Status = 0;  // answer with this status instead (0: the usual one)
    BodyFault Body = BodyFault::None;
    std::optional<int> ReturnCode;  // answer {"ServerReturnCode":N,"error":"injected fault"} instead
    int Remaining = 0;  // requests it still applies to; 0: until cleared
};

struct TrackerConfig {
    // Sent as the text of the "gameSettings" and "settings" members, as given.
    std::string GameSettings =
        R"({"trackProgress":true,"pushEnabled":false,"liveTuneEnabled":true,"subscriptionEnabled":false,)"
        R"("leaderboardEnabled":false,"legacyMarketingEnabled":true})";
    // The game's remote switches, so a development run logs no missing key.
    std::string Settings = R"({"idfaAuthenticationOnInitialize":true})";
    // "qualitySetting" member: a number when the text is an integer, else the text itself.
    std::optional<std::string> QualitySetting;
    std::optional<std::pair<int32_t, int32_t>> AbTest;  // "abTestId", "abTestGroup"
    int64_t ServerTimeMs = 0;  // 0: the tracker's clock
    std::optional<int64_t> PlayerId;  // one id for every device instead of one each
    std::string GameId;  // empty: any non-empty id is accepted
    std::string SecretKey;  // empty: any is accepted
};

// "a=1&b=x+y%21": '+' is a space, %XX a byte; a '%' without two hex digits stays as it is.
FormFields DecodeForm(std::string_view body);

// One setting by its admin name (the command line's "--delay-ms" is "delay_ms"); false with
// `error` for an unknown name or a bad value. A name of the other kind is reported as unknown.
bool ApplyFaultSetting(Fault& fault, std::string_view name, std::string_view value, std::string& error);
bool ApplyConfigSetting(TrackerConfig& config, std::string_view name, std::string_view value, std::string& error);
[[nodiscard]] bool IsFaultSetting(std::string_view name);
[[nodiscard]] bool IsConfigSetting(std::string_view name);
[[nodiscard]] std::string Describe(const Fault& fault);

class TrackerService {
public:
    TrackerService(TrackerStore& store, TrackerConfig config, std::vector<Fault> faults, bool quiet);
    void Install(httplib::Server& server);
    // Copies of what it answers with now, for the dashboard (taken under the lock).
    [[nodiscard]] TrackerConfig CurrentConfig();
    [[nodiscard]] std::vector<Fault> CurrentFaults();

private:
    struct Answer {
        int Status = 200;
        std::string Body;
    };
    // `body` as received (de-chunked); empty for a request that announced none.
    void HandleTracker(const httplib::Request& request, const std::string& body, httplib::Response& response);
    void HandleAdmin(const httplib::Request& request, const std::string& body, httplib::Response& response);
    Answer BuildAnswer(const std::string& endpoint, const FormFields& fields);
    std::optional<Fault> TakeFault(const std::string& endpoint);

    TrackerStore& _store;
    TrackerConfig _config;
    std::vector<Fault> _faults;
    bool _quiet;
    std::mutex _mutex;  // the store, the config and the faults; the server answers on many threads
};

}  // namespace Tracker
