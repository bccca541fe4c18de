#pragma once
// The smallest views of each kind, for layouts that need a plain screen and as a pattern for
// new ones. Each opens with IsSuccess false.

#include <memory>

#include "sdk/navigation/Models/AsyncPopupView.h"
#include "sdk/navigation/Models/OverlayView.h"
#include "sdk/navigation/Models/PanelView.h"
#include "sdk/navigation/Models/PopupView.h"

namespace CobaltNavigation::Samples {

class MyPanel : public Models::PanelView {
public:
    using PanelView::Open;
    void Open(std::shared_ptr<Models::PanelParams> p) override;
    static void Bind(Engine::FieldBinder<MyPanel>& b);
};

class MyPopup : public Models::PopupView {
public:
    bool OpenPopup(std::shared_ptr<Models::PopupParams> p) override;
    static void Bind(Engine::FieldBinder<MyPopup>& b);
};

// Its content is ready once something in the scene sets ContentReady (checked every 0.1 s of
// real time).
class MyAsyncPopup : public Models::AsyncPopupView {
public:
    bool ContentReady = false;
    static void Bind(Engine::FieldBinder<MyAsyncPopup>& b);

protected:
    bool CheckRequiredConditions(const std::shared_ptr<Models::AsyncPopupParams>& p) override;
    Engine::Routine InitializeContent() override;
};

class MyOverlay : public Models::OverlayView {
public:
    using OverlayView::Open;
    void Open(std::shared_ptr<Models::OverlayParams> p) override;
    static void Bind(Engine::FieldBinder<MyOverlay>& b);
};

}  // namespace CobaltNavigation::Samples
