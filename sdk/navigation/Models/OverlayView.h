#pragma once
// An overlay: covers everything else for a while. It scales in from 0.3 over 0.3 s (OutBack)
// and out to 0.3 over 0.2 s (InBack) in game time, or appears and vanishes at once when its
// parameters turn animation off. Its close button shows once it has opened.

#include <memory>

#include "sdk/navigation/Models/CloseButtonSet.h"
#include "sdk/navigation/Models/ContentBase.h"
#include "sdk/navigation/Models/OverlayParams.h"
#include "sdk/navigation/Models/ViewAnimation.h"

namespace CobaltNavigation::Models {

class OverlayView : public ContentBase {
public:
    OverlayView() = default;

    CloseButtonSet CloseButton;

    // The parameters of the current open.
    [[nodiscard]] const std::shared_ptr<Models::OverlayParams>& OverlayParams() const { return _overlayParams; }

    void OpenOverlay(std::shared_ptr<Models::OverlayParams> p);
    void CloseOverlay() { Close(); }

    using ContentBase::Open;
    virtual void Open(std::shared_ptr<Models::OverlayParams> p);
    // Hides the close button, then animates out (or not), deactivates and reports closed.
    void Close() override;
    // Closes the overlay through the overlay manager while the close button shows.
    virtual void CloseButtonClicked();

    static void Bind(Engine::FieldBinder<OverlayView>& b);
    template <class T>
    static void BindOverlay(Engine::FieldBinder<T>& b) {
        BindContent(b);
        CloseButtonSet::Bind(b);
    }

protected:
    virtual void SetCloseButtonVisibility(bool willBeOpened);

    std::shared_ptr<Models::OverlayParams> _overlayParams;

private:
    void FinishOpening();
    ViewAnimation _animation;
};

}  // namespace CobaltNavigation::Models
