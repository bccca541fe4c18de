#pragma once
// Content types shared by the maker's packages. The framework itself uses MainMenuPanel (back
// key handling) and LoadingOverlay (asynchronous popups); the game adds its own.

namespace CobaltNavigation {

struct CommonContentTypes {
    static constexpr const char* MainMenuPanel = "MainMenuPanel";
    static constexpr const char* UpdateRequiredPopup = "UpdateRequiredPopup";
    static constexpr const char* LoadingOverlay = "LoadingOverlay";
    static constexpr const char* NoInternetOverlay = "NoInternetOverlay";
    static constexpr const char* IDFAAuthorizationOverlay = "IDFAAuthorizationOverlay";
};

}  // namespace CobaltNavigation
