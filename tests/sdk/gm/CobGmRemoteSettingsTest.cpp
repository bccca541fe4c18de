// Remote settings: the typed lookups and their defaults, publishing and readiness one physics
// step later, the remote variables, and (over loopback TLS against the local tracker) the
// cached copy used offline and then replaced by fresh settings.

#include "sdk/gm/CobGmRemoteSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/RemoteVariable.h"
#include "sdk/utils/InternetConnectionController.h"
#include "tests/sdk/gm/GmFixture.h"
#include "tests/tools/tracker/TrackerProcess.h"

using namespace CobaltGM;
using CobaltUtils::InternetConnectionController;
using CobaltUtils::JsonArray;
using CobaltUtils::JsonObject;
using CobaltUtils::JsonValue;
using Engine::Application;
using Engine::LogSeverity;
using Engine::NetworkReachability;
using Engine::Preferences;

namespace {

// Checks the remote settings store from two sides. The plain tests raise CobGm::Initialized by
// hand through Deliver, so lookups, events and variables run without a network, while the online
// test goes through a whole SDK initialization. The SDK's state hangs on the runtime and moves
// with its frames, so replacing the runtime stands for a restart and stepping it brings readiness.
// The preference store outlives a runtime, which is how a cached copy passes from one launch to
// the next.
constexpr const char* NotReceived = "[CobRemoteSettingsProvider] : SolRemoteSettings did NOT received!";

// The log and the preference folder used by the tests come from the base fixture; this class adds
// the runtime and the means to feed the store. A test calls Deliver to publish settings and then
// Step to let readiness follow.
class RemoteSettingsTest : public TestHelpers::GmFixture {
protected:
    // The process state is reset before the runtime is made, and the debug flag is set after that
    // reset, the same order Launch keeps further down.
    void SetUp() override {
        TestHelpers::ResetSdkProcess();
        FreshRuntime();
        CobaltLog::CobLog::IsDebugModeOn = true;
        OpenPreferences("parry-remote");
    }
    // The runtime goes first, while the preference store is still open, and the store is closed
    // last.
    void TearDown() override {
        runtime.reset();
        TestHelpers::ResetSdkProcess();
        ClosePreferences();
    }
    // The SDK's state belongs to the runtime: a new one starts it afresh.
    void FreshRuntime() {
        // The old runtime is destroyed before the new one is built. Assigning make_unique directly
        // would construct the second while the first still exists.
        runtime.reset();
        runtime = std::make_unique<Engine::Runtime>();
    }
    static CobRemoteSettingsProvider& Store() { return CobGm::RemoteSettings(); }
    // What a successful initialization hands the store: an envelope whose "settings" member
    // carries `settingsText` (none: no such member).
    static void Deliver(const char* settingsText) {
        (void)Store();  // listening before the SDK initializes, as the controller makes it
        JsonObject envelope{{"ServerReturnCode", JsonValue(int64_t{0})}, {"playerId", JsonValue(int64_t{5})}};
        // A null pointer leaves the member out entirely, which is a different case from a member
        // whose text holds no object.
        if (settingsText) envelope.Set("settings", JsonValue(settingsText));
        // Raise runs the subscribers within the call, so variables and RemoteSettingsReceived have
        // been served by the time Deliver returns.
        CobGm::Initialized.Raise(envelope, CobGmGameSettings{});
    }
    // Frames of `seconds`: the default pair lets more than one physics step pass (a wait begun
    // before the first frame counts from that frame).
    void Step(float seconds) { runtime->Frame(seconds); }
    void Step() { runtime->RunFrames(2, 0.05f); }

    std::unique_ptr<Engine::Runtime> runtime;
};

// One settings text holds a member of each JSON kind, and the tables below read it through each
// typed lookup. The rule for the scalar lookups is that the default belongs to a missing key: a
// member that is there but does not convert gives zero or false instead.
TEST_F(RemoteSettingsTest, LookupsReadTheTextFormOfEachMember) {
    Deliver(R"({"int":7,"real":2.5,"whole":3.0,"textFalse":"false","zero":0,"yes":true,"upper":"TRUE",)"
            R"("spaced":" -12 ","word":"hi","big":3000000000,"obj":{"x":1},"none":null,)"
            R"("list":[1,"2",2.5,3.5,"x",true,null,{"a":1},5000000000],"emptyish":["x",{}],"notList":4})");
    const CobRemoteSettingsProvider& s = Store();
    ASSERT_TRUE(s.IsRemoteSettingsReceived());

    struct IntCase {
        const char* Key;
        int32_t Expected;
    };
    // The default -4 comes back for "absent" alone. 2.5 is no whole number and gives 0 while 3.0
    // gives 3, blanks around "-12" are ignored, and 3000000000 gives 0 because it lies above the
    // int32_t maximum of 2147483647.
    for (const IntCase& c :
         {IntCase{"int", 7}, IntCase{"real", 0}, IntCase{"whole", 3}, IntCase{"spaced", -12}, IntCase{"word", 0},
          IntCase{"yes", 0}, IntCase{"big", 0}, IntCase{"none", 0}, IntCase{"absent", -4}})
        EXPECT_EQ(s.GetInt(c.Key, -4), c.Expected) << c.Key;

    struct FloatCase {
        const char* Key;
        float Expected;
    };
    // The expected values are exact in binary, so plain equality is enough. "word" is present and
    // gives 0, not the default 9.5.
    for (const FloatCase& c : {FloatCase{"real", 2.5f}, FloatCase{"int", 7.0f}, FloatCase{"spaced", -12.0f},
                               FloatCase{"word", 0.0f}, FloatCase{"absent", 9.5f}})
        EXPECT_EQ(s.GetFloat(c.Key, 9.5f), c.Expected) << c.Key;

    struct BoolCase {
        const char* Key;
        bool Default;
        bool Expected;
    };
    // For each key that is present the default is the opposite of the expected answer, so a lookup
    // that fell back to it would be caught. "upper" shows that the case of the text does not
    // matter.
    for (const BoolCase& c :
         {BoolCase{"textFalse", true, false}, BoolCase{"zero", true, false}, BoolCase{"yes", false, true},
          BoolCase{"upper", false, true}, BoolCase{"word", true, false}, BoolCase{"absent", true, true}})
        EXPECT_EQ(s.GetBool(c.Key, c.Default), c.Expected) << c.Key;

    EXPECT_EQ(s.GetString("int", "d"), "7");
    EXPECT_EQ(s.GetString("real", "d"), "2.5");
    // A JSON true reads as "True" with a capital letter, and the array of strings below spells it
    // the same way.
    EXPECT_EQ(s.GetString("yes", "d"), "True");
    EXPECT_EQ(s.GetString("word", "d"), "hi");
    EXPECT_EQ(s.GetString("absent", "d"), "d");
    // A member holding null still counts as a key, although GetInt above reads it as 0.
    EXPECT_TRUE(s.HasKey("none"));
    EXPECT_FALSE(s.HasKey("absent"));

    const JsonObject fallback{{"f", JsonValue(int64_t{1})}};
    EXPECT_EQ(s.GetObject("obj", fallback), (JsonObject{{"x", JsonValue(int64_t{1})}}));
    // Unlike the number lookups, an object lookup falls back to the default also when the member
    // exists but is of another kind.
    EXPECT_EQ(s.GetObject("int", fallback), fallback);
    EXPECT_EQ(s.GetObject("absent", fallback), fallback);

    // Elements that do not convert are dropped; doubles round half to even.
    EXPECT_EQ(s.GetArray<int32_t>("list", {-1}), (std::vector<int32_t>{1, 2, 2, 4, 1}));
    // The wider type keeps 5000000000, which the int32_t list above drops. The rest is the same in
    // both: 1, "2" as 2, 2.5 as 2, 3.5 as 4 and true as 1, while "x", null and the object fall
    // out.
    EXPECT_EQ(s.GetArray<int64_t>("list", {-1}), (std::vector<int64_t>{1, 2, 2, 4, 1, 5000000000}));
    // As texts seven of the nine elements survive: "x" is now valid, and null and the object are
    // still dropped.
    EXPECT_EQ(s.GetArray<std::string>("list", {}),
              (std::vector<std::string>{"1", "2", "2.5", "3.5", "x", "True", "5000000000"}));
    // Five values match the four numbers and the one bool. No false appears, so null is dropped
    // here and not read as false.
    EXPECT_EQ(s.GetArray<bool>("list", {}), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(s.GetArray<float>("emptyish", {0.5f}), std::vector<float>{0.5f}) << "nothing converted: the default";
    EXPECT_EQ(s.GetArray<int32_t>("absent", {8}), std::vector<int32_t>{8});
    // This check has to stand before the next lookup, which logs an error on purpose. Up to here
    // dropped elements, failed conversions and missing keys have all been silent.
    EXPECT_EQ(log.Count(LogSeverity::Error), 0u) << ::testing::PrintToString(log.Texts(LogSeverity::Error));
    // A member that is no list gives the default like a missing one, but is also reported.
    EXPECT_EQ(s.GetArray<int32_t>("notList", {8}), std::vector<int32_t>{8});
    EXPECT_TRUE(log.Contains(LogSeverity::Error, "[CobRemoteSettingsProvider] : Incoming object is NOT list!!!!"));
}

// The store is used without any delivery, so each lookup returns what the caller passed in and
// HasKey answers false.
TEST_F(RemoteSettingsTest, BeforeSettingsArriveLookupsGiveTheDefaultsAndSaySo) {
    const CobRemoteSettingsProvider& s = Store();
    EXPECT_FALSE(s.HasKey("k"));
    EXPECT_EQ(s.GetInt("k", 3), 3);
    EXPECT_EQ(s.GetFloat("k", 1.5f), 1.5f);
    EXPECT_TRUE(s.GetBool("k", true));
    EXPECT_EQ(s.GetString("k", "d"), "d");
    EXPECT_EQ(s.GetArray<int32_t>("k", {2}), std::vector<int32_t>{2});
    // One error for each of the six lookups above, HasKey included; another lookup added to this
    // test raises the number.
    EXPECT_EQ(log.Count(LogSeverity::Error), 6u);
    for (const std::string& line : log.Texts(LogSeverity::Error)) EXPECT_EQ(line, NotReceived);
}

// Follows the order of events from delivery to readiness. The variable and RemoteSettingsReceived
// come during the delivery, Initialized waits for a physics step, and the DoAfterInitialized
// callback runs after the Initialized subscribers.
TEST_F(RemoteSettingsTest, ReadinessComesOnePhysicsStepOfGameTimeAfterPublishing) {
    // All callbacks write to one list, so a single comparison checks both which of them ran and in
    // what order. An event that arrives with false leaves "-" and fails the comparison.
    std::vector<std::string> journal;
    RemoteInt interval("interval", 3);
    auto updated = interval.ValueUpdated.Subscribe([&] { journal.push_back("variable"); });
    auto received =
        Store().RemoteSettingsReceived.Subscribe([&](bool ok) { journal.push_back(ok ? "received" : "-"); });
    auto initialized = Store().Initialized.Subscribe([&](bool ok) { journal.push_back(ok ? "initialized" : "-"); });
    Store().DoAfterInitialized([&] { journal.push_back("after"); });

    // With the scale at zero the ten frames of 0.1 s below add a second of real time but no game
    // time.
    Engine::Time::SetTimeScale(0.0f);
    Deliver(R"({"interval":9})");
    EXPECT_EQ(journal, (std::vector<std::string>{"variable", "received"})) << "variables update at once";
    EXPECT_EQ(interval.Value(), 9);
    for (int i = 0; i < 10; ++i) Step(0.1f);
    EXPECT_FALSE(Store().IsInitialized()) << "the step counts game time, which stands still";

    Engine::Time::SetTimeScale(1.0f);
    // Half a step is too short. The next frame brings the total to one and a half steps, which is
    // past the one that the wait needs.
    Step(Engine::Time::FixedDeltaTime() * 0.5f);
    EXPECT_FALSE(Store().IsInitialized());
    Step(Engine::Time::FixedDeltaTime());
    EXPECT_TRUE(Store().IsInitialized());
    EXPECT_EQ(journal, (std::vector<std::string>{"variable", "received", "initialized", "after"}));
    // Once the store is ready a callback runs inside the call itself, with no further frame.
    Store().DoAfterInitialized([&] { journal.push_back("at once"); });
    EXPECT_EQ(journal.back(), "at once");
}

// These variables exist before the settings arrive, so they first show their defaults and are
// updated by the delivery. The ones made at the end take the other way, reading a store that is
// already filled.
TEST_F(RemoteSettingsTest, RemoteVariablesTakeTheirValuesAndKeepDefaultsForUnknownKeys) {
    RemoteBool early("idfaAuthenticationOnInitialize", true);
    RemoteFloat ratio("ratio", 0.25f);
    RemoteString absent("nowhere", "keep");
    RemoteInt unnamed("", 4);
    EXPECT_FALSE(early.IsUpdated());
    EXPECT_TRUE(early.Value());
    // The bool comes as the text "false" against a default of true, so the change below can come
    // only from reading that text.
    Deliver(R"({"idfaAuthenticationOnInitialize":"false","ratio":1.5,"count":0,"label":"x"})");
    EXPECT_TRUE(early.IsUpdated());
    EXPECT_FALSE(early.Value());
    // The default is kept apart from the value and stays readable after an update.
    EXPECT_TRUE(early.Default());
    EXPECT_EQ(ratio.Value(), 1.5f);
    EXPECT_EQ(ratio.ToString(), "1.5");
    EXPECT_EQ(early.ToString(), "False");
    // A variable whose key is not among the settings stays not updated and keeps its default, and
    // the error below names the key.
    EXPECT_FALSE(absent.IsUpdated());
    EXPECT_EQ(absent.Value(), "keep");
    EXPECT_TRUE(
        log.Contains(LogSeverity::Error, "[RemoteVariable] : Key: 'nowhere' does not exist in SolRemoteSettings."));
    EXPECT_EQ(unnamed.Value(), 4);

    // Made after the settings arrived: updated in its constructor, before anyone could listen.
    RemoteBool late("count", true);
    EXPECT_TRUE(late.IsUpdated());
    EXPECT_FALSE(late) << "the number 0 is not a bool text: false, not the default";
    RemoteString label("label", "");
    // The variable converts to a const string reference without a call to Value().
    const std::string& text = label;
    EXPECT_EQ(text, "x");
}

// Received and usable are separate states here: settings that hold no object still count as
// received, but lookups find no keys in them.
TEST_F(RemoteSettingsTest, SettingsTextWithoutAnObjectCountsAsNoKeysAndKeepsTheCache) {
    // The cached copy holds the key "a" that the loop looks up. Finding no such key, and getting 6
    // instead of 1, shows that the cache does not step in for a bad answer; the last check shows
    // that it is not overwritten either.
    Preferences::Instance().SetString("settings", R"({"a":1})");
    for (const char* text : {"[1,2]", "{\"a\":", "", "plain"}) {
        SCOPED_TRACE(text);
        // Without a new runtime the second pass would find the store already marked as received by
        // the first. The preference store stays open, so the cached copy carries over.
        FreshRuntime();
        Deliver(text);
        EXPECT_TRUE(Store().IsRemoteSettingsReceived());
        EXPECT_FALSE(Store().HasKey("a"));
        EXPECT_EQ(Store().GetInt("a", 6), 6);
        EXPECT_EQ(Preferences::Instance().GetString("settings"), R"({"a":1})");
    }
}

// Readiness does not depend on settings having come: the step after the answer brings it, while
// IsRemoteSettingsReceived stays false.
TEST_F(RemoteSettingsTest, AnAnswerWithoutSettingsStillLetsWaitersGoOn) {
    Deliver(nullptr);
    EXPECT_FALSE(Store().IsRemoteSettingsReceived());
    Step();
    EXPECT_TRUE(Store().IsInitialized());
}

// Against the tracker: offline starts, first without and then with a cached copy, and the
// fresh settings that replace it once the network is there.
class RemoteSettingsOnlineTest : public RemoteSettingsTest {
protected:
    // One authority serves the whole suite, so its certificates are made once and not for each
    // test.
    static void SetUpTestSuite() { authority = std::make_unique<TestHelpers::TestAuthority>(); }
    static void TearDownTestSuite() { authority.reset(); }
    void SetUp() override {
        RemoteSettingsTest::SetUp();
        ASSERT_TRUE(authority->Ok()) << authority->Error();
        // The default client is shared by the whole process. It has to accept the certificate that
        // the local tracker shows, which this authority issued.
        Engine::HttpClient::Default().SetCaBundleFile(authority->CaFile());
        runtime->AddSystem(Engine::HttpClient::Default());
    }
    // The client is taken out while the runtime still exists, since the base TearDown destroys it.
    // The bundle path is cleared because the shared client outlives this test.
    void TearDown() override {
        runtime->RemoveSystem(Engine::HttpClient::Default());
        Engine::HttpClient::Default().SetCaBundleFile({});
        RemoteSettingsTest::TearDown();
    }
    // A launch: a fresh SDK on the same preference store.
    void Launch(NetworkReachability reachability) {
        // The new runtime knows nothing of the systems added to the old one, so the HTTP client is
        // registered again; without it no transfer would move on with the frames.
        FreshRuntime();
        runtime->AddSystem(Engine::HttpClient::Default());
        TestHelpers::ResetSdkProcess();
        CobaltLog::CobLog::IsDebugModeOn = true;
        // The same database file is opened each time, which is what carries the cached settings
        // from one launch to the next.
        Preferences::Open(folder / "prefs.db");
        CobGm::CobGmTrackerUrl = tracker->BaseUrl();
        // Reachability is set before the connection monitor starts, so that a launch meant to be
        // offline is offline from its first moment.
        Application::SetReachability(reachability);
        InternetConnectionController::Initialize();
        initializedFlags.clear();
        // Subscribed before CobGm::Initialize, and after the flags of the earlier launch were
        // cleared, so the list holds each readiness of this launch from the first one on.
        subscription = Store().Initialized.Subscribe([this](bool ok) { initializedFlags.push_back(ok); });
        gm = std::make_unique<CobGm>(GameSettings{});
        CobGm::Initialize(std::make_shared<CobGmConfig>(42, "key"));
    }
    // Each frame simulates 0.05 s, but the limit counts seconds of wall time because the tracker
    // answers in real time.
    template <class Predicate>
    bool RunUntil(Predicate done, double wallSeconds = 20.0) {
        return TestHelpers::RunFramesUntil(*runtime, done, 0.05f, wallSeconds);
    }

    static inline std::unique_ptr<TestHelpers::TestAuthority> authority;
    // The tracker options point at the authority's localhost certificate, and Launch reads the
    // address from here, so a tracker has to be running before the first launch.
    std::unique_ptr<TestHelpers::TrackerProcess> tracker;
    std::unique_ptr<CobGm> gm;
    // One entry for each readiness: true when settings were there, fresh or cached, and false when
    // there were none.
    std::vector<bool> initializedFlags;
    Engine::Subscription subscription;
};

// Two launches on one preference file. Each starts offline and then goes online, so each reports
// readiness twice: false and true in the first launch, true and true in the second, where the
// cache is filled.
TEST_F(RemoteSettingsOnlineTest, CachedSettingsServeOfflineStartsUntilFreshOnesReplaceThem) {
    tracker = std::make_unique<TestHelpers::TrackerProcess>(TestHelpers::TrackerOptions{
        .Tls = &authority->Localhost(), .Arguments = {"--settings", R"({"interval":5,"askOnStart":false})"}});
    ASSERT_TRUE(tracker->Started()) << tracker->StartError();

    // Fresh install, offline: nothing to fall back on, yet readiness comes (with false).
    Launch(NetworkReachability::NotReachable);
    EXPECT_EQ(CobGm::Status(), InitializationStatus::WaitingToConnectInternet);
    EXPECT_FALSE(Store().IsRemoteSettingsReceived());
    Step();
    EXPECT_TRUE(Store().IsInitialized());
    EXPECT_EQ(initializedFlags, std::vector<bool>{false});

    // Online: fresh settings, cached for later.
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    // The first flag came from the offline start, so a size of two means that the online answer
    // has been published as well.
    ASSERT_TRUE(RunUntil([this] { return initializedFlags.size() == 2; }));
    EXPECT_EQ(initializedFlags, (std::vector<bool>{false, true}));
    EXPECT_EQ(Store().GetInt("interval", 0), 5);
    // The cache holds the settings text exactly as the tracker was given it, not a rebuilt form.
    EXPECT_EQ(Preferences::Instance().GetString("settings"), R"({"interval":5,"askOnStart":false})");

    // Second launch, offline: the cached copy, before the game could start.
    Launch(NetworkReachability::NotReachable);
    // No frame has run since the launch, yet both variables already differ from their defaults, so
    // the cached copy was in place when Launch returned.
    RemoteInt interval("interval", 1);
    RemoteBool askOnStart("askOnStart", true);
    EXPECT_EQ(interval.Value(), 5);
    EXPECT_FALSE(askOnStart.Value());
    Step();
    EXPECT_EQ(initializedFlags, std::vector<bool>{true});

    // The tracker changed its settings meanwhile; back online they replace the cached ones.
    tracker = std::make_unique<TestHelpers::TrackerProcess>(TestHelpers::TrackerOptions{
        .Tls = &authority->Localhost(), .Arguments = {"--settings", R"({"interval":8,"askOnStart":true})"}});
    ASSERT_TRUE(tracker->Started()) << tracker->StartError();
    // The SDK is still waiting for the network and has sent nothing in this launch, so the new
    // address takes effect as long as it is set before reachability changes.
    CobGm::CobGmTrackerUrl = tracker->BaseUrl();
    // Counting starts after the cached 5 was taken, so the single update expected below is the
    // change to 8.
    int updates = 0;
    auto updated = interval.ValueUpdated.Subscribe([&] { ++updates; });
    Application::SetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    ASSERT_TRUE(RunUntil([this] { return initializedFlags.size() == 2; }));
    EXPECT_EQ(initializedFlags, (std::vector<bool>{true, true}));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(interval.Value(), 8);
    EXPECT_TRUE(askOnStart.Value());
    EXPECT_EQ(Preferences::Instance().GetString("settings"), R"({"interval":8,"askOnStart":true})");
    // This process was started for the second launch, so its one stored request is the
    // initialization sent when the network came back.
    EXPECT_EQ(tracker->Requests().size(), 1u);
}

}  // namespace
