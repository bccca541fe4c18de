/*
 * Keeps typed variables in step with the remote settings. Each typed constructor stores the
 * default and then calls Listen, which reads once and subscribes; every read goes through
 * TryUpdateValue, which checks the provider before the typed UpdateValue fetches the value.
 */
#include "sdk/gm/RemoteVariable.h"

#include "engine/core/Format.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobRemoteSettingsProvider.h"

namespace CobaltGM {

RemoteVariable::RemoteVariable(std::string remoteKey)
    : _log("RemoteVariable", CobaltLog::DebugLevels::Info), _remoteKey(std::move(remoteKey)) {}

void RemoteVariable::Listen() {
    if (_remoteKey.empty()) return;
    // Covers settings published before this object existed, which the subscription below would not
    // report.
    TryUpdateValue(true);
    _onReceived = CobGm::RemoteSettings().RemoteSettingsReceived.Subscribe(this, &RemoteVariable::TryUpdateValue);
}

void RemoteVariable::TryUpdateValue(bool /*isSuccess*/) {
    const CobRemoteSettingsProvider& provider = CobGm::RemoteSettings();
    // Also reached from a publication that failed; the value then stays as it was and ValueUpdated
    // is not raised.
    if (!provider.IsRemoteSettingsReceived()) return;
    if (!provider.HasKey(_remoteKey)) {
        _log.Error("Key: '" + _remoteKey + "' does not exist in SolRemoteSettings.");
        return;
    }
    UpdateValue();
    // Value and flag are both in place before the raise, so handlers see the new state.
    _isUpdated = true;
    ValueUpdated.Raise();
}

RemoteInt::RemoteInt(std::string remoteKey, int32_t defaultValue)
    : TypedRemoteVariable(std::move(remoteKey), defaultValue) {
    Listen();
}
std::string RemoteInt::ConvertToString() const { return std::to_string(_value); }
// The fallback passed is 0, not DefaultValue(); an absent key never gets this far, as
// TryUpdateValue checks HasKey first.
void RemoteInt::UpdateValue() { _value = CobGm::RemoteSettings().GetInt(RemoteKey(), 0); }

RemoteFloat::RemoteFloat(std::string remoteKey, float defaultValue)
    : TypedRemoteVariable(std::move(remoteKey), defaultValue) {
    Listen();
}
std::string RemoteFloat::ConvertToString() const { return Engine::Format::General(_value); }
void RemoteFloat::UpdateValue() { _value = CobGm::RemoteSettings().GetFloat(RemoteKey(), 0.0f); }

RemoteBool::RemoteBool(std::string remoteKey, bool defaultValue)
    : TypedRemoteVariable(std::move(remoteKey), defaultValue) {
    Listen();
}
std::string RemoteBool::ConvertToString() const { return _value ? "True" : "False"; }
void RemoteBool::UpdateValue() { _value = CobGm::RemoteSettings().GetBool(RemoteKey(), false); }

RemoteString::RemoteString(std::string remoteKey, std::string defaultValue)
    : TypedRemoteVariable(std::move(remoteKey), std::move(defaultValue)) {
    Listen();
}
std::string RemoteString::ConvertToString() const { return _value; }
void RemoteString::UpdateValue() { _value = CobGm::RemoteSettings().GetString(RemoteKey(), ""); }

}  // namespace CobaltGM
