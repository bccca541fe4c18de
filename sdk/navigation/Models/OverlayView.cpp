/*
 * Takes an overlay from activation through scaling to its opened or closed report. OpenOverlay
 * keeps the typed parameters, and Close reads them again to decide whether to animate. With or
 * without animation, opening ends in FinishOpening and closing in OnClosed. A click on the close
 * button goes to the overlay manager instead of closing the view directly.
 */
#include "sdk/navigation/Models/OverlayView.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/OverlayManager.h"

namespace CobaltNavigation::Models {

void OverlayView::Open(std::shared_ptr<Models::OverlayParams> p) {
    Initialize(std::move(p));
    InternalActivateContent();
}

void OverlayView::OpenOverlay(std::shared_ptr<Models::OverlayParams> p) {
    _overlayParams = p;
    Open(std::move(p));
    SetCloseButtonVisibility(false);
    Engine::Transform& transform = GetGameObject().GetTransform();
    // A finished scale-out leaves the object at 0.3, and the branch without animation does not
    // scale, so full size is restored first.
    transform.SetLocalScale(Engine::Vector3(1.0f));
    if (_overlayParams && !_overlayParams->AnimationEnabled) {
        // A closing tween may still be running; left alone, its callback would deactivate the
        // overlay just opened.
        _animation.Stop(*this);
        FinishOpening();
        return;
    }
    _animation.ScaleIn(*this, [this] { FinishOpening(); });
}

void OverlayView::FinishOpening() {
    OnOpened();
    SetCloseButtonVisibility(true);
}

void OverlayView::Close() {
    SetCloseButtonVisibility(false);
    if (_overlayParams && !_overlayParams->AnimationEnabled) {
        _animation.Stop(*this);
        ContentBase::Close();
        OnClosed();
        return;
    }
    _animation.ScaleOut(*this, [this] {
        ContentBase::Close();
        OnClosed();
    });
}

void OverlayView::CloseButtonClicked() {
    if (!CloseButton.IsShown()) return;
    if (OverlayManager* manager = Nav::Overlay()) manager->Close();
}

void OverlayView::SetCloseButtonVisibility(bool willBeOpened) {
    CloseButton.SetVisible(willBeOpened, [this] { CloseButtonClicked(); });
}

void OverlayView::Bind(Engine::FieldBinder<OverlayView>& b) {
    b.Type("OverlayView");
    BindOverlay(b);
}

}  // namespace CobaltNavigation::Models
