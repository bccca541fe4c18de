// The built game run headless against the local tracker (plain http on loopback): the SDK
// controller joins the game, introduces the install with "initialize", and a later run on the
// same data folder presents the same identity.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "tests/helpers/ChildProcess.h"
#include "tests/tools/tracker/TrackerProcess.h"

namespace {

namespace fs = std::filesystem;

// With exceptions turned off, a missing or malformed file gives a discarded value. That is not an
// object, so the is_object check in each test reports it.
nlohmann::json SdkConfig() {
    std::ifstream in(fs::path(PARRY_ASSETS_DIR) / "Config" / "Sdk.json");
    return nlohmann::json::parse(in, nullptr, false);
}

// Seconds since 1970 of a tracker's "2027-01-04T13:49:37.123Z".
std::optional<double> UtcSeconds(const std::string& time) {
    std::tm parts{};
    int milliseconds = 0;
    if (std::sscanf(time.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &milliseconds) != 7)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<double>(timegm(&parts)) + milliseconds / 1000.0;
}

// When the tracker received each request to `endpoint`, in seconds since 1970.
std::vector<double> ArrivalTimes(const TestHelpers::TrackerProcess& tracker, const std::string& endpoint) {
    std::vector<double> times;
    for (const auto& request : tracker.Requests())
        if (request.Path == endpoint)
            if (const auto at = UtcSeconds(request.Time)) times.push_back(*at);
    return times;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the order and any repeated names, so comparing with a full list also catches an extra,
// missing or moved field.
std::vector<std::string> Names(const TestHelpers::StoredRequest& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.Fields) names.push_back(name);
    return names;
}

TEST(TrackerRun, AHeadlessRunSendsInitializeWithItsFieldsInOrder) {
    TestHelpers::TrackerProcess tracker;
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const fs::path data = TestHelpers::MakeTempFolder("parry-run-tracker");
    const nlohmann::json config = SdkConfig();
    ASSERT_TRUE(config.is_object());

    const auto run = [&] {
        TestHelpers::Child game({std::string(PARRY_TEST_HELPERS_DIR) + "/parry", "--headless", "--autoplay", "--levels",
                                 "1", "--seed", "3", "--tracker", tracker.BaseUrl(), "--data-dir", data.string()});
        const int code = game.Wait();
        EXPECT_EQ(code, 0) << game.Err();
        EXPECT_NE(game.Out().find("summary levels=1 "), std::string::npos) << game.Out();
    };
    // The played level's progress follows; only the introductions matter here.
    const auto initializeRequests = [&] {
        std::vector<TestHelpers::StoredRequest> found;
        for (const auto& request : tracker.Requests())
            if (request.Path == "initialize") found.push_back(request);
        return found;
    };
    run();
    std::vector<TestHelpers::StoredRequest> requests = initializeRequests();
    ASSERT_EQ(requests.size(), 1u);
    const TestHelpers::StoredRequest first = requests[0];
    EXPECT_EQ(first.Path, "initialize");
    EXPECT_EQ(first.Status, 200);
    EXPECT_EQ(first.TransferEncoding, "");
    EXPECT_EQ(first.Expect, "");
    EXPECT_EQ(Names(first), (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "platform",
                                                      "environment", "deviceId", "userAge", "lang", "deviceModel",
                                                      "deviceOs", "clientVersion", "refSource", "adjustId"}))
        << "no advertiserId: this platform has none";
    EXPECT_EQ(first.Field("clientApiVersion"), "1");
    EXPECT_EQ(first.Field("secretKey"), config.at("secretKey").get<std::string>()) << "the key comes from the config";
    EXPECT_EQ(first.Field("gameId"), std::to_string(config.at("gameId").get<int>()));
    EXPECT_EQ(first.Field("platform"), "0");
    EXPECT_EQ(first.Field("environment"), "3");
    EXPECT_EQ(first.Field("userAge"), "0");
    EXPECT_EQ(first.Field("refSource"), "NotIntegrated");
    ASSERT_TRUE(first.Field("deviceId"));
    EXPECT_FALSE(first.Field("deviceId")->empty());

    run();
    requests = initializeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Field("deviceId"), first.Field("deviceId")) << "the install keeps its id";
    std::error_code ec;
    fs::remove_all(data, ec);
}

// A whole run with every SDK log line printed: the game introduces itself, uploads the start
// step and the first level's result, and the secret key is in none of what it wrote.
TEST(TrackerRun, AFullRunUploadsItsProgressAndNeverLogsTheSecretKey) {
    TestHelpers::TrackerProcess tracker;
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const fs::path data = TestHelpers::MakeTempFolder("parry-run-secret");
    const nlohmann::json config = SdkConfig();
    ASSERT_TRUE(config.is_object());
    const std::string secret = config.at("secretKey").get<std::string>();
    ASSERT_FALSE(secret.empty());

    TestHelpers::Child game({std::string(PARRY_TEST_HELPERS_DIR) + "/parry", "--headless", "--autoplay", "--levels",
                             "2", "--seed", "5", "--sdk-log", "--tracker", tracker.BaseUrl(), "--data-dir",
                             data.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string everything = game.Out() + game.Err();
    // The SDK really logged (so the check below can fail): its requests and its identity.
    EXPECT_NE(everything.find("[CobGm] : Sending INITIALIZATION request"), std::string::npos) << everything;
    EXPECT_NE(everything.find("GameId: " + std::to_string(config.at("gameId").get<int>())), std::string::npos);
    EXPECT_NE(everything.find("Sending UpdatePlayerProgress request"), std::string::npos);
    EXPECT_EQ(everything.find(secret), std::string::npos) << "the secret key was written to the log";

    std::string progress;
    for (const auto& request : tracker.Requests())
        if (request.Path == "updatePlayerProgress" && request.Status == 200)
            progress += request.Field("progress").value_or("");
    EXPECT_NE(progress.find(R"("stepName":"GameStart")"), std::string::npos) << progress;
    EXPECT_NE(progress.find(R"("stepName":"L001","stepCount":1)"), std::string::npos) << progress;
    EXPECT_NE(progress.find(R"("status":1)"), std::string::npos) << progress;
    std::error_code ec;
    fs::remove_all(data, ec);
}

// A headless run against a tracker that is slow, hanging or failing waits for it in wall time,
// as a phone would, and then plays: the tracker sees the same requests, at the same rhythm.
struct SlowTrackerCase {
    const char* Name;
    std::vector<std::string> Fault;  // the tracker's command line
    double MinSecondsToFirstLevel;  // wall time before the first level may start
    // The first attempt timed out, so the retry 10 s later joins in if the run lasts 15 s.
    bool RetryMayFollow;
};

void PrintTo(const SlowTrackerCase& c, std::ostream* out) { *out << c.Name; }

// The "stepDuration" of the uploaded step `name`, in seconds; none when it was not uploaded.
std::optional<double> StepDuration(const TestHelpers::TrackerProcess& tracker, const std::string& name) {
    for (const auto& request : tracker.Requests()) {
        if (request.Path != "updatePlayerProgress") continue;
        const nlohmann::json records = nlohmann::json::parse(request.Field("progress").value_or(""), nullptr, false);
        if (!records.is_array()) continue;
        for (const auto& record : records)
            if (record.value("stepName", "") == name && record.contains("stepDuration"))
                return record["stepDuration"].get<double>();
    }
    return std::nullopt;
}

class SlowTrackerRun : public ::testing::TestWithParam<SlowTrackerCase> {};

TEST_P(SlowTrackerRun, TheGameWaitsInWallTimeThenPlaysItsLevels) {
    const SlowTrackerCase& c = GetParam();
    TestHelpers::TrackerProcess tracker({.Arguments = c.Fault});
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const fs::path data = TestHelpers::MakeTempFolder("parry-run-slow");
    const auto launched = std::chrono::steady_clock::now();
    TestHelpers::Child game({std::string(PARRY_TEST_HELPERS_DIR) + "/parry", "--headless", "--autoplay", "--levels",
                             "2", "--seed", "4", "--tracker", tracker.BaseUrl(), "--data-dir", data.string()});
    const std::string first = game.ReadLine(60000);
    const double firstLevelAt = SecondsSince(launched);
    // A long wait is spent asleep, not spinning frames: well under one core for the whole start.
    if (c.MinSecondsToFirstLevel >= 5.0) {
        const double cpu = game.CpuSeconds();
        EXPECT_GE(cpu, 0.0);
        EXPECT_LT(cpu, 0.6 * firstLevelAt) << "processor seconds in " << firstLevelAt << " s of waiting";
    }
    EXPECT_NE(first.find("level 1 (Meadow) started"), std::string::npos) << first;
    EXPECT_GE(firstLevelAt, c.MinSecondsToFirstLevel) << "the game started before the tracker answered or timed out";
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Out().find("summary levels=2 "), std::string::npos) << game.Out();
    const std::vector<TestHelpers::StoredRequest> requests = tracker.Requests();
    size_t attempts = 0;
    std::optional<int> firstStatus;
    for (const auto& request : requests) {
        if (request.Path != "initialize") continue;
        if (++attempts == 1) firstStatus = request.Status;
    }
    if (!c.RetryMayFollow || SecondsSince(launched) < 15.0) {
        EXPECT_EQ(attempts, 1u);
    }
    EXPECT_GE(attempts, 1u);
    EXPECT_EQ(firstStatus, 200);
    // The start step lasted the wait on the wall clock, not simulated time spun meanwhile (after
    // a timeout the records wait in the store for a player id, so only the answered run uploads).
    if (!c.RetryMayFollow) {
        const std::optional<double> gameStart = StepDuration(tracker, "GameStart");
        ASSERT_TRUE(gameStart);
        EXPECT_GE(*gameStart, c.MinSecondsToFirstLevel - 1.0);
        EXPECT_LE(*gameStart, firstLevelAt + 1.0);
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Trackers, SlowTrackerRun,
    ::testing::Values(
        // Answered after a second: taken on the first attempt (its limit is 5 s).
        SlowTrackerCase{"AnswersAfterOneSecond", {"--fault-path", "initialize", "--delay-ms", "1000"}, 1.0, false},
        // Never answered in time: given up after 5 s; the game starts on its fallbacks.
        SlowTrackerCase{
            "Hangs", {"--fault-path", "initialize", "--delay-ms", "60000", "--fault-count", "1"}, 5.0, true}),
    [](const ::testing::TestParamInfo<SlowTrackerCase>& info) { return std::string(info.param.Name); });

// A tracker that fails every "initialize" sees one attempt per 10 s of wall time while the game
// plays on, however fast a headless run simulates its frames.
TEST(TrackerRun, AFailingTrackerSeesOneAttemptPerTenSecondsOfWallTime) {
    TestHelpers::TrackerProcess tracker({.Arguments = {"--fault-path", "initialize", "--status", "500"}});
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const fs::path data = TestHelpers::MakeTempFolder("parry-run-failing");
    TestHelpers::Child game({std::string(PARRY_TEST_HELPERS_DIR) + "/parry", "--headless", "--autoplay", "--levels",
                             "100000", "--seed", "6", "--tracker", tracker.BaseUrl(), "--data-dir", data.string()});
    EXPECT_NE(game.ReadLine(60000).find("started"), std::string::npos);
    const auto playing = std::chrono::steady_clock::now();
    while (SecondsSince(playing) < 21.0 && ArrivalTimes(tracker, "initialize").size() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    game.Terminate();
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::vector<double> attempts = ArrivalTimes(tracker, "initialize");
    ASSERT_EQ(attempts.size(), 3u) << game.Out();
    for (size_t i = 1; i < attempts.size(); ++i)
        EXPECT_NEAR(attempts[i] - attempts[i - 1], 10.0, 0.5) << "attempt " << i;
    EXPECT_NE(game.Out().find("won in"), std::string::npos) << "levels were played meanwhile";
    std::error_code ec;
    fs::remove_all(data, ec);
}

}  // namespace
