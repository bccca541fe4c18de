#pragma once
// The panel shown while the game starts and between levels.

#include "sdk/navigation/Models/PanelView.h"

namespace Game::Scripts::Views {

class LoadingPanel : public CobaltNavigation::Models::PanelView {
public:
    static void Bind(Engine::FieldBinder<LoadingPanel>& binder);

    using PanelView::Open;
    void Open(std::shared_ptr<CobaltNavigation::Models::PanelParams> panelParams) override;
    void Close() override;
};

}  // namespace Game::Scripts::Views
