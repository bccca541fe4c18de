#pragma once
// Where the SDK's remote settings are read: named values the tracker hands out at
// initialization (or the copy cached from an earlier run), looked up with the caller's default.
//
//   CobRemoteSettingsProvider& settings = CobGm::RemoteSettings();
//   settings.DoAfterInitialized([&] { int interval = settings.GetInt("idfaAuthorizationInterval", 3); });
//
// Publishing (SetRemoteSettingsReceived) raises RemoteSettingsReceived at once, so remote
// variables update in the same call, and Initialized one physics step of game time later, so
// while the time scale is 0 readiness waits. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/events/Event.h"
#include "sdk/log/CobLog.h"
#include "sdk/utils/Json.h"

namespace CobaltGM {

namespace Detail {
// One list element converted to an element type of GetArray: between numeric kinds (a double
// rounds half to even, a value out of range fails), bools as 1 and 0 and from any non-zero
// number, texts parsed, and anything with a text form to text. False: the element is dropped.
bool ConvertElement(const CobaltUtils::JsonValue& value, int32_t& out);
bool ConvertElement(const CobaltUtils::JsonValue& value, int64_t& out);
bool ConvertElement(const CobaltUtils::JsonValue& value, float& out);
bool ConvertElement(const CobaltUtils::JsonValue& value, double& out);
bool ConvertElement(const CobaltUtils::JsonValue& value, bool& out);
bool ConvertElement(const CobaltUtils::JsonValue& value, std::string& out);
}  // namespace Detail

class CobRemoteSettingsProvider : public std::enable_shared_from_this<CobRemoteSettingsProvider> {
public:
    // Key of the delayed step that turns the provider initialized.
    static constexpr std::string_view InitializationKey = "gmRemoteSettingsInitialization";

    virtual ~CobRemoteSettingsProvider() = default;
    CobRemoteSettingsProvider(const CobRemoteSettingsProvider&) = delete;
    CobRemoteSettingsProvider& operator=(const CobRemoteSettingsProvider&) = delete;

    // One physics step after each publication, with its flag.
    Engine::Event<bool> Initialized;
    // Inside each publication, with its flag.
    Engine::Event<bool> RemoteSettingsReceived;

    [[nodiscard]] const CobaltLog::CobLog& Log() const { return _log; }
    // True from the first deferred step on; never false again.
    [[nodiscard]] bool IsInitialized() const { return _isInitialized; }
    // True while usable settings are loaded.
    [[nodiscard]] bool IsRemoteSettingsReceived() const { return _isRemoteSettingsReceived; }

    // Runs `action` now when initialized, otherwise once, at the next raise of Initialized
    // (whatever its flag).
    void DoAfterInitialized(std::function<void()> action);
    // Publishes: sets IsRemoteSettingsReceived, raises RemoteSettingsReceived, and one physics
    // step later (game time) sets IsInitialized and raises Initialized.
    void SetRemoteSettingsReceived(bool isSuccess);

    [[nodiscard]] virtual bool HasKey(std::string_view key) const = 0;
    [[nodiscard]] virtual int32_t GetInt(std::string_view key, int32_t defaultValue) const = 0;
    [[nodiscard]] virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    [[nodiscard]] virtual bool GetBool(std::string_view key, bool defaultValue) const = 0;
    [[nodiscard]] virtual std::string GetString(std::string_view key, std::string defaultValue) const = 0;
    [[nodiscard]] virtual CobaltUtils::JsonObject GetObject(std::string_view key,
                                                            const CobaltUtils::JsonObject& defaultValue) const = 0;
    // The list under `key` with each element converted to T (elements that do not convert are
    // dropped); `defaultValue` when that leaves nothing, or there is no such list.
    template <class T>
    [[nodiscard]] std::vector<T> GetArray(std::string_view key, const std::vector<T>& defaultValue) const {
        const CobaltUtils::JsonArray* array = FindArray(key);
        if (!array) return defaultValue;
        std::vector<T> result;
        result.reserve(array->size());
        for (const CobaltUtils::JsonValue& element : *array) {
            T converted{};
            if (Detail::ConvertElement(element, converted)) result.push_back(std::move(converted));
        }
        return result.empty() ? defaultValue : result;
    }

protected:
    // Providers live in a std::shared_ptr: the deferred step holds them weakly.
    CobRemoteSettingsProvider();
    // The list member under `key`; null (after logging why, where that is an error) when the
    // settings are not usable, the key is absent or the member is no list.
    [[nodiscard]] virtual const CobaltUtils::JsonArray* FindArray(std::string_view key) const = 0;

private:
    CobaltLog::CobLog _log;
    bool _isInitialized = false;
    bool _isRemoteSettingsReceived = false;
};

}  // namespace CobaltGM
