// The analytics SDK stand-in: asynchronous start-up, and app events visible in memory and in
// the data folder's JSON lines.

#include "engine/device/AnalyticsSdk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Runtime.h"

using Engine::AnalyticsSdk;

namespace {

// Each test's own runtime holds the stand-in's state, fresh for the test.
class AnalyticsSdkTest : public ::testing::Test {
protected:
    // The error_code overload keeps a failed removal from throwing. A test that never asked for a
    // folder leaves the path empty, and nothing is removed.
    void TearDown() override {
        std::error_code ec;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
    }
    std::filesystem::path Folder() {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/parry-analytics-XXXXXX";
        if (mkdtemp(pattern)) _folder = pattern;
        return _folder / "data";  // missing: the stand-in makes it
    }

    // GoogleTest builds a new fixture object for each test, and with it a new runtime.
    Engine::Runtime runtime;

private:
    // The temporary parent folder, not the "data" folder inside it, so that teardown removes both.
    std::filesystem::path _folder;
};

TEST_F(AnalyticsSdkTest, StartUpCompletesOnALaterPoll) {
    std::vector<std::string> calls;
    // Init only starts the work; the callback runs from Poll. The nested Init must wait for the
    // following poll, so the first one yields a single entry.
    AnalyticsSdk::Init([&] {
        calls.push_back(AnalyticsSdk::IsInitialized() ? "initialized" : "failed");
        AnalyticsSdk::Init([&] { calls.push_back("again"); });  // begun during a poll: the next one
    });
    EXPECT_FALSE(AnalyticsSdk::IsInitialized());
    EXPECT_TRUE(calls.empty());
    AnalyticsSdk::Poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"initialized"}));
    AnalyticsSdk::Poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"initialized", "again"}));

    Engine::Runtime next;  // the newest runtime is current: a stand-in that has not started
    calls.clear();
    // A failed start still calls the callback, which learns the outcome from IsInitialized.
    AnalyticsSdk::SetInitFails(true);
    AnalyticsSdk::Init([&] { calls.push_back(AnalyticsSdk::IsInitialized() ? "initialized" : "failed"); });
    AnalyticsSdk::Poll();
    EXPECT_EQ(calls, (std::vector<std::string>{"failed"}));
}

TEST_F(AnalyticsSdkTest, RecordsEventsInMemoryAndAsJsonLinesInTheDataFolder) {
    std::vector<bool> shown;
    // The second callback is told whether the game is shown, the opposite of the argument to
    // SimulateOwnInterface: true and then false arrive as false and then true.
    AnalyticsSdk::Init([] {}, [&](bool isGameShown) { shown.push_back(isGameShown); });
    AnalyticsSdk::Poll();
    AnalyticsSdk::SetEventLogFolder(Folder());
    // Logged before ActivateApp and the next event after it, so the two records differ in their
    // activated flag.
    AnalyticsSdk::LogAppEvent("FB_FirstOpen");
    AnalyticsSdk::SetAdvertiserTrackingEnabled(false);
    AnalyticsSdk::ActivateApp();
    AnalyticsSdk::LogAppEvent("LevelDone", 1.5f,
                              {{"level", int64_t{3}}, {"name", std::string("Meadow & ö")}, {"won", true}});
    AnalyticsSdk::SimulateOwnInterface(true);
    AnalyticsSdk::SimulateOwnInterface(false);

    // Activation is counted separately and adds no event, so two LogAppEvent calls give two
    // entries.
    ASSERT_EQ(AnalyticsSdk::Events().size(), 2u);
    EXPECT_EQ(AnalyticsSdk::Events()[0].Name, "FB_FirstOpen");
    EXPECT_FALSE(AnalyticsSdk::Events()[0].Activated);
    EXPECT_FALSE(AnalyticsSdk::Events()[0].ValueToSum.has_value());
    EXPECT_TRUE(AnalyticsSdk::Events()[1].Activated);
    EXPECT_EQ(AnalyticsSdk::Events()[1].ValueToSum, 1.5f);
    EXPECT_EQ(AnalyticsSdk::AdvertiserTrackingEnabled(), false);
    EXPECT_EQ(AnalyticsSdk::ActivationCount(), 1);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));

    std::ifstream in(AnalyticsSdk::EventLogFile());
    std::vector<nlohmann::json> lines;
    // parse throws on malformed text, so each line must be a complete JSON document by itself.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "FB_FirstOpen");
    EXPECT_EQ(lines[0]["activated"], false);
    // Absent values leave their key out altogether instead of writing null.
    EXPECT_FALSE(lines[0].contains("valueToSum"));
    EXPECT_FALSE(lines[0].contains("parameters"));
    // 1.5 is exact in binary, so the float survives the trip through text and compares equal to
    // the double.
    EXPECT_EQ(lines[1]["valueToSum"], 1.5);
    EXPECT_EQ(lines[1]["parameters"], (nlohmann::json{{"level", 3}, {"name", "Meadow & ö"}, {"won", true}}));
    // Ten characters of date, a T, twelve of time with milliseconds and a Z make 24.
    EXPECT_EQ(lines[1]["time"].get<std::string>().size(), 24u);  // 2025-01-31T12:34:56.789Z
}

}  // namespace
