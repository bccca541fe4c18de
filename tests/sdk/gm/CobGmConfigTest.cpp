/*
 * Checks how the SDK's configuration object fills itself from the device, what it leaves in the
 * preference store and how it reads that back. Device answers are set before a config is built,
 * because the constructor picks them up and saves some of them. Values written through the config
 * are compared with the raw keys, and raw keys are altered to see what the getters make of them,
 * so the stored form is fixed as well as the result. The advertising id takes a slower path: the
 * constructor asks, a later poll delivers, and a static event tells the listeners.
 */
#include "sdk/gm/CobGmConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/prefs/Preferences.h"
#include "sdk/utils/DateTimeExtensions.h"
#include "tests/tools/tracker/TrackerProcess.h"

using CobaltGM::CobGmConfig;
using Engine::Application;
using Engine::DateTime;
using Engine::Preferences;
using Engine::SystemInfo;

namespace {

// The runtime is a member and so exists before SetUp runs; the device values set there land in the
// state this test uses and go away with it.
class CobGmConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TestHelpers::MakeTempFolder("parry-gmconfig");
        Preferences::Open(folder / "prefs.db");
        SystemInfo::SetDeviceUniqueIdentifier("device-1");
        SystemInfo::SetDeviceModel("Model X");
        SystemInfo::SetOperatingSystem("Linux 6.1");
        Application::SetLanguage(Engine::SystemLanguage::German);
    }
    void TearDown() override {
        Preferences::Close();
        // Reset here and not in the test that turns it on, so it is also cleared when that test
        // ends early.
        CobaltLog::CobLog::IsDebugModeOn = false;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A later launch: the store is read back from its file.
    void Relaunch() { Preferences::Open(folder / "prefs.db"); }

    std::filesystem::path folder;
    Engine::Runtime runtime;  // the SDK's and the device's state belong to it: fresh for each test
};

TEST_F(CobGmConfigTest, FirstRunMarksTheInstallAndLaterRunsKeepIt) {
    {
        CobGmConfig config(42, "key");
        EXPECT_EQ(config.GameId, 42);
        EXPECT_TRUE(config.IsFirstSession);
        EXPECT_EQ(config.DeviceId, "device-1");
        EXPECT_EQ(config.Language, "German");
        EXPECT_EQ(config.DeviceModel, "Model X");
        EXPECT_EQ(config.DeviceOs, "Linux 6.1");
        EXPECT_EQ(config.UserAge(), 0);
        Preferences& prefs = Preferences::Instance();
        EXPECT_EQ(prefs.KindOf("gmIsFirstTime"), Engine::PreferenceKind::Int);
        // The fallback of 7 tells a stored 0 from a missing key; a fallback of 0 would hide the
        // difference.
        EXPECT_EQ(prefs.GetInt("gmIsFirstTime", 7), 0);
        EXPECT_EQ(prefs.GetString("gmInitialLaunchTime"), Engine::Format::LongDateEnGb(DateTime::Now()));
        EXPECT_EQ(prefs.GetString("gmDeviceId"), "device-1");
    }
    // Installed three days ago, and the platform now reports another id.
    Relaunch();
    // The text keeps only the day, so it reads back as a midnight. At 15:00 the install is then 3
    // days and 15 hours old, and the age must still come out as 3.
    Preferences::Instance().SetString("gmInitialLaunchTime",
                                      Engine::Format::LongDateEnGb(DateTime::Now() - 3 * DateTime::TicksPerDay));
    SystemInfo::SetDeviceUniqueIdentifier("device-2");
    CobGmConfig config(42, "key");
    EXPECT_FALSE(config.IsFirstSession);
    EXPECT_EQ(config.DeviceId, "device-1") << "a saved id is never replaced";
    EXPECT_EQ(config.UserAge(), 3);
}

TEST_F(CobGmConfigTest, StoredValuesReadAsTheKeysSay) {
    CobGmConfig config(1, "key");
    Preferences& prefs = Preferences::Instance();

    // A missing push token is reported as no value, while a missing device id, further down, reads
    // as an empty string; callers must test the two differently.
    EXPECT_EQ(config.PushToken(), std::nullopt);
    config.SetPushToken("token");
    EXPECT_EQ(prefs.GetString("gmPushToken"), "token");
    EXPECT_EQ(config.PushToken(), "token");
    prefs.DeleteKey("gmDeviceId");
    EXPECT_EQ(config.SavedDeviceId(), "");

    // The three flags share one stored form, so a table of key, getter and setter runs the same
    // checks on each of them.
    struct Flag {
        const char* Key;
        bool (CobGmConfig::*Get)() const;
        void (CobGmConfig::*Set)(bool);
    };
    for (const Flag& flag :
         {Flag{"gmIsAttributionUpdated", &CobGmConfig::IsAttributionUpdated, &CobGmConfig::SetIsAttributionUpdated},
          Flag{"gmIsPushTokenSent", &CobGmConfig::IsPushTokenSent, &CobGmConfig::SetIsPushTokenSent},
          Flag{"gmAdvertisingIdUpdated", &CobGmConfig::IsAdvertisingIdUpdated,
               &CobGmConfig::SetIsAdvertisingIdUpdated}}) {
        // The inner parentheses are needed: a call binds tighter than the member pointer operator.
        EXPECT_FALSE((config.*flag.Get)()) << flag.Key;
        (config.*flag.Set)(true);
        EXPECT_EQ(prefs.GetInt(flag.Key), 1) << flag.Key;
        EXPECT_TRUE((config.*flag.Get)()) << flag.Key;
        (config.*flag.Set)(false);
        // Clearing a flag writes an integer 0 and does not delete the key; the fallback of 7 on
        // the next line would show a deletion.
        EXPECT_EQ(prefs.KindOf(flag.Key), Engine::PreferenceKind::Int) << flag.Key;
        EXPECT_EQ(prefs.GetInt(flag.Key, 7), 0) << flag.Key;
        prefs.SetInt(flag.Key, 2);
        EXPECT_FALSE((config.*flag.Get)()) << "only 1 is true: " << flag.Key;
    }

    // Dates: the long text, read back at midnight; anything unreadable is now.
    const int64_t lateEvening = DateTime::FromCivil(2024, 12, 17, 23, 30);
    config.SetLastActiveAt(lateEvening);
    EXPECT_EQ(prefs.GetString("gmLastActiveAt"), "17 December 2024");
    EXPECT_EQ(config.LastActiveAt(), DateTime::FromCivil(2024, 12, 17));
    prefs.SetString("gmLastActiveAt", "05 March 2025");  // a leading zero reads as well
    EXPECT_EQ(config.LastActiveAt(), DateTime::FromCivil(2025, 3, 5));
    // The last text has the right shape but names a day that does not exist, so the reader must
    // check the calendar and not just the pattern.
    for (const char* unreadable : {"", "yesterday", "31 February 2025"}) {
        prefs.SetString("gmInitialLaunchTime", unreadable);
        // Taken before the call, so the comparison holds however far the clock moves in between.
        const int64_t before = DateTime::Now();
        EXPECT_GE(config.InitialLaunchTime(), before) << unreadable;
        EXPECT_EQ(config.UserAge(), 0) << unreadable;
    }
    prefs.DeleteKey("gmLastActiveAt");
    // Both sides read the clock, so a second of slack keeps the result independent of which one is
    // read first.
    EXPECT_GE(config.LastActiveAt(), DateTime::Now() - DateTime::TicksPerSecond);
}

TEST_F(CobGmConfigTest, AdvertisingIdArrivesLaterAndAllZerosIsIgnored) {
    CobaltLog::CobLog::IsDebugModeOn = true;
    Engine::LogCapture log;
    int received = 0;
    auto subscription = CobGmConfig::AdvertisingIdReceived.Subscribe([&] { ++received; });

    Application::SetAdvertisingIdentifierAnswer("00000000-0000-0000-0000-000000000000", false, "");
    CobGmConfig zeros(1, "key");
    Application::Poll();
    // The answer did arrive, as the log line below shows, but it is neither stored nor announced.
    EXPECT_TRUE(zeros.AdvertisingId.empty());
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(
        log.Contains(Engine::LogSeverity::Warning,
                     "[DEBUG] [CobGmConfig] : Advertising Id Received. Id: 00000000-0000-0000-0000-000000000000, "
                     "TrackingEnabled: False"))
        << ::testing::PrintToString(log.Texts(Engine::LogSeverity::Warning));

    Application::SetAdvertisingIdentifierAnswer("ad-1", true, "");
    CobGmConfig config(1, "key");
    EXPECT_TRUE(config.AdvertisingId.empty()) << "asked in the constructor, answered in a later poll";
    Application::Poll();
    EXPECT_EQ(config.AdvertisingId, "ad-1");
    // The first config is still alive here; its request was already answered, so the second answer
    // raises the event once and not once per config.
    EXPECT_EQ(received, 1);

    // An answer for a config that is gone reaches nobody.
    Application::SetAdvertisingIdentifierAnswer("ad-2", true, "");
    { CobGmConfig gone(1, "key"); }
    // The request outlives the config that made it, so delivery must cope with a receiver that has
    // already been destroyed.
    Application::Poll();
    EXPECT_EQ(received, 1);
}

TEST_F(CobGmConfigTest, PlatformVersionAndUnixTime) {
    CobGmConfig config(1, "key");
    EXPECT_EQ(config.PlatformId(), 0);
    // Set after the config was built, and seen by the next call: the platform is worked out on
    // each call, not kept from construction.
    CobGmConfig::SimulatePlatform = 2;
    EXPECT_EQ(config.PlatformId(), 2);
    EXPECT_EQ(config.Environment(), 3);
    EXPECT_EQ(config.GetNonEmptyRefSource(), "NotIntegrated");
    // The whole text must be a number: "1.2.3" gives 0, not the 1.2 a parser would get by stopping
    // at the second dot.
    for (const auto& [text, value] : {std::pair{"1.5", 1.5f}, {"2", 2.0f}, {"1.2.3", 0.0f}, {"", 0.0f}}) {
        Application::SetInfo({.Version = text});
        EXPECT_EQ(config.ClientVersion(), value) << text;
    }

    using CobaltUtils::DateTimeExtensions;
    // The argument's type selects the unit: 64-bit values count milliseconds, so 1000 is one
    // second past the epoch, while 32-bit values count seconds, so 86400 below is one full day.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int64_t{1000}), DateTime::FromCivil(1970, 1, 1, 0, 0, 1));
    // Zero and negative inputs mean no time and give the smallest date, not 1 January 1970 or a
    // moment before it.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int64_t{0}), DateTime::MinTicks);
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int64_t{-5}), DateTime::MinTicks);
    // Far past the last date that can be represented, so the result is held at the maximum instead
    // of wrapping round.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(INT64_MAX), DateTime::MaxTicks);
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int32_t{86400}), DateTime::FromCivil(1970, 1, 2));
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(int32_t{0}), DateTime::MinTicks);
}

}  // namespace
