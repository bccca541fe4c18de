#pragma once
// Base of every view: a component on a scene object that is authored inactive and registered
// with its manager under its content type. Opening hands the view its parameters and activates
// its object; closing deactivates it. Views are never created or destroyed at run time.
//
// A view reports back through its events: Opening when its object was activated, Opened when
// it has finished opening (OnOpened), Closed with IsSuccess when it has closed (OnClosed).

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/events/Event.h"
#include "sdk/navigation/Models/ContentParams.h"
#include "sdk/navigation/Models/ViewCallback.h"

namespace CobaltNavigation::Models {

class ContentBase : public Engine::Component {
public:
    ~ContentBase() override = default;

    // Set in the layout; overwritten from the parameters on every open.
    std::string ContentType;
    // Sound asset names, set in the layout; the framework does not play them.
    std::string OpeningAudioClip;
    std::string ClosingAudioClip;
    // Copied from the parameters on every open (an empty one too). Either may be cleared or
    // replaced while it runs; it then stays as it was set (see ViewCallback).
    ViewCallback<void(bool)> CloseCallback;
    ViewCallback<void()> OpenCallback;

    // The parameters of the current or last open.
    [[nodiscard]] const std::shared_ptr<ContentParams>& Params() const { return _params; }
    [[nodiscard]] bool Success() const { return IsSuccess; }

    Engine::Event<> Opened;
    Engine::Event<bool> Closed;  // IsSuccess
    Engine::Event<> Opening;

    // Initialize, then InternalActivateContent.
    virtual void Open(std::shared_ptr<ContentParams> p);
    // Deactivates the view's object; derived views animate first.
    virtual void Close();
    // Raises Opened, then calls OpenCallback.
    virtual void OnOpened();
    // Raises Closed(IsSuccess), then calls CloseCallback(IsSuccess).
    virtual void OnClosed();

    // Fields every view reads from a layout: "contentType", "openingAudioClip", "closingAudioClip".
    template <class T>
    static void BindContent(Engine::FieldBinder<T>& b) {
        b.Field("contentType", &ContentBase::ContentType);
        b.Field("openingAudioClip", &ContentBase::OpeningAudioClip);
        b.Field("closingAudioClip", &ContentBase::ClosingAudioClip);
    }

protected:
    ContentBase() = default;

    // Keeps the parameters and copies their callbacks and content type.
    void Initialize(std::shared_ptr<ContentParams> p);
    // Activates the view's object, then raises Opening.
    void InternalActivateContent();
    void OnOpening();

    // Reported with Closed and CloseCallback; false unless a view sets it.
    bool IsSuccess = false;

private:
    std::shared_ptr<ContentParams> _params;
};

}  // namespace CobaltNavigation::Models
