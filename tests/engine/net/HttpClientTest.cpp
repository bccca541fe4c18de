// The HTTP client against the local tracker over loopback, TLS with a test authority made for
// the run: what reaches the server (fields, order, encoding, chunked and Expect), what comes
// back (status codes, broken answers, timeouts), the certificate checks and the validator, the
// loopback rule for plain http, and cancelling.

#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "tests/tools/tracker/TrackerProcess.h"

using Engine::CertificateErrors;
using Engine::HttpClient;
using Engine::HttpForm;
using Engine::HttpRequest;
using Engine::HttpResponse;
using Engine::LogCapture;
using Engine::LogSeverity;
using TestHelpers::Await;
using TestHelpers::TestAuthority;
using TestHelpers::TrackerProcess;

namespace {

// The common fields and a device id: enough for "initialize" to answer with success.
HttpForm InitializeForm() {
    HttpForm form;
    form.AddField("clientApiVersion", "1").AddField("secretKey", "key").AddField("gameId", 42);
    form.AddField("deviceId", "0123456789abcdef");
    return form;
}

// One authority and one tracker process serve the whole suite, since tests only need them running.
// What a test may leave behind is undone around each one: SetUp clears the tracker's faults, and
// TearDown removes the validator, which is set through a static call and so is not tied to one
// client.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_authority = std::make_unique<TestAuthority>();
        // The tracker needs the authority's certificate files, so it is not created when those
        // failed. s_tracker then stays null.
        if (s_authority->Ok())
            s_tracker = std::make_unique<TrackerProcess>(TestHelpers::TrackerOptions{.Tls = &s_authority->Localhost()});
    }
    static void TearDownTestSuite() {
        // The tracker was given a pointer to files owned by the authority, so it has to go first.
        s_tracker.reset();
        s_authority.reset();
    }
    void SetUp() override {
        // The order matters: this check stops SetUp before the null s_tracker of a failed
        // authority is dereferenced. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(s_authority->Ok()) << s_authority->Error();
        ASSERT_TRUE(s_tracker->Started()) << s_tracker->StartError();
        ASSERT_TRUE(s_tracker->Admin("/admin/clear-faults", {}, s_authority->CaFile()));
    }
    void TearDown() override { HttpClient::SetServerCertificateValidator({}); }

    // Without this CA bundle the test certificate counts as coming from an unknown authority and
    // requests fail.
    static HttpClient TrustingClient() { return HttpClient({.CaBundleFile = s_authority->CaFile()}); }
    static bool AddFault(const std::vector<std::pair<std::string, std::string>>& fields) {
        return s_tracker->Admin("/admin/fault", fields, s_authority->CaFile());
    }

    static inline std::unique_ptr<TestAuthority> s_authority;
    static inline std::unique_ptr<TrackerProcess> s_tracker;
};

TEST_F(HttpClientTest, PostsEveryFieldInOrderWithItsTextIntactAndDeliversInAPoll) {
    HttpForm form = InitializeForm();
    // The repeated "dup" shows that fields are an ordered list and not a map. "%41" must arrive as
    // those three characters; left unescaped, it would decode to "A".
    const std::vector<std::pair<std::string, std::string>> extra = {
        {"name", "Jörg Straße"},  {"math", "1+1=2 & 3"}, {"spaces", "  two  spaces  "},
        {"emoji", "🗡️😀"}, {"empty", ""},         {"näme&=+", "key with specials"},
        {"dup", "first"},         {"dup", "second"},     {"percent", "100% %41"},
    };
    for (const auto& [name, value] : extra) form.AddField(name, value);

    HttpClient client = TrustingClient();
    // The tracker is shared by the suite and may already hold requests of earlier tests, so only
    // growth from this count is meaningful.
    const size_t storedBefore = s_tracker->Requests().size();
    int calls = 0;
    HttpResponse seen;
    HttpRequest request =
        client.Post(s_tracker->Url("initialize"), form, {.TimeoutSeconds = 10}, [&](const HttpResponse& response) {
            ++calls;
            seen = response;
        });
    // Post() returns before the callback has run; Await then drives the client until the request
    // ends.
    EXPECT_EQ(calls, 0) << "completion must wait for a Poll()";
    EXPECT_FALSE(request.IsDone());
    ASSERT_TRUE(Await(client, request));

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.StatusCode, 200);
    EXPECT_EQ(seen.Error, "");
    EXPECT_EQ(request.Response().Body, seen.Body);
    // With exceptions turned off, bad JSON gives a discarded value, which the object check below
    // reports together with the body.
    const auto answer = nlohmann::json::parse(seen.Body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << seen.Body;
    EXPECT_EQ(answer["ServerReturnCode"], 0);

    auto stored = s_tracker->Requests();
    ASSERT_EQ(stored.size(), storedBefore + 1);
    // Drops the requests of earlier tests, so that stored[0] is the one just sent.
    stored.erase(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(storedBefore));
    EXPECT_EQ(stored[0].Path, "initialize");
    EXPECT_EQ(stored[0].ContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(stored[0].TransferEncoding, "") << "chunked transfer is off unless asked for";
    EXPECT_EQ(stored[0].Expect, "") << "the Expect handshake is off unless asked for";
    // Has to hold before the loop, which indexes both lists with the same i.
    ASSERT_EQ(stored[0].Fields.size(), form.Fields().size());
    for (size_t i = 0; i < form.Fields().size(); ++i) {
        EXPECT_EQ(stored[0].Fields[i].first, form.Fields()[i].Name) << "field " << i;
        EXPECT_EQ(stored[0].Fields[i].second, form.Fields()[i].Value) << "field " << i;
    }
    // The wire form itself: reserved characters escaped, spaces as '+', UTF-8 as %XX bytes.
    EXPECT_NE(stored[0].Body.find("&name=J%C3%B6rg+Stra%C3%9Fe&"), std::string::npos) << stored[0].Body;
    // "1+1=2 & 3" becomes 1%2B1%3D2+%26+3: the literal plus is escaped because a bare one means a
    // space. The & at both ends makes the match cover the whole field.
    EXPECT_NE(stored[0].Body.find("&math=1%2B1%3D2+%26+3&"), std::string::npos) << stored[0].Body;
    EXPECT_NE(stored[0].Body.find("&n%C3%A4me%26%3D%2B=key+with+specials&"), std::string::npos) << stored[0].Body;
    // "percent" is the last field, so no & follows it. The % of "%41" becomes %25, giving %2541.
    EXPECT_NE(stored[0].Body.find("&percent=100%25+%2541"), std::string::npos) << stored[0].Body;
    EXPECT_EQ(stored[0].Body, form.Encode());
}

TEST_F(HttpClientTest, ChunkedAndExpectSwitchesReachTheServer) {
    struct Case {
        bool Chunked, Expect;
    };
    // All four combinations run, so that one switch cannot quietly turn the other on or off.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "chunked " << c.Chunked << ", expect " << c.Expect);
        HttpClient client = TrustingClient();
        HttpForm form = InitializeForm();
        form.AddField("padding", std::string(3000, 'x'));  // big enough that libcurl would pick on its own
        HttpRequest request =
            client.Post(s_tracker->Url("initialize"), form,
                        {.TimeoutSeconds = 10, .ChunkedTransfer = c.Chunked, .Expect100Continue = c.Expect});
        ASSERT_TRUE(Await(client, request));
        EXPECT_EQ(request.Response().StatusCode, 200) << request.Response().Error;
        const auto stored = s_tracker->Requests();
        ASSERT_FALSE(stored.empty());
        // The empty string matters as much as "chunked": a switch left off must keep the header
        // out, even with this large body.
        EXPECT_EQ(stored.back().TransferEncoding, c.Chunked ? "chunked" : "");
        EXPECT_EQ(stored.back().Expect, c.Expect ? "100-continue" : "");
        EXPECT_EQ(stored.back().Field("padding"), std::string(3000, 'x'));
    }
}

TEST_F(HttpClientTest, ReportsStatusCodesAndBrokenAnswers) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Fault;
        // A complete answer keeps its status and has no Error, even for 500. When the answer
        // breaks off or is too long, the status is 0 and Error is set, even if a 200 had already
        // come in.
        long Status;  // expected StatusCode
        bool Failed;  // expected non-empty Error
        const char* BodyContains;  // part of the body that must have arrived ("" for none)
    };
    const std::vector<Case> cases = {
        {"status 500 with an envelope", {{"status", "500"}}, 500, false, "\"ServerReturnCode\":0"},
        {"status 404", {{"status", "404"}}, 404, false, "ServerReturnCode"},
        {"garbage body", {{"fault", "garbage"}}, 200, false, "Bad gateway"},
        {"truncated body", {{"fault", "truncated"}}, 0, true, "{\"ServerReturnCode\":0"},
        {"dropped connection", {{"fault", "drop"}}, 0, true, ""},
        {"huge body", {{"fault", "huge"}}, 0, true, "{\"ServerReturnCode\":0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp clears the faults only once per test; without this, the fault of the previous case
        // could still be in force.
        ASSERT_TRUE(s_tracker->Admin("/admin/clear-faults", {}, s_authority->CaFile()));
        ASSERT_TRUE(AddFault(c.Fault));
        HttpClient client = TrustingClient();  // a fresh connection for each case
        HttpRequest request = client.Post(s_tracker->Url("initialize"), InitializeForm(), {.TimeoutSeconds = 10});
        ASSERT_TRUE(Await(client, request));
        const HttpResponse& response = request.Response();
        EXPECT_EQ(response.StatusCode, c.Status) << response.Error;
        EXPECT_EQ(!response.Error.empty(), c.Failed) << response.Error;
        // Searching for "" succeeds in any body, so the dropped connection gets its own check for
        // an empty one below.
        EXPECT_NE(response.Body.find(c.BodyContains), std::string::npos) << response.Body;
        // Converted to std::string because == on two const char* would compare addresses. The
        // status of a cut-off answer survives only in the error text, and the part that did arrive
        // must not parse as JSON.
        if (std::string(c.Name) == "truncated body") {
            EXPECT_NE(response.Error.find("after HTTP status 200"), std::string::npos) << response.Error;
            EXPECT_EQ(nlohmann::json::parse(response.Body, nullptr, false).is_discarded(), true);
        }
        if (std::string(c.Name) == "dropped connection") {
            EXPECT_EQ(response.Body, "");
        }
        if (std::string(c.Name) == "huge body") {
            EXPECT_NE(response.Error.find("is longer than"), std::string::npos) << response.Error;
            // The client was created with the default limit, so a default settings object supplies
            // the same number.
            EXPECT_LE(response.Body.size(), Engine::HttpClientSettings{}.MaxResponseBytes) << "no more is kept";
        }
    }
}

TEST_F(HttpClientTest, TimesOutWhenTheServerIsSlow) {
    ASSERT_TRUE(AddFault({{"delay_ms", "4000"}}));
    HttpClient client = TrustingClient();
    HttpRequest request = client.Post(s_tracker->Url("initialize"), InitializeForm(), {.TimeoutSeconds = 0.3});
    // The 3.0 wait is shorter than the 4000 ms delay, so success here means that the client's own
    // limit ended the request.
    ASSERT_TRUE(Await(client, request, 3.0)) << "the 0.3 s limit did not end the request before the server answered";
    EXPECT_EQ(request.Response().StatusCode, 0);
    EXPECT_NE(request.Response().Error.find("timed out"), std::string::npos) << request.Response().Error;
}

// The deadline is on the wall clock: frames that pass in an instant never end a request, and
// the clock passing the limit ends it at the next poll, whatever the server does.
TEST_F(HttpClientTest, TheDeadlineFollowsTheWallClock) {
    // Eight seconds keep the server silent for the whole test, so no answer can end the request
    // before the clock does.
    ASSERT_TRUE(AddFault({{"delay_ms", "8000"}, {"fault_count", "1"}}));
    // The client is not handed this clock, so it has to exist before Post() for the deadline to be
    // counted on it.
    Engine::ManualWallClock wall;
    HttpClient client = TrustingClient();
    HttpRequest request = client.Post(s_tracker->Url("initialize"), InitializeForm(), {.TimeoutSeconds = 5});
    // Up to 50 waits of 10 ms let real time pass while the manual clock stands still.
    for (int i = 0; i < 50; ++i) {
        client.WaitForActivity(10);
        client.Poll();
    }
    EXPECT_FALSE(request.IsDone()) << "half a second of real time, none of the wall clock's";
    // Stops just short of the 5 s limit; the next 0.01 reaches it. Moving the clock ends nothing
    // by itself, which is why a Poll() follows both steps.
    wall.Advance(4.99);
    client.Poll();
    EXPECT_FALSE(request.IsDone());
    wall.Advance(0.01);
    client.Poll();
    ASSERT_TRUE(request.IsDone());
    EXPECT_EQ(request.Response().StatusCode, 0);
    EXPECT_NE(request.Response().Error.find("timed out after 5 s"), std::string::npos) << request.Response().Error;
}

TEST_F(HttpClientTest, CertificateChecksStayOnAndTheValidatorCanOnlyRefuse) {
    TrackerProcess otherHost({.Tls = &s_authority->OtherHost()});
    ASSERT_TRUE(otherHost.Started()) << otherHost.StartError();
    // Signed by the trusted authority for the right host, but outside their validity: ended an
    // hour ago, or starting in an hour.
    const auto now = std::chrono::system_clock::now();
    const auto hour = std::chrono::hours(1);
    const TestHelpers::CertificateFiles expiredFiles =
        s_authority->IssueLocalhostValidBetween("expired", now - 48 * hour, now - hour);
    const TestHelpers::CertificateFiles notYetValidFiles =
        s_authority->IssueLocalhostValidBetween("not-yet-valid", now + hour, now + 48 * hour);
    // Checked after both certificates are issued and before a server is started with either of
    // them.
    ASSERT_TRUE(s_authority->Ok()) << s_authority->Error();
    TrackerProcess expired({.Tls = &expiredFiles});
    ASSERT_TRUE(expired.Started()) << expired.StartError();
    TrackerProcess notYetValid({.Tls = &notYetValidFiles});
    ASSERT_TRUE(notYetValid.Started()) << notYetValid.StartError();

    struct Case {
        const char* Name;
        TrackerProcess* Server;
        bool TrustTestAuthority;
        bool ValidatorAnswer;
        // Success takes both passing standard checks and an accepting validator. The cases that
        // pair failed checks with an accepting validator still expect a refusal.
        bool Succeeds;
        CertificateErrors SeenErrors;
        const char* ErrorContains;
    };
    const std::vector<Case> cases = {
        {"valid, validator accepts", s_tracker.get(), true, true, true, CertificateErrors::None, ""},
        {"valid, validator refuses", s_tracker.get(), true, false, false, CertificateErrors::None,
         "refused by the server-certificate validator"},
        {"another host's certificate", &otherHost, true, false, false, CertificateErrors::NameMismatch,
         "is not issued for the host 127.0.0.1"},
        {"another host's certificate, validator accepts", &otherHost, true, true, false,
         CertificateErrors::NameMismatch, "is not issued for the host 127.0.0.1"},
        {"unknown authority", s_tracker.get(), false, true, false, CertificateErrors::ChainErrors,
         "set the CA bundle file"},
        {"expired", &expired, true, false, false, CertificateErrors::ChainErrors, "certificate has expired"},
        {"expired, validator accepts", &expired, true, true, false, CertificateErrors::ChainErrors,
         "certificate has expired"},
        {"not yet valid", &notYetValid, true, false, false, CertificateErrors::ChainErrors,
         "certificate is not yet valid"},
        {"not yet valid, validator accepts", &notYetValid, true, true, false, CertificateErrors::ChainErrors,
         "certificate is not yet valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Engine::ServerCertificate> seen;
        // The validator refers to seen and c, which end with this iteration, so no request may run
        // on it afterwards. The next iteration replaces it, and TearDown removes the last one.
        HttpClient::SetServerCertificateValidator([&](const Engine::ServerCertificate& certificate) {
            seen.push_back(certificate);
            return c.ValidatorAnswer;
        });
        const size_t storedBefore = c.Server->Requests().size();
        // Default settings name no CA bundle, so the same tracker certificate now fails with
        // ChainErrors.
        HttpClient client(c.TrustTestAuthority ? Engine::HttpClientSettings{.CaBundleFile = s_authority->CaFile()}
                                               : Engine::HttpClientSettings{});
        // In place before the request starts, so that a warning logged during the handshake is
        // caught.
        LogCapture log;
        HttpRequest request = client.Post(c.Server->Url("initialize"), InitializeForm(), {.TimeoutSeconds = 10});
        ASSERT_TRUE(Await(client, request));

        const HttpResponse& response = request.Response();
        EXPECT_EQ(response.StatusCode, c.Succeeds ? 200 : 0) << response.Error;
        EXPECT_NE(response.Error.find(c.ErrorContains), std::string::npos) << response.Error;
        // Stops the test unless there is exactly one entry, because the checks below read seen[0].
        ASSERT_EQ(seen.size(), 1u) << "the validator is consulted once per connection";
        EXPECT_EQ(seen[0].Host, "127.0.0.1");
        EXPECT_EQ(seen[0].Errors, c.SeenErrors);
        // The expired and not yet valid certificates are issued for localhost too, so only the
        // other host's server has a different subject.
        const char* subject = c.Server == &otherHost ? "CN = tracker.example.org" : "CN = localhost";
        EXPECT_EQ(seen[0].Subject, subject);
        EXPECT_EQ(seen[0].Issuer, "CN = Parry Test CA");
        // Counted on the server of this case: 1 more on success, unchanged on a refusal.
        EXPECT_EQ(c.Server->Requests().size(), storedBefore + (c.Succeeds ? 1 : 0))
            << "a refused certificate must stop the request before it is sent";
        // The warning belongs to an overruled acceptance, such as "unknown authority", where the
        // validator says yes and the request still fails. A validator that refuses does not get
        // one asserted.
        if (c.ValidatorAnswer && !c.Succeeds) {
            EXPECT_TRUE(log.Contains(LogSeverity::Warning,
                                     "The server-certificate validator accepted a certificate of 127.0.0.1 that failed "
                                     "the standard checks; it is refused anyway (they cannot be switched off)."));
        }
    }
}

TEST_F(HttpClientTest, PlainHttpGoesOnlyToLoopback) {
    TrackerProcess plain;
    ASSERT_TRUE(plain.Started()) << plain.StartError();
    // Searches from the end, since the scheme has a colon of its own: an origin ending in ":8080"
    // gives "8080".
    const std::string port = plain.Origin().substr(plain.Origin().rfind(':') + 1);

    struct Case {
        std::string Url;
        const char* ErrorContains;  // empty: allowed
    };
    // LOCALHOST shows that the host comparison ignores case. 127.0.0.1.example.org starts like the
    // loopback address but is another host, so comparing only the beginning would let it through.
    const std::vector<Case> cases = {
        {plain.Url("initialize"), ""},
        {"http://localhost:" + port + "/tracker/initialize", ""},
        {"http://LOCALHOST:" + port + "/tracker/initialize", ""},
        {"http://tracker.example.org/tracker/initialize", "plain http is allowed only to the loopback host"},
        {"http://192.0.2.2:" + port + "/tracker/initialize", "plain http is allowed only to the loopback host"},
        {"http://127.0.0.1.example.org/x", "plain http is allowed only to the loopback host"},
        {"ftp://127.0.0.1/x", "Unsupported URL scheme \"ftp\""},
        {"file:///etc/passwd", "Unsupported URL scheme \"file\""},
        {"tracker/initialize", "Malformed URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url);
        const bool allowed = std::string(c.ErrorContains).empty();
        HttpClient client;
        LogCapture log;
        int calls = 0;
        HttpRequest request =
            client.Post(c.Url, InitializeForm(), {.TimeoutSeconds = 10}, [&](const HttpResponse&) { ++calls; });
        EXPECT_EQ(calls, 0) << "even a refusal is delivered in a Poll()";
        ASSERT_TRUE(Await(client, request));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(request.Response().StatusCode, allowed ? 200 : 0) << request.Response().Error;
        // For an allowed URL the expected text is empty and matches anything; there the status of
        // 200 is the real check.
        EXPECT_NE(request.Response().Error.find(c.ErrorContains), std::string::npos) << request.Response().Error;
        if (!allowed) {
            EXPECT_EQ(log.Count(LogSeverity::Error), 1u) << "a refused URL is a configuration error";
        }
    }
    // This server was started for this test alone, so its count begins at zero: one request for
    // each of the three allowed URLs.
    EXPECT_EQ(plain.Requests().size(), 3u) << "only the loopback requests reached the server";
}

TEST_F(HttpClientTest, CancelsWithTheHandleOrTheClientAndDetachedRequestsRunOn) {
    // The delay keeps requests in flight long enough to be dropped, cancelled and counted before
    // an answer arrives.
    ASSERT_TRUE(AddFault({{"delay_ms", "500"}}));
    // Held by pointer so that the test can destroy the client while a request is still pending.
    auto client = std::make_unique<HttpClient>(Engine::HttpClientSettings{.CaBundleFile = s_authority->CaFile()});
    std::vector<std::string> calls;
    // name is copied into the callback because the parameter is gone once record returns; calls
    // outlives the callbacks and is taken by reference.
    const auto record = [&](const char* name) { return [&, name](const HttpResponse&) { calls.push_back(name); }; };

    // Dropped at once and cancelled explicitly: neither callback may ever run.
    { HttpRequest dropped = client->Post(s_tracker->Url("initialize"), InitializeForm(), {}, record("dropped")); }
    HttpRequest cancelled = client->Post(s_tracker->Url("initialize"), InitializeForm(), {}, record("cancelled"));
    cancelled.Cancel();
    // Cancel() takes effect at once: the handle is done and holds its error without a Poll().
    EXPECT_TRUE(cancelled.IsDone());
    EXPECT_EQ(cancelled.Response().Error, "The request was cancelled.");

    // A detached request runs to its end; its callback posts a follow-up, which runs too.
    HttpRequest followUp;
    client
        ->Post(s_tracker->Url("initialize"), InitializeForm(), {},
               [&](const HttpResponse& response) {
                   calls.push_back("detached " + std::to_string(response.StatusCode));
                   // Stored in the outer handle, because a handle that goes out of scope cancels
                   // its request and the follow-up would end with this callback.
                   followUp = client->Post(s_tracker->Url("initialize"), InitializeForm(), {}, record("follow-up"));
               })
        .Detach();
    // Three requests were posted; only the detached one still counts.
    EXPECT_EQ(client->InFlightCount(), 1u) << "cancelled requests leave the client at once";
    // The cancelled ones were due at the same moment as the detached one.
    for (int i = 0; i < 500 && calls.size() < 2; ++i) {
        // The loop ends once two callbacks have run and gives up after 500 waits of 20 ms, about
        // 10 s.
        client->WaitForActivity(20);
        client->Poll();
    }
    // Comparing the whole list also proves that neither "dropped" nor "cancelled" was recorded.
    EXPECT_EQ(calls, (std::vector<std::string>{"detached 200", "follow-up"}));

    // Destroying the client cancels what is still in flight, without a callback.
    HttpRequest pending = client->Post(s_tracker->Url("initialize"), InitializeForm(), {}, record("pending"));
    client.reset();
    // The handle outlives its client and must still answer: the request counts as done and carries
    // the same error as an explicit Cancel().
    EXPECT_TRUE(pending.IsDone());
    EXPECT_EQ(pending.Response().Error, "The request was cancelled.");
    // Still the two entries from before, so "pending" was not called back.
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
