/*
 * A panel without fields of its own that clears its success flag on each opening and closes by
 * deactivating its object at once.
 */
#include "game/screens/results/LoadingPanel.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"

namespace Game::Scripts::Views {

void LoadingPanel::Bind(Engine::FieldBinder<LoadingPanel>& binder) {
    binder.Type("LoadingPanel");
    ContentBase::BindContent(binder);
}

void LoadingPanel::Open(std::shared_ptr<CobaltNavigation::Models::PanelParams> panelParams) {
    PanelView::Open(std::move(panelParams));
    // Cleared after the base call, so a result from an earlier opening does not carry over; a
    // value set before Open is lost.
    IsSuccess = false;
}

void LoadingPanel::Close() {
    GetGameObject().SetActive(false);
    OnClosed();
}

}  // namespace Game::Scripts::Views
