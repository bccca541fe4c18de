#pragma once
// A popup that first checks its preconditions and prepares its content (InitializeContent, a
// routine) while a loading overlay shows, then appears. It gives up when the preparation takes
// longer than the parameters' wait time (tested every 0.1 s of real time). Until it appears,
// its close button does nothing and ClosePopup cancels the preparation.

#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "sdk/log/CobLog.h"
#include "sdk/navigation/Models/PopupView.h"

namespace CobaltNavigation::Models {

class AsyncPopupView : public PopupView {
public:
    bool OpenPopup(std::shared_ptr<Models::PopupParams> popupParams) override;
    void ClosePopup() override;
    void OnOpened() override;
    void CloseButtonClicked() override;

protected:
    AsyncPopupView() = default;
    void OnDestroy() override;

    // Whether the popup may open; `p` is the caller's parameters when they were asynchronous.
    virtual bool CheckRequiredConditions(const std::shared_ptr<Models::AsyncPopupParams>& p);
    // Prepares the content; the popup appears once it has ended. Waits one frame by default.
    virtual Engine::Routine InitializeContent();

    // The effective parameters: the caller's when asynchronous, else made from them.
    std::shared_ptr<Models::AsyncPopupParams> PopupParams;

private:
    Engine::Routine WaitTimer();
    void OnContentInitialized(bool isStopped);
    void OnOverlayClosed(const std::string& contentType);
    void StopRoutines();

    std::string _contentRoutineKey;
    std::string _waitTimerKey;
    bool _contentInitialized = false;
    bool _popupOpened = false;
    double _toBeClosedAt = 0.0;  // real time, seconds
    Engine::Subscription _overlayClosed;
    CobaltLog::CobLog _log{"AsyncPopupView", CobaltLog::DebugLevels::Info};
};

}  // namespace CobaltNavigation::Models
