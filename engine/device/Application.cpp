#include "engine/device/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/device/NetworkInterfaces.h"

namespace Engine {

namespace {

constexpr const char* NoAdvertisingIdError = "No advertising identifier on this platform; tracking is not allowed.";

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool LogOnce(bool& done, std::string_view text) {
    if (done) return false;
    done = true;
    Log::Info(text);
    return true;
}

bool s_toldAdvertising = false;
bool s_toldUrl = false;

}  // namespace

const char* ToString(SystemLanguage language) noexcept {
    static constexpr const char* Names[] = {
        "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
        "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
        "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
        "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
        "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
        "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
        "Unknown",
    };
    const auto index = static_cast<size_t>(language);
    return index < std::size(Names) ? Names[index] : "Unknown";
}

SystemLanguage LanguageFromLocale(std::string_view locale) noexcept {
    // "ll_CC.charset@modifier": the language, then the region or script.
    const size_t end = locale.find_first_of(".@");
    const std::string name = LowerAscii(locale.substr(0, end));
    const size_t cut = name.find_first_of("_-");
    const std::string language = name.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : name.substr(cut + 1);
    struct Code {
        const char* Iso;
        SystemLanguage Language;
    };
    static constexpr Code Codes[] = {
        {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
        {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
        {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
        {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
        {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
        {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
        {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
        {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
        {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
        {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
        {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
        {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
        {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},
        {"nn", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
        {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
        {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
        {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
        {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
        {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
        {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
        {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
        {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    };
    if (language == "zh") {
        if (rest.find("hant") != std::string::npos || rest.find("tw") != std::string::npos ||
            rest.find("hk") != std::string::npos || rest.find("mo") != std::string::npos)
            return SystemLanguage::ChineseTraditional;
        if (rest.find("hans") != std::string::npos || rest.find("cn") != std::string::npos ||
            rest.find("sg") != std::string::npos)
            return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    for (const Code& code : Codes)
        if (language == code.Iso) return code.Language;
    return SystemLanguage::Unknown;
}

ApplicationInfo& Application::Info() {
    static ApplicationInfo info;
    return info;
}

RuntimePlatform Application::Platform() {
    if (s_platform) return *s_platform;
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
    return RuntimePlatform::MacOS;
#elif defined(_WIN32)
    return RuntimePlatform::Windows;
#else
    return RuntimePlatform::Linux;
#endif
}

SystemLanguage Application::Language() {
    if (s_language) return *s_language;
    // LANGUAGE is a priority list ("de:en"); the first entry counts.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string_view text(value);
        text = text.substr(0, text.find(':'));
        if (text.empty()) continue;
        return LanguageFromLocale(text);
    }
    return SystemLanguage::Unknown;
}

NetworkReachability Application::InternetReachability() {
    if (s_reachability) return *s_reachability;
    ++s_reachabilityReads;
    return NetworkInterfaces::AnyUsable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                          : NetworkReachability::NotReachable;
}

bool Application::RequestAdvertisingIdentifier(AdvertisingIdCallback callback) {
    if (!callback) return false;
    if (!s_advertisingAnswerSet)
        LogOnce(s_toldAdvertising,
                "There is no advertising identifier on this platform: requests get an empty id "
                "with tracking not allowed (a stand-in for the phone's).");
    PendingAnswer answer;
    answer.Callback = std::move(callback);
    answer.Id = s_advertisingAnswerSet ? s_advertisingId : std::string();
    answer.TrackingEnabled = s_advertisingAnswerSet && s_trackingEnabled;
    answer.Error = s_advertisingAnswerSet ? s_advertisingError : std::string(NoAdvertisingIdError);
    s_pending.push_back(std::move(answer));
    return true;
}

void Application::SetAdvertisingIdentifierAnswer(std::string id, bool trackingEnabled, std::string error) {
    s_advertisingId = std::move(id);
    s_trackingEnabled = trackingEnabled;
    s_advertisingError = std::move(error);
    s_advertisingAnswerSet = true;
}

void Application::OpenURL(std::string_view url) {
    LogOnce(s_toldUrl, "No browser or store is opened on this platform: URLs are logged and recorded only.");
    Log::Info("Open URL: " + std::string(url));
    s_openedUrls.emplace_back(url);
}

void Application::Quit() {
    if (!s_quitRequested) Log::Info("Quit requested: the application ends after this frame.");
    s_quitRequested = true;
}

void Application::NotifyQuit() {
    if (s_quitNotified) return;
    s_quitNotified = true;
    Quitting.Raise();
}

void Application::Poll() {
    if (s_pending.empty()) return;
    // Requests made by the callbacks below wait for the next Poll().
    std::swap(s_pending, s_delivering);
    for (PendingAnswer& answer : s_delivering) {
        const AdvertisingIdCallback callback = std::move(answer.Callback);
        callback(answer.Id, answer.TrackingEnabled, answer.Error);
    }
    s_delivering.clear();
}

void Application::Reset() {
    Info() = {};
    s_platform.reset();
    s_language.reset();
    s_reachability.reset();
    s_reachabilityReads = 0;
    s_pending.clear();
    s_delivering.clear();
    s_advertisingId.clear();
    s_trackingEnabled = false;
    s_advertisingError.clear();
    s_advertisingAnswerSet = false;
    s_openedUrls.clear();
    s_quitRequested = false;
    s_quitNotified = false;
    PauseChanged.Clear();
    FocusChanged.Clear();
    Quitting.Clear();
}

}  // namespace Engine
