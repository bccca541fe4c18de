#include "sdk/navigation/Models/PopupView.h"

#include "engine/core/GameObject.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/PopupManager.h"

namespace CobaltNavigation::Models {

namespace {
constexpr float StartScale = 0.3f;
constexpr float OpenSeconds = 0.3f;
constexpr float CloseSeconds = 0.2f;
}  // namespace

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
    GetGameObject().GetTransform().SetLocalScale(Engine::Vector3(StartScale));
    _animation.Scale(*this, 1.0f, OpenSeconds, Engine::Ease::OutBack, [this] {
        OnOpened();
        SetCloseButtonVisibility(true);
    });
}

void PopupView::Close() {
    SetCloseButtonVisibility(false);
    ClosingAnimation();
}

void PopupView::ClosingAnimation() {
    _animation.Scale(*this, StartScale, CloseSeconds, Engine::Ease::InBack, [this] {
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
