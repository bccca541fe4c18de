#pragma once
// HTTP POST of URL-encoded forms, non-blocking, driven from the main thread: on libcurl's multi
// interface on the desktop (native/HttpClientCurl.cpp), through the browser's fetch in the web
// build (web/HttpClientFetch.cpp, which says what the browser decides there instead).
//
//   Engine::HttpClient& http = Engine::HttpClient::Default();
//   runtime.AddSystem(http);                       // or call http.Poll() once per frame
//   Engine::HttpForm form;
//   form.AddField("gameId", 42).AddField("lang", "German");
//   Engine::HttpRequest request = http.Post(url, form, {.TimeoutSeconds = 5},
//       [](const Engine::HttpResponse& response) { ... });   // runs inside a later Poll()
//   co_yield Engine::Wait::Until([&] { return request.IsDone(); });   // or wait on the handle
//
// All work happens inside Poll(): the transfers advance as far as they can without blocking,
// then each finished request gets its response and its completion callback, on the main thread.
// A request never completes inside Post(), not even one that is refused at once (a bad URL,
// plain http to another host): that one completes in the next Poll(). As a FrameSystem the
// client polls in the frame's input phase, so routines waiting on a request see it done in the
// same frame. Nothing of ours runs on another thread (libcurl resolves host names on a
// short-lived thread of its own, so that a slow DNS answer cannot stall the frame).
//
// Security, always on: https with the peer's certificate chain checked against the trusted
// roots (the system's, or the CA bundle file of the settings), its validity period, and its
// name against the URL's host; then the process-wide validator (SetServerCertificateValidator)
// has the last word, but it can only refuse a certificate, never accept one the checks
// rejected. Plain http is sent only to the loopback host (127.0.0.1, [::1], localhost) and
// never through a proxy; any other http URL is refused with an error saying so. Redirects are
// not followed. HTTP/1.1 is used, so the chunked and Expect switches mean what they say.
//
// Lifetime: the handle that Post() returns owns the request. Destroying the handle (or calling
// Cancel) stops an unfinished request and its callback never runs, so a callback may safely
// capture the object that holds the handle. Detach() lets a request run to its end without a
// handle (fire and forget). Destroying the client cancels everything still in flight.
//
// Idle cost: Poll() with nothing in flight returns at once and allocates nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/net/HttpForm.h"

namespace Engine {

class HttpClient;
namespace Detail {
struct HttpTransfer;  // one request's state, shared by its handle and the client
}

// What a finished request brought back.
struct HttpResponse {
    // HTTP status of a complete response (200, 404, 500, ...). 0 when no complete response
    // arrived (refused, unreachable, certificate refused, timed out, cut off, cancelled):
    // Error then says why. A response cut off after its status line also reads 0.
    long StatusCode = 0;
    // Transport failure text; empty exactly when a complete response arrived.
    std::string Error;
    // The body as received; for a transfer cut off midway, the part that arrived.
    std::string Body;
};

struct HttpRequestOptions {
    // Limit for the whole request, connecting to last byte, in seconds of the wall clock
    // (engine/core/WallClock.h; usually 5 or 10), whatever the frames simulate. Checked in every
    // Poll(). 0: no limit of ours; the request waits until libcurl gives up (300 s to connect).
    double TimeoutSeconds = 0.0;
    // Send the body with "Transfer-Encoding: chunked" instead of a Content-Length.
    bool ChunkedTransfer = false;
    // Send "Expect: 100-continue" and wait (up to 1 s) for the server's go-ahead before the body.
    bool Expect100Continue = false;
};

using HttpCompletion = std::function<void(const HttpResponse&)>;

// Findings of the standard checks on a server certificate; several may be set.
enum class CertificateErrors : uint32_t {
    None = 0,
    NotAvailable = 1,  // the server presented no certificate
    NameMismatch = 2,  // the certificate is not issued for the URL's host
    ChainErrors = 4,  // no chain to a trusted root, outside its validity period, or malformed
};
[[nodiscard]] constexpr CertificateErrors operator|(CertificateErrors a, CertificateErrors b) {
    return static_cast<CertificateErrors>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
[[nodiscard]] constexpr bool HasFlag(CertificateErrors set, CertificateErrors flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

// What the validator is shown during the TLS handshake.
struct ServerCertificate {
    std::string Host;  // the URL's host ("127.0.0.1", "::1", "tracker.example.com")
    CertificateErrors Errors = CertificateErrors::None;
    std::string Detail;  // the chain check's finding ("certificate has expired"); empty when it passed
    std::string Subject;  // the server certificate's subject, one-line form ("CN = localhost")
    std::string Issuer;
};
// Called on the main thread, inside Poll(), once per new TLS connection. True accepts. It must
// not throw (a throw counts as a refusal).
using ServerCertificateValidator = std::function<bool(const ServerCertificate&)>;

// The handle of one request; move-only. A default-constructed handle refers to none.
class HttpRequest {
public:
    HttpRequest() = default;
    ~HttpRequest();
    HttpRequest(HttpRequest&& other) noexcept;
    HttpRequest& operator=(HttpRequest&& other) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    [[nodiscard]] bool IsValid() const { return _transfer != nullptr; }
    // Finished (with a response or a failure) or cancelled; a handle of none counts as done.
    [[nodiscard]] bool IsDone() const;
    // Empty until done; after a cancel, Error reads "The request was cancelled.".
    [[nodiscard]] const HttpResponse& Response() const;
    // Stops an unfinished request now; its callback never runs.
    void Cancel();
    // Lets the request run to its end (and its callback run) without this handle, which then
    // refers to none. The client's destruction still cancels it.
    void Detach();

private:
    friend class HttpClient;
    explicit HttpRequest(std::shared_ptr<Detail::HttpTransfer> transfer) : _transfer(std::move(transfer)) {}
    void Release();
    std::shared_ptr<Detail::HttpTransfer> _transfer;
};

struct HttpClientSettings {
    // PEM file of the certificate authorities to trust instead of the system's (tests use their
    // own authority); empty: the system's trusted roots.
    std::filesystem::path CaBundleFile;
    // Longest response body kept, in bytes; a longer one fails the request.
    size_t MaxResponseBytes = size_t{4} << 20;
    std::string UserAgent = "parry";
};

class HttpClient : public FrameSystem {
public:
    explicit HttpClient(HttpClientSettings settings = {});
    // Cancels every request still in flight; no callback runs.
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client (the SDK's); lives until the process exits. Add it to the
    // runtime (runtime.AddSystem(HttpClient::Default())) or poll it from the frame loop.
    [[nodiscard]] static HttpClient& Default();

    // Starts a POST of `form` (application/x-www-form-urlencoded) to `url`. Keep the handle
    // while the request should run; `onComplete` runs in the Poll() that finishes it.
    [[nodiscard]] HttpRequest Post(std::string_view url, const HttpForm& form, const HttpRequestOptions& options = {},
                                   HttpCompletion onComplete = {});

    // Advances every transfer and delivers the finished ones, in the order they were posted;
    // call once per frame. A completion callback may post, cancel or drop handles (a Poll() from
    // inside one is ignored) but must not destroy the client.
    void Poll();
    void PollInput() override { Poll(); }

    // Blocks up to `timeoutMs` (or to the nearest deadline) until a transfer in flight can make
    // progress; returns at once when nothing is in flight. Between frames only (a headless run
    // waiting on the outside world, tools, tests), never inside one.
    void WaitForActivity(int timeoutMs);
    // True while a posted request waits for its answer.
    [[nodiscard]] bool HasRunningTransfers() const;

    // Requests posted and not yet delivered or cancelled.
    [[nodiscard]] size_t InFlightCount() const { return _transfers.size(); }

    [[nodiscard]] const HttpClientSettings& Settings() const { return _settings; }
    // Applies to requests posted from now on.
    void SetCaBundleFile(std::filesystem::path file) { _settings.CaBundleFile = std::move(file); }

    // The process-wide server-certificate validator, consulted for every https connection of
    // every client after the standard checks. An empty function removes it.
    static void SetServerCertificateValidator(ServerCertificateValidator validator);
    [[nodiscard]] static bool HasServerCertificateValidator();

private:
    friend class HttpRequest;
    using Transfer = Detail::HttpTransfer;

    void Start(const std::shared_ptr<Transfer>& transfer);
    void Cancel(Transfer& transfer);
    void Finish(Transfer& transfer, int curlResult);
    void ExpireOverdue();  // fails the transfers whose deadline has passed
    void DeliverFinished();  // calls the completions of the transfers that finished
    std::shared_ptr<Transfer> AddTransfer(std::string_view url, const HttpForm& form, HttpCompletion onComplete);
    void ReleaseEasy(Transfer& transfer);
    void Forget(const Transfer& transfer);

    HttpClientSettings _settings;
    void* _multi = nullptr;  // CURLM*
    std::vector<std::shared_ptr<Transfer>> _transfers;  // posted, not yet delivered or cancelled
    std::vector<std::shared_ptr<Transfer>> _ready;  // finished this poll; reused
    std::vector<std::shared_ptr<Transfer>> _startLater;  // posted from inside a transfer callback
    std::vector<std::shared_ptr<Transfer>> _removeLater;  // cancelled from inside one; released after it
    bool _polling = false;
    bool _inPerform = false;  // inside curl_multi_perform: libcurl forbids adding or removing handles
};

}  // namespace Engine
