/*
 * Takes a popup through opening, restoring and closing, with the scale animation's completion
 * deciding when opened or closed is reported. Opening and restoring share the same steps and
 * differ only in whether new parameters are stored. ClosePopupNow skips the animation and reports
 * closed before it returns.
 */
#include "sdk/navigation/Models/PopupView.h"

#include "engine/core/GameObject.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/PopupManager.h"

namespace CobaltNavigation::Models {

bool PopupView::OpenPopup(std::shared_ptr<Models::PopupParams> p) {
    Open(std::move(p));
    SetCloseButtonVisibility(false);
    OpeningAnimation();
    return true;
}

bool PopupView::RestorePopup(const std::any& info) {
    Restore(info);
    SetCloseButtonVisibility(false);
    OpeningAnimation();
    return true;
}

void PopupView::Restore(const std::any& /*info*/) { InternalActivateContent(); }

void PopupView::Open(std::shared_ptr<Models::PopupParams> p) {
    Initialize(std::move(p));
    InternalActivateContent();
}

void PopupView::OpeningAnimation() {
    _animation.ScaleIn(*this, [this] {
        OnOpened();
        SetCloseButtonVisibility(true);
    });
}

void PopupView::Close() {
    // Hidden before the animation starts, so a second click cannot request another close
    // meanwhile.
    SetCloseButtonVisibility(false);
    ClosingAnimation();
}

void PopupView::ClosingAnimation() {
    _animation.ScaleOut(*this, [this] {
        // Deactivation comes before the report: a close callback may open this view again, and
        // deactivating afterwards would hide it.
        ContentBase::Close();
        OnClosed();
    });
}

void PopupView::ClosePopup() { Close(); }

void PopupView::ClosePopupNow() {
    // An opening still running would report opened after the close.
    _animation.Stop(*this);
    SetCloseButtonVisibility(false);
    ContentBase::Close();
    OnClosed();
}

void PopupView::CloseButtonClicked() {
    if (!CloseButton.IsShown()) return;
    if (PopupManager* manager = Nav::Popup()) manager->Close();
}

void PopupView::SetCloseButtonVisibility(bool willBeOpened) {
    CloseButton.SetVisible(willBeOpened, [this] { CloseButtonClicked(); });
}

}  // namespace CobaltNavigation::Models
