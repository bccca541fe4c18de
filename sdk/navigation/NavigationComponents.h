#pragma once
// Registers the navigation framework's components with the current runtime's component
// registry, so that UI layouts (object templates) can create them by name: PanelManager,
// PopupManager, OverlayManager, BlackenManager, SolNavigation, Nav, PanelView, OverlayView and
// the sample views MyPanel, MyPopup, MyAsyncPopup and MyOverlay. Call it once per runtime,
// before the first layout is instantiated.

namespace CobaltNavigation {

void RegisterNavigationComponents();

}  // namespace CobaltNavigation
