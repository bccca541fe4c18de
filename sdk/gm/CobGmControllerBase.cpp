/*
 * Ties the SDK to the life of an engine component. OnAwake sets up the connection monitor, the
 * certificate check, the CobGm state and the application events; OnStart then builds the config
 * and begins initialization. Readiness passes through two stages: CobGm finishes, the remote
 * settings report ready, and only then does this class raise its own Initialized and run
 * AfterInitialization. The _awake flag guards the handlers, so a controller that never completed
 * its awakening does nothing. OnDestroy ends the subscriptions, whose handlers are bound to this
 * object.
 */
#include "sdk/gm/CobGmControllerBase.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/EngineContext.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/device/Application.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmConfig.h"
#include "sdk/gm/CobGmIDFAController.h"
#include "sdk/gm/CobGmLiveTune.h"
#include "sdk/gm/CobRemoteSettingsProvider.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/utils/DoAfterReady.h"
#include "sdk/utils/InternetConnectionController.h"

namespace CobaltGM {

namespace {
// The unqualified name of an object's class ("CobGmController").
std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free. If it
    // fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Cuts after the last "::", so "CobaltGM::CobGmControllerBase" becomes "CobGmControllerBase".
    if (const size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

const char* BoolText(bool value) { return value ? "True" : "False"; }
}  // namespace

CobGmControllerBase::CobGmControllerBase(CobGmControllerSettings settings)
    : _gameId(settings.GameId),
      _secretKey(std::move(settings.SecretKey)),
      _gameSettings(std::move(settings.Settings)),
      // Its first touch of CobGm::RemoteSettings() makes the store, which from then on listens to CobGm.
      _idfaAuthenticationOnInitialize("idfaAuthenticationOnInitialize", true),
      _log("CobGmControllerBase", CobaltLog::DebugLevels::Debug) {}

CobGmControllerBase::~CobGmControllerBase() = default;

CobGmControllerBase::RuntimeState& CobGmControllerBase::RuntimeState::Current() {
    return Engine::CurrentState<RuntimeState>();
}

// Raises the same event, without an argument, for a change in either direction; handlers have to
// ask IsInitialized() which one it was.
void CobGmControllerBase::SetIsInitialized(bool value) {
    RuntimeState& state = RuntimeState::Current();
    if (value == state.IsInitialized) return;
    state.IsInitialized = value;
    state.Initialized.Raise();
}

// The extra condition is there because Initialized is also raised when the flag turns false, which
// must not count as ready.
void CobGmControllerBase::DoAfterInitialized(std::function<void()> action) {
    CobaltUtils::DoAfterReady(Initialized.Get(), IsInitialized(), std::move(action), [] {
        return IsInitialized();
    }).Release();
}

// Any reported error refuses the certificate; no host or error kind is exempt.
bool CobGmControllerBase::RemoteCertificateValidationCallback(const Engine::ServerCertificate& certificate) {
    return certificate.Errors == Engine::CertificateErrors::None;
}

void CobGmControllerBase::OnAwake() {
    _awake = true;
    GetGameObject().KeepAcrossSceneChanges();
    // Holds until the first fixed step is over; meanwhile pause and focus changes are logged but
    // not passed on.
    _firstFrame = true;
    // Done here because in the base constructor typeid(*this) would still name the base class, not
    // the derived one.
    _log = CobaltLog::CobLog(ClassNameOf(typeid(*this)), CobaltLog::DebugLevels::Debug);
    // The step may come after this component is destroyed; the reference then yields null and the
    // callback does nothing.
    const Engine::Ref<CobGmControllerBase> self(this);
    CobaltCoroutine::CoroutineController::DoAfterFixedStep([self] {
        if (CobGmControllerBase* controller = self.Get()) {
            controller->_firstFrame = false;
            controller->_log.Debug("First frame finished!");
        }
    });
    // Has to precede OnStart, where CobGm::Initialize asks this controller whether there is a
    // connection.
    CobaltUtils::InternetConnectionController::Initialize();
    Engine::HttpClient::SetServerCertificateValidator(&CobGmControllerBase::RemoteCertificateValidationCallback);

    // Android identifies a store page by the application identifier, iOS by the configured id;
    // elsewhere the id stays empty.
    std::string storeId;
    if (Engine::Application::Platform() == Engine::RuntimePlatform::Android)
        storeId = Engine::Application::Identifier();
    else if (Engine::Application::Platform() == Engine::RuntimePlatform::IPhone)
        storeId = _gameSettings.AppStoreId;
    CobaltGM::GameSettings merged = _gameSettings;
    merged.AppStoreId = storeId;
    // A local is enough, as the constructor puts everything into the runtime state. It must come
    // before LiveTune() is read, which is null until then.
    CobGm gm(merged);
    if (const std::shared_ptr<CobGmLiveTune>& liveTune = CobGm::LiveTune())
        _onQualityApplied =
            liveTune->QualitySettingsApplied.Subscribe(this, &CobGmControllerBase::OnQualitySettingsApplied);

    _onPause = Engine::Application::PauseChanged.Subscribe(this, &CobGmControllerBase::OnApplicationPause);
    _onFocus = Engine::Application::FocusChanged.Subscribe(this, &CobGmControllerBase::OnApplicationFocus);
    _onQuit = Engine::Application::Quitting.Subscribe(this, &CobGmControllerBase::OnApplicationQuit);
}

void CobGmControllerBase::OnStart() {
    if (!_awake) return;  // a second controller, on its way out
    _log.Debug("Initializing");
    auto config = std::make_shared<CobGmConfig>(_gameId, _secretKey);
    // Registered before Initialize, so the callback is in place whenever the answer comes. It
    // touches only static state and needs no reference to this component.
    CobGm::RemoteSettings().DoAfterInitialized([] { SetIsInitialized(true); });
    CobGm::Initialize(std::move(config));
    const Engine::Ref<CobGmControllerBase> self(this);
    DoAfterInitialized([self] {
        if (CobGmControllerBase* controller = self.Get()) controller->AfterInitialization();
    });
}

void CobGmControllerBase::AfterInitialization() {
    // Read only now that the remote settings are ready; the default is true.
    if (_idfaAuthenticationOnInitialize.Value()) CobGmIDFAController::TryToInitiateAuthorization(true, true, {});
    const std::optional<bool> updateRequired = IsUpdateRequired();
    // An unknown answer counts as no update required.
    if (updateRequired.value_or(false)) {
        _log.Error("Min Client Version requirement does NOT satisfied!");
        UpdateRequired.Raise();
    }
}

std::optional<bool> CobGmControllerBase::IsUpdateRequired() const {
    if (!CobGm::IsInitialized()) {
        _log.Error("Cobalt GM is not initialized yet!");
        return std::nullopt;
    }
    // Config cannot be null here: the player id is set only while a config is stored.
    const float clientVersion = CobGm::Config()->ClientVersion();
    const float minClientVersion = CobGm::GameSettings().MinClientVersion;
    _log.Debug("ClientVersion: " + Engine::Format::General(clientVersion));
    _log.Debug("MinClientVersion: " + Engine::Format::General(minClientVersion));
    // Strictly greater, so a client at 1.5 satisfies a minimum of 1.5 and one at 1.4 does not. A
    // version text that is no number counts as 0 and falls below any positive minimum.
    return minClientVersion > clientVersion;
}

void CobGmControllerBase::OnApplicationPause(bool pauseStatus) {
    if (!_awake) return;
    _log.Debug(std::string("OnApplicationPause: ") + BoolText(pauseStatus));
    // Written before the first-frame test, so the date is kept even when the event is held back.
    // Returning from a pause writes nothing.
    if (pauseStatus && CobGm::Config()) CobGm::Config()->SetLastActiveAt(Engine::DateTime::Now());
    if (_firstFrame) {
        _log.Debug("On first frame. Will not fire Pause event.");
        return;
    }
    PauseStateChanged.Raise(pauseStatus);
}

void CobGmControllerBase::OnApplicationFocus(bool hasFocus) {
    if (!_awake) return;
    _log.Debug(std::string("OnApplicationFocus: ") + BoolText(hasFocus));
    if (_firstFrame) {
        _log.Debug("On first frame. Will not fire Focus event.");
        return;
    }
    FocusStateChanged.Raise(hasFocus);
}

void CobGmControllerBase::OnApplicationQuit() {
    if (!_awake) return;
    // The config is null if the application quits before OnStart has stored one.
    if (CobGm::Config()) CobGm::Config()->SetLastActiveAt(Engine::DateTime::Now());
    ApplicationQuit.Raise();
}

void CobGmControllerBase::OnDestroy() {
    if (!_awake) return;
    _onQualityApplied.Reset();  // the live-tune service outlives this component
    _onPause.Reset();
    _onFocus.Reset();
    _onQuit.Reset();
}

void CobGmControllerBase::OnQualitySettingsApplied(int qualitySetting) {
    // Maps quality linearly to a scale: 10 gives 1.0, 1 gives 0.5, and 5 gives 13/18, about 0.72.
    const float multiplier = static_cast<float>(qualitySetting + 8) / 18.0f;
    _log.Debug(
        "QualitySetting: " + std::to_string(qualitySetting) + "Multiplier: " + Engine::Format::General(multiplier),
        "ApplyQualitySettings");
    const std::shared_ptr<CobGmLiveTune>& liveTune = CobGm::LiveTune();
    if (!liveTune) return;
    // Scaling starts from the initial size, not the current one, so applying levels repeatedly
    // doesn't compound. At quality 5, 1920 x 1080 becomes 1387 x 780.
    const int initialWidth = liveTune->InitialWidth();
    const int initialHeight = liveTune->InitialHeight();
    // nearbyint in the default rounding mode: halves to even.
    const int width = static_cast<int>(std::nearbyint(multiplier * static_cast<float>(initialWidth)));
    const int height = static_cast<int>(std::nearbyint(multiplier * static_cast<float>(initialHeight)));
    Engine::ScreenInfo::SetResolution(width, height, true);
    // The quality level also chooses the antialiasing: a slow device gives up its samples first.
    Engine::RenderSettings::SetAntialiasingSamples(Engine::RenderSettings::AntialiasingForQuality(qualitySetting));
    _log.Debug("Resolution is set. W: " + std::to_string(width) + ", H: " + std::to_string(height));
    // Compared with the initial size, not the previous one: quality 10 raises nothing, while
    // quality 5 raises the event each time it is applied.
    if (width != initialWidth || height != initialHeight) {
        _log.Debug("Resolution is changed!");
        ResolutionChanged.Raise(width, height);
    }
}

}  // namespace CobaltGM
