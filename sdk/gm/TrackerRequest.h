#pragma once
// The one path every tracker endpoint shares: the URL (the tracker's base URL, a slash, the
// endpoint), the request options (a wall-clock deadline, a plain Content-Length body, no
// "Expect: 100-continue"), the post, the wait for the answer or the deadline, the envelope check
// and the retry 10 s of wall time later. An endpoint is then a form and what it does with the
// answer:
//
//   Engine::HttpForm form = CobGm::CreateRequest();
//   form.AddField("playerId", CobGm::PlayerId()).AddField("pushToken", token);
//   TrackerAnswer answer;
//   co_yield TrackerRequest::Exchange({.Path = "updatePlayerPushAttributes", .TimeoutSeconds = 10,
//                                      .Envelope = EnvelopeCheck::WhenOk, .Log = &Log,
//                                      .SendingLine = "Sending updatePlayerPushAttributes request"},
//                                     form, answer);
//   if (!answer.Accepted()) TrackerRequest::RetryLater([this] { Send(); });  // else: done
//
// A report nobody waits for goes out with PostAndForget. Main thread only; the HTTP client
// (Engine::HttpClient::Default()) must be polled by the frame loop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpClient.h"
#include "engine/core/Routine.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/Json.h"

namespace CobaltGM {

// Whether the answer's body is read as the tracker's envelope (CobGmHelper::GetServerResult,
// which logs what is wrong with it).
enum class EnvelopeCheck {
    None,  // the status alone decides
    WhenOk,  // read only after a 200
    Always,  // read whatever the status (an error page may still carry the tracker's code)
};

// One endpoint's request.
struct TrackerCall {
    std::string_view Path{};  // after the base URL: "initialize", "updatePlayerProgress"
    double TimeoutSeconds = 0.0;  // of the wall clock; 0: no deadline of ours
    EnvelopeCheck Envelope = EnvelopeCheck::None;
    // Logged at Debug on `Log` right after the post; nothing without a log.
    const CobaltLog::CobLog* Log = nullptr;
    std::string_view SendingLine{};
};

// What the tracker answered.
struct TrackerAnswer {
    Engine::HttpRequest Request;  // done once the exchange is over
    CobaltUtils::JsonValue Envelope;  // the answer's JSON object when it was read, else none
    bool EnvelopeAccepted = false;  // read, and its "ServerReturnCode" is 0

    [[nodiscard]] const Engine::HttpResponse& Response() const { return Request.Response(); }
    [[nodiscard]] bool Ok() const { return Response().StatusCode == 200; }
    // A 200 whose envelope was read and accepted.
    [[nodiscard]] bool Accepted() const { return Ok() && EnvelopeAccepted; }
};

class TrackerRequest {
public:
    // Wall-clock seconds between a failed attempt and the next one, for every endpoint that retries.
    static constexpr float RetrySeconds = 10.0f;

    // The endpoint's URL: the tracker's base URL (CobGm::CobGmTrackerUrl), a slash, `path`.
    [[nodiscard]] static std::string UrlOf(std::string_view path);
    // The options of every tracker request: this deadline, a Content-Length body, no Expect.
    [[nodiscard]] static Engine::HttpRequestOptions OptionsOf(double timeoutSeconds);

    // Posts `form` now and returns the wait for a nested routine that ends in the frame the answer
    // or the deadline came, once it has read the envelope into `answer` as `call` says. `answer`
    // must outlive the wait (a local of the yielding routine does).
    [[nodiscard]] static Engine::Wait Exchange(const TrackerCall& call, const Engine::HttpForm& form,
                                               TrackerAnswer& answer);
    // Posts `form` and lets the request run to its end; nobody reads the answer.
    static void PostAndForget(const TrackerCall& call, const Engine::HttpForm& form);

    // Runs `again` RetrySeconds of wall time from now; under `key` (replacing one still
    // waiting when `replace`) it can be stopped like any keyed routine.
    static void RetryLater(std::function<void()> again, std::optional<std::string> key = std::nullopt,
                           bool replace = false);

private:
    static Engine::Routine AwaitAnswer(EnvelopeCheck check, TrackerAnswer& answer);
};

}  // namespace CobaltGM
