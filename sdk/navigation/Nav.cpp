#include "sdk/navigation/Nav.h"

#include <limits>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "sdk/navigation/CommonContentTypes.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/navigation/PopupManager.h"

namespace CobaltNavigation {

double Nav::s_lastQuitRequested = -std::numeric_limits<double>::infinity();

namespace {
template <class T>
T* Find(Engine::Ref<T>& cache) {
    if (T* live = cache.Get()) return live;
    if (!Engine::Runtime::HasCurrent()) return nullptr;
    cache = Engine::Runtime::Current().GetScene().FindFirst<T>();
    return cache.Get();
}
}  // namespace

CobaltNavigation::PanelManager* Nav::Panel() { return Find(s_panel); }
CobaltNavigation::PopupManager* Nav::Popup() { return Find(s_popup); }
CobaltNavigation::OverlayManager* Nav::Overlay() { return Find(s_overlay); }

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
    // Engine real time, so that a headless run behaves the same at any frame rate. A press
    // recorded by an earlier runtime (whose clock ran ahead of this one's) counts as none.
    const double now = Engine::Time::RealTime();
    const double elapsedMs = (now - s_lastQuitRequested) * 1000.0;
    if (elapsedMs >= 0.0 && elapsedMs < 1000.0)
        Engine::Application::Quit();
    else
        s_lastQuitRequested = now;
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
