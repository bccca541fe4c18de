/*
 * Runs form POSTs on one libcurl multi handle that advances when Poll is called. Post checks the
 * URL, configures an easy handle and starts it; a request that cannot start is marked Finished, so
 * its failure takes the same delivery path as a result. During the perform, libcurl calls back
 * into ReceiveBody and the certificate check; afterwards Poll turns completion messages and passed
 * deadlines into Finished transfers and has them delivered. Handles may not be added or removed
 * during the perform, so Start and Cancel put that work on lists that Poll works off afterwards.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cmath>
#include <exception>
#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"

namespace Engine {

// State of one request. libcurl keeps raw pointers to this object, its Body and its ErrorBuffer,
// so it must stay alive, with Body unchanged, until ReleaseEasy has dropped the easy handle.
struct Detail::HttpTransfer {
    enum class State { Running, Finished, Done, Cancelled };

    HttpClient* Owner = nullptr;  // none once delivered or cancelled
    // Finished means the result is known but still awaits delivery; Cancel can still withdraw it
    // then, but leaves Done and Cancelled alone.
    State Phase = State::Running;
    std::string Url;
    std::string Host;  // without the brackets of an IPv6 literal
    std::string Body;
    HttpCompletion OnComplete;
    HttpResponse Response;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    size_t MaxResponseBytes = 0;
    double TimeoutSeconds = 0.0;
    double Deadline = 0.0;  // on the WallClock; 0: none of ours
    // Set by ReceiveBody so that Finish can name the size limit instead of reporting a bare write
    // error.
    bool TooLarge = false;
    std::string Refusal;  // our own reason for a failure, preferred to libcurl's text
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

using Transfer = Detail::HttpTransfer;

ServerCertificateValidator& Validator() {
    // Built on first use and shared by all clients in the process.
    static ServerCertificateValidator validator;
    return validator;
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsLoopbackHost(const std::string& host) {
    const std::string lower = Lower(host);
    return lower == "localhost" || lower == "127.0.0.1" || lower == "::1";
}

bool IsIpLiteral(const std::string& host) {
    // Sixteen bytes hold the longer of the two forms, an IPv6 address.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string NameText(const X509_NAME* name) {
    if (!name) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_ONELINE);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The BIO owns the bytes behind data, so they are copied before BIO_free.
    std::string text(data, static_cast<size_t>(std::max(0L, length)));
    BIO_free(bio);
    return text;
}

size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // libcurl takes a return value other than this byte count as an error and aborts the transfer.
    const size_t bytes = size * count;
    if (transfer.Phase != Transfer::State::Running) return 0;  // cancelled meanwhile
    // Checked before appending, so the kept body never exceeds the limit. With a limit of 1000 and
    // 990 bytes held, a block of 10 fits and a block of 11 stops the transfer with 990 kept.
    if (transfer.Response.Body.size() + bytes > transfer.MaxResponseBytes) {
        transfer.TooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer.Response.Body.append(data, bytes);
    return bytes;
}

// The whole server-certificate decision, in place of OpenSSL's own chain check (which it runs).
int VerifyServerCertificate(X509_STORE_CTX* store, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.Phase != Transfer::State::Running) return 0;  // cancelled meanwhile
    ServerCertificate certificate;
    certificate.Host = transfer.Host;

    // Installing this callback replaces OpenSSL's default verification, so the chain is checked
    // only because of this call.
    const bool chainOk = X509_verify_cert(store) == 1;
    const int chainError = X509_STORE_CTX_get_error(store);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    CertificateErrors errors = CertificateErrors::None;
    if (!leaf) {
        errors = errors | CertificateErrors::NotAvailable;
    } else {
        certificate.Subject = NameText(X509_get_subject_name(leaf));
        certificate.Issuer = NameText(X509_get_issuer_name(leaf));
        // Certificates list IP addresses apart from DNS names, so a literal address needs the IP
        // check; the host check would look among the DNS names.
        const bool nameOk = IsIpLiteral(transfer.Host)
                                ? X509_check_ip_asc(leaf, transfer.Host.c_str(), 0) == 1
                                : X509_check_host(leaf, transfer.Host.data(), transfer.Host.size(), 0, nullptr) == 1;
        if (!nameOk) errors = errors | CertificateErrors::NameMismatch;
    }
    // Name and chain findings are both gathered before any decision, so the validator sees them
    // together.
    if (!chainOk) {
        errors = errors | CertificateErrors::ChainErrors;
        certificate.Detail = X509_verify_cert_error_string(chainError);
    }
    certificate.Errors = errors;

    // Fixed by the standard checks alone; below, the validator can only turn it from true to
    // false.
    bool accepted = errors == CertificateErrors::None;
    // With several findings the chain failure supplies the message, since a name in an unverified
    // certificate says little.
    if (HasFlag(errors, CertificateErrors::ChainErrors)) {
        transfer.Refusal = "The server certificate of " + transfer.Host + " (" + certificate.Subject +
                           ") failed the chain check: " + certificate.Detail +
                           ". If the server uses a test authority, set the CA bundle file to its certificate.";
    } else if (HasFlag(errors, CertificateErrors::NameMismatch)) {
        transfer.Refusal = "The server certificate (" + certificate.Subject + ") is not issued for the host " +
                           transfer.Host + ": check the URL or the server's certificate.";
        // The chain check passed in this branch, so the store holds no error yet; setting one
        // gives the TLS layer a reason for the refusal.
        X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
    } else if (HasFlag(errors, CertificateErrors::NotAvailable)) {
        transfer.Refusal = "The server " + transfer.Host + " presented no certificate.";
    }

    // A copy: the validator may replace itself while it runs.
    if (const ServerCertificateValidator validator = Validator()) {
        // Starts as a refusal, so a throw leaves it false. Both handlers are needed because an
        // exception must not unwind through the C frames of OpenSSL and libcurl.
        bool verdict = false;
        try {
            verdict = validator(certificate);
        } catch (const std::exception& e) {
            Log::Error(std::string("The server-certificate validator threw (") + e.what() +
                       "); the certificate is refused. A validator must return false instead of throwing.");
        } catch (...) {
            Log::Error(
                "The server-certificate validator threw; the certificate is refused. A validator must return "
                "false instead of throwing.");
        }
        // The validator's refusal is recorded only if the checks had passed; otherwise their more
        // specific message stays.
        if (!verdict && accepted) {
            accepted = false;
            transfer.Refusal = "The server certificate of " + transfer.Host + " (" + certificate.Subject +
                               ") was refused by the server-certificate validator.";
            X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        } else if (verdict && !accepted) {
            Log::Warning("The server-certificate validator accepted a certificate of " + transfer.Host +
                         " that failed the standard checks; it is refused anyway (they cannot be switched off).");
        }
    }
    // Drops text left by an earlier handshake of this transfer, which Finish would otherwise
    // prefer to the real cause of a later failure.
    if (accepted) transfer.Refusal.clear();
    return accepted ? 1 : 0;
}

CURLcode SetUpTls(CURL*, void* sslContext, void* user) {
    // Called by libcurl for a new TLS context; user is the transfer set as CURLOPT_SSL_CTX_DATA
    // and is passed on to the certificate callback.
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), &VerifyServerCertificate, user);
    return CURLE_OK;
}

bool GlobalInit() {
    // The static runs the initialisation once, and later clients get the remembered result.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// The URL's host, or a reason to refuse it.
bool CheckUrl(const std::string& url, std::string& host, bool& plain, std::string& refusal) {
    // On success fills host and plain; on failure it returns false with the reason in refusal.
    // Each path after this allocation runs through the cleanup at the end.
    CURLU* parsed = curl_url();
    if (!parsed) {
        refusal = "Out of memory parsing the URL " + url + ".";
        return false;
    }
    char* scheme = nullptr;
    char* hostPart = nullptr;
    // Without flags libcurl does not guess a missing scheme, so "example.com/x" is reported as
    // malformed.
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
              curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    const std::string schemeText = ok ? Lower(scheme) : std::string();
    plain = schemeText == "http";
    if (!ok) {
        refusal = "Malformed URL \"" + url + "\": give a full https:// URL with a host.";
    } else if (schemeText != "https" && !plain) {
        refusal = "Unsupported URL scheme \"" + schemeText + "\" in " + url + ": use https.";
        ok = false;
    } else if (curl_url_get(parsed, CURLUPART_HOST, &hostPart, 0) != CURLUE_OK) {
        refusal = "Malformed URL \"" + url + "\": give a full https:// URL with a host.";
        ok = false;
    } else {
        host = hostPart;
        // "[::1]" becomes "::1", the form that inet_pton, the loopback test and the certificate
        // check expect.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        if (plain && !IsLoopbackHost(host)) {
            refusal = "Refused to send plain http to " + host + " (" + url +
                      "): plain http is allowed only to the loopback host (127.0.0.1, ::1, localhost); use https.";
            ok = false;
        }
    }
    // Both strings were copied above, and curl_free accepts the null left by a part that was not
    // fetched.
    curl_free(scheme);
    curl_free(hostPart);
    curl_url_cleanup(parsed);
    return ok;
}

}  // namespace

// --- The handle --------------------------------------------------------------------------------

#include "engine/net/HttpClientShared.inl"

// --- The client --------------------------------------------------------------------------------

HttpClient::HttpClient(HttpClientSettings settings) : _settings(std::move(settings)) {
    // Global initialisation has to come before any other libcurl call, hence before the multi
    // handle is made.
    if (!GlobalInit()) Log::Error("libcurl failed to initialise; every HTTP request will fail.");
    _multi = curl_multi_init();
    if (!_multi) Log::Error("libcurl could not create a multi handle; every HTTP request will fail.");
}

HttpClient::~HttpClient() {
    // Cancel takes the transfer out of _transfers through Forget, which ends the loop; the local
    // pointer keeps the object alive meanwhile. The multi handle goes last, after its easy handles
    // have been removed.
    while (!_transfers.empty()) {
        const std::shared_ptr<Transfer> transfer = _transfers.back();
        Cancel(*transfer);
    }
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

HttpRequest HttpClient::Post(std::string_view url, const HttpForm& form, const HttpRequestOptions& options,
                             HttpCompletion onComplete) {
    const std::shared_ptr<Transfer> transfer = AddTransfer(url, form, std::move(onComplete));

    bool plain = false;
    // A missing multi handle, a refused URL and a failed easy handle all leave Easy null, with the
    // reason in Refusal.
    if (!_multi) {
        transfer->Refusal = "libcurl is not available; the request to " + transfer->Url + " was not sent.";
    } else if (CheckUrl(transfer->Url, transfer->Host, plain, transfer->Refusal)) {
        CURL* easy = curl_easy_init();
        if (!easy) transfer->Refusal = "libcurl could not create a transfer for " + transfer->Url + ".";
        transfer->Easy = easy;
    } else {
        Log::Error(transfer->Refusal);
    }
    if (!transfer->Easy) {
        transfer->Response.Error = transfer->Refusal;
        transfer->Phase = Transfer::State::Finished;  // delivered by the next Poll()
        return HttpRequest(transfer);
    }

    CURL* easy = transfer->Easy;
    // Lets Poll get from a completion message back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_URL, transfer->Url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect therefore arrives as an ordinary response with its 3xx status.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, _settings.UserAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->ErrorBuffer);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl does not copy this buffer; it reads from transfer->Body while sending.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->Body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->Body.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // The deadline is ours, on the wall clock (checked in every Poll), not libcurl's: one clock
    // for everything that waits on the outside world, which tests can put in place of the real one.
    if (options.TimeoutSeconds > 0.0) {
        // Time counts from Post, not from the connection: posted at 100 with a limit of 5, the
        // deadline is 105. Without a positive limit, Deadline stays 0.
        transfer->TimeoutSeconds = options.TimeoutSeconds;
        transfer->Deadline = WallClock::Now() + options.TimeoutSeconds;
    }

    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    if (options.ChunkedTransfer) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    // An empty "Expect:" stops libcurl from adding the handshake on its own for larger bodies.
    headers = curl_slist_append(headers, options.Expect100Continue ? "Expect: 100-continue" : "Expect:");
    // libcurl does not copy the list either, so the transfer holds it until ReleaseEasy.
    transfer->Headers = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    // The checks below are never relaxed, whatever the settings.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // With 2, libcurl itself also matches the certificate's name to the host, in addition to
    // VerifyServerCertificate.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // With an empty path, libcurl's default roots stay in use.
    if (!_settings.CaBundleFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, _settings.CaBundleFile.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &SetUpTls);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, transfer.get());
    // Every new connection shows its certificate to the checks and the validator (no resumed sessions).
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // Plain http never leaves the machine, not even through a proxy named in the environment.
    if (plain) curl_easy_setopt(easy, CURLOPT_PROXY, "");

    Start(transfer);
    return HttpRequest(transfer);
}

void HttpClient::Start(const std::shared_ptr<Transfer>& transfer) {
    // Reached when a libcurl callback, such as the certificate validator, posts a request; Poll
    // calls Start again once the perform is over.
    if (_inPerform) {
        _startLater.push_back(transfer);
        return;
    }
    // On failure the handle never joined the multi handle, so it is freed directly. The transfer
    // becomes Finished and reports the error like any other failure.
    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), transfer->Easy) != CURLM_OK) {
        curl_easy_cleanup(transfer->Easy);
        curl_slist_free_all(transfer->Headers);
        transfer->Easy = nullptr;
        transfer->Headers = nullptr;
        transfer->Response.Error = "libcurl could not start the request to " + transfer->Url + ".";
        transfer->Phase = Transfer::State::Finished;
    }
}

void HttpClient::ReleaseEasy(Transfer& transfer) {
    // The handle leaves the multi handle before it is destroyed, and the headers it refers to are
    // freed last. Nulling both pointers makes a repeated call harmless.
    if (transfer.Easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(_multi), transfer.Easy);
        curl_easy_cleanup(transfer.Easy);
        transfer.Easy = nullptr;
    }
    curl_slist_free_all(transfer.Headers);
    transfer.Headers = nullptr;
}

void HttpClient::Forget(const Transfer& transfer) {
    // Erasing may drop the last owner, so a caller must not use the transfer afterwards unless it
    // holds its own pointer.
    std::erase_if(_transfers, [&](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; });
}

void HttpClient::Cancel(Transfer& transfer) {
    // Repeated calls do nothing, and a delivered response is not overwritten.
    if (transfer.Phase == Transfer::State::Done || transfer.Phase == Transfer::State::Cancelled) return;
    const auto same = [&](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; };
    if (transfer.Easy) {
        const auto it = std::find_if(_transfers.begin(), _transfers.end(), same);
        const bool waitingToStart = std::any_of(_startLater.begin(), _startLater.end(), same);
        // Only a transfer libcurl is already working on has to wait. One still in _startLater
        // never joined the multi handle, so it can be released even during the perform.
        if (_inPerform && !waitingToStart && it != _transfers.end()) {
            // libcurl may still call into this transfer during the perform: keep it alive until then.
            _removeLater.push_back(*it);
        } else {
            std::erase_if(_startLater, same);
            ReleaseEasy(transfer);
        }
    }
    // From here ReceiveBody and the certificate callback return 0 for this transfer, and Poll
    // ignores its completion message.
    transfer.Phase = Transfer::State::Cancelled;
    transfer.Owner = nullptr;
    // Clearing the callback also frees whatever it captured.
    transfer.OnComplete = nullptr;
    transfer.Response = {};
    transfer.Response.Error = "The request was cancelled.";
    // Comes last because it may destroy the transfer.
    Forget(transfer);
}

void HttpClient::Finish(Transfer& transfer, int curlResult) {
    const auto result = static_cast<CURLcode>(curlResult);
    // Read before ReleaseEasy, which destroys the handle that holds the status.
    long status = 0;
    curl_easy_getinfo(transfer.Easy, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK) {
        transfer.Response.StatusCode = status;
    } else {
        std::string error;
        // The most specific reason wins: size limit, then our own refusal, then libcurl's detailed
        // text, then its generic text for the code.
        if (transfer.TooLarge) {
            error = "The response of " + transfer.Url + " is longer than " + std::to_string(transfer.MaxResponseBytes) +
                    " bytes; it was cut off.";
        } else if (!transfer.Refusal.empty()) {
            error = transfer.Refusal;
        } else if (transfer.ErrorBuffer[0] != '\0') {
            error = transfer.ErrorBuffer;
        } else {
            error = curl_easy_strerror(result);
        }
        // A response cut off after a 200 line keeps that fact in the text, "(after HTTP status
        // 200)", while StatusCode stays 0.
        if (status != 0) error += " (after HTTP status " + std::to_string(status) + ")";
        transfer.Response.StatusCode = 0;
        transfer.Response.Error = std::move(error);
    }
    ReleaseEasy(transfer);
    // Only marks the result as ready; the completion callback is left to DeliverFinished.
    transfer.Phase = Transfer::State::Finished;
}

void HttpClient::Poll() {
    // _polling turns away a nested call from a completion callback, which would otherwise re-enter
    // libcurl and the delivery.
    if (_polling || _transfers.empty()) return;
    _polling = true;
    auto* multi = static_cast<CURLM*>(_multi);

    int running = 0;
    _inPerform = true;
    curl_multi_perform(multi, &running);
    _inPerform = false;
    // These were cancelled inside the perform; _removeLater kept them alive until libcurl had
    // stopped using them.
    for (const std::shared_ptr<Transfer>& transfer : _removeLater) ReleaseEasy(*transfer);
    _removeLater.clear();

    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // The result is read as an argument, before Finish removes the handle; the message is no
        // longer valid after that and must not be touched.
        if (transfer && transfer->Phase == Transfer::State::Running) Finish(*transfer, message->data.result);
    }
    // Runs after the messages, so a request that completed in this poll keeps its answer even if
    // its deadline has also passed.
    ExpireOverdue();
    // Handles posted from a transfer callback join now; they advance from the next poll on.
    for (const std::shared_ptr<Transfer>& transfer : _startLater) Start(transfer);
    // Start could not append to the list during the loop above, because _inPerform was already
    // false.
    _startLater.clear();

    // _polling stays set during delivery, but _inPerform is false, so a request posted by a
    // completion joins libcurl immediately.
    DeliverFinished();
    _polling = false;
}

void HttpClient::ExpireOverdue() {
    const double now = WallClock::Now();
    for (const std::shared_ptr<Transfer>& transfer : _transfers) {
        // A deadline of 105 leaves the request alone at 104.9 and fails it at 105.0. Finish does
        // not change _transfers, so this loop may call it.
        if (transfer->Phase != Transfer::State::Running || !transfer->Easy || transfer->Deadline <= 0.0 ||
            now < transfer->Deadline)
            continue;
        // Goes into Refusal so that Finish prefers it to libcurl's text; {:g} prints a limit of 5
        // as "5".
        transfer->Refusal = fmt::format("The request to {} timed out after {:g} s without a complete answer.",
                                        transfer->Url, transfer->TimeoutSeconds);
        Finish(*transfer, CURLE_OPERATION_TIMEDOUT);
    }
}

bool HttpClient::HasRunningTransfers() const {
    return std::any_of(_transfers.begin(), _transfers.end(),
                       [](const auto& t) { return t->Phase == Transfer::State::Running; });
}

void HttpClient::WaitForActivity(int timeoutMs) {
    const bool anyFinished = std::any_of(_transfers.begin(), _transfers.end(),
                                         [](const auto& t) { return t->Phase == Transfer::State::Finished; });
    // A Finished transfer only needs the next Poll to deliver it, so waiting here would hold it
    // back.
    if (!HasRunningTransfers() || anyFinished || !_multi) return;
    // Wake for the nearest deadline too, so that a timeout is taken when it falls due.
    const double now = WallClock::Now();
    for (const std::shared_ptr<Transfer>& transfer : _transfers) {
        if (transfer->Phase != Transfer::State::Running || transfer->Deadline <= 0.0) continue;
        // Rounded up so the wait does not end just short of the deadline: 12.3 ms left gives 13. A
        // passed deadline gives 0, which means no wait.
        const double left = std::max(0.0, transfer->Deadline - now) * 1000.0;
        timeoutMs = std::min(timeoutMs, static_cast<int>(std::ceil(left)));
    }
    // Only waits for socket activity or the timeout; a later Poll has to move the transfers on.
    curl_multi_poll(static_cast<CURLM*>(_multi), nullptr, 0, timeoutMs, nullptr);
}

}  // namespace Engine
