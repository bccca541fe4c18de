/*
 * Builds the identity that the tracker requests carry and keeps its lasting parts in the
 * preference store. The constructor restores or creates the device id, detects the first run,
 * saves, and then asks for the advertising id, which arrives later through a callback that
 * tolerates the config being gone. The remaining accessors are thin wrappers over the store: flags
 * are integers and dates are text without a time of day. Apart from the constructor, nothing here
 * calls Save, so later changes rely on a save made elsewhere.
 */
#include "sdk/gm/CobGmConfig.h"

#include <fmt/format.h>

#include <charconv>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"
#include "engine/core/Format.h"
#include "engine/device/Application.h"
#include "engine/prefs/Preferences.h"
#include "sdk/utils/DeviceUtility.h"
#include "engine/core/Compat.h"

namespace CobaltGM {

using Engine::DateTime;
using Engine::Preferences;

CobGmConfig::RuntimeState& CobGmConfig::RuntimeState::Current() { return Engine::CurrentState<RuntimeState>(); }

CobGmConfig::CobGmConfig(int32_t gameId, std::string secretKey)
    : GameId(gameId),
      SecretKey(std::move(secretKey)),
      _log("CobGmConfig", CobaltLog::DebugLevels::Debug),
      _self(std::make_shared<CobGmConfig*>(this)) {
    // A stored id wins over the device's own, so the install keeps its identity even if the device
    // later reports another.
    DeviceId = SavedDeviceId();
    if (DeviceId.empty()) {
        DeviceId = CobaltUtils::DeviceUtility::GetDeviceUniqueId();
        SetSavedDeviceId(DeviceId);
    }
    Language = Engine::ToString(Engine::Application::Language());
    DeviceModel = CobaltUtils::DeviceUtility::GetDeviceModel();
    DeviceOs = CobaltUtils::DeviceUtility::GetDeviceOs();
    Preferences& prefs = Preferences::Instance();
    // The key's presence is the mark; its value is never read. A second config built in the same
    // session therefore reports false.
    if (prefs.HasKey(IsFirstSessionKey)) {
        IsFirstSession = false;
    } else {
        IsFirstSession = true;
        prefs.SetInt(IsFirstSessionKey, 0);
        SetInitialLaunchTime(DateTime::Now());
    }
    // The device id and the install date must survive a crash before the game's next save:
    // a lost id would make this install a new player.
    prefs.Save();
    // Comes last, so an answer delivered within the call would find the other fields filled.
    GetAdvertisingId();
}

CobGmConfig::~CobGmConfig() { *_self = nullptr; }

int CobGmConfig::PlatformId() const {
    switch (Engine::Application::Platform()) {
        case Engine::RuntimePlatform::IPhone:
            return 1;
        case Engine::RuntimePlatform::Android:
            return 2;
        default:
            return SimulatePlatform;
    }
}

float CobGmConfig::ClientVersion() const {
    const std::string& text = Engine::Application::Version();
    float value = 0.0f;
    const auto [end, error] =
        Engine::FromChars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The whole text must be one plain number: "1.5" gives 1.5, while "1.2.3" stops at the second
    // dot and gives 0.
    if (error != std::errc() || end != text.data() + text.size()) return 0.0f;
    return value;
}

int CobGmConfig::UserAge() const {
    // The stored date is a midnight, so the age steps at midnight UTC: installed on 17 December at
    // 18:00, the user is 1 day old on 18 December at 01:00. With no readable date the result is 0.
    return static_cast<int>((DateTime::Now() - InitialLaunchTime()) / DateTime::TicksPerDay);
}

int64_t CobGmConfig::InitialLaunchTime() const { return GetDate(InitialLaunchTimeKey); }
// Ticks are UTC throughout, so the conversion to UTC has nothing to do.
void CobGmConfig::SetInitialLaunchTime(int64_t ticks) { SetDate(InitialLaunchTimeKey, ticks); }
int64_t CobGmConfig::LastActiveAt() const { return GetDate(LastActiveAtKey); }
void CobGmConfig::SetLastActiveAt(int64_t ticks) { SetDate(LastActiveAtKey, ticks); }

std::optional<std::string> CobGmConfig::PushToken() const {
    const Preferences& prefs = Preferences::Instance();
    // Keeps "never stored" apart from a stored token that is empty.
    if (!prefs.HasKey(PushTokenKey)) return std::nullopt;
    return prefs.GetString(PushTokenKey);
}
void CobGmConfig::SetPushToken(std::string_view token) { Preferences::Instance().SetString(PushTokenKey, token); }

std::string CobGmConfig::SavedDeviceId() const { return Preferences::Instance().GetString(DeviceIdKey, ""); }
void CobGmConfig::SetSavedDeviceId(std::string_view id) { Preferences::Instance().SetString(DeviceIdKey, id); }

void CobGmConfig::GetAdvertisingId() {
    std::weak_ptr<CobGmConfig*> self = _self;
    Engine::Application::RequestAdvertisingIdentifier(
        [self](const std::string& id, bool trackingEnabled, const std::string& error) {
            // The lock fails once the config has released its pointer; the second test covers a
            // lock taken before the destructor cleared it.
            if (const auto alive = self.lock(); alive && *alive)
                (*alive)->OnAdvertisingIdReceived(id, trackingEnabled, error);
        });
}

void CobGmConfig::OnAdvertisingIdReceived(const std::string& advertisingId, bool trackingEnabled,
                                          const std::string& /*error*/) {
    _log.Debug(fmt::format("Advertising Id Received. Id: {}, TrackingEnabled: {}", advertisingId,
                           trackingEnabled ? "True" : "False"));
    // Systems hand out this all-zero id when tracking is not allowed. Dropping it keeps
    // AdvertisingId empty, so the initialization form leaves the field out.
    if (advertisingId == ZeroAdvertisingId) return;
    AdvertisingId = advertisingId;
    AdvertisingIdReceived.Raise();
}

// A missing key reads as 0 and so as false; only a stored 1 is true.
bool CobGmConfig::GetFlag(std::string_view key) { return Preferences::Instance().GetInt(key, 0) == 1; }
void CobGmConfig::SetFlag(std::string_view key, bool value) { Preferences::Instance().SetInt(key, value ? 1 : 0); }

int64_t CobGmConfig::GetDate(std::string_view key) {
    const Preferences& prefs = Preferences::Instance();
    if (prefs.HasKey(key)) {
        if (const auto day = Engine::Format::ParseDate(prefs.GetString(key))) return *day;
    }
    return DateTime::Now();
}
// The time of day is lost: two moments on 17 December 2024 are stored alike and read back equal.
void CobGmConfig::SetDate(std::string_view key, int64_t ticks) {
    Preferences::Instance().SetString(key, Engine::Format::LongDateEnGb(ticks));
}

}  // namespace CobaltGM
