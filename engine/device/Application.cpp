/*
 * Answers questions about the application and its device from one State per runtime. Platform,
 * language and reachability use a value fixed through their setters first and ask DevicePlatform
 * otherwise. Requests for the advertising identifier are queued with their answer already filled
 * in, and Poll() later hands them to the callbacks. OpenURL and Quit only log and record what was
 * asked; the quit notification itself goes out through NotifyQuit.
 */
#include "engine/device/Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/device/DevicePlatform.h"

namespace Engine {

namespace {

constexpr const char* NoAdvertisingIdError = "No advertising identifier on this platform; tracking is not allowed.";

// The lambda takes unsigned char because tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The flag passed in lives in the runtime's State, so a notice appears once per runtime rather
// than once per process.
bool LogOnce(bool& done, std::string_view text) {
    if (done) return false;
    done = true;
    Log::Info(text);
    return true;
}

}  // namespace

const char* ToString(SystemLanguage language) noexcept {
    // Indexed by the enumerator's value, so the order must match SystemLanguage exactly; an
    // enumerator inserted there without a name here shifts every later name.
    static constexpr const char* Names[] = {
        "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
        "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
        "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
        "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
        "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
        "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
        "Unknown",
    };
    // A negative value turns into a huge index and so also ends at "Unknown".
    const auto index = static_cast<size_t>(language);
    return index < std::size(Names) ? Names[index] : "Unknown";
}

// Cuts the name down to its language part and looks that up whole. "pt_BR.UTF-8" becomes "pt_br",
// then language "pt" and rest "br", which gives Portuguese; "C" becomes "c", matches no code and
// gives Unknown.
SystemLanguage LanguageFromLocale(std::string_view locale) noexcept {
    // "ll_CC.charset@modifier": the language, then the region or script.
    const size_t end = locale.find_first_of(".@");
    // With no '.' or '@' in the name, end is npos and the whole text is kept. Lower case is needed
    // because the codes and the region checks below are written that way.
    const std::string name = LowerAscii(locale.substr(0, end));
    // Both separators are accepted, since a platform may write "de_DE" or "de-DE".
    const size_t cut = name.find_first_of("_-");
    const std::string language = name.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : name.substr(cut + 1);
    struct Code {
        const char* Iso;
        SystemLanguage Language;
    };
    // Several codes may share a language, as "he" and "iw" do for Hebrew. Chinese is left out
    // because its code alone does not settle the result.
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
    // Script or region picks the variant: "zh_TW" leaves the rest "tw" and gives
    // ChineseTraditional, "zh_CN" leaves "cn" and gives ChineseSimplified.
    if (language == "zh") {
        if (rest.find("hant") != std::string::npos || rest.find("tw") != std::string::npos ||
            rest.find("hk") != std::string::npos || rest.find("mo") != std::string::npos)
            return SystemLanguage::ChineseTraditional;
        if (rest.find("hans") != std::string::npos || rest.find("cn") != std::string::npos ||
            rest.find("sg") != std::string::npos)
            return SystemLanguage::ChineseSimplified;
        // Reached by a plain "zh" or a region named in neither list; falling through to the table
        // would give Unknown instead.
        return SystemLanguage::Chinese;
    }
    for (const Code& code : Codes)
        if (language == code.Iso) return code.Language;
    return SystemLanguage::Unknown;
}

void Application::SetPlatform(std::optional<RuntimePlatform> platform) { CurrentState<State>().Platform = platform; }
const std::string& Application::Version() { return CurrentState<State>().Info.Version; }
const std::string& Application::Identifier() { return CurrentState<State>().Info.Identifier; }
void Application::SetInfo(ApplicationInfo info) { CurrentState<State>().Info = std::move(info); }
void Application::SetLanguage(std::optional<SystemLanguage> language) { CurrentState<State>().Language = language; }
void Application::SetReachability(std::optional<NetworkReachability> reachability) {
    CurrentState<State>().Reachability = reachability;
}
uint64_t Application::ReachabilityReads() { return CurrentState<State>().ReachabilityReads; }
const std::vector<std::string>& Application::OpenedUrls() { return CurrentState<State>().OpenedUrls; }
bool Application::IsQuitRequested() { return CurrentState<State>().QuitRequested; }

RuntimePlatform Application::Platform() {
    if (const auto& platform = CurrentState<State>().Platform) return *platform;
    return DevicePlatform::Kind();
}

// Nothing is cached: without a fixed language the locale is asked for again on each call.
SystemLanguage Application::Language() {
    if (const auto& language = CurrentState<State>().Language) return *language;
    const std::string locale = DevicePlatform::LocaleName();
    return locale.empty() ? SystemLanguage::Unknown : LanguageFromLocale(locale);
}

NetworkReachability Application::InternetReachability() {
    State& state = CurrentState<State>();
    // Returning before the counter keeps ReachabilityReads() a count of real device readings only.
    if (state.Reachability) return *state.Reachability;
    ++state.ReachabilityReads;
    return DevicePlatform::NetworkUsable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                           : NetworkReachability::NotReachable;
}

// An empty callback is refused here with nothing queued, because Poll() calls each queued callback
// without checking it.
bool Application::RequestAdvertisingIdentifier(AdvertisingIdCallback callback) {
    State& state = CurrentState<State>();
    if (!callback) return false;
    if (!state.AdvertisingAnswerSet)
        LogOnce(state.ToldAdvertising,
                "There is no advertising identifier on this platform: requests get an empty id "
                "with tracking not allowed (a stand-in for the phone's).");
    // The answer is copied at request time. If SetAdvertisingIdentifierAnswer is called between
    // this request and the next Poll(), the callback still gets the earlier answer.
    PendingAnswer answer;
    answer.Callback = std::move(callback);
    answer.Id = state.AdvertisingAnswerSet ? state.AdvertisingId : std::string();
    answer.TrackingEnabled = state.AdvertisingAnswerSet && state.TrackingEnabled;
    answer.Error = state.AdvertisingAnswerSet ? state.AdvertisingError : std::string(NoAdvertisingIdError);
    state.Pending.push_back(std::move(answer));
    return true;
}

// The flag, not the strings, marks the answer as set, so an empty id or error text given here is
// still delivered as given. Nothing here clears the flag again, so the default answer does not
// come back within the runtime.
void Application::SetAdvertisingIdentifierAnswer(std::string id, bool trackingEnabled, std::string error) {
    State& state = CurrentState<State>();
    state.AdvertisingId = std::move(id);
    state.TrackingEnabled = trackingEnabled;
    state.AdvertisingError = std::move(error);
    state.AdvertisingAnswerSet = true;
}

void Application::OpenURL(std::string_view url) {
    State& state = CurrentState<State>();
    LogOnce(state.ToldUrl, "No browser or store is opened on this platform: URLs are logged and recorded only.");
    Log::Info("Open URL: " + std::string(url));
    // Each call adds an entry, repeated URLs included, in the order they were opened.
    state.OpenedUrls.emplace_back(url);
}

// Only sets the flag and raises no event. Repeated calls are harmless and log nothing more.
void Application::Quit() {
    State& state = CurrentState<State>();
    if (!state.QuitRequested) Log::Info("Quit requested: the application ends after this frame.");
    state.QuitRequested = true;
}

void Application::NotifyQuit() {
    State& state = CurrentState<State>();
    if (state.QuitNotified) return;
    // Set before raising, so a handler that calls NotifyQuit() again returns at once instead of
    // recursing.
    state.QuitNotified = true;
    state.QuitEvent.Raise();
}

void Application::Poll() {
    // Nothing can be pending in a runtime that never used the application.
    State* state = FindState<State>();
    if (!state || state->Pending.empty()) return;
    // Requests made by the callbacks below wait for the next Poll().
    std::swap(state->Pending, state->Delivering);
    // A callback may request again, which appends to Pending; this loop walks the other list, so
    // its iterators stay valid.
    for (PendingAnswer& answer : state->Delivering) {
        // Moved into a local so that whatever the callback captured is released as soon as it
        // returns, not when the whole list is cleared.
        const AdvertisingIdCallback callback = std::move(answer.Callback);
        callback(answer.Id, answer.TrackingEnabled, answer.Error);
    }
    // Must be empty before the next swap, or the answered entries would return to Pending. clear()
    // keeps the capacity, so the two lists reuse their storage.
    state->Delivering.clear();
}

}  // namespace Engine
