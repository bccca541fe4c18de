#pragma once
// Parameters of an overlay. Only AnimationEnabled is read by the framework; the other two are
// carried for the overlay views.

#include <string>

#include "sdk/navigation/Models/ContentParams.h"

namespace CobaltNavigation::Models {

class OverlayParams : public ContentParams {
public:
    explicit OverlayParams(std::string contentType, bool ignoreCloseButton = false, bool showBackgroundImage = true,
                           bool animationEnabled = true)
        : ContentParams(std::move(contentType)),
          IgnoreCloseButton(ignoreCloseButton),
          ShowBackgroundImage(showBackgroundImage),
          AnimationEnabled(animationEnabled) {}

    bool IgnoreCloseButton;
    bool ShowBackgroundImage;
    // False: the overlay appears and vanishes at once instead of scaling in and out.
    bool AnimationEnabled;
};

class LoadingOverlayParams : public OverlayParams {
public:
    explicit LoadingOverlayParams(bool animationEnabled = true)
        : OverlayParams("LoadingOverlay", false, true, animationEnabled) {}
};

}  // namespace CobaltNavigation::Models
