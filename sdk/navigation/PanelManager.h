#pragma once
// Runs the full-screen panels: at most one is open. A panel change closes the open panel now
// and opens the next one fixed time step (real time) later; between the two no panel is open.
// A change does not touch popups or overlays.
//
//   Nav::Panel()->ChangePanel("InGamePanel");

#include <memory>
#include <string>
#include <vector>

#include "sdk/navigation/ContentManagerBase.h"
#include "sdk/navigation/Models/PanelView.h"

namespace CobaltNavigation {

class PanelManager : public ContentManagerBase {
public:
    PanelManager() = default;

    // The panel that closed last.
    Engine::Ref<Models::PanelView> PreviousPanelView;
    CobaltLog::CobLog Log{"PanelManager", CobaltLog::DebugLevels::Info};

    // The active view as a panel; none when idle. Throws std::logic_error when the active view
    // is not a panel.
    [[nodiscard]] Models::PanelView* ActivePanelView() const;

    using ContentManagerBase::Initialize;
    Models::PanelView* Open(const std::string& contentType);
    // Opens a panel when none is open; the opened view, or none (logged).
    virtual Models::PanelView* Open(std::shared_ptr<Models::PanelParams> p);
    void ChangePanel(const std::string& contentType);
    // Replaces the open panel, or opens one when none is open; nothing when it is already open.
    void ChangePanel(std::shared_ptr<Models::PanelParams> p);
    // Throws std::invalid_argument for a content type that is not registered; none for a view
    // that is not a panel.
    [[nodiscard]] Models::PanelView* GetPanelView(const std::string& contentType);

    void Close() override;
    void ContentClosed(bool isSuccess) override;

    static void Bind(Engine::FieldBinder<PanelManager>& b);

private:
    // Parameters for the content-type forms of Open and ChangePanel. One is reused once nothing
    // but this list holds it any more, so that changing panels in a warm game allocates nothing.
    std::shared_ptr<Models::PanelParams> ParamsFor(const std::string& contentType);
    void OpenPending();

    std::vector<std::shared_ptr<Models::PanelParams>> _freeParams;
    std::shared_ptr<Models::PanelParams> _pendingOpen;  // opened one fixed step after the close
};

}  // namespace CobaltNavigation
