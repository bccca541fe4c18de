/*
 * Runs a popup's opening in stages: the parameters are brought to the asynchronous kind, then a
 * timer routine and a content routine run side by side behind an optional overlay. When the
 * content routine ends, the timer is stopped and the overlay closed, and the overlay's closed
 * event leads to the actual activation and animation. If the deadline passes first, ClosePopup
 * stops the routines instead. _contentInitialized tells the two outcomes apart, and the stored
 * routine keys let either path cancel what still runs.
 */
#include "sdk/navigation/Models/AsyncPopupView.h"

#include <limits>

#include "engine/core/Time.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltNavigation::Models {

using CobaltCoroutine::CoroutineController;

namespace {
constexpr float TimerInterval = 0.1f;  // seconds of real time between deadline checks
}

bool AsyncPopupView::OpenPopup(std::shared_ptr<Models::PopupParams> popupParams) {
    _contentInitialized = false;
    _popupOpened = false;
    auto async = std::dynamic_pointer_cast<Models::AsyncPopupParams>(popupParams);
    PopupParams = async ? async : std::make_shared<Models::AsyncPopupParams>(*popupParams, -1);
    Initialize(PopupParams);  // not activated until the content is ready

    // `async` is null when the caller passed plain parameters, so an override must cope with null.
    if (!CheckRequiredConditions(async)) {
        Close();
        return false;
    }
    if (PopupParams->ShowLoadingOverlay)
        if (OverlayManager* overlays = Nav::Overlay())
            overlays->Open(
                std::make_shared<Models::OverlayParams>(PopupParams->LoadingOverlayContentType, false, false, false));
    // The deadline is on the engine's real-time clock, so a headless run times out the same at
    // any frame rate.
    _toBeClosedAt = PopupParams->WaitTimeInSeconds == -1
                        ? std::numeric_limits<double>::infinity()
                        : Engine::Time::RealTime() + static_cast<double>(PopupParams->WaitTimeInSeconds);

    Engine::Routine timer = WaitTimer();
    // The key has to be taken before the routine is moved into the controller.
    _waitTimerKey = CoroutineController::GenerateKey(timer);
    CoroutineController::StartCoroutine(std::move(timer));
    Engine::Routine content = InitializeContent();
    _contentRoutineKey = CoroutineController::GenerateKey(content);
    // The routine runner outlives this view: a view destroyed meanwhile is not called.
    CoroutineController::StartCoroutine(std::move(content), false,
                                        [self = Engine::Ref<AsyncPopupView>(this)](bool isStopped) {
                                            if (AsyncPopupView* view = self.Get())
                                                view->OnContentInitialized(isStopped);
                                        });
    return true;
}

Engine::Routine AsyncPopupView::WaitTimer() {
    for (;;) {
        // Opened at 100.0 s with a limit of 5, the deadline is 105.0 and the first check past it
        // closes the popup. Without a limit the deadline is infinity and this never holds.
        if (_toBeClosedAt < Engine::Time::RealTime()) {
            _log.Info("Waiting timer has finished. Closing popup!");
            ClosePopup();
            co_return;
        }
        co_yield Engine::Wait::RealSeconds(TimerInterval);
    }
}

void AsyncPopupView::OnContentInitialized(bool isStopped) {
    if (isStopped) return;
    // A timer left running would later close the popup that is about to open.
    if (CoroutineController::IsCoroutineRunning(_waitTimerKey)) CoroutineController::StopCoroutine(_waitTimerKey);
    _contentInitialized = true;
    OverlayManager* overlays = Nav::Overlay();
    // With no overlay to wait for, the handler is called directly, with the content type that
    // passes its own filter.
    if (!PopupParams->ShowLoadingOverlay || !overlays || !overlays->ActiveView()) {
        OnOverlayClosed(PopupParams->LoadingOverlayContentType);
        return;
    }
    // Subscribed before Close, because an overlay without animation reports closed before its
    // Close returns.
    _overlayClosed = overlays->Closed.Subscribe(this, &AsyncPopupView::OnOverlayClosed);
    overlays->Close();
}

void AsyncPopupView::OnOverlayClosed(const std::string& contentType) {
    if (contentType != PopupParams->LoadingOverlayContentType) return;
    // One report is enough: a later closing of the same overlay must not open this popup again.
    _overlayClosed.Reset();
    if (!_contentInitialized) return;
    PopupView::Open(std::shared_ptr<Models::PopupParams>(PopupParams));
    SetCloseButtonVisibility(false);
    OpeningAnimation();
}

void AsyncPopupView::StopRoutines() {
    // Only the ones still registered: a routine that ended has nothing left to stop.
    for (const std::string* key : {&_waitTimerKey, &_contentRoutineKey})
        if (!key->empty() && CoroutineController::IsCoroutineRunning(*key)) CoroutineController::StopCoroutine(*key);
}

void AsyncPopupView::ClosePopup() {
    // Content still pending means the popup never appeared, so its preparation and the loading
    // overlay have to go too.
    if (!_contentInitialized) {
        StopRoutines();
        if (OverlayManager* overlays = Nav::Overlay()) overlays->Close();
    }
    Close();
    _contentInitialized = false;
}

void AsyncPopupView::OnOpened() {
    PopupView::OnOpened();
    _popupOpened = true;
}

void AsyncPopupView::CloseButtonClicked() {
    if (_popupOpened) PopupView::CloseButtonClicked();
}

bool AsyncPopupView::CheckRequiredConditions(const std::shared_ptr<Models::AsyncPopupParams>& /*p*/) { return true; }

Engine::Routine AsyncPopupView::InitializeContent() { co_yield Engine::Wait::NextFrame(); }

void AsyncPopupView::OnDestroy() {
    // Its routines run on the shared worker and reach this view.
    StopRoutines();
    PopupView::OnDestroy();
}

}  // namespace CobaltNavigation::Models
