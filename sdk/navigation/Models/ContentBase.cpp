/*
 * Carries a view through opening and closing in separate steps: Open stores the parameters and
 * activates the object, while Opened and Closed are raised only by OnOpened and OnClosed, which
 * nothing here calls, so a derived view can animate in between.
 */
#include "sdk/navigation/Models/ContentBase.h"

#include "engine/core/GameObject.h"

namespace CobaltNavigation::Models {

void ContentBase::Open(std::shared_ptr<ContentParams> p) {
    Initialize(std::move(p));
    InternalActivateContent();
}

void ContentBase::Initialize(std::shared_ptr<ContentParams> p) {
    _params = std::move(p);
    // Null parameters leave the callbacks and content type of the previous open in place.
    if (!_params) return;
    OpenCallback = _params->OpenCallback;
    CloseCallback = _params->CloseCallback;
    ContentType = _params->ContentType;
}

void ContentBase::InternalActivateContent() {
    GetGameObject().SetActive(true);
    OnOpening();
}

void ContentBase::OnOpening() { Opening.Raise(); }

void ContentBase::Close() { GetGameObject().SetActive(false); }

void ContentBase::OnOpened() {
    Opened.Raise();
    OpenCallback();
}

void ContentBase::OnClosed() {
    // Read once, so a Closed handler that changes IsSuccess cannot make the callback report a
    // different result.
    const bool success = IsSuccess;
    Closed.Raise(success);
    CloseCallback(success);
}

}  // namespace CobaltNavigation::Models
