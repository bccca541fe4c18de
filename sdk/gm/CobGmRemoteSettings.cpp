/*
 * Holds one JSON map of settings and answers typed lookups from it. The map comes from the
 * initialization answer or, when a network wait or a failure is reported first, from the
 * preferences; an answer that arrives later still takes over. Both routes parse through
 * TakeSettings and tell waiting code through SetRemoteSettingsReceived. The getters all go through
 * Lookup, which yields nothing until the settings count as received.
 */
#include "sdk/gm/CobGmRemoteSettings.h"

#include <cmath>
#include <limits>

#include "engine/prefs/Preferences.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/JsonText.h"
#include "sdk/gm/RemoteSettingsText.h"

namespace CobaltGM {

using CobaltUtils::JsonArray;
using CobaltUtils::JsonObject;
using CobaltUtils::JsonValue;

std::shared_ptr<CobGmRemoteSettings> CobGmRemoteSettings::Create() {
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<CobGmRemoteSettings>(new CobGmRemoteSettings());
}

CobGmRemoteSettings::CobGmRemoteSettings() : _settings(JsonObject{}) {
    _onInitialized = CobGm::Initialized.Subscribe(this, &CobGmRemoteSettings::SolGmOnInitialized);
    _onStatusChanged = CobGm::StatusChanged.Subscribe(this, &CobGmRemoteSettings::SolGmOnStatusChanged);
}

// Replaces the map in every case: text that is malformed or holds something else, such as "[1,2]",
// leaves no map, and lookups then end in the callers' defaults.
bool CobGmRemoteSettings::TakeSettings(std::string_view text) {
    JsonValue parsed;
    try {
        parsed = CobaltUtils::Json::Deserialize(text);
    } catch (const CobaltUtils::JsonParseError&) {
        // Malformed text reads like text that holds no object.
    }
    if (parsed.IsObject()) {
        _settings = std::move(parsed);
        return true;
    }
    _settings = JsonValue();
    return false;
}

void CobGmRemoteSettings::SolGmOnInitialized(const JsonObject& parameters, const CobGmGameSettings&) {
    // Dropping both subscriptions makes this a one-time step and keeps a later failure status from
    // putting the cached copy over fresh settings.
    _onInitialized.Reset();
    _onStatusChanged.Reset();
    const JsonValue* member = parameters.Find(RemoteSettingsKey);
    if (!member) {
        Log().Debug("Server did NOT return any RemoteSettings");
        // Without this nothing would ever publish and whoever waits for the settings would wait
        // for good; a fallback that already ran has published.
        if (!_published) SetRemoteSettingsReceived(false);
        return;
    }
    const std::string text = TextOf(*member);
    // A text that holds no settings map must not replace a good cached copy.
    if (TakeSettings(text)) {
        Engine::Preferences& prefs = Engine::Preferences::Instance();
        prefs.SetString(RemoteSettingsKey, text);
        prefs.Save();  // once per run: the next offline start finds it even after a crash
    }
    _published = true;
    SetRemoteSettingsReceived(true);
}

void CobGmRemoteSettings::SolGmOnStatusChanged(InitializationStatus initializationStatus) {
    if (initializationStatus != InitializationStatus::WaitingToConnectInternet &&
        initializationStatus != InitializationStatus::Failed)
        return;
    // Only the first such status loads the cache; _onInitialized stays subscribed.
    _onStatusChanged.Reset();
    InitializeInOfflineMode();
}

void CobGmRemoteSettings::InitializeInOfflineMode() {
    const Engine::Preferences& prefs = Engine::Preferences::Instance();
    const bool cached = prefs.HasKey(RemoteSettingsKey);
    if (cached) TakeSettings(prefs.GetString(RemoteSettingsKey, ""));
    _published = true;
    SetRemoteSettingsReceived(cached);
}

// The pointer leads into _settings, so it holds only until TakeSettings next replaces the map.
const JsonValue* CobGmRemoteSettings::Lookup(std::string_view key) const {
    if (!IsRemoteSettingsReceived()) {
        Log().Error("SolRemoteSettings did NOT received!");
        return nullptr;
    }
    const JsonObject* settings = _settings.TryGetObject();
    return settings ? settings->Find(key) : nullptr;
}

bool CobGmRemoteSettings::HasKey(std::string_view key) const { return Lookup(key) != nullptr; }

// The default serves a failed lookup only. A member that is no integer or does not fit 32 bits
// gives 0: with default 5, a stored 3000000000 exceeds 2147483647 and returns 0.
int32_t CobGmRemoteSettings::GetInt(std::string_view key, int32_t defaultValue) const {
    const JsonValue* member = Lookup(key);
    if (!member) return defaultValue;
    int64_t value = 0;
    if (!ParseInteger(TextOf(*member), value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(value);
}

float CobGmRemoteSettings::GetFloat(std::string_view key, float defaultValue) const {
    const JsonValue* member = Lookup(key);
    if (!member) return defaultValue;
    double value = 0;
    // The range is checked before the cast because converting a double beyond the float range is
    // undefined; 1e39 gives 0, not the default.
    if (!ParseReal(TextOf(*member), value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0.0f;
    return static_cast<float>(value);
}

bool CobGmRemoteSettings::GetBool(std::string_view key, bool defaultValue) const {
    const JsonValue* member = Lookup(key);
    if (!member) return defaultValue;
    bool value = false;
    // Unreadable text gives false, even when the default is true.
    return ParseBool(TextOf(*member), value) && value;
}

std::string CobGmRemoteSettings::GetString(std::string_view key, std::string defaultValue) const {
    const JsonValue* member = Lookup(key);
    return member ? TextOf(*member) : defaultValue;
}

JsonObject CobGmRemoteSettings::GetObject(std::string_view key, const JsonObject& defaultValue) const {
    const JsonValue* member = Lookup(key);
    const JsonObject* object = member ? member->TryGetObject() : nullptr;
    return object ? *object : defaultValue;
}

const JsonArray* CobGmRemoteSettings::FindArray(std::string_view key) const {
    const JsonValue* member = Lookup(key);
    if (!member) return nullptr;
    const JsonArray* array = member->TryGetArray();
    // A key absent from received settings returns null without a log; a member of another type is
    // logged as well.
    if (!array) Log().Error("Incoming object is NOT list!!!!");
    return array;
}

}  // namespace CobaltGM
