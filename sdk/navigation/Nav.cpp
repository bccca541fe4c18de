#include "sdk/navigation/Nav.h"

#include <limits>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "sdk/navigation/CommonContentTypes.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/navigation/PopupManager.h"

namespace CobaltNavigation {

namespace {
// One runtime's way in: the managers found in its scene, and its last back press.
struct NavState {
    Engine::Ref<PanelManager> Panel;
    Engine::Ref<PopupManager> Popup;
    Engine::Ref<OverlayManager> Overlay;
    // Real time of the last back press on the main menu (engine seconds; none yet: -infinity).
    double LastQuitRequested = -std::numeric_limits<double>::infinity();
};

template <class T>
T* Find(Engine::Ref<T> NavState::*cache) {
    if (!Engine::Runtime::HasCurrent()) return nullptr;
    Engine::Ref<T>& found = Engine::CurrentState<NavState>().*cache;
    if (T* live = found.Get()) return live;
    found = Engine::Runtime::Current().GetScene().FindFirst<T>();
    return found.Get();
}
}  // namespace

CobaltNavigation::PanelManager* Nav::Panel() { return Find(&NavState::Panel); }
CobaltNavigation::PopupManager* Nav::Popup() { return Find(&NavState::Popup); }
CobaltNavigation::OverlayManager* Nav::Overlay() { return Find(&NavState::Overlay); }

void Nav::HandleEscapeButton() {
    if (CobaltNavigation::PopupManager* popups = Popup())
        if (Models::PopupView* popup = popups->ActivePopupView(); popup && popup->CloseButton.IsSet()) popups->Close();
    CobaltNavigation::PanelManager* panels = Panel();
    Models::PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
    if (!panel) return;
    if (panel->ContentType != CommonContentTypes::MainMenuPanel) {
        panels->ChangePanel(CommonContentTypes::MainMenuPanel);
        return;
    }
    // Engine real time, so that a headless run behaves the same at any frame rate.
    const double now = Engine::Time::RealTime();
    double& lastQuitRequested = Engine::CurrentState<NavState>().LastQuitRequested;
    const double elapsedMs = (now - lastQuitRequested) * 1000.0;
    if (elapsedMs < 1000.0)
        Engine::Application::Quit();
    else
        lastQuitRequested = now;
}

void SolNavigation::Bind(Engine::FieldBinder<SolNavigation>& b) {
    b.Type("SolNavigation");
    b.Field("panelManager", &SolNavigation::PanelManager);
    b.Field("popupManager", &SolNavigation::PopupManager);
    b.Field("overlayManager", &SolNavigation::OverlayManager);
}

void Nav::Bind(Engine::FieldBinder<Nav>& b) {
    b.Type("Nav");
    b.Inherit<SolNavigation>(&SolNavigation::Bind);
}

}  // namespace CobaltNavigation
