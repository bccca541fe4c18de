#pragma once
// The way in to the navigation managers. SolNavigation is the scene component that holds the
// three managers; Nav finds each manager in the loaded scene on first use (and again once the
// cached one has been destroyed) and handles the device back key.
//
//   Nav::Panel()->ChangePanel(GameContentTypes::InGamePanel);
//
// What Nav keeps (the managers it found, the last back press) belongs to the current runtime and
// goes with it, so each runtime finds its own scene's managers. With no runtime alive there are
// no managers: Panel, Popup and Overlay return none and HandleEscapeButton does nothing.

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace CobaltNavigation {

class PanelManager;
class PopupManager;
class OverlayManager;

class SolNavigation : public Engine::Component {
public:
    // Set in the layout; SolNavigation has no behaviour of its own.
    Engine::Ref<CobaltNavigation::PanelManager> PanelManager;
    Engine::Ref<CobaltNavigation::PopupManager> PopupManager;
    Engine::Ref<CobaltNavigation::OverlayManager> OverlayManager;

    static void Bind(Engine::FieldBinder<SolNavigation>& b);
};

class Nav : public SolNavigation {
public:
    // The managers of the loaded scene; none when it has no such manager.
    [[nodiscard]] static CobaltNavigation::PanelManager* Panel();
    [[nodiscard]] static CobaltNavigation::PopupManager* Popup();
    [[nodiscard]] static CobaltNavigation::OverlayManager* Overlay();

    // The back key: closes a popup that has a close button, goes back to the main menu, and on
    // the main menu quits on a second press within one second (for the host to call).
    static void HandleEscapeButton();

    static void Bind(Engine::FieldBinder<Nav>& b);
};

}  // namespace CobaltNavigation
