// Application and device readings, the stand-ins' asynchronous answers and the notifications.

#include "engine/device/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/AnalyticsSdk.h"
#include "engine/device/DeviceSystem.h"
#include "engine/device/SystemInfo.h"

using Engine::Application;
using Engine::NetworkReachability;
using Engine::SystemInfo;
using Engine::SystemLanguage;

namespace {

// Each test's own runtime holds the application's and the device's state, fresh for the test.
class ApplicationTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so each changed variable goes back to its old
    // value before later tests run.
    void TearDown() override {
        for (const auto& [name, value] : _savedEnvironment) {
            // No value means that the variable did not exist before, which is not the same as
            // existing but empty, so it is removed.
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Sets a variable for one test, or removes it when value is null. An empty string is a value
    // of its own and leaves the variable present.
    void SetEnvironment(const std::string& name, const char* value) {
        bool saved = false;
        // Only the first change of a name saves the old value. LC_ALL is set twice in the language
        // test; saving again would restore the test's own "" instead of the original.
        for (const auto& entry : _savedEnvironment) saved = saved || entry.first == name;
        if (!saved) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string because the pointer from getenv may stop being valid once the
            // variable is changed.
            _savedEnvironment.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

    Engine::Runtime runtime;

private:
    // Names with their original values, nullopt for variables that were not set. Each name occurs
    // once.
    std::vector<std::pair<std::string, std::optional<std::string>>> _savedEnvironment;
};

TEST(LanguageFromLocale, NamesTheLanguageOfALocale) {
    struct Case {
        const char* Locale;
        SystemLanguage Language;
    };
    // Encoding suffixes, @ modifiers and letter case do not affect the result, and the older code
    // "iw" still means Hebrew. Chinese needs more than the language code: CN gives the simplified
    // form, TW or the script tag Hant the traditional one, and a bare "zh" stays plain Chinese.
    // "C", "POSIX", an empty string and unlisted codes give Unknown.
    for (const Case c : {
             Case{"de_DE.UTF-8", SystemLanguage::German},
             Case{"en_US", SystemLanguage::English},
             Case{"FR_fr", SystemLanguage::French},
             Case{"pt_BR.utf8", SystemLanguage::Portuguese},
             Case{"nb_NO", SystemLanguage::Norwegian},
             Case{"sr_RS@latin", SystemLanguage::SerboCroatian},
             Case{"iw_IL", SystemLanguage::Hebrew},
             Case{"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
             Case{"zh_TW", SystemLanguage::ChineseTraditional},
             Case{"zh_Hant_HK", SystemLanguage::ChineseTraditional},
             Case{"zh", SystemLanguage::Chinese},
             Case{"C", SystemLanguage::Unknown},
             Case{"POSIX", SystemLanguage::Unknown},
             Case{"", SystemLanguage::Unknown},
             Case{"xx_YY", SystemLanguage::Unknown},
         }) {
        EXPECT_EQ(Engine::LanguageFromLocale(c.Locale), c.Language) << c.Locale;
    }
    EXPECT_STREQ(Engine::ToString(SystemLanguage::Afrikaans), "Afrikaans");
    EXPECT_STREQ(Engine::ToString(SystemLanguage::SerboCroatian), "SerboCroatian");
    EXPECT_STREQ(Engine::ToString(SystemLanguage::ChineseTraditional), "ChineseTraditional");
    EXPECT_STREQ(Engine::ToString(SystemLanguage::Unknown), "Unknown");
}

TEST_F(ApplicationTest, LanguageComesFromTheEnvironmentUnlessSet) {
    // The variables that outrank LANG are cleared first, or the settings of the machine running
    // the test would decide. LC_ALL is set but empty, which must count as not set.
    SetEnvironment("LANGUAGE", nullptr);
    SetEnvironment("LC_ALL", "");
    SetEnvironment("LC_MESSAGES", nullptr);
    SetEnvironment("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Application::Language(), SystemLanguage::German);
    // LC_ALL now wins over the German LANG, and the change shows at once because the environment
    // is read again.
    SetEnvironment("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(Application::Language(), SystemLanguage::Italian);
    // LANGUAGE holds a list separated by colons and outranks LC_ALL; its first entry, fr, decides.
    SetEnvironment("LANGUAGE", "fr:en");
    EXPECT_EQ(Application::Language(), SystemLanguage::French);
    Application::SetLanguage(SystemLanguage::Japanese);
    EXPECT_EQ(Application::Language(), SystemLanguage::Japanese);
    // nullopt removes the override, so the environment, still "fr:en", decides again.
    Application::SetLanguage(std::nullopt);
    EXPECT_EQ(Application::Language(), SystemLanguage::French);
}

TEST_F(ApplicationTest, ReachabilityFollowsTheSetting) {
    // Whether the test machine is online is unknown, so without a setting only the carrier network
    // can be ruled out.
    EXPECT_NE(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork)
        << "a desktop has no carrier network";
    for (const auto kind : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                            NetworkReachability::ReachableViaLocalAreaNetwork}) {
        Application::SetReachability(kind);
        EXPECT_EQ(Application::InternetReachability(), kind);
    }
}

TEST_F(ApplicationTest, AdvertisingIdentifierIsAnsweredOnALaterPollOnly) {
    struct Answer {
        std::string Id;
        bool Tracking;
        std::string Error;
    };
    std::vector<Answer> answers;
    // Only stores the answer and asks for nothing more, so a request made with it ends after one
    // poll.
    const auto record = [&](const std::string& id, bool tracking, const std::string& error) {
        answers.push_back({id, tracking, error});
    };
    // A request without a callback is refused with false.
    EXPECT_FALSE(Application::RequestAdvertisingIdentifier({}));
    // The outer request is answered by the first poll, and the one made inside its callback by the
    // second. Answering both in one poll would give two answers where one is expected.
    ASSERT_TRUE(
        Application::RequestAdvertisingIdentifier([&](const std::string& id, bool tracking, const std::string& error) {
            record(id, tracking, error);
            Application::RequestAdvertisingIdentifier(record);  // asked from inside an answer
        }));
    EXPECT_TRUE(answers.empty());
    Application::Poll();
    ASSERT_EQ(answers.size(), 1u);
    // Unless set otherwise, the answer is a refusal: an empty identifier, no tracking and an error
    // text.
    EXPECT_EQ(answers[0].Id, "");
    EXPECT_FALSE(answers[0].Tracking);
    EXPECT_NE(answers[0].Error.find("tracking is not allowed"), std::string::npos) << answers[0].Error;
    Application::Poll();
    EXPECT_EQ(answers.size(), 2u) << "the request made during a poll is answered by the next one";

    Application::SetAdvertisingIdentifierAnswer("6b0c53a2-1f0e-4f53-9c1e-3f3c8f0d2a11", true, "");
    Application::RequestAdvertisingIdentifier(record);
    Application::Poll();
    // Two answers came from the default refusal, so the configured one is at index 2.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].Id, "6b0c53a2-1f0e-4f53-9c1e-3f3c8f0d2a11");
    EXPECT_TRUE(answers[2].Tracking);
}

TEST_F(ApplicationTest, OpenUrlRecordsAndRunsNothing) {
    // The process id keeps test runs at the same time from sharing a marker file.
    const std::string marker = "/tmp/parry-open-url-" + std::to_string(getpid());
    // Run by a shell, either of the last two would create the marker file, so its absence at the
    // end shows that no command was carried out. They must also be recorded unchanged.
    const std::vector<std::string> urls = {"https://store.example/details?id=com.parry.game", "x; touch " + marker,
                                           "$(touch " + marker + ")"};
    Engine::LogCapture log;
    for (const std::string& url : urls) Application::OpenURL(url);
    EXPECT_EQ(Application::OpenedUrls(), urls);
    EXPECT_TRUE(log.Contains(Engine::LogSeverity::Info, "Open URL: " + urls[0]));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ApplicationTest, NotificationsReachSubscribersAndQuitIsRaisedOnce) {
    std::vector<std::string> seen;
    // The subscriptions are kept in locals for the length of the test. Declared after seen, they
    // are destroyed before it, so no handler outlives the vector it writes to.
    const auto pauses =
        Application::PauseChanged.Subscribe([&](bool paused) { seen.push_back(paused ? "pause" : "resume"); });
    const auto focuses =
        Application::FocusChanged.Subscribe([&](bool focus) { seen.push_back(focus ? "focus" : "blur"); });
    const auto quits = Application::Quitting.Subscribe([&] { seen.push_back("quit"); });
    Application::NotifyPause(true);
    Application::NotifyFocus(false);
    Application::NotifyFocus(true);
    Application::NotifyPause(false);
    EXPECT_FALSE(Application::IsQuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    // Quit and two notifications together must leave a single "quit" in the list.
    Application::NotifyQuit();
    Application::NotifyQuit();
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "blur", "focus", "resume", "quit"}));
}

TEST_F(ApplicationTest, DeviceSystemDeliversAnswersInTheFrame) {
    // A local that goes before the fixture's runtime does, hence the RemoveSystem call at the end
    // of the test.
    Engine::DeviceSystem device;
    runtime.AddSystem(device);
    int answers = 0, started = 0;
    Application::RequestAdvertisingIdentifier([&](const std::string&, bool, const std::string&) { ++answers; });
    Engine::AnalyticsSdk::Init([&] { ++started; });
    // There is no explicit Poll here: one frame with the device system added must deliver both
    // pending answers.
    runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(Engine::AnalyticsSdk::IsInitialized());
    runtime.RemoveSystem(device);
}

TEST_F(ApplicationTest, DeviceIdentifierIsMadeOncePerRuntimeUnlessSet) {
    // The generated identifier is 16 lowercase hexadecimal digits. It is made on the first reading
    // and kept, so the second reading matches.
    const std::string id = SystemInfo::DeviceUniqueIdentifier();
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), id);
    SystemInfo::SetDeviceUniqueIdentifier("saved-elsewhere");
    EXPECT_EQ(SystemInfo::DeviceUniqueIdentifier(), "saved-elsewhere");
    {
        // A second runtime stands for a new install: it has neither the generated identifier nor
        // the one set above.
        Engine::Runtime reinstalled;  // the newest runtime is current: the device's readings afresh
        EXPECT_NE(SystemInfo::DeviceUniqueIdentifier(), id) << "a new install gets a new identifier";
    }

    EXPECT_FALSE(SystemInfo::DeviceModel().empty());
    EXPECT_NE(SystemInfo::OperatingSystem().find("Linux"), std::string::npos) << SystemInfo::OperatingSystem();
    // Goes to the fixture's runtime, which is current again after the block.
    SystemInfo::SetDeviceModel("Pixel 7");
    EXPECT_EQ(SystemInfo::DeviceModel(), "Pixel 7");
}

// With no runtime there is no state to read or set: the process ends and says which call needed one.
TEST(DeviceWithoutRuntime, EndsTheProcessNamingTheCall) {
    // A plain TEST, because the fixture would construct a runtime and the calls below would then
    // succeed.
    ASSERT_FALSE(Engine::Runtime::HasCurrent());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each pattern looks for the called function's name between "but" and "needs one", so a
    // message naming some other call does not pass.
    EXPECT_DEATH(Application::SetReachability(NetworkReachability::NotReachable),
                 "No engine Runtime exists, but .*SetReachability.* needs one.*Construct an Engine::Runtime");
    EXPECT_DEATH(static_cast<void>(Engine::AnalyticsSdk::Events()), "but .*Events.* needs one");
    EXPECT_DEATH(static_cast<void>(SystemInfo::DeviceModel()), "but .*DeviceModel.* needs one");
    // For the event, the message is expected to contain PauseEvent, not the member's name
    // PauseChanged.
    EXPECT_DEATH(static_cast<void>(Application::PauseChanged.Subscribe([](bool) {})), "but .*PauseEvent.* needs one");
}

}  // namespace
