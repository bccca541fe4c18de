// Progress tracking against the local tracker over loopback TLS: what is uploaded when, what
// stays on the device while the tracker cannot take it, and the retries.

#include "sdk/gm/CobGmPlayerProgress.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"

#include "engine/core/Log.h"
#include "sdk/gm/CobGm.h"
#include "sdk/routines/CoroutineController.h"
#include "tests/sdk/gm/ProgressFixture.h"

using namespace CobaltGM;
using Engine::LogSeverity;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

class PlayerProgressTest : public TestHelpers::GmTrackerTest {
protected:
    CobGmPlayerProgress& Progress() { return *CobGm::PlayerProgress; }
    bool Stored() { return Prefs().HasKey(CobGmPlayerProgress::PlayerProgressKey); }
    bool UploadsAnswered(size_t count) {
        const auto uploads = Requests("updatePlayerProgress");
        return uploads.size() >= count && !CobaltCoroutine::CoroutineController::IsCoroutineRunning("gmSendProgress");
    }
};

TEST_F(PlayerProgressTest, FirstLevelSendsGameStartWhenItStartsAndItsResultWhenItIsWon) {
    StartTracker();
    CobGm gm(GameSettings{});
    const double launched = Engine::Time::RealTime();
    ASSERT_TRUE(Progress().GetNonFinalizedProgress("GameStart")) << "the start step runs from the first launch";
    Initialize();
    RunFor(3.0);
    const int gameStartSeconds = static_cast<int>(std::nearbyint(Engine::Time::RealTime() - launched));

    Progress().StartProgress();
    EXPECT_TRUE(Stored()) << "kept from the moment it is finished";
    RunFor(35.0);
    EXPECT_TRUE(UploadsAnswered(1));
    EXPECT_FALSE(Stored()) << "sent and answered: nothing kept";
    Progress().StopProgress(1);
    ASSERT_TRUE(RunUntil([&] { return UploadsAnswered(2); }));

    const auto uploads = Requests("updatePlayerProgress");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].Field("progress"), 
              R"([{"stepName":"GameStart","stepCount":1,"stepDuration":)" + std::to_string(gameStartSeconds) +
                  R"(,"status":1}])");
    EXPECT_EQ(uploads[1].Fields, Form({{"progress", R"([{"stepName":"L001","stepCount":1,"stepDuration":35,"status":1}])"}}));
    EXPECT_EQ(uploads[1].TransferEncoding, "");
    EXPECT_EQ(uploads[1].Expect, "");
    EXPECT_EQ(Prefs().GetInt("gmProgressLevel"), 2);
    EXPECT_EQ(Prefs().GetInt("gmProgressGameStart"), 1);
    EXPECT_FALSE(Stored());
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    ExpectSecretKeyNeverLogged();
}

}  // namespace
