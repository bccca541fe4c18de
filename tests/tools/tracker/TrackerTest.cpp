// The local tracker as a process: the answers of its endpoints, what it stores, its faults,
// its command line, and that it listens on loopback only.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "tests/helpers/ChildProcess.h"
#include "tests/tools/tracker/TrackerProcess.h"

using Engine::HttpClient;
using Engine::HttpForm;
using Engine::HttpRequest;
using TestHelpers::TrackerProcess;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// The defaults describe a request that got no answer: status 0 and a null Json. The status checks
// therefore fail on a lost connection without extra handling.
struct Reply {
    long Status = 0;
    nlohmann::json Json;
};

// Sends one form to a tracker endpoint and waits for the reply. The three shared fields go first
// and `extra` follows in the order given, which the comparison of stored fields below relies on.
// With `common` false they are left out, so a test can see them missed.
Reply Post(TrackerProcess& tracker, const std::string& endpoint, const Fields& extra, bool common = true) {
    HttpForm form;
    if (common) form.AddField("clientApiVersion", "1").AddField("secretKey", "key").AddField("gameId", 42);
    for (const auto& [name, value] : extra) form.AddField(name, value);
    HttpClient client;
    HttpRequest request = client.Post(tracker.Url(endpoint), form, {.TimeoutSeconds = 10});
    if (!TestHelpers::Await(client, request)) return {};
    // The last argument turns parse exceptions off: a body that is not JSON gives a discarded
    // value, and the checks in the test report it.
    return {request.Response().StatusCode, nlohmann::json::parse(request.Response().Body, nullptr, false)};
}

TEST(Tracker, InitializeAnswersWithTheEnvelope) {
    // A fixed server time lets the answer be compared exactly. "7:2" sets two values at once,
    // abTestId 7 and abTestGroup 2.
    TrackerProcess tracker({.Arguments = {"--ab-test", "7:2", "--quality-setting", "4", "--server-time-ms",
                                          "1700000000123", "--settings", R"({"idfaAuthorizationEnabled":false})"}});
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();

    const Reply first = Post(tracker, "initialize", {{"deviceId", "device-a"}, {"lang", "German"}});
    ASSERT_EQ(first.Status, 200);
    const nlohmann::json& json = first.Json;
    EXPECT_EQ(json["ServerReturnCode"], 0);
    ASSERT_TRUE(json["playerId"].is_number_integer()) << json;
    EXPECT_GT(json["playerId"].get<int64_t>(), 0);
    EXPECT_EQ(json["abTestId"], 7);
    EXPECT_EQ(json["abTestGroup"], 2);
    EXPECT_EQ(json["serverTime"], 1700000000123);
    EXPECT_EQ(json["qualitySetting"], 4);
    // Both settings travel as JSON text inside a string member.
    ASSERT_TRUE(json["gameSettings"].is_string()) << json;
    // The member is a string, so its content needs a second parse before single settings can be
    // read.
    const auto gameSettings = nlohmann::json::parse(json["gameSettings"].get<std::string>());
    EXPECT_EQ(gameSettings["trackProgress"], true);
    EXPECT_EQ(gameSettings["legacyMarketingEnabled"], true);
    ASSERT_TRUE(json["settings"].is_string()) << json;
    // Compared as text and not as parsed JSON, so the configured string must come back character
    // for character.
    EXPECT_EQ(json["settings"], R"({"idfaAuthorizationEnabled":false})");

    // The same device without "lang" this time: the id has to depend on deviceId and not on the
    // rest of the form.
    EXPECT_EQ(Post(tracker, "initialize", {{"deviceId", "device-a"}}).Json["playerId"], json["playerId"])
        << "a device keeps its player id";
    EXPECT_NE(Post(tracker, "initialize", {{"deviceId", "device-b"}}).Json["playerId"], json["playerId"]);

    // Changed at run time: the defaults again, a text quality setting, the clock's time.
    ASSERT_TRUE(
        tracker.Admin("/admin/config", {{"ab_test", ""}, {"quality_setting", "high"}, {"server_time_ms", "0"}}));
    // The same process answers with the new configuration, with no restart in between. An empty
    // ab_test removes the member altogether, so absence is checked and not null.
    const nlohmann::json later = Post(tracker, "initialize", {{"deviceId", "device-a"}}).Json;
    EXPECT_FALSE(later.contains("abTestId"));
    EXPECT_EQ(later["qualitySetting"], "high");
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The reply is older than `now` by the time the request took, hence the tolerance of 60000 ms,
    // one minute. EXPECT_NEAR works on doubles, which hold millisecond times of this size exactly.
    EXPECT_NEAR(static_cast<double>(later["serverTime"].get<int64_t>()), static_cast<double>(now), 60000.0);
}

TEST(Tracker, EveryEndpointAnswersAndStoresWhatItGot) {
    TrackerProcess tracker;
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    struct Case {
        const char* Endpoint;
        Fields Extra;
    };
    // The order of the fields matters: the loop drops the last one and expects its name in the
    // error. The order of the cases matters too, since the stored requests are checked by position
    // and cases[1] is read again there.
    const std::vector<Case> cases = {
        {"initialize", {{"deviceId", "d"}}},
        {"updatePlayerProgress",
         {{"playerId", "1"}, {"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":35,"status":1}])"}}},
        {"updateSession", {{"playerId", "1"}, {"duration", "96"}, {"rewardedWatched", "0"}}},
        {"updatePlayerPushAttributes", {{"playerId", "1"}, {"pushToken", "token"}}},
        {"updatePlayerAbTestAttributes", {{"playerId", "1"}, {"abTestId", "7"}, {"abTestGroup", "2"}}},
        {"updatePlayerAdvertiserId", {{"playerId", "1"}, {"advertiserId", "6b0c53a2"}}},
        {"performance",
         {{"deviceModel", "m"}, {"deviceOs", "o"}, {"qualitySetting", "6"}, {"initialFps", "30"}, {"finalFps", "58"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Endpoint);
        // Each case sends two requests, the complete one and then the refused one, so case i is
        // stored at positions 2i and 2i + 1.
        const Reply ok = Post(tracker, c.Endpoint, c.Extra);
        EXPECT_EQ(ok.Status, 200);
        EXPECT_EQ(ok.Json["ServerReturnCode"], 0) << ok.Json;
        // Without its last field, the request is refused by the envelope, naming the field.
        Fields missing = c.Extra;
        // For updateSession this removes rewardedWatched, so that duration becomes the last field
        // and is the one found missing.
        if (std::string(c.Endpoint) == "updateSession") missing.pop_back();  // the counters are optional
        // The name is copied before pop_back destroys the element it belongs to.
        const std::string needed = missing.back().first;
        missing.pop_back();
        const Reply refused = Post(tracker, c.Endpoint, missing);
        EXPECT_EQ(refused.Json["ServerReturnCode"], 1) << refused.Json;
        EXPECT_EQ(refused.Json["error"], "missing field " + needed);
    }
    // The endpoint's own fields are all there, so the error can only come from the shared ones,
    // and it names the first of them.
    EXPECT_EQ(Post(tracker, "updateSession", {{"playerId", "1"}, {"duration", "5"}}, false).Json["error"],
              "missing field clientApiVersion");
    // The field is present but its JSON is cut short, which gives a different error from a missing
    // field.
    EXPECT_EQ(Post(tracker, "updatePlayerProgress", {{"playerId", "1"}, {"progress", "[{"}}).Json["error"],
              "progress must be a JSON array");
    const Reply unknown = Post(tracker, "noSuchEndpoint", {});
    EXPECT_EQ(unknown.Status, 404);
    EXPECT_EQ(unknown.Json["ServerReturnCode"], -1);

    const auto stored = tracker.Requests();
    // Seven cases with two requests each, plus the three single requests above: 17. Refused and
    // unknown requests are stored like the accepted ones.
    ASSERT_EQ(stored.size(), 2 * cases.size() + 3);
    EXPECT_EQ(stored[0].Path, "initialize");
    EXPECT_EQ(stored[0].Status, 200);
    // Positions 0 and 1 belong to "initialize", so 2 is the complete request of the second case.
    EXPECT_EQ(stored[2].Path, "updatePlayerProgress");
    // Fields are stored in the order sent and as text: the number 42 comes back as "42", and the
    // progress JSON is unchanged.
    EXPECT_EQ(stored[2].Fields,
              (std::vector<std::pair<std::string, std::string>>{{"clientApiVersion", "1"},
                                                                {"secretKey", "key"},
                                                                {"gameId", "42"},
                                                                {"playerId", "1"},
                                                                {"progress", cases[1].Extra[1].second}}));
    EXPECT_EQ(stored.back().Path, "noSuchEndpoint");
    EXPECT_EQ(stored.back().Status, 404);
    EXPECT_EQ(stored.back().Time.size(), 24u) << stored.back().Time;  // 2025-01-31T12:34:56.789Z
}

TEST(Tracker, FaultsApplyToTheirEndpointForTheirCount) {
    // This fault has no count and so lasts until it is cleared, while the one added below through
    // the admin endpoint is used up by one request.
    TrackerProcess tracker({.Arguments = {"--fault-path", "performance", "--status", "503"}});
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    ASSERT_TRUE(
        tracker.Admin("/admin/fault", {{"fault_path", "updateSession"}, {"return_code", "-1"}, {"fault_count", "1"}}));
    // The 503 answers further down also show that the refused setting left the existing faults in
    // place.
    EXPECT_FALSE(tracker.Admin("/admin/fault", {{"fault", "explode"}})) << "a bad setting is refused";

    const Fields session = {{"playerId", "1"}, {"duration", "5"}};
    EXPECT_EQ(Post(tracker, "updateSession", session).Json["ServerReturnCode"], -1);
    EXPECT_EQ(Post(tracker, "updateSession", session).Json["ServerReturnCode"], 0) << "the fault was for one request";
    EXPECT_EQ(Post(tracker, "initialize", {{"deviceId", "d"}}).Status, 200) << "other endpoints are untouched";
    const Fields performance = {
        {"deviceModel", "m"}, {"deviceOs", "o"}, {"qualitySetting", "6"}, {"initialFps", "30"}, {"finalFps", "58"}};
    EXPECT_EQ(Post(tracker, "performance", performance).Status, 503);
    EXPECT_EQ(Post(tracker, "performance", performance).Status, 503) << "the command line's fault stays";
    // Clearing removes faults from the command line as well as those added at run time.
    ASSERT_TRUE(tracker.Admin("/admin/clear-faults", {}));
    EXPECT_EQ(Post(tracker, "performance", performance).Status, 200);

    const auto stored = tracker.Requests();
    // Two updateSession, one initialize and three performance requests. The calls to the admin
    // endpoints are not stored, or the count would be higher.
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[0].Fault, "return code -1");
    // The second updateSession came after the single-use fault was spent, so its record names
    // none.
    EXPECT_EQ(stored[1].Fault, "");
    EXPECT_EQ(stored[3].Fault, "status 503");
    EXPECT_EQ(stored[3].Status, 503);
}

// Sends `head` (request line and headers, no body) on a fresh connection and returns what the
// tracker answered until it closed the connection (empty when it could not connect).
std::string RawExchange(const TrackerProcess& tracker, const std::string& head) {
    const std::string origin = tracker.Origin();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(origin.substr(origin.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    timeval timeout{.tv_sec = 30, .tv_usec = 0};  // a hung tracker fails the test instead of blocking it
    // The limit holds for each recv, not for the whole exchange. When it runs out recv returns -1,
    // the loop ends, and the text received so far is returned.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test program.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        char buffer[4096];
        // One recv may return any part of the answer, so the pieces are joined until 0 (closed by
        // the tracker) or -1 (error or timeout).
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// `curl -X POST URL`, as the README shows it, sends neither Content-Length nor a body: such a
// request has an empty body and is answered at once (the server library would otherwise wait
// for a body until its read timeout and answer 400).
TEST(Tracker, APostWithoutABodyIsAnsweredAsAnEmptyForm) {
    // The fault is there so that the bodiless clear request has a visible effect: -1 before it and
    // 0 after it.
    TrackerProcess tracker({.Arguments = {"--fault-path", "updateSession", "--return-code", "-1"}});
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const Fields session = {{"playerId", "1"}, {"duration", "5"}};
    ASSERT_EQ(Post(tracker, "updateSession", session).Json["ServerReturnCode"], -1);

    // "Connection: close" makes the server end the connection after its answer, which is what
    // RawExchange waits for. The empty line ends the headers, and nothing follows it.
    const auto request = [](const std::string& path) {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    };
    const std::string cleared = RawExchange(tracker, request("/admin/clear-faults"));
    // rfind with position 0 can only match at the start, so this checks that the answer begins
    // with the status line.
    EXPECT_EQ(cleared.rfind("HTTP/1.1 200", 0), 0u) << cleared;
    EXPECT_NE(cleared.find(R"({"ok":true})"), std::string::npos) << cleared;
    EXPECT_EQ(Post(tracker, "updateSession", session).Json["ServerReturnCode"], 0) << "the fault is cleared";

    // An endpoint gets an empty form: refused by the envelope, naming the first field it needs.
    const std::string refused = RawExchange(tracker, request("/tracker/updateSession"));
    // The refusal is in the body; the HTTP status stays 200.
    EXPECT_EQ(refused.rfind("HTTP/1.1 200", 0), 0u) << refused;
    EXPECT_NE(refused.find("missing field clientApiVersion"), std::string::npos) << refused;
    const auto stored = tracker.Requests();
    // The two updateSession forms sent with Post and the raw one; the raw clear request is not
    // counted, being an admin call.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].Path, "updateSession");
    EXPECT_EQ(stored[2].Body, "");
}

TEST(Tracker, ListensOnLoopbackOnlyByDefault) {
    TrackerProcess tracker;
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const std::string origin = tracker.Origin();
    const int port = std::stoi(origin.substr(origin.rfind(':') + 1));
    // The kernel's own table of listening sockets: local address 127.0.0.1 (0100007F), state 0A.
    std::ifstream table("/proc/net/tcp");
    std::string line, found;
    char portHex[8];
    // The table prints ports as four uppercase hexadecimal digits, so port 8080 appears as 1F90.
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // Only listening sockets count, since open connections show the same local port. The
        // table's heading line has "st" in the state column and is skipped, and the size check
        // keeps substr within the text.
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == portHex) found = local;
    }
    // A socket open to every interface would show 00000000 as its address, and one that is not
    // listening leaves `found` empty. Both fail here.
    EXPECT_EQ(found, std::string("0100007F:") + portHex);
}

// Runs the program once per case and expects it to end by itself: with 2 when the arguments are
// wrong, and with 1 when they are well formed but a file they name cannot be used.
TEST(Tracker, RefusesABadCommandLineOrCertificate) {
    const std::string program = std::string(PARRY_TEST_HELPERS_DIR) + "/parry_tracker";
    const std::string folder = TestHelpers::MakeTempFolder("parry-tracker-args");
    const std::string db = folder + "/t.db";
    struct Case {
        std::vector<std::string> Arguments;
        int Exit;
        const char* ErrorContains;
    };
    // Each case has one mistake, so the expected message is clear. Port 70000 is above the highest
    // TCP port, 65535, and the case with exit code 1 for certificates passes the database path as
    // certificate and key.
    const std::vector<Case> cases = {
        {{"--db", db}, 2, "--port is required"},
        {{"--port", "0"}, 2, "--db is required"},
        {{"--port", "70000", "--db", db}, 2, "--port must be a number"},
        {{"--port", "0", "--db", db, "--cert", "/nonexistent.pem"}, 2, "--cert and --key go together"},
        {{"--port", "0", "--db", db, "--fault", "explode"}, 2, "fault must be one of"},
        {{"--port", "0", "--db", db, "--cert", db, "--key", db}, 1, "cannot use the certificate"},
        {{"--port", "0", "--db", folder + "/missing/t.db"}, 1, "cannot open the database"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        TestHelpers::Child child(argv);
        EXPECT_EQ(child.Wait(), c.Exit) << c.ErrorContains;
        EXPECT_NE(child.Err().find(c.ErrorContains), std::string::npos) << child.Err();
    }
    // With an error_code, a failed cleanup does not throw and so does not change the result of the
    // test.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
