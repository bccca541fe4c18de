#pragma once
// Base of every panel (a full-screen view). Opening a panel does not report it opened: a panel
// that wants its manager (and the popups waiting for a panel) to hear of it calls OnOpened
// itself.

#include <memory>

#include "sdk/log/CobLog.h"
#include "sdk/navigation/Models/ContentBase.h"

namespace CobaltNavigation {
class PanelManager;
}

namespace CobaltNavigation::Models {

class PanelView : public ContentBase {
public:
    PanelView() = default;

    using ContentBase::Open;
    // Initialize, then InternalActivateContent (no OnOpened).
    virtual void Open(std::shared_ptr<PanelParams> p);

    // Keeps `p` as Parameters, then Open(p).
    void OpenPanel(std::shared_ptr<PanelParams> p);
    // Close, then OnClosed.
    void ClosePanel();
    // A shallow copy of the parameters of the current or last open (none before the first).
    [[nodiscard]] std::shared_ptr<PanelParams> GetParameters() const;

    static void Bind(Engine::FieldBinder<PanelView>& b);

    CobaltLog::CobLog Log{"PanelView", CobaltLog::DebugLevels::Info};

protected:
    [[nodiscard]] const std::shared_ptr<PanelParams>& Parameters() const { return _panelParams; }

private:
    friend class CobaltNavigation::PanelManager;  // stores the parameters before it opens the panel
    std::shared_ptr<PanelParams> _panelParams;
};

}  // namespace CobaltNavigation::Models
