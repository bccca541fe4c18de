#pragma once
// Parameters of an open: the content type, and the callbacks the opened view reports through.
// Parameter objects are shared by reference between the caller, the manager (ActiveParams) and
// the view (Params), so they travel as std::shared_ptr.
//
//   auto p = std::make_shared<PanelParams>("GameOverPanel");
//   p->CloseCallback = [](bool success) { ... };
//   Nav::Panel()->ChangePanel(p);

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Image.h"

namespace CobaltNavigation::Models {

class ContentParams {
public:
    ContentParams() = default;
    explicit ContentParams(std::string contentType) : ContentType(std::move(contentType)) {}
    virtual ~ContentParams() = default;

    std::string ContentType;
    // Called when the opened view reports that it closed, with its success flag.
    std::function<void(bool)> CloseCallback;
    // Called when the opened view reports that it finished opening.
    std::function<void()> OpenCallback;

    // The full name of the run-time class ("CobaltNavigation::Models::PopupParams").
    [[nodiscard]] std::string ToString() const;

protected:
    ContentParams(const ContentParams&) = default;
    ContentParams& operator=(const ContentParams&) = default;
};

class PanelParams : public ContentParams {
public:
    explicit PanelParams(std::string contentType) : ContentParams(std::move(contentType)) {}

    // Carried for the panel's own use (an image element); the framework never reads it.
    Engine::Ref<Engine::UI::Image> TransitionImage;

    // A member-wise copy with the same run-time class, sharing callbacks and references. A
    // derived parameter class overrides it to copy itself:
    //   std::shared_ptr<PanelParams> CreateShallowCopy() const override {
    //       return std::make_shared<GameOverPanelParams>(*this);
    //   }
    [[nodiscard]] virtual std::shared_ptr<PanelParams> CreateShallowCopy() const {
        return std::shared_ptr<PanelParams>(new PanelParams(*this));
    }

protected:
    PanelParams(const PanelParams&) = default;
    PanelParams& operator=(const PanelParams&) = default;
};

}  // namespace CobaltNavigation::Models
