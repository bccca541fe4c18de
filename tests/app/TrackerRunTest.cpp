// The built game run headless against the local tracker (plain http on loopback): the SDK
// controller joins the game, introduces the install with "initialize", and a later run on the
// same data folder presents the same identity.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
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

    // Waits for the game to end, so its requests can be read afterwards without a race. Both calls
    // pass the same arguments, and only the data folder carries anything from one run to the next.
    const auto run = [&] {
        TestHelpers::Child game({std::string(PARRY_TEST_HELPERS_DIR) + "/parry", "--headless", "--autoplay", "--levels",
                                 "1", "--seed", "3", "--tracker", tracker.BaseUrl(), "--data-dir", data.string()});
        const int code = game.Wait();
        EXPECT_EQ(code, 0) << game.Err();
        EXPECT_NE(game.Out().find("summary levels=1 "), std::string::npos) << game.Out();
    };
    // The played level's progress follows; only the introductions matter here.
    const auto initializeRequests = [&] {
        // The tracker keeps what it received across runs, so this finds one request after the
        // first run and two after the second.
        std::vector<TestHelpers::StoredRequest> found;
        for (const auto& request : tracker.Requests())
            if (request.Path == "initialize") found.push_back(request);
        return found;
    };
    run();
    std::vector<TestHelpers::StoredRequest> requests = initializeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // A copy, because the vector is assigned again after the second run and a reference into it
    // would dangle.
    const TestHelpers::StoredRequest first = requests[0];
    EXPECT_EQ(first.Path, "initialize");
    EXPECT_EQ(first.Status, 200);
    // Empty here means that the request came without this header.
    EXPECT_EQ(first.TransferEncoding, "");
    EXPECT_EQ(first.Expect, "");
    EXPECT_EQ(Names(first),
              (std::vector<std::string>{"clientApiVersion", "secretKey", "gameId", "platform", "environment", "deviceId",
                                        "userAge", "lang", "deviceModel", "deviceOs", "clientVersion", "refSource",
                                        "adjustId"}))
        << "no advertiserId: this platform has none";
    // Field gives an optional, so a field that is absent compares unequal to the text and fails
    // the check as well.
    EXPECT_EQ(first.Field("clientApiVersion"), "1");
    EXPECT_EQ(first.Field("secretKey"), config.at("secretKey").get<std::string>()) << "the key comes from the config";
    EXPECT_EQ(first.Field("gameId"), std::to_string(config.at("gameId").get<int>()));
    EXPECT_EQ(first.Field("platform"), "0");
    EXPECT_EQ(first.Field("environment"), "3");
    EXPECT_EQ(first.Field("userAge"), "0");
    EXPECT_EQ(first.Field("refSource"), "NotIntegrated");
    // Has to stop the test when the id is absent, because the next line dereferences it.
    ASSERT_TRUE(first.Field("deviceId"));
    EXPECT_FALSE(first.Field("deviceId")->empty());

    run();
    requests = initializeRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The first id is known to be present, so this cannot pass by comparing two absent fields.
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
    // An empty text is found in every string, so the search for the secret below would fail
    // without saying why.
    ASSERT_FALSE(secret.empty());

    TestHelpers::Child game({std::string(PARRY_TEST_HELPERS_DIR) + "/parry", "--headless", "--autoplay", "--levels", "2",
                             "--seed", "5", "--sdk-log", "--tracker", tracker.BaseUrl(), "--data-dir", data.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    // Both streams are joined, so the secret is looked for wherever the game may have written it.
    const std::string everything = game.Out() + game.Err();
    // The SDK really logged (so the check below can fail): its requests and its identity.
    EXPECT_NE(everything.find("[CobGm] : Sending INITIALIZATION request"), std::string::npos) << everything;
    EXPECT_NE(everything.find("GameId: " + std::to_string(config.at("gameId").get<int>())), std::string::npos);
    EXPECT_NE(everything.find("Sending UpdatePlayerProgress request"), std::string::npos);
    EXPECT_EQ(everything.find(secret), std::string::npos) << "the secret key was written to the log";

    // The steps may be spread over several uploads, so the progress of all accepted ones is joined
    // and searched as one text. A request without the field adds nothing, and uploads that were
    // not answered with 200 do not count.
    std::string progress;
    for (const auto& request : tracker.Requests())
        if (request.Path == "updatePlayerProgress" && request.Status == 200) progress += request.Field("progress").value_or("");
    EXPECT_NE(progress.find(R"("stepName":"GameStart")"), std::string::npos) << progress;
    // The match depends on the exact JSON text: stepCount has to follow stepName directly, without
    // spaces.
    EXPECT_NE(progress.find(R"("stepName":"L001","stepCount":1)"), std::string::npos) << progress;
    EXPECT_NE(progress.find(R"("status":1)"), std::string::npos) << progress;
    std::error_code ec;
    fs::remove_all(data, ec);
}

}  // namespace
