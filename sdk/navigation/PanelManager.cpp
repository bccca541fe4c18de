/*
 * Opens a panel through Initialize, which must succeed before the active view is read and given
 * its parameters. A change while a panel is open is split in two: ChangePanel parks the new
 * parameters in _pendingOpen and gives CloseAndDo an action, and OpenPending later takes them out
 * and goes through the ordinary Open. Parameters made from a content type come from a pool that
 * both paths share.
 */
#include "sdk/navigation/PanelManager.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/assets/FieldBinder.h"
#include "sdk/navigation/NavigationLog.h"

namespace CobaltNavigation {

using Models::PanelParams;
using Models::PanelView;

PanelView* PanelManager::ActivePanelView() const { return AsKind<PanelView>(ActiveView(), "PanelView"); }

std::shared_ptr<PanelParams> PanelManager::ParamsFor(const std::string& contentType) {
    // A use count of 1 means that only the pool holds the object. With "A" open, its view still
    // holds the first object, so a change to "B" finds a higher count and adds a second one. The
    // callbacks and the image are cleared because a reused object would otherwise carry over those
    // of its previous panel.
    for (const auto& params : _freeParams)
        if (params.use_count() == 1) {
            params->ContentType = contentType;
            params->CloseCallback = nullptr;
            params->OpenCallback = nullptr;
            params->TransitionImage.Reset();
            return params;
        }
    _freeParams.push_back(std::make_shared<PanelParams>(contentType));
    return _freeParams.back();
}

PanelView* PanelManager::Open(const std::string& contentType) { return Open(ParamsFor(contentType)); }

PanelView* PanelManager::Open(std::shared_ptr<PanelParams> p) {
    if (Models::ContentBase* active = ActiveView()) {
        // Names the panel that is open, not the one asked for.
        Log.Error(active->ContentType + " is ALREADY opened. Close it or use ChangePanel");
        return nullptr;
    }
    DebugLine(Log, [&] { return "Opening Panel: " + (p ? p->ContentType : std::string()); });
    if (!Initialize(p)) return nullptr;
    PanelView* panel = ActivePanelView();
    // Copied before p is moved into the view's Open; while the view keeps it, ParamsFor cannot
    // hand the same object to another panel.
    panel->_panelParams = p;
    panel->Open(std::move(p));
    return panel;
}

void PanelManager::ChangePanel(const std::string& contentType) {
    if (PanelView* active = ActivePanelView(); active && active->ContentType == contentType) return;
    ChangePanel(ParamsFor(contentType));
}

void PanelManager::ChangePanel(std::shared_ptr<PanelParams> p) {
    if (!p) {
        Initialize(nullptr);  // logs the missing parameters
        return;
    }
    if (PanelView* active = ActivePanelView(); active && active->ContentType == p->ContentType) return;
    DebugLine(Log, [&] { return "Changing Panel To: " + p->ContentType; });
    if (!ActiveView()) {
        Open(std::move(p));
        return;
    }
    // The action captures only this manager (stored without an allocation); the parameters wait
    // beside it, replaced by a later change like the action itself.
    _pendingOpen = std::move(p);
    CloseAndDo([this] { OpenPending(); });
}

void PanelManager::OpenPending() {
    // Emptied before Open runs, so a change requested while the panel opens can park its own
    // parameters without this call clearing them.
    std::shared_ptr<PanelParams> p = std::move(_pendingOpen);
    _pendingOpen = nullptr;
    if (p) Open(std::move(p));
}

PanelView* PanelManager::GetPanelView(const std::string& contentType) {
    ContentDefinitionDictionary& definitions = Definitions();
    if (!definitions.ContainsKey(contentType))
        throw std::invalid_argument(fmt::format("Content type {0} is not defined as a panel!", contentType));
    return dynamic_cast<PanelView*>(definitions.Get(contentType).Get());
}

void PanelManager::Close() {
    ContentManagerBase::Close();
    if (PanelView* panel = ActivePanelView()) {
        DebugLine(Log, [&] { return "Closing Panel: " + panel->ContentType; });
        panel->Close();
        panel->OnClosed();
    }
}

void PanelManager::ContentClosed(bool isSuccess) {
    if (PanelView* panel = ActivePanelView()) {
        PreviousPanelView = panel;
        DebugLine(Log, [&] { return "Panel Closed: " + panel->ContentType; });
    }
    ContentManagerBase::ContentClosed(isSuccess);
}

void PanelManager::Bind(Engine::FieldBinder<PanelManager>& b) {
    b.Type("PanelManager");
    BindDefinitions(b);
}

}  // namespace CobaltNavigation
