#include "sdk/navigation/PanelManager.h"

#include <fmt/format.h>

#include <stdexcept>

namespace CobaltNavigation {

using Models::PanelParams;
using Models::PanelView;

PanelView* PanelManager::ActivePanelView() const {
    Models::ContentBase* view = ActiveView();
    if (!view) return nullptr;
    auto* panel = dynamic_cast<PanelView*>(view);
    if (!panel) ThrowWrongKind(*view, "PanelView");
    return panel;
}

PanelView* PanelManager::Open(const std::string& contentType) {
    return Open(std::make_shared<PanelParams>(contentType));
}

PanelView* PanelManager::Open(std::shared_ptr<PanelParams> p) {
    if (Models::ContentBase* active = ActiveView()) {
        // Names the panel that is open, not the one asked for.
        Log.Error(active->ContentType + " is ALREADY opened. Close it or use ChangePanel");
        return nullptr;
    }
    Log.Debug("Opening Panel: " + (p ? p->ContentType : std::string()));
    if (!Initialize(p)) return nullptr;
    PanelView* panel = ActivePanelView();
    panel->_panelParams = p;
    panel->Open(std::move(p));
    return panel;
}

void PanelManager::ChangePanel(const std::string& contentType) {
    ChangePanel(std::make_shared<PanelParams>(contentType));
}

void PanelManager::ChangePanel(std::shared_ptr<PanelParams> p) {
    if (!p) {
        Initialize(nullptr);  // logs the missing parameters
        return;
    }
    if (PanelView* active = ActivePanelView(); active && active->ContentType == p->ContentType) return;
    Log.Debug("Changing Panel To: " + p->ContentType);
    CloseAndDo([this, p = std::move(p)] { Open(p); });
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
        Log.Debug("Closing Panel: " + panel->ContentType);
        panel->Close();
        panel->OnClosed();
    }
}

void PanelManager::ContentClosed(bool isSuccess) {
    if (PanelView* panel = ActivePanelView()) {
        PreviousPanelView = panel;
        Log.Debug("Panel Closed: " + panel->ContentType);
    }
    ContentManagerBase::ContentClosed(isSuccess);
}

void PanelManager::Bind(Engine::FieldBinder<PanelManager>& b) {
    b.Type("PanelManager");
    BindDefinitions(b);
}

}  // namespace CobaltNavigation
