#pragma once
// The SDK's remote settings store: fed by the tracker's initialization answer (its "settings"
// member, a JSON object sent as text), which is also cached under the preference key
// "settings"; when the SDK first waits for a network or fails, the cached copy from an earlier
// run is used instead, until fresh settings arrive.
//
// Made by CobGm::RemoteSettings() on first access (CobGmRemoteSettings::Create). From its
// construction it listens to CobGm, so it must exist before CobGm::Initialize.

#include <memory>
#include <string_view>

#include "engine/events/Subscription.h"
#include "sdk/gm/CobRemoteSettingsProvider.h"
#include "sdk/gm/GameSettings.h"
#include "sdk/gm/InitializationStatus.h"

namespace CobaltGM {

class CobGmRemoteSettings final : public CobRemoteSettingsProvider {
public:
    // The initialization answer's member and the preference key of the cached copy.
    static constexpr std::string_view RemoteSettingsKey = "settings";

    [[nodiscard]] static std::shared_ptr<CobGmRemoteSettings> Create();

    // Handler of CobGm::Initialized: takes the fresh settings and caches their text.
    void SolGmOnInitialized(const CobaltUtils::JsonObject& parameters, const CobGmGameSettings& gameSettings);
    // Handler of CobGm::StatusChanged: the first wait for a network or failure falls back to the cache.
    void SolGmOnStatusChanged(InitializationStatus initializationStatus);
    // Loads the cached copy, when there is one, and publishes whether there was.
    void InitializeInOfflineMode();

    [[nodiscard]] bool HasKey(std::string_view key) const override;
    [[nodiscard]] int32_t GetInt(std::string_view key, int32_t defaultValue) const override;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue) const override;
    [[nodiscard]] bool GetBool(std::string_view key, bool defaultValue) const override;
    [[nodiscard]] std::string GetString(std::string_view key, std::string defaultValue) const override;
    [[nodiscard]] CobaltUtils::JsonObject GetObject(std::string_view key,
                                                    const CobaltUtils::JsonObject& defaultValue) const override;

protected:
    [[nodiscard]] const CobaltUtils::JsonArray* FindArray(std::string_view key) const override;

private:
    CobGmRemoteSettings();
    // The member under `key` when the settings are usable (an Error log when they are not).
    [[nodiscard]] const CobaltUtils::JsonValue* Lookup(std::string_view key) const;
    // `text` read as the settings map: true when it holds a JSON object.
    bool TakeSettings(std::string_view text);

    CobaltUtils::JsonValue _settings;  // the map, or none when the text held no object
    Engine::Subscription _onInitialized;
    Engine::Subscription _onStatusChanged;
    bool _published = false;
};

}  // namespace CobaltGM
