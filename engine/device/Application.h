#pragma once
// The application and the device it runs on, as the game and the SDK see them: platform kind,
// version and package identifier, system language, network reachability, the advertising
// identifier, the URL opener, quitting, and the pause, focus and quit notifications.
//
// Desktop readings (Linux is the platform built here):
// - reachability: local network while a network interface other than loopback is up and
//   running with an address, else not reachable; never carrier data. SetReachability() fixes
//   the reading (a setting, or a test switching the network off and on).
// - language: the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that names one ("de_DE.UTF-8"
//   is German, "zh_TW" ChineseTraditional); the C and POSIX locales are Unknown.
// Stand-ins for what only a phone has (each says so in the log once):
// - the advertising identifier: answered on a later Poll() with an empty id, tracking not
//   allowed, and an error text saying there is none on this platform. Tests can set the answer.
// - the URL opener: logs the URL and records it (OpenedUrls()); it never starts a program, so no
//   outside text ever reaches a command.
//
// The window code raises the notifications (minimise and restore: pause; focus changes; close:
// quit); tests raise them directly. Poll() delivers asynchronous answers; DeviceSystem calls it
// once per frame. Main thread only.
//
// The state (settings, pending answers, recorded URLs, the quit request, the notifications'
// subscribers) belongs to the current runtime (see Runtime::Current) and goes with it: a new
// runtime starts from the device's readings with nothing pending, recorded or subscribed. With
// none alive, what only looks finds nothing (raising a notification, counting or removing its
// handlers, Poll) and every other call ends the process with a message naming the call (the
// rule of engine/core/RuntimeFacade.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"

namespace Engine {

enum class RuntimePlatform { Linux, Windows, MacOS, Android, IPhone, WebGL };  // WebGL: in a browser

// The engine's three-valued reachability reading.
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};
// The English enumerator name ("German", "ChineseSimplified", "Unknown").
[[nodiscard]] const char* ToString(SystemLanguage language) noexcept;
// The language of a POSIX locale name ("pt_BR.UTF-8", "nb_NO", "zh_Hant_TW", "C").
[[nodiscard]] SystemLanguage LanguageFromLocale(std::string_view locale) noexcept;

struct ApplicationInfo {
    std::string Version = "1.0";  // a single decimal number: the SDK parses it
    std::string Identifier = "com.parry.game";  // the package identifier
};

// (advertising id, tracking enabled, error text); runs inside Poll().
using AdvertisingIdCallback = std::function<void(const std::string&, bool, const std::string&)>;

class Application {
    struct PendingAnswer {
        AdvertisingIdCallback Callback;
        std::string Id;
        bool TrackingEnabled = false;
        std::string Error;
    };
    // One runtime's application (Application.cpp).
    struct State {
        static constexpr std::string_view StateName = "the application's and the device's state";
        ApplicationInfo Info;
        std::optional<RuntimePlatform> Platform;
        std::optional<SystemLanguage> Language;
        std::optional<NetworkReachability> Reachability;
        uint64_t ReachabilityReads = 0;
        std::vector<PendingAnswer> Pending;  // asked before the current Poll()
        std::vector<PendingAnswer> Delivering;  // being answered; reused
        std::string AdvertisingId;
        bool TrackingEnabled = false;
        std::string AdvertisingError;
        bool AdvertisingAnswerSet = false;
        std::vector<std::string> OpenedUrls;
        bool QuitRequested = false;
        bool QuitNotified = false;
        bool ToldAdvertising = false;
        bool ToldUrl = false;
        // The events behind the notifications.
        Event<bool> PauseEvent;
        Event<bool> FocusEvent;
        Event<> QuitEvent;
    };

public:
    [[nodiscard]] static RuntimePlatform Platform();
    // Reports another platform than the build's (tests of platform-specific SDK paths); none
    // returns to the build's.
    static void SetPlatform(std::optional<RuntimePlatform> platform);
    [[nodiscard]] static bool IsMobilePlatform() {
        return Platform() == RuntimePlatform::Android || Platform() == RuntimePlatform::IPhone;
    }
    [[nodiscard]] static const std::string& Version();
    [[nodiscard]] static const std::string& Identifier();
    static void SetInfo(ApplicationInfo info);

    [[nodiscard]] static SystemLanguage Language();
    // None returns to the reading of the environment.
    static void SetLanguage(std::optional<SystemLanguage> language);

    // Reads the network interfaces on every call (a few system calls, no allocation). The SDK's
    // connection monitor reads it once a second and keeps the result for everyone else
    // (InternetConnectionController::LastReachability, HasConnection): code that runs every frame
    // asks the monitor, not this.
    [[nodiscard]] static NetworkReachability InternetReachability();
    // None returns to the desktop reading.
    static void SetReachability(std::optional<NetworkReachability> reachability);
    // How often the interfaces were read in this runtime (a setting read none); for inspection.
    [[nodiscard]] static uint64_t ReachabilityReads();

    // Asks for the advertising identifier; the answer comes in a later Poll(), never inside
    // this call. True: the request was taken.
    static bool RequestAdvertisingIdentifier(AdvertisingIdCallback callback);
    // The stand-in's answer to the following requests (default: "", false, not available).
    static void SetAdvertisingIdentifierAnswer(std::string id, bool trackingEnabled, std::string error);

    // Logs and records the URL; opens nothing (no browser or store on this platform).
    static void OpenURL(std::string_view url);
    [[nodiscard]] static const std::vector<std::string>& OpenedUrls();

    // Asks the frame loop to end after the current frame; it then raises the quit notification.
    static void Quit();
    [[nodiscard]] static bool IsQuitRequested();

public:
    // Notifications. Raised by the window code (or tests) through the Notify functions; pause
    // and focus are raised on every call, quit only once per runtime.
    static constexpr RuntimeEvent<&State::PauseEvent> PauseChanged{};  // true: paused (minimised), false: resumed
    static constexpr RuntimeEvent<&State::FocusEvent> FocusChanged{};  // true: has focus
    static constexpr RuntimeEvent<&State::QuitEvent> Quitting{};
    static void NotifyPause(bool paused) { PauseChanged.Raise(paused); }
    static void NotifyFocus(bool hasFocus) { FocusChanged.Raise(hasFocus); }
    static void NotifyQuit();

    // Delivers the answers that are due; once per frame (DeviceSystem).
    static void Poll();
};

}  // namespace Engine
