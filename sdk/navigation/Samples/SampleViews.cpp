/*
 * Small views that run the base opening and then set IsSuccess to false, so that value stands
 * whatever the base opening did with it. The async popup differs: it accepts any parameters and
 * holds its content back until ContentReady is set.
 */
#include "sdk/navigation/Samples/SampleViews.h"

#include "engine/assets/FieldBinder.h"

namespace CobaltNavigation::Samples {

void MyPanel::Open(std::shared_ptr<Models::PanelParams> p) {
    PanelView::Open(std::move(p));
    IsSuccess = false;
}

void MyPanel::Bind(Engine::FieldBinder<MyPanel>& b) {
    b.Type("MyPanel");
    BindContent(b);
}

bool MyPopup::OpenPopup(std::shared_ptr<Models::PopupParams> p) {
    const bool opened = PopupView::OpenPopup(std::move(p));
    IsSuccess = false;
    return opened;
}

void MyPopup::Bind(Engine::FieldBinder<MyPopup>& b) {
    b.Type("MyPopup");
    BindPopup(b);
}

bool MyAsyncPopup::CheckRequiredConditions(const std::shared_ptr<Models::AsyncPopupParams>& /*p*/) { return true; }

Engine::Routine MyAsyncPopup::InitializeContent() {
    // Cleared here, so a value set before this point does not count. A flag set 0.25 s into the
    // wait is seen at the check near 0.3 s.
    ContentReady = false;
    while (!ContentReady) co_yield Engine::Wait::RealSeconds(0.1f);
}

void MyAsyncPopup::Bind(Engine::FieldBinder<MyAsyncPopup>& b) {
    b.Type("MyAsyncPopup");
    BindPopup(b);
}

void MyOverlay::Open(std::shared_ptr<Models::OverlayParams> p) {
    OverlayView::Open(std::move(p));
    IsSuccess = false;
}

void MyOverlay::Bind(Engine::FieldBinder<MyOverlay>& b) {
    b.Type("MyOverlay");
    BindOverlay(b);
}

}  // namespace CobaltNavigation::Samples
