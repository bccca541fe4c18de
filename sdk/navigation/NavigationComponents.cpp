/*
 * Connects the navigation classes to the registry of whichever runtime is current when the
 * function runs, so that registration is an explicit call and not a side effect of loading the
 * program.
 */
#include "sdk/navigation/NavigationComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "sdk/navigation/BlackenManager.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/navigation/PopupManager.h"
#include "sdk/navigation/Samples/SampleViews.h"

namespace CobaltNavigation {

void RegisterNavigationComponents() {
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<PanelManager>();
    registry.Register<PopupManager>();
    registry.Register<OverlayManager>();
    registry.Register<BlackenManager>();
    registry.Register<SolNavigation>();
    // Nav derives from SolNavigation but has its own type name, so each needs its own entry.
    registry.Register<Nav>();
    // ContentBase and PopupView have protected constructors and serve only as bases, so only
    // concrete views are listed.
    registry.Register<Models::PanelView>();
    registry.Register<Models::OverlayView>();
    registry.Register<Samples::MyPanel>();
    registry.Register<Samples::MyPopup>();
    registry.Register<Samples::MyAsyncPopup>();
    registry.Register<Samples::MyOverlay>();
}

}  // namespace CobaltNavigation
