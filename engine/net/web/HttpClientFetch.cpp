// The browser's backend of HttpClient: each POST goes through the browser's fetch machinery
// (emscripten's fetch API, XMLHttpRequest underneath). The browser delivers answers between
// frames, on the main thread; they are only recorded then and handed out in the next Poll(), so
// callbacks run at the same point of the frame as on the desktop.
//
// What the browser decides instead of us: certificate checks are the browser's own (the
// validator is never consulted: a page cannot see the certificate), the body's framing (the
// chunked and Expect switches have no effect), and the User-Agent header. Plain http is sent
// only to a loopback host of the page's own origin (the local tracker that serves the page).

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "engine/net/HttpClient.h"

namespace Engine {

struct Detail::HttpTransfer {
    enum class State { Running, Finished, Done, Cancelled };

    HttpClient* Owner = nullptr;  // none once delivered or cancelled
    State Phase = State::Running;
    std::string Url;
    std::string Body;
    HttpCompletion OnComplete;
    HttpResponse Response;
    emscripten_fetch_t* Fetch = nullptr;  // while the browser works on it
    size_t MaxResponseBytes = 0;
    double TimeoutSeconds = 0.0;
    double Deadline = 0.0;  // on the WallClock; 0: none of ours
};

namespace {

using Transfer = Detail::HttpTransfer;

ServerCertificateValidator& Validator() {
    static ServerCertificateValidator validator;
    return validator;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsLoopbackHost(const std::string& host) {
    const std::string lower = Lower(host);
    return lower == "localhost" || lower == "127.0.0.1" || lower == "::1";
}

// clang-format off
// 1 when `url` has the page's origin; in node (no page) any loopback URL counts as its own.
EM_JS(int, SameOriginAsPage, (const char* url), {
    if (typeof location === "undefined") return 1;
    try { return new URL(UTF8ToString(url)).origin === location.origin ? 1 : 0; } catch (e) { return 0; }
});
// 1 where requests can be made: a browser (node, which runs the headless tests, has none).
EM_JS(int, BrowserCanFetch, (), { return typeof XMLHttpRequest !== "undefined" ? 1 : 0; });
// clang-format on

// The URL's host, or a reason to refuse it.
bool CheckUrl(const std::string& url, std::string& refusal) {
    const size_t schemeEnd = url.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? std::string() : Lower(url.substr(0, schemeEnd));
    const bool plain = scheme == "http";
    if (schemeEnd == std::string::npos || scheme.empty()) {
        refusal = "Malformed URL \"" + url + "\": give a full https:// URL with a host.";
        return false;
    }
    if (scheme != "https" && !plain) {
        refusal = "Unsupported URL scheme \"" + scheme + "\" in " + url + ": use https.";
        return false;
    }
    std::string authority = url.substr(schemeEnd + 3, url.find_first_of("/?#", schemeEnd + 3) - (schemeEnd + 3));
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close != std::string::npos) host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) {
        refusal = "Malformed URL \"" + url + "\": give a full https:// URL with a host.";
        return false;
    }
    if (plain && (!IsLoopbackHost(host) || !SameOriginAsPage(url.c_str()))) {
        refusal = "Refused to send plain http to " + host + " (" + url +
                  "): in the browser plain http is allowed only to the page's own loopback origin "
                  "(127.0.0.1, ::1, localhost); use https.";
        return false;
    }
    return true;
}

void Arrived(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    if (!transfer || transfer->Fetch != fetch) return;  // cancelled or expired meanwhile
    const uint64_t bytes = fetch->numBytes;
    if (fetch->status == 0) {
        // The browser tells no more than this: refused, unreachable, blocked or a bad certificate.
        transfer->Response.Error = "The request to " + transfer->Url +
                                   " failed in the browser (no answer: the server is unreachable, refused the "
                                   "connection or its certificate, or the browser blocked the request).";
    } else if (bytes > transfer->MaxResponseBytes) {
        transfer->Response.Error = "The response of " + transfer->Url + " is longer than " +
                                   std::to_string(transfer->MaxResponseBytes) +
                                   " bytes; it was cut off. (after HTTP status " + std::to_string(fetch->status) + ")";
        transfer->Response.Body.assign(fetch->data, transfer->MaxResponseBytes);
    } else {
        transfer->Response.StatusCode = fetch->status;
        if (bytes > 0) transfer->Response.Body.assign(fetch->data, static_cast<size_t>(bytes));
    }
    transfer->Fetch = nullptr;
    transfer->Phase = Transfer::State::Finished;
    emscripten_fetch_close(fetch);
}

}  // namespace

// --- The handle --------------------------------------------------------------------------------

#include "engine/net/HttpClientShared.inl"

// --- The client --------------------------------------------------------------------------------

HttpClient::HttpClient(HttpClientSettings settings) : _settings(std::move(settings)) {}

HttpClient::~HttpClient() {
    while (!_transfers.empty()) {
        const std::shared_ptr<Transfer> transfer = _transfers.back();
        Cancel(*transfer);
    }
}

HttpRequest HttpClient::Post(std::string_view url, const HttpForm& form, const HttpRequestOptions& options,
                             HttpCompletion onComplete) {
    const std::shared_ptr<Transfer> transfer = AddTransfer(url, form, std::move(onComplete));

    std::string refusal;
    if (!BrowserCanFetch()) {
        refusal = "No network here: the web build sends requests only from a browser, not from " + transfer->Url + ".";
    } else if (!CheckUrl(transfer->Url, refusal)) {
        Log::Error(refusal);
    }
    if (!refusal.empty()) {
        transfer->Response.Error = refusal;
        transfer->Phase = Transfer::State::Finished;  // delivered by the next Poll()
        return HttpRequest(transfer);
    }
    if (options.TimeoutSeconds > 0.0) {
        transfer->TimeoutSeconds = options.TimeoutSeconds;
        transfer->Deadline = WallClock::Now() + options.TimeoutSeconds;
    }
    Start(transfer);
    return HttpRequest(transfer);
}

void HttpClient::Start(const std::shared_ptr<Transfer>& transfer) {
    static const char* const headers[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = headers;
    attr.requestData = transfer->Body.data();
    attr.requestDataSize = transfer->Body.size();
    attr.userData = transfer.get();
    attr.onsuccess = &Arrived;
    attr.onerror = &Arrived;
    transfer->Fetch = emscripten_fetch(&attr, transfer->Url.c_str());
    if (!transfer->Fetch) {
        transfer->Response.Error = "The browser could not start the request to " + transfer->Url + ".";
        transfer->Phase = Transfer::State::Finished;
    }
}

void HttpClient::ReleaseEasy(Transfer& transfer) {
    if (!transfer.Fetch) return;
    emscripten_fetch_t* fetch = transfer.Fetch;
    transfer.Fetch = nullptr;
    fetch->userData = nullptr;
    emscripten_fetch_close(fetch);  // aborts a request still in flight
}

void HttpClient::Forget(const Transfer& transfer) {
    std::erase_if(_transfers, [&](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; });
}

void HttpClient::Cancel(Transfer& transfer) {
    if (transfer.Phase == Transfer::State::Done || transfer.Phase == Transfer::State::Cancelled) return;
    ReleaseEasy(transfer);
    transfer.Phase = Transfer::State::Cancelled;
    transfer.Owner = nullptr;
    transfer.OnComplete = nullptr;
    transfer.Response = {};
    transfer.Response.Error = "The request was cancelled.";
    Forget(transfer);
}

void HttpClient::Poll() {
    if (_polling || _transfers.empty()) return;
    _polling = true;
    ExpireOverdue();
    DeliverFinished();
    _polling = false;
}

void HttpClient::ExpireOverdue() {
    const double now = WallClock::Now();
    for (const std::shared_ptr<Transfer>& transfer : _transfers) {
        if (transfer->Phase != Transfer::State::Running || transfer->Deadline <= 0.0 || now < transfer->Deadline)
            continue;
        ReleaseEasy(*transfer);
        transfer->Response.StatusCode = 0;
        transfer->Response.Error = fmt::format("The request to {} timed out after {:g} s without a complete answer.",
                                               transfer->Url, transfer->TimeoutSeconds);
        transfer->Phase = Transfer::State::Finished;
    }
}

bool HttpClient::HasRunningTransfers() const {
    return std::any_of(_transfers.begin(), _transfers.end(),
                       [](const auto& t) { return t->Phase == Transfer::State::Running; });
}

// The browser answers only between frames, once control returns to it: nothing to wait on here.
void HttpClient::WaitForActivity(int /*timeoutMs*/) {}

}  // namespace Engine
