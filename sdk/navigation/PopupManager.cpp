/*
 * Keeps popup requests in _waitStackQueue and serves them with the OpenFromQueue routine. Register
 * and Restore add an entry and start the routine; it asks ShouldOpen, waits for the end of the
 * frame, then takes the front entry to OpenEntry or RestoreEntry. When the active panel filters
 * the popup or is still animating, serving stops and an event handler starts it again;
 * ContentClosed starts it after a popup closes. Open goes to OpenEntry directly and skips all of
 * this.
 */
#include "sdk/navigation/PopupManager.h"

#include <algorithm>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/NavigationLog.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltNavigation {

using CobaltCoroutine::CoroutineController;
using Models::ContentBase;
using Models::NavigationType;
using Models::PopupParams;
using Models::PopupView;

namespace {
bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

PopupManager::ViewInfo PopupManager::ViewInfo::CreateOpenInfo(std::shared_ptr<PopupParams> parameters) {
    return ViewInfo{std::move(parameters), false, {}};
}

// The view remembers its last parameters, so they are fetched from it and not from the caller.
// Params stays null for an unregistered type, a view that is no popup or one without popup
// parameters, and Restore refuses such an entry.
PopupManager::ViewInfo PopupManager::ViewInfo::CreateRestoreInfo(PopupManager& manager, const std::string& contentType,
                                                                 std::any restoreArgs) {
    ViewInfo info{nullptr, true, std::move(restoreArgs)};
    ContentDefinitionDictionary& definitions = manager.Definitions();
    if (!definitions.ContainsKey(contentType)) return info;
    if (auto* view = dynamic_cast<PopupView*>(definitions.Get(contentType).Get()))
        info.Params = std::dynamic_pointer_cast<PopupParams>(view->Params());
    return info;
}

void PopupManager::OnStart() {
    ContentManagerBase::OnStart();
    // Read once at start, so a later change of the canvas order does not reach the popups. With
    // canvas order 10 they open at 15.
    _parentOrder = CanvasSortingOrder(GetGameObject());
}

void PopupManager::OnDestroy() {
    // The routine and the delayed serves run on the shared worker and reach this manager.
    StopOpenFromQueue();
    StopListeningToPanels();
    ContentManagerBase::OnDestroy();
}

PopupView* PopupManager::ActivePopupView() const { return AsKind<PopupView>(ActiveView(), "PopupView"); }

bool PopupManager::IsBlacklisted(const PopupParams* popupParams) const {
    return popupParams && IsBlacklisted(popupParams->ContentType);
}

// Despite the name, the table lists what a panel admits. With {"Game": ["Pause"]} and Game active,
// "Pause" gives false and "Shop" gives true. A panel without an entry admits everything, one with
// an empty list admits nothing, and with no active panel nothing is filtered.
bool PopupManager::IsBlacklisted(const std::string& popupContentType) const {
    PanelManager* panels = Nav::Panel();
    ContentBase* panel = panels ? panels->ActiveView() : nullptr;
    if (!panel || !_panelBlackListDictionary.ContainsKey(panel->ContentType)) return false;
    return !Contains(_panelBlackListDictionary.Get(panel->ContentType).List, popupContentType);
}

// The order of the tests matters. A ForceShow request at the front passes the panel filter but
// still needs the open gate. Next, a shown popup that the panel filters holds the line; then the
// front request is tested. An empty line returns the gate itself, so that the routine can get
// through and raise AllPopupsClosed. With the argument true the call may subscribe to the panel
// manager and stop the routine, so a mere query must pass false.
bool PopupManager::ShouldOpen(bool shouldRegisterForPanelOpen) {
    const ViewInfo* front = _waitStackQueue.PeekStack();
    if (ShouldOpenPopup && front && front->Params && front->Params->ForceShow) return true;
    if (PopupView* active = ActivePopupView(); active && IsBlacklisted(active->ContentType)) {
        if (!shouldRegisterForPanelOpen) return false;
        return WaitForPanel();
    }
    if (!front) return ShouldOpenPopup;
    const bool blacklisted = IsBlacklisted(front->Params.get());
    if (!shouldRegisterForPanelOpen || !blacklisted) return ShouldOpenPopup && !blacklisted;
    return WaitForPanel();
}

// The routine stopped here may be the one running this call. The request stays in the line, and
// PanelOnOpened starts a new routine; _panelsListened remembers which manager to unsubscribe from.
bool PopupManager::WaitForPanel() {
    if (PanelManager* panels = Nav::Panel()) {
        panels->Opened.Subscribe(this, &PopupManager::PanelOnOpened).Release();
        _panelsListened = panels;
    }
    StopOpenFromQueue();
    return false;
}

void PopupManager::PanelOnOpened(const std::string& /*contentType*/) {
    if (PanelManager* panels = _panelsListened.Get()) panels->Opened.Unsubscribe(this, &PopupManager::PanelOnOpened);
    StartOpenFromQueue(false);
}

void PopupManager::OnAllPanelAnimationsFinished(bool /*isSkipped*/) {
    // The handler is a raw pointer obtained from the panel, so it is used only while
    // _animatedPanel still refers to one.
    if (_animatedPanel && _animationsHandler)
        _animationsHandler->AllAnimationsFinished.Unsubscribe(this, &PopupManager::OnAllPanelAnimationsFinished);
    _animatedPanel.Reset();
    _animationsHandler = nullptr;
    // The animations have just been waited for, so the serve skips that test; the filter and the
    // gate are still checked.
    StartOpenFromQueue(true);
}

void PopupManager::StopListeningToPanels() {
    // Each wait adds a subscription, so there may be several; the loops repeat until Unsubscribe
    // reports that none is left.
    if (PanelManager* panels = _panelsListened.Get())
        while (panels->Opened.Unsubscribe(this, &PopupManager::PanelOnOpened)) {}
    if (_animatedPanel && _animationsHandler)
        while (
            _animationsHandler->AllAnimationsFinished.Unsubscribe(this, &PopupManager::OnAllPanelAnimationsFinished)) {}
    _animatedPanel.Reset();
    _animationsHandler = nullptr;
}

void PopupManager::StartOpenFromQueue(bool skipAnimations) {
    // One keyed routine serves the line: every start replaces the running one.
    Engine::Routine routine = OpenFromQueue(skipAnimations);
    // The key is made from the first routine and kept, so later starts and StopOpenFromQueue
    // address the same routine.
    if (_openFromQueueKey.empty()) _openFromQueueKey = CoroutineController::GenerateKey(routine);
    CoroutineController::StartCoroutine(std::move(routine), CobaltCoroutine::Key(_openFromQueueKey), true);
}

void PopupManager::StopOpenFromQueue() {
    if (!_openFromQueueKey.empty() && CoroutineController::IsCoroutineRunning(_openFromQueueKey))
        CoroutineController::StopCoroutine(_openFromQueueKey);
}

Engine::Routine PopupManager::OpenFromQueue(bool skipAnimations) {
    bool shouldOpen = false;
    do {
        shouldOpen = ShouldOpen(true);  // stops this routine when it waits for a panel
        // The wait comes even when the gate is open, so a popup opens at the end of the frame at
        // the earliest. shouldOpen holds the answer from before the wait.
        co_yield Engine::Wait::EndOfFrame();
    } while (!shouldOpen);

    // A popup may have become active during the wait, for example through Open. The request then
    // stays in the line, and ContentClosed starts a new serve.
    if (ActiveView()) co_return;
    if (!skipAnimations) {
        PanelManager* panels = Nav::Panel();
        Models::PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
        auto* handler = dynamic_cast<Models::IPanelAnimationsHandler*>(panel);
        if (handler && !handler->IsAnimationsFinished()) {
            handler->AllAnimationsFinished.Subscribe(this, &PopupManager::OnAllPanelAnimationsFinished).Release();
            // Both are stored so that the handler can be unsubscribed later. Nothing has been
            // popped yet, so returning here loses no request.
            _animatedPanel = panel;
            _animationsHandler = handler;
            co_return;
        }
    }
    if (_waitStackQueue.Count() > 0) {
        ViewInfo info = _waitStackQueue.Pop();
        if (info.Restore)
            RestoreEntry(info);
        else
            OpenEntry(std::move(info.Params));
    } else {
        // A line cleared by EmptyQueue before the serve ends up here too.
        AllPopupsClosed.Raise();
    }
}

void PopupManager::Register(const std::string& contentType, NavigationType navigationType) {
    Register(std::make_shared<PopupParams>(contentType, navigationType, false, true));
}

void PopupManager::Register(std::shared_ptr<PopupParams> popupToBeOpened) {
    if (!popupToBeOpened) {
        Initialize(nullptr);  // logs the missing parameters
        return;
    }
    DebugLine(Log, [&] { return "REGISTER POPUP: " + popupToBeOpened->ToString(); });
    ViewInfo entry = ViewInfo::CreateOpenInfo(popupToBeOpened);
    const std::string& contentType = popupToBeOpened->ContentType;
    // Only listed types are checked, against both the shown popup and the line; others may wait
    // several times.
    if (Contains(_noDuplicateList.List, contentType)) {
        const PopupView* active = ActivePopupView();
        if ((active && active->ContentType == contentType) || ExistsInQueue(contentType)) {
            Log.Error("Same content with type " + contentType + " exists in queue. Discarding...");
            return;
        }
    }
    IncomingPopupScreen.Raise();
    // Tested before the entry joins, so ShouldOpen judges the present front. With the gate closed,
    // requests A and then B both become Stack: A goes in, B goes ahead of it, and B opens first
    // once the gate opens.
    if (IsBlacklisted(popupToBeOpened.get()) || !ShouldOpen(false))
        popupToBeOpened->NavigationType = NavigationType::Stack;
    if (popupToBeOpened->NavigationType == NavigationType::Stack)
        _waitStackQueue.Push(std::move(entry));
    else
        _waitStackQueue.Enqueue(std::move(entry));
    StartOpenFromQueue(false);
}

bool PopupManager::Restore(const std::string& contentType, std::any restoreArgs) {
    ViewInfo entry = ViewInfo::CreateRestoreInfo(*this, contentType, std::move(restoreArgs));
    if (!entry.Params) {
        Log.Error("ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!");
        return false;
    }
    DebugLine(Log, [&] { return "REGISTER POPUP FOR RESTORE: " + entry.Params->ToString(); });
    IncomingPopupScreen.Raise();
    _waitStackQueue.Push(std::move(entry));
    StartOpenFromQueue(false);
    return true;
}

ContentBase* PopupManager::Open(const std::string& contentType, NavigationType navigationType) {
    return OpenEntry(std::make_shared<PopupParams>(contentType, navigationType, false, true));
}

ContentBase* PopupManager::OpenEntry(std::shared_ptr<PopupParams> popupParams) {
    if (!Initialize(popupParams)) return nullptr;
    // Set before OpenPopup so that the view gets it with its parameters. A popup that refuses to
    // open yields null although Initialize has succeeded.
    popupParams->SortingOrder = _parentOrder + 5;
    PopupView* view = ActivePopupView();
    return view->OpenPopup(std::move(popupParams)) ? view : nullptr;
}

ContentBase* PopupManager::RestoreEntry(const ViewInfo& info) {
    if (!Initialize(info.Params)) return nullptr;
    info.Params->SortingOrder = _parentOrder + 5;
    PopupView* view = ActivePopupView();
    return view->RestorePopup(info.RestoreArgs) ? view : nullptr;
}

void PopupManager::Close(const std::string& contentType) {
    if (IsActiveOrNone(contentType)) Close();
}

void PopupManager::Close() { CloseActive(false); }

void PopupManager::CloseNow(const std::string& contentType) {
    if (IsActiveOrNone(contentType)) CloseNow();
}

void PopupManager::CloseNow() { CloseActive(true); }

bool PopupManager::IsActiveOrNone(const std::string& contentType) const {
    const ContentBase* active = ActiveView();
    if (!active || active->ContentType == contentType) return true;
    Log.Warning("Popup is NOT active: " + contentType);
    return false;
}

void PopupManager::CloseActive(bool now) {
    Log.Debug(now ? "Closing Now!" : "Closing...");
    ContentManagerBase::Close();
    if (PopupView* popup = ActivePopupView()) {
        Log.Warning(now ? "Closing active view Now!" : "Closing active view...", "Close");
        if (now)
            popup->ClosePopupNow();
        else
            popup->ClosePopup();
    }
}

void PopupManager::CloseButtonClicked() {
    PopupView* popup = ActivePopupView();
    if (!popup) {
        Log.Error("ActivePopupView is NULL!");
        return;
    }
    popup->CloseButtonClicked();
}

PopupView* PopupManager::GetPopupView(const std::string& contentType) {
    return AsKind<PopupView>(Definitions().Get(contentType).Get(), "PopupView");
}

bool PopupManager::ExistsInQueue(const std::string& contentType) const {
    for (const ViewInfo& info : _waitStackQueue)
        if (info.Params && info.Params->ContentType == contentType) return true;
    return false;
}

void PopupManager::ContentClosed(bool isSuccess) {
    ContentManagerBase::ContentClosed(isSuccess);
    // The next request is served one fixed step later; a manager gone by then is skipped.
    CoroutineController::DoAfterFixedStep([id = LiveId()] {
        if (auto* manager = static_cast<PopupManager*>(FindLive(id))) manager->StartOpenFromQueue(false);
    });
}

void PopupManager::Bind(Engine::FieldBinder<PopupManager>& b) {
    b.Type("PopupManager");
    BindDefinitions(b);
    b.Field<std::vector<std::string>>("noDuplicates", [](PopupManager& manager, std::vector<std::string> list) {
        manager._noDuplicateList.List = std::move(list);
    });
    b.Field<nlohmann::json>(
        "panelFilter", [](PopupManager& manager, nlohmann::json value, const Engine::FieldInput& in) {
            const char* expected = "an object from each panel content type to the list of popup types it admits";
            if (!value.is_object()) {
                in.Expected(expected);
                return;
            }
            // A panel's list is checked in full before Set, so a bad value leaves that panel's
            // entry as it was, while panels handled earlier in the loop keep their new lists.
            for (const auto& [panel, popups] : value.items()) {
                if (!popups.is_array()) {
                    in.Expected(expected);
                    return;
                }
                ListContainer admitted;
                for (const auto& popup : popups) {
                    if (!popup.is_string()) {
                        in.Expected(expected);
                        return;
                    }
                    admitted.List.push_back(popup.get<std::string>());
                }
                manager._panelBlackListDictionary.Set(panel, std::move(admitted));
            }
        });
}

int PopupManager::CanvasSortingOrder(const Engine::GameObject& object) {
    if (const auto* canvas = object.GetComponent<Engine::UI::Canvas>()) return canvas->SortingOrder();
    Engine::Log::Warning("PopupManager on " + object.Name() +
                         " has no Canvas on its object: popups open with sorting order 5. Give its object the "
                         "canvas the popups draw in.");
    return 0;
}

}  // namespace CobaltNavigation
