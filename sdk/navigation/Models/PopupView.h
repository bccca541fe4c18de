#pragma once
// Base of every popup. A popup scales in from 0.3 over 0.3 s (OutBack, game time) and reports
// opened when that ends; it scales out to 0.3 over 0.2 s (InBack), then deactivates and reports
// closed. Its close button shows only while it is fully open.

#include <any>
#include <memory>

#include "sdk/navigation/Models/CloseButtonSet.h"
#include "sdk/navigation/Models/ContentBase.h"
#include "sdk/navigation/Models/PopupParams.h"
#include "sdk/navigation/Models/ViewAnimation.h"

namespace CobaltNavigation::Models {

class PopupView : public ContentBase {
public:
    CloseButtonSet CloseButton;

    // Opens with `p` and starts the opening animation; false when the popup refuses to open.
    virtual bool OpenPopup(std::shared_ptr<Models::PopupParams> p);
    // Shows the popup again with the parameters of its last open, and `info` for the view.
    virtual bool RestorePopup(const std::any& info);
    // Closes with the closing animation.
    virtual void ClosePopup();
    // Closes at once, without animation.
    virtual void ClosePopupNow();
    // Closes the popup through the popup manager while the close button shows.
    virtual void CloseButtonClicked();
    void Close() override;
    void CleanCloseCallback() { CloseCallback = nullptr; }

    template <class T>
    static void BindPopup(Engine::FieldBinder<T>& b) {
        BindContent(b);
        CloseButtonSet::Bind(b);
    }

protected:
    PopupView() = default;

    // Activates the view; the parameters of the last open stay.
    virtual void Restore(const std::any& info);
    using ContentBase::Open;
    virtual void Open(std::shared_ptr<Models::PopupParams> p);
    virtual void OpeningAnimation();
    virtual void ClosingAnimation();
    void SetCloseButtonVisibility(bool willBeOpened);

private:
    ViewAnimation _animation;
};

}  // namespace CobaltNavigation::Models
