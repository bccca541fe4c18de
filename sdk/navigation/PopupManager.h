#pragma once
// Runs the popups: dialogs over the current panel, one at a time. Requests wait in a line and
// the next one opens whenever no popup shows, the manager's gate (ShouldOpenPopup) is open, the
// active panel admits it and has finished its animations. A request joins the back of the line
// (Queue) or its front (Stack); requests that the active panel filters, or that arrive while
// the gate holds requests back, always go to the front.
//
// Timing: the line is served by one keyed routine that tests the gate once per frame and opens
// the front request at the end of the first frame in which it is open; after a popup closes,
// the next one is served one fixed time step (real time) later. AllPopupsClosed is raised when
// a serve finds the line empty.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "sdk/navigation/ContentManagerBase.h"
#include "sdk/navigation/Models/IPanelAnimationsHandler.h"
#include "sdk/navigation/Models/NavigationEnums.h"
#include "sdk/navigation/Models/PanelView.h"
#include "sdk/navigation/Models/PopupParams.h"
#include "sdk/navigation/Models/PopupView.h"
#include "sdk/navigation/StackQueue.h"

namespace CobaltNavigation {

class PanelManager;

class PopupManager : public ContentManagerBase {
public:
    // One waiting request.
    struct ViewInfo {
        std::shared_ptr<Models::PopupParams> Params;
        bool Restore = false;  // a restore request
        std::any RestoreArgs;

        static ViewInfo CreateOpenInfo(std::shared_ptr<Models::PopupParams> parameters);
        // Params: those the view registered for `contentType` was last opened with (none when it
        // never was, or is not registered).
        static ViewInfo CreateRestoreInfo(PopupManager& manager, const std::string& contentType, std::any restoreArgs);
    };
    struct ListContainer {
        ListContainer() = default;
        explicit ListContainer(std::vector<std::string> list) : List(std::move(list)) {}
        std::vector<std::string> List;
        friend bool operator==(const ListContainer&, const ListContainer&) = default;
    };
    // Panel content type -> the only popup content types that panel admits.
    class PanelBlackListDictionary : public CobaltUtils::SerializableDictionary<std::string, ListContainer> {};

    PopupManager() = default;

    Engine::Event<> IncomingPopupScreen;
    Engine::Event<> AllPopupsClosed;

    CobaltLog::CobLog Log{"PopupManager", CobaltLog::DebugLevels::Info};
    // The gate: false keeps every request waiting.
    bool ShouldOpenPopup = true;

    // Scene data: the panel filter and the content types that must not be requested twice.
    [[nodiscard]] PanelBlackListDictionary& PanelBlackList() { return _panelBlackListDictionary; }
    [[nodiscard]] ListContainer& NoDuplicateList() { return _noDuplicateList; }

    // The active view as a popup; none when idle. Throws std::logic_error for another kind.
    [[nodiscard]] Models::PopupView* ActivePopupView() const;
    // The sorting order popups open with: the manager's canvas order + 5.
    [[nodiscard]] int CurrentOrder() const { return _parentOrder + 5; }
    [[nodiscard]] bool IsQueueStackEmpty() const { return _waitStackQueue.Count() == 0; }
    [[nodiscard]] const StackQueue<ViewInfo>& WaitingLine() const { return _waitStackQueue; }

    void Register(const std::string& contentType,
                  Models::NavigationType navigationType = Models::NavigationType::Stack);
    // Requests a popup through the waiting line.
    void Register(std::shared_ptr<Models::PopupParams> popupToBeOpened);
    // Requests again a popup shown before; false (logged) for one never opened.
    bool Restore(const std::string& contentType, std::any restoreArgs = {});
    // Opens at once, bypassing the line, the filter and the active popup (which stays on screen).
    Models::ContentBase* Open(const std::string& contentType,
                              Models::NavigationType navigationType = Models::NavigationType::Stack);
    using ContentManagerBase::Initialize;

    void Close(const std::string& contentType);
    void Close() override;
    void CloseNow(const std::string& contentType);
    void CloseNow();
    void CloseButtonClicked();

    // The gate test of the line's front request; with `shouldRegisterForPanelOpen`, a front
    // request the active panel filters makes the manager wait for the next panel to open.
    bool ShouldOpen(bool shouldRegisterForPanelOpen = false);

    // Throws std::out_of_range for a content type that is not registered, std::logic_error
    // for a view that is not a popup.
    [[nodiscard]] Models::PopupView* GetPopupView(const std::string& contentType);
    void EmptyQueue() { _waitStackQueue.Clear(); }
    [[nodiscard]] bool ExistsInQueue(const std::string& contentType) const;

    void ContentClosed(bool isSuccess) override;

    // Layout fields: "definitions", "panelFilter" ({"<panel>": ["<popup>", ...]}),
    // "noDuplicates" (["<popup>", ...]).
    static void Bind(Engine::FieldBinder<PopupManager>& b);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    // Close(contentType) and CloseNow(contentType) act when that popup, or none, is active; for
    // another one they log and leave it.
    [[nodiscard]] bool IsActiveOrNone(const std::string& contentType) const;
    // The one body of Close and CloseNow: animated, or at once.
    void CloseActive(bool now);
    [[nodiscard]] bool IsBlacklisted(const Models::PopupParams* popupParams) const;
    [[nodiscard]] bool IsBlacklisted(const std::string& popupContentType) const;
    bool WaitForPanel();
    void StartOpenFromQueue(bool skipAnimations);
    void StopOpenFromQueue();
    Engine::Routine OpenFromQueue(bool skipAnimations);
    Models::ContentBase* OpenEntry(std::shared_ptr<Models::PopupParams> popupParams);
    Models::ContentBase* RestoreEntry(const ViewInfo& info);
    void PanelOnOpened(const std::string& contentType);
    void OnAllPanelAnimationsFinished(bool isSkipped);
    void StopListeningToPanels();
    [[nodiscard]] static int CanvasSortingOrder(const Engine::GameObject& object);

    PanelBlackListDictionary _panelBlackListDictionary;
    ListContainer _noDuplicateList;
    StackQueue<ViewInfo> _waitStackQueue;
    std::string _openFromQueueKey;
    int _parentOrder = 0;
    Engine::Ref<PanelManager> _panelsListened;  // whose Opened we wait for
    Engine::Ref<Models::PanelView> _animatedPanel;  // whose AllAnimationsFinished we wait for
    Models::IPanelAnimationsHandler* _animationsHandler = nullptr;
};

}  // namespace CobaltNavigation
