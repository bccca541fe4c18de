#pragma once
// Runs the overlays (a loading indicator, a no-connection notice): at most one is active.

#include <memory>
#include <string>

#include "sdk/navigation/ContentManagerBase.h"
#include "sdk/navigation/Models/OverlayView.h"

namespace CobaltNavigation {

class OverlayManager : public ContentManagerBase {
public:
    OverlayManager() = default;

    // The overlay that closed last.
    Engine::Ref<Models::OverlayView> PreviousOverlayView;
    CobaltLog::CobLog Log{"ContentManagerBase", CobaltLog::DebugLevels::Info};

    // The active view as an overlay; none when idle. Throws std::logic_error for another kind.
    [[nodiscard]] Models::OverlayView* ActiveOverlayView() const;

    using ContentManagerBase::Initialize;
    // Refused (logged) while an overlay is active.
    Models::ContentBase* Open(const std::string& contentType);
    // Opens without looking at the active overlay: opened over another, the new one becomes the
    // active one and the other stays on screen.
    virtual Models::ContentBase* Open(std::shared_ptr<Models::OverlayParams> overlayParams);
    void Close() override;
    void ContentClosed(bool isSuccess) override;
    void CloseButtonClicked();
    // Throws std::out_of_range for a content type that is not registered, std::logic_error
    // for a view that is not an overlay.
    [[nodiscard]] Models::OverlayView* GetOverlayView(const std::string& contentType);

    static void Bind(Engine::FieldBinder<OverlayManager>& b);
};

}  // namespace CobaltNavigation
