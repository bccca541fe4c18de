// Reporting against the local tracker over loopback TLS: session reports at pauses, the
// advertising id, the push token and A/B attributes, as the tracker stored them.

#include "sdk/gm/CobGmReporting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Excerpt.h"
#include "engine/core/WallClock.h"
#include "engine/net/HttpClient.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "tests/sdk/gm/ProgressFixture.h"

using namespace CobaltGM;
using CobaltUtils::AdFormat;
using Engine::LogSeverity;

namespace {

// Drives the reporting service through a live CobGm and judges it by the forms that a local
// tracker process has stored. A test starts the tracker, often with a fault limited to its first
// answer on one path, makes a CobGm, initializes it, and then runs frames until the expected
// request or flag appears. Reporting() follows a static pointer, so the tests make a CobGm before
// calling it. Pauses are raised directly on the controller's event, and the time between them is
// simulated by frames.
class ReportingTest : public TestHelpers::GmTrackerTest {
protected:
    CobGmReporting& Reporting() { return *CobGm::Reporting; }
    static void Pause(bool paused) { CobGmControllerBase::PauseStateChanged.Raise(paused); }
};

// The same session runs once with legacy marketing on and once with it off. The timing rules are
// shared; what changes is how watched ads are written, as three counters or as one JSON list.
TEST_F(ReportingTest, EachPauseReportsTheSessionSinceInitializationOrTheLastResume) {
    struct Case {
        bool Legacy;
        std::vector<std::pair<std::string, std::string>> Ads;  // the fields after "duration"
    };
    // Both cases describe the same two banners and one interstitial. The list has one record per
    // format, in the order in which they were first seen, and calls the interstitial "Fullscreen".
    const Case cases[] = {
        {true, {{"rewardedWatched", "0"}, {"interstitialWatched", "1"}, {"bannerWatched", "2"}}},
        {false,
         {{"impressionData", R"({"impressionDataList":[{"n":"NaN","g":"","f":"Banner","c":2,"r":0.0,"v":""},)"
                             R"({"n":"NaN","g":"","f":"Fullscreen","c":1,"r":0.0,"v":""}]})"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Legacy);
        // Fixture setup is run by hand to give each case a fresh SDK. The test framework has
        // already set up once before the loop and tears down once after it, so the calls stay
        // paired.
        TearDown();
        log.Clear();
        SetUp();
        StartTracker({"--game-settings", c.Legacy ? R"({"legacyMarketingEnabled":true})" : "{}"});
        CobGm gm(GameSettings{});
        Pause(true);  // before initialization: not observed
        Initialize();
        EXPECT_FALSE(log.Contains(LogSeverity::Error, "[CobGm] : Cobalt GM is NOT initialized yet!"));
        Reporting().SaveAdWatched(AdFormat::Banner);
        Reporting().SaveAdWatched(AdFormat::Interstitial);
        Reporting().SaveAdWatched(AdFormat::Banner);
        // Duration is rounded to whole seconds, and 95.5 lies halfway between 95 and 96, so the
        // even 96 is reported.
        RunFor(95.5);
        Pause(true);
        ASSERT_TRUE(RunUntil([&] { return Requests("updateSession").size() == 1; }));
        // Fields are compared as an ordered list, so the ad fields have to be appended after the
        // duration.
        auto fields = Form({{"duration", "96"}});
        fields.insert(fields.end(), c.Ads.begin(), c.Ads.end());
        EXPECT_EQ(Requests("updateSession")[0].Fields, fields);
        // A report empties both the counters and the impression list, so these ads are not counted
        // again.
        EXPECT_EQ(Reporting().BannerCount(), 0);
        EXPECT_TRUE(Reporting().Impressions().empty());

        // Within half a second of a resume: nothing is sent and the ads wait for the next report.
        RunFor(30.0);
        // A resume starts the session clock anew, so the 30 s spent paused are not part of any
        // report.
        Pause(false);
        Reporting().SaveAdWatched(AdFormat::RewardedVideo);
        // 0.25 s rounds to 0, which is below the smallest duration that is reported.
        RunFor(0.25);
        Pause(true);
        EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] : Duration can NOT be lower than 1!"));
        EXPECT_EQ(Reporting().RewardedCount(), 1);
        Pause(false);
        // The clock started again at the resume just above. Had it kept the earlier 0.25 s, the
        // total of 94.75 would round to 95 and not to the 94 expected below.
        RunFor(94.5);
        Pause(true);
        ASSERT_TRUE(RunUntil([&] { return Requests("updateSession").size() == 2; }));
        const auto second = Requests("updateSession")[1];
        EXPECT_EQ(second.Field("duration"), "94") << "halves round to the even neighbour";
        if (c.Legacy) {
            EXPECT_EQ(second.Field("rewardedWatched"), "1");
        } else {
            EXPECT_EQ(second.Field("impressionData"),
                      R"({"impressionDataList":[{"n":"NaN","g":"","f":"Rewarded Video","c":1,"r":0.0,"v":""}]})");
        }
        // One request for each of the two long sessions; the short one between them added none.
        EXPECT_EQ(Requests("updateSession").size(), 2u);
        EXPECT_EQ(second.TransferEncoding, "");
        EXPECT_EQ(second.Expect, "");
        ExpectSecretKeyNeverLogged();
    }
}

// Works on a service of its own, with no tracker and no CobGm, because merging happens in memory.
TEST_F(ReportingTest, ImpressionsOfOneNetworkAndFormatAddUp) {
    CobGmReporting reporting;
    // Records are keyed by network and format, here "net_Banner", so the differing second texts
    // "g1" and "g2" do not keep the two apart. Watch counts add up to 2 + 3 = 5 and revenue to
    // 0.25 + 0.5 = 0.75.
    reporting.SaveAdWatched(CobGmReporting::ImpressionData("net", "g1", "Banner", 2, 0.25f, "5.1"));
    reporting.SaveAdWatched(CobGmReporting::ImpressionData("net", "g2", "Banner", 3, 0.5f, "9"));
    reporting.SaveAdWatched(AdFormat::Native);
    ASSERT_EQ(reporting.Impressions().size(), 2u);
    const auto& [key, merged] = reporting.Impressions()[0];
    EXPECT_EQ(key, "net_Banner");
    EXPECT_EQ(merged.WatchCount(), 5);
    EXPECT_FLOAT_EQ(merged.AdRevenue(), 0.75f);
    EXPECT_EQ(merged.AdGroupType(), "g1") << "the first record's texts stay";
    EXPECT_EQ(reporting.Impressions()[1].first, "NaN_") << "a format that counts nothing";
    // Records passed as ImpressionData leave the per-format counters alone: the five banner views
    // merged above do not show in BannerCount.
    EXPECT_EQ(reporting.BannerCount() + reporting.InterstitialCount() + reporting.RewardedCount(), 0);
}

// The tracker refuses the first request on this path with a 503 and accepts the next, so one
// refusal and one success are seen in turn.
TEST_F(ReportingTest, TheAdvertisingIdIsSentOnceAndRetriedUntilTheTrackerTakesIt) {
    StartTracker({"--fault-path", "updatePlayerAdvertiserId", "--fault-count", "1", "--status", "503"});
    CobGm gm(GameSettings{});
    Initialize();
    for (const char* withheld : {"", "00000000-0000-0000-0000-000000000000"}) {
        config->AdvertisingId = withheld;
        Reporting().UpdatePlayerAdvertisingId();
        // Gives a request sent by mistake the time to reach the tracker before the check below.
        RunFor(0.5);
    }
    EXPECT_TRUE(Requests("updatePlayerAdvertiserId").empty()) << "no id, or the all-zero one, is never sent";

    config->AdvertisingId = "ad-7";
    Reporting().UpdatePlayerAdvertisingId();
    ASSERT_TRUE(RunUntil([&] {
        return log.Contains(LogSeverity::Error, "[CobGm] : Player Advertising Id could NOT be updated! Retrying...");
    }));
    // The flag follows the tracker's acceptance, not the sending, so it is still false after the
    // refused request.
    EXPECT_FALSE(config->IsAdvertisingIdUpdated());
    // Nine seconds bring no second request, which shows that the retry is held back and not sent
    // at once.
    RunFor(9.0);
    EXPECT_EQ(Requests("updatePlayerAdvertiserId").size(), 1u);
    ASSERT_TRUE(RunUntil([&] { return config->IsAdvertisingIdUpdated(); }));
    const auto sent = Requests("updatePlayerAdvertiserId");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Fields, Form({{"advertiserId", "ad-7"}}));

    // After acceptance another call is answered by a log line alone, and the count stays at two.
    Reporting().UpdatePlayerAdvertisingId();
    RunFor(0.5);
    EXPECT_TRUE(log.Contains(LogSeverity::Info, "[CobGm] : Advertising Id is ALREADY Sent!"));
    EXPECT_EQ(Requests("updatePlayerAdvertiserId").size(), 2u);
}

TEST_F(ReportingTest, PushTokenAndAbTestAttributes) {
    // The fault covers the first A/B request alone; push token requests are answered normally.
    StartTracker({"--fault-path", "updatePlayerAbTestAttributes", "--fault-count", "1", "--status", "500"});
    CobGm gm(GameSettings{});
    Reporting().UpdatePushToken("push-tok-1");  // waits for initialization
    Initialize();
    ASSERT_TRUE(RunUntil([&] { return config->IsPushTokenSent(); }));
    ASSERT_EQ(Requests("updatePlayerPushAttributes").size(), 1u);
    EXPECT_EQ(Requests("updatePlayerPushAttributes")[0].Fields, Form({{"pushToken", "push-tok-1"}}));
    // A token that was already accepted cannot be replaced, even by a different one: the call ends
    // in an error.
    Reporting().UpdatePushToken("push-tok-2");
    RunFor(0.5);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] [UpdatePushTokenRoutine]: PushToken is ALREADY updated!"));
    // The search text is the part common to both tokens, and entries of all severities are looked
    // through, so the refused second token is covered too.
    for (const Engine::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.Text.find("push-tok"), std::string::npos) << "the token is not logged: " << entry.Text;

    std::vector<bool> answers;
    // The first call meets the 500 and answers false, the second is accepted and answers true.
    // They use different groups so that their requests can be told apart.
    Reporting().UpdateAbTestAttributes(7, 2, [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
    Reporting().UpdateAbTestAttributes(7, 3, [&](bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, true})) << "a failure is reported, not retried";
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobGm] : AB Test update FAILED!"));
    const auto abTests = Requests("updatePlayerAbTestAttributes");
    // Two calls made two requests, and the second carries group 3, so nothing was sent again on
    // behalf of the failed first call.
    ASSERT_EQ(abTests.size(), 2u);
    EXPECT_EQ(abTests[1].Fields, Form({{"abTestId", "7"}, {"abTestGroup", "3"}}));
}

// The shared request path on an endpoint whose answer must be an envelope: a 200 that is none
// is a failure, logged with an excerpt, and the token goes again 10 s of wall time later.
TEST_F(ReportingTest, APushTokenAnswerThatIsNoEnvelopeIsRetriedTenSecondsOfWallTimeLater) {
    StartTracker({"--fault-path", "updatePlayerPushAttributes", "--fault-count", "1", "--fault", "garbage"});
    CobGm gm(GameSettings{});
    Initialize();
    // Drops what initialization logged, so the count of two errors below belongs to the push token
    // alone.
    log.Clear();
    Reporting().UpdatePushToken("push-tok-1");
    // A bad answer logs twice: first the envelope check, then the push update that was waiting for
    // it.
    const auto failed = [&] { return log.Count(LogSeverity::Error) == 2; };
    ASSERT_TRUE(RunUntil(failed));
    const double failedAt = Engine::WallClock::Now();
    EXPECT_FALSE(config->IsPushTokenSent());
    const std::vector<std::string> errors = log.Texts(LogSeverity::Error);
    EXPECT_EQ(errors[0].rfind("[CobGmHelper] : ", 0), 0u) << errors[0];
    // The transfer itself went well, so the code is 200 and the error text is empty; the body is
    // what made it fail.
    const std::string failure = "[CobGm] : Push Attributes Update FAILED!\nresponseCode: 200\nerror: \ntext: ";
    ASSERT_EQ(errors[1].rfind(failure, 0), 0u) << errors[1];
    EXPECT_TRUE(Engine::IsPrintable(errors[1].substr(failure.size())));

    // The retry is timed from the moment its transfer begins, so the tracker's answering time is
    // not counted.
    ASSERT_TRUE(RunUntil([] { return Engine::HttpClient::Default().InFlightCount() > 0; }));
    // Both moments are noticed at the end of a frame, which is why two frames of tolerance are
    // allowed.
    EXPECT_NEAR(Engine::WallClock::Now() - failedAt, 10.0, 2 * FrameSeconds) << "retried after 10 s of wall time";
    ASSERT_TRUE(RunUntil([&] { return config->IsPushTokenSent(); }));
    // Longer than the retry wait, so a further attempt would have shown up by now.
    RunFor(12.0);
    const auto sent = Requests("updatePlayerPushAttributes");
    ASSERT_EQ(sent.size(), 2u) << "accepted once, then no more";
    EXPECT_EQ(sent[0].Fields, sent[1].Fields);
    EXPECT_EQ(sent[1].Fields, Form({{"pushToken", "push-tok-1"}}));
    // The successful retry adds no error to the two from the first attempt.
    EXPECT_EQ(log.Count(LogSeverity::Error), 2u);
}

}  // namespace
