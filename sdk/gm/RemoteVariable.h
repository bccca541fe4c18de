#pragma once
// A named remote setting with a default, which takes the tracker's value as soon as settings
// are published (at construction, when they already are) and again at every later publication:
//
//   RemoteBool askOnStart("idfaAuthenticationOnInitialize", true);
//   if (askOnStart) ...;                  // the remote value once known, the default before
//   auto updated = askOnStart.ValueUpdated.Subscribe([] { ... });
//
// A key the settings do not define keeps the current value (with an Error log per
// publication); an empty key keeps the default for good. Main thread only.

#include <cstdint>
#include <string>

#include "engine/events/Event.h"
#include "engine/events/Subscription.h"
#include "sdk/log/CobLog.h"

namespace CobaltGM {

class RemoteVariable {
public:
    virtual ~RemoteVariable() = default;
    RemoteVariable(const RemoteVariable&) = delete;
    RemoteVariable& operator=(const RemoteVariable&) = delete;

    // After each update from the settings.
    Engine::Event<> ValueUpdated;

    [[nodiscard]] bool IsUpdated() const { return _isUpdated; }
    [[nodiscard]] const std::string& RemoteKey() const { return _remoteKey; }

    // The current value as text; ToString is the one to call (a conversion operator to text
    // beside the typed one would make every use ambiguous).
    [[nodiscard]] virtual std::string ConvertToString() const = 0;
    [[nodiscard]] std::string ToString() const { return ConvertToString(); }

    // Handler of the provider's RemoteSettingsReceived (the flag is not used).
    void TryUpdateValue(bool isSuccess);

protected:
    explicit RemoteVariable(std::string remoteKey);
    // Reads the value now and from every later publication; the typed constructors call it
    // once their value is set (a base constructor cannot reach the typed UpdateValue).
    void Listen();
    // Reads the value from the provider.
    virtual void UpdateValue() = 0;

    CobaltLog::CobLog _log;

private:
    std::string _remoteKey;
    bool _isUpdated = false;
    Engine::Subscription _onReceived;
};

template <class T>
class TypedRemoteVariable : public RemoteVariable {
public:
    [[nodiscard]] const T& Value() const { return _value; }
    [[nodiscard]] const T& DefaultValue() const { return _defaultValue; }
    [[nodiscard]] const T& Default() const { return _defaultValue; }
    operator const T&() const { return _value; }  // NOLINT: reads as its value, on purpose

protected:
    TypedRemoteVariable(std::string remoteKey, T defaultValue)
        : RemoteVariable(std::move(remoteKey)), _defaultValue(defaultValue), _value(std::move(defaultValue)) {}
    T _defaultValue;
    T _value;
};

class RemoteInt final : public TypedRemoteVariable<int32_t> {
public:
    RemoteInt(std::string remoteKey, int32_t defaultValue);
    [[nodiscard]] std::string ConvertToString() const override;

protected:
    void UpdateValue() override;
};

class RemoteFloat final : public TypedRemoteVariable<float> {
public:
    RemoteFloat(std::string remoteKey, float defaultValue);
    [[nodiscard]] std::string ConvertToString() const override;

protected:
    void UpdateValue() override;
};

class RemoteBool final : public TypedRemoteVariable<bool> {
public:
    RemoteBool(std::string remoteKey, bool defaultValue);
    [[nodiscard]] std::string ConvertToString() const override;

protected:
    void UpdateValue() override;
};

class RemoteString final : public TypedRemoteVariable<std::string> {
public:
    RemoteString(std::string remoteKey, std::string defaultValue);
    [[nodiscard]] std::string ConvertToString() const override;

protected:
    void UpdateValue() override;
};

}  // namespace CobaltGM
