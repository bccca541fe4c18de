#include "sdk/gm/TrackerRequest.h"

#include <fmt/format.h>

#include <utility>

#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmHelper.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltGM {

std::string TrackerRequest::UrlOf(std::string_view path) {
    return fmt::format("{}/{}", CobGm::CobGmTrackerUrl.Get(), path);
}

Engine::HttpRequestOptions TrackerRequest::OptionsOf(double timeoutSeconds) {
    return {.TimeoutSeconds = timeoutSeconds, .ChunkedTransfer = false, .Expect100Continue = false};
}

namespace {
const std::string NoBody;

Engine::HttpRequest Post(const TrackerCall& call, const Engine::HttpForm& form) {
    Engine::HttpRequest request = Engine::HttpClient::Default().Post(TrackerRequest::UrlOf(call.Path), form,
                                                                     TrackerRequest::OptionsOf(call.TimeoutSeconds));
    if (call.Log && !call.SendingLine.empty()) call.Log->Debug(call.SendingLine);
    return request;
}
}  // namespace

Engine::Wait TrackerRequest::Exchange(const TrackerCall& call, const Engine::HttpForm& form, TrackerAnswer& answer) {
    answer.Request = Post(call, form);
    return Engine::Wait::For(AwaitAnswer(call.Envelope, answer));
}

Engine::Routine TrackerRequest::AwaitAnswer(EnvelopeCheck check, TrackerAnswer& answer) {
    co_yield Engine::Wait::Until([&answer] { return answer.Request.IsDone(); });
    const Engine::HttpResponse& response = answer.Response();
    // A transfer that failed midway (cut off, over the size limit) brought no answer, even when
    // the part that arrived reads as an envelope: it is read as an empty, unreadable one, so
    // the results it carried are kept and sent again.
    const std::string& body = response.Error.empty() ? response.Body : NoBody;
    if (check == EnvelopeCheck::Always || (check == EnvelopeCheck::WhenOk && response.StatusCode == 200))
        answer.EnvelopeAccepted = CobGmHelper::GetServerResult(body, answer.Envelope);
}

void TrackerRequest::PostAndForget(const TrackerCall& call, const Engine::HttpForm& form) { Post(call, form).Detach(); }

void TrackerRequest::RetryLater(std::function<void()> again, std::optional<std::string> key, bool replace) {
    CobaltCoroutine::CoroutineController::DoAfterWallTime(RetrySeconds, std::move(again), std::move(key), replace);
}

}  // namespace CobaltGM
