/*
 * Compares popup requests and builds the asynchronous ones. Both comparisons rest on identity or
 * content type, so callbacks, flags and sorting order take no part in them. Both constructors turn
 * the background image on.
 */
#include "sdk/navigation/Models/PopupParams.h"

#include <typeinfo>

#include "sdk/navigation/CommonContentTypes.h"

namespace CobaltNavigation::Models {

bool PopupParams::Equals(const PopupParams& other) const { return this == &other || ContentType == other.ContentType; }

bool PopupParams::EqualsObject(const ContentParams& other) const {
    if (this == &other) return true;
    // The base class is polymorphic, so typeid gives the run-time class: a PopupParams and an
    // AsyncPopupParams that share a content type differ here, although Equals accepts them.
    return typeid(*this) == typeid(other) && ContentType == other.ContentType;
}

AsyncPopupParams::AsyncPopupParams(std::string contentType, int waitTimeInSeconds, bool showLoadingOverlay,
                                   std::string loadingOverlayContentType, Models::NavigationType navigationType,
                                   const CustomOpeningAnimation& /*customOpeningAnimation*/, bool forceShow)
    : PopupParams(std::move(contentType), navigationType, forceShow, true),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(showLoadingOverlay) {
    if (!loadingOverlayContentType.empty()) LoadingOverlayContentType = std::move(loadingOverlayContentType);
}

// Builds a fresh request from selected fields, so SortingOrder starts again at 0 whatever
// popupParams held.
AsyncPopupParams::AsyncPopupParams(const PopupParams& popupParams, int waitTimeInSeconds)
    : PopupParams(popupParams.ContentType, popupParams.NavigationType, popupParams.ForceShow, true),
      WaitTimeInSeconds(waitTimeInSeconds),
      ShowLoadingOverlay(true),
      LoadingOverlayContentType(CommonContentTypes::LoadingOverlay) {}

}  // namespace CobaltNavigation::Models
