/*
 * Passes a request to the base for activation, then works on whatever view ActiveView reports as
 * an overlay. The content-type form of Open builds default parameters and hands them to the
 * parameter form, which starts the overlay. Closing has two parts: Close asks the active view to
 * close, and ContentClosed records that view and lets the base finish.
 */
#include "sdk/navigation/OverlayManager.h"

#include <fmt/format.h>

#include "engine/assets/FieldBinder.h"
#include "sdk/navigation/NavigationLog.h"

namespace CobaltNavigation {

using Models::ContentBase;
using Models::OverlayParams;
using Models::OverlayView;

OverlayView* OverlayManager::ActiveOverlayView() const { return AsKind<OverlayView>(ActiveView(), "OverlayView"); }

ContentBase* OverlayManager::Open(const std::string& contentType) {
    if (ContentBase* active = ActiveView()) {
        Log.Error(
            fmt::format("Can NOT open {0} overlay because {1} is ALREADY active!", contentType, active->ContentType));
        return nullptr;
    }
    return Open(std::make_shared<OverlayParams>(contentType, false, true, true));
}

ContentBase* OverlayManager::Open(std::shared_ptr<OverlayParams> overlayParams) {
    DebugLine(Log, [&] { return "Opening Overlay: " + (overlayParams ? overlayParams->ContentType : std::string()); });
    // A false result ends the opening before any view is touched; the active view is read only
    // after Initialize succeeds.
    if (!Initialize(overlayParams)) return nullptr;
    OverlayView* overlay = ActiveOverlayView();
    overlay->OpenOverlay(std::move(overlayParams));
    return overlay;
}

void OverlayManager::Close() {
    ContentManagerBase::Close();
    if (OverlayView* overlay = ActiveOverlayView()) {
        DebugLine(Log, [&] { return "Closing Overlay: " + overlay->ContentType; });
        overlay->Close();
    }
}

void OverlayManager::ContentClosed(bool isSuccess) {
    if (OverlayView* overlay = ActiveOverlayView()) {
        // Taken before the base call, so it holds the view that was active on entry, whatever the
        // base then does to the active view.
        PreviousOverlayView = overlay;
        DebugLine(Log, [&] { return "Overlay Closed: " + overlay->ContentType; });
    }
    ContentManagerBase::ContentClosed(isSuccess);
}

void OverlayManager::CloseButtonClicked() {
    OverlayView* overlay = ActiveOverlayView();
    if (!overlay) {
        Log.Error("ActivePopupView is NULL!");
        return;
    }
    overlay->CloseButtonClicked();
}

OverlayView* OverlayManager::GetOverlayView(const std::string& contentType) {
    return AsKind<OverlayView>(Definitions().Get(contentType).Get(), "OverlayView");
}

void OverlayManager::Bind(Engine::FieldBinder<OverlayManager>& b) {
    b.Type("OverlayManager");
    BindDefinitions(b);
}

}  // namespace CobaltNavigation
