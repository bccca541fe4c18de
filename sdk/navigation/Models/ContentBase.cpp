#include "sdk/navigation/Models/ContentBase.h"

#include "engine/core/GameObject.h"

namespace CobaltNavigation::Models {

void ContentBase::Open(std::shared_ptr<ContentParams> p) {
    Initialize(std::move(p));
    InternalActivateContent();
}

void ContentBase::Initialize(std::shared_ptr<ContentParams> p) {
    _params = std::move(p);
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

namespace {
// Calls `callback` from a local: it may open the view again, which replaces the member while the
// callback runs. Put back afterwards unless it was replaced. Moves only, so nothing is allocated.
template <class Function, class... Args>
void CallKept(Function& member, const Args&... args) {
    if (!member) return;
    Function running = std::move(member);
    member = nullptr;
    running(args...);
    if (!member) member = std::move(running);
}
}  // namespace

void ContentBase::OnOpened() {
    Opened.Raise();
    CallKept(OpenCallback);
}

void ContentBase::OnClosed() {
    const bool success = IsSuccess;
    Closed.Raise(success);
    CallKept(CloseCallback, success);
}

}  // namespace CobaltNavigation::Models
