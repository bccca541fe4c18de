/*
 * Checks the log's filtering and text, then the lookup of a singleton component. The log test
 * reads captured entries to see which calls pass both the static debug switch and the logger's own
 * threshold, and how they are worded. The singleton tests create components in live runtimes and
 * check which instance the static lookup returns as runtimes nest and end.
 */
#include "sdk/log/CobLog.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "sdk/utils/SingletonBehaviour.h"

using CobaltLog::CobLog;
using CobaltLog::DebugLevels;
using Engine::LogSeverity;

TEST(CobLog, FormatsFiltersAndRoutesBySeverity) {
    Engine::LogCapture log;
    CobLog logger("Shop", DebugLevels::Info);
    // An error passes the Info threshold, yet the switch alone holds it back.
    logger.Error("hidden while debug mode is off");
    EXPECT_TRUE(log.Entries().empty());

    CobLog::IsDebugModeOn = true;
    logger.Debug("below the threshold");
    logger.Info("opened", "Buy");
    logger.Warning("low stock");
    CobLog("", DebugLevels::Debug).Debug("bare");
    // The switch is static, so it goes back before the ASSERT below, which could leave the test
    // early and keep it on for later ones.
    CobLog::IsDebugModeOn = false;

    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].Severity, LogSeverity::Info);
    EXPECT_EQ(log.Entries()[0].Text, "[Shop] [Buy]: opened");
    EXPECT_EQ(log.Entries()[1].Severity, LogSeverity::Warning);
    // With no second argument the bracketed part is dropped, but the space ending the component
    // name stays before the colon.
    EXPECT_EQ(log.Entries()[1].Text, "[Shop] : low stock");
    EXPECT_EQ(log.Entries()[2].Severity, LogSeverity::Warning) << "debug goes out at warning severity";
    EXPECT_EQ(log.Entries()[2].Text, "[DEBUG] : bare");
    EXPECT_EQ(logger.ComponentName(), "[Shop] ");
}

namespace {
class Director : public CobaltUtils::SingletonBehaviour<Director> {
public:
    int Awakened = 0;

protected:
    void OnAwake() override { ++Awakened; }
};
}  // namespace

TEST(SingletonBehaviour, FindsTheSceneInstanceOnceAndRemovesDuplicates) {
    Engine::Runtime runtime;
    Engine::LogCapture log;
    EXPECT_EQ(Director::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "An instance of Director is needed in the scene, but there is none."));

    auto& first = Engine::GameObject::Create("first").AddComponent<Director>();
    EXPECT_EQ(Director::Instance(), &first);
    EXPECT_EQ(first.Awakened, 1) << "one-time set-up runs when the instance is stored";
    // A Ref can be tested after its object is destroyed, where a plain reference would dangle.
    Engine::Ref<Engine::GameObject> second(&Engine::GameObject::Create("second"));
    second->AddComponent<Director>();
    runtime.Frame(1.0f / 60);
    EXPECT_FALSE(second) << "a second instance destroys its own object";
    EXPECT_EQ(Director::Instance(), &first);
    EXPECT_EQ(first.Awakened, 1);
}

TEST(SingletonBehaviour, EachRuntimeFindsItsOwnInstanceAndNoRuntimeHasNone) {
    Engine::LogCapture log;
    EXPECT_EQ(Director::Instance(), nullptr) << "no runtime alive";
    EXPECT_FALSE(Director::HasInstance());

    Engine::Runtime first;
    Director& inFirst = Engine::GameObject::Create("director").AddComponent<Director>();
    EXPECT_EQ(Director::Instance(), &inFirst);
    {
        Engine::Runtime second;  // the newest runtime is current
        EXPECT_FALSE(Director::HasInstance()) << "the first runtime's instance is not this one's";
        Director& inSecond = Engine::GameObject::Create("director").AddComponent<Director>();
        EXPECT_EQ(Director::Instance(), &inSecond);
        EXPECT_EQ(inSecond.Awakened, 1);
    }
    // With the second runtime gone, the lookup returns to the first one's instance.
    EXPECT_EQ(Director::Instance(), &inFirst);
    EXPECT_EQ(inFirst.Awakened, 1) << "kept by its runtime, not set up again";
}
