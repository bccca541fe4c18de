#pragma once
// Puts one shared dimming image behind the topmost popup or overlay: as the first child of the
// overlay root while an overlay shows, else of the popup root while popups show, hidden when
// neither does. Chosen scene nodes are lifted above the dim (made children of the dimming
// image) while given content types show, and return to their recorded parents afterwards.
//
// It has no operations of its own: it follows the Opening and Closed events of the overlay and
// popup managers and the popup manager's AllPopupsClosed, found through Nav when it is created.
// For the dim under the overlay root to cover popups, the overlay root draws above the popup root.

#include <string>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"

namespace CobaltNavigation {

class BlackenManager : public Engine::Component {
public:
    struct NonBlockedObjectInfo {
        Engine::Ref<Engine::GameObject> Object;  // lifted above the dim
        Engine::Ref<Engine::GameObject> OriginalParent;  // recorded when the manager is created
        std::vector<std::string> ContentTypes;  // while one of these shows
    };
    // The content types being activated; either may be empty.
    struct ViewState {
        std::string Popup;
        std::string Overlay;
    };

    // Scene data, set in the layout before the manager is created.
    Engine::Ref<Engine::GameObject> PopupRoot;
    Engine::Ref<Engine::GameObject> OverlayRoot;
    Engine::Ref<Engine::GameObject> BackgroundObject;  // the dimming image, inactive when nothing is dimmed
    std::vector<NonBlockedObjectInfo> NonBlockedObjects;

    // Layout fields "popupRoot", "overlayRoot", "background" (paths) and "nonBlocked":
    // [{"object": "<path>", "contentTypes": ["NoInternetOverlay"]}, ...].
    static void Bind(Engine::FieldBinder<BlackenManager>& b);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OverlayOnOpening(const std::string& contentType);
    void OverlayOnClosed(const std::string& contentType);
    void PopupOnOpening(const std::string& contentType);
    void PopupOnClosed(const std::string& contentType);
    void PopupOnAllPopupsClosed();
    void HandleElementElevation(const ViewState& activatingViews);
    void ShowBackgroundUnder(Engine::GameObject* root);
    [[nodiscard]] static std::string ActiveContentType(const class ContentManagerBase* manager);

    Engine::Subscription _overlayOpening;
    Engine::Subscription _overlayClosed;
    Engine::Subscription _popupOpening;
    Engine::Subscription _popupClosed;
    Engine::Subscription _allPopupsClosed;
};

}  // namespace CobaltNavigation
