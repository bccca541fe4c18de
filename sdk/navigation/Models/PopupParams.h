#pragma once
// Parameters of a popup request. Two requests are equal when they are the same object or name
// the same content type.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "sdk/navigation/Models/ContentParams.h"
#include "sdk/navigation/Models/NavigationEnums.h"

namespace CobaltNavigation::Models {

class PopupParams : public ContentParams {
public:
    explicit PopupParams(std::string contentType, NavigationType navigationType = NavigationType::Queue,
                         bool forceShow = false, bool showBackgroundImage = true)
        : ContentParams(std::move(contentType)),
          NavigationType(navigationType),
          ForceShow(forceShow),
          ShowBackgroundImage(showBackgroundImage) {}

    // Queue or Stack; the manager sets Stack when the request cannot open at once.
    Models::NavigationType NavigationType;
    // As the front request with the gate open, it skips the active panel's filter.
    bool ForceShow;
    // Carried for the view's use.
    bool ShowBackgroundImage;
    // Set when the popup opens: the manager's canvas sorting order + 5.
    int SortingOrder = 0;

    // Same object, or same content type, whatever the parameter classes (a popup's plain and
    // asynchronous requests are the same request).
    [[nodiscard]] bool Equals(const PopupParams& other) const;
    friend bool operator==(const PopupParams& a, const PopupParams& b) { return a.Equals(b); }
    // The comparison with parameters of any kind: same object, or the same run-time class and
    // content type.
    [[nodiscard]] bool EqualsObject(const ContentParams& other) const;
    [[nodiscard]] size_t Hash() const { return std::hash<std::string>{}(ContentType); }

protected:
    PopupParams(const PopupParams&) = default;
};

// A popup whose content is prepared first (behind a loading overlay), within a time limit.
class AsyncPopupParams : public PopupParams {
public:
    // Runs a custom opening animation on the popup's object, then the completion callback.
    using CustomOpeningAnimation = std::function<void(Engine::GameObject&, std::function<void()>)>;

    // An empty `loadingOverlayContentType` keeps "LoadingOverlay"; the custom opening animation
    // is accepted and not used.
    explicit AsyncPopupParams(std::string contentType, int waitTimeInSeconds = -1, bool showLoadingOverlay = true,
                              std::string loadingOverlayContentType = {},
                              Models::NavigationType navigationType = NavigationType::Queue,
                              const CustomOpeningAnimation& customOpeningAnimation = {}, bool forceShow = false);
    // Takes the content type, ForceShow and NavigationType of `popupParams` (not its callbacks).
    explicit AsyncPopupParams(const PopupParams& popupParams, int waitTimeInSeconds = -1);

    // Seconds allowed for preparing the content; -1: no limit.
    int WaitTimeInSeconds = -1;
    bool ShowLoadingOverlay = true;
    std::string LoadingOverlayContentType = "LoadingOverlay";
};

}  // namespace CobaltNavigation::Models
