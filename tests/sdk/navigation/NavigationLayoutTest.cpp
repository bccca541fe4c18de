// The navigation components built from a UI layout, as the game's layouts under assets/UI use them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/ObjectTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiComponents.h"
#include "sdk/navigation/BlackenManager.h"
#include "sdk/navigation/NavigationComponents.h"
#include "sdk/navigation/Samples/SampleViews.h"
#include "tests/sdk/navigation/NavigationFixture.h"

using namespace CobaltNavigation;
using nlohmann::json;

namespace {

// Builds one view object as a template: the name serves as both object name and content type, and
// the object starts inactive so that nothing shows before its manager opens it. Fields in `extra`
// are merged last, so a key such as "type" given there would replace the one set here.
json View(const char* name, const char* type, const json& extra = json::object(), json children = json::array()) {
    json component = {{"type", type}, {"contentType", name}};
    component.update(extra);
    return {{"name", name},
            {"active", false},
            {"components", json::array({{{"type", "RectTransform"}}, component})},
            {"children", children}};
}

// A popup with its close button and a cross shown with it.
json ShopPopup() {
    // The closeButton and closeButtonElements fields refer to the two children by name, so
    // renaming "Close" or "Cross" means changing both places.
    return View("ShopPopup", "MyPopup", {{"closeButton", "Close"}, {"closeButtonElements", {"Cross"}}},
                json::array({{{"name", "Close"},
                              {"components", json::array({{{"type", "RectTransform"}}, {{"type", "Button"}}})}},
                             {{"name", "Cross"}}}));
}

// The whole UI tree with every manager on its root. Paths in the manager fields are written from
// that root, for example "Popups/ShopPopup", and "." in Nav means the root itself.
json Layout(const json& popupManagerFields = json::object()) {
    json popupManager = {{"type", "PopupManager"},
                         {"definitions", {{"ShopPopup", "Popups/ShopPopup"}}},
                         {"panelFilter", {{"InGamePanel", json::array()}}},
                         {"noDuplicates", {"ShopPopup"}}};
    // The update replaces whole top-level values and does not merge inside them: a caller that
    // passes "definitions" supplies the complete map, and the default ShopPopup entry is gone.
    popupManager.update(popupManagerFields);
    return {
        {"name", "Navigation"},
        {"components",
         json::array(
             {{{"type", "RectTransform"}},
              {{"type", "Canvas"}, {"sortingOrder", 20}},
              {{"type", "PanelManager"},
               {"definitions", {{"LoadingPanel", "Panels/LoadingPanel"}, {"InGamePanel", "Panels/InGamePanel"}}}},
              popupManager,
              {{"type", "OverlayManager"}, {"definitions", {{"LoadingOverlay", "Overlays/LoadingOverlay"}}}},
              {{"type", "BlackenManager"},
               {"popupRoot", "Popups"},
               {"overlayRoot", "Overlays"},
               {"background", "Dim"},
               {"nonBlocked", json::array({{{"object", "Panels/InGamePanel"}, {"contentTypes", {"LoadingOverlay"}}}})}},
              {{"type", "Nav"}, {"panelManager", "."}, {"popupManager", "."}, {"overlayManager", "."}}})},
        {"children",
         json::array({{{"name", "Panels"},
                       {"children", json::array({View("LoadingPanel", "PanelView"), View("InGamePanel", "MyPanel")})}},
                      {{"name", "Popups"}, {"children", json::array({ShopPopup()})}},
                      {{"name", "Overlays"}, {"children", json::array({View("LoadingOverlay", "OverlayView")})}},
                      {{"name", "Dim"}, {"active", false}}})}};
}

// Stands apart from NavigationScene because the managers must come from the template here, not
// from AddComponent calls.
class NavigationLayoutTest : public ::testing::Test {
protected:
    NavigationLayoutTest() {
        CobaltLog::CobLog::IsDebugModeOn = true;
        Engine::UI::RegisterUiComponents();
        // Both registrations must come before a template is instantiated, because it names its
        // components by type string.
        RegisterNavigationComponents();
    }
    ~NavigationLayoutTest() override { CobaltLog::CobLog::IsDebugModeOn = false; }
    Engine::Runtime runtime;
    Engine::TweenSystem tweens{runtime};
    Engine::LogCapture log;
};

}  // namespace

TEST_F(NavigationLayoutTest, LayoutBuildsWorkingManagersViewsAndDimming) {
    std::string error;
    Engine::GameObject* root = Engine::InstantiateTemplate(Layout(), nullptr, "UI/Navigation", &error);
    ASSERT_NE(root, nullptr) << error;
    // One frame lets the managers start; the lookup by view class further down works only after
    // that.
    runtime.RunFrames(1);

    PanelManager* panels = Nav::Panel();
    PopupManager* popups = Nav::Popup();
    ASSERT_NE(panels, nullptr);
    ASSERT_NE(popups, nullptr);
    EXPECT_EQ(root->GetComponent<Nav>()->PanelManager.Get(), panels);
    // The canvas order of 20 from the layout plus 5.
    EXPECT_EQ(popups->CurrentOrder(), 25);
    EXPECT_TRUE(popups->NoDuplicateList().List == std::vector<std::string>{"ShopPopup"});

    // No panel is open yet, so the change takes effect within the call and the next line can
    // already read the active panel.
    panels->ChangePanel("InGamePanel");
    EXPECT_EQ(panels->GetDefinition<Samples::MyPanel>(), panels->ActivePanelView());
    popups->Register("ShopPopup");
    // An admitted request would open after about one frame; 30 frames show that the empty
    // panelFilter list for InGamePanel really holds it, and the request stays in the line.
    runtime.RunFrames(30);
    EXPECT_EQ(popups->ActiveView(), nullptr) << "the in-level panel admits no popup";
    ASSERT_EQ(popups->WaitingLine().Count(), 1u);

    panels->ChangePanel("LoadingPanel");
    // InGamePanel closes at once but LoadingPanel opens only one fixed step later, so
    // ActivePanelView() would be null without these frames.
    runtime.RunFrames(2);
    // The panel doesn't report this itself, and the popup manager looks at its waiting line again
    // only when a panel has reported opened.
    panels->ActivePanelView()->OnOpened();
    runtime.RunFrames(1);
    Models::PopupView* popup = popups->ActivePopupView();
    ASSERT_NE(popup, nullptr);
    Engine::Transform& popupRoot = *root->GetTransform().Find("Popups");
    // Found by bare name even though the dim has been moved under Popups by now, so the search
    // goes deeper than the root's direct children.
    Engine::GameObject& dim = root->GetTransform().Find("Dim")->Owner();
    EXPECT_TRUE(dim.ActiveSelf());
    EXPECT_EQ(popupRoot.GetChild(0), &dim.GetTransform()) << "the dim is behind the popup";
    // The close button appears only when the scale-in has ended, hence the wait of up to 60
    // frames; Cross is listed in closeButtonElements and must show along with it.
    ASSERT_TRUE(runtime.RunUntil([&] { return popup->CloseButton.IsShown(); }, 60));
    EXPECT_TRUE(popup->GetGameObject().GetTransform().Find("Cross")->Owner().ActiveSelf());

    popup->CloseButton.Button->Press();
    ASSERT_TRUE(runtime.RunUntil([&] { return popups->ActiveView() == nullptr; }, 60));
    // The dim is checked a few frames after the popup has gone, not in the frame in which it
    // closes.
    runtime.RunFrames(3);
    EXPECT_FALSE(dim.ActiveSelf());

    // The in-level panel is lifted above the dim while the loading overlay shows.
    Nav::Overlay()->Open("LoadingOverlay");
    // LoadingPanel is the active panel here, so the lift follows from the overlay type listed
    // under nonBlocked and not from which panel is open.
    EXPECT_EQ(root->GetTransform().Find("InGamePanel")->Parent(), &dim.GetTransform());
}

// A bad field must make the whole instantiation fail with a null result and an error that contains
// the field's path, so a layout mistake can be found from the message.
TEST_F(NavigationLayoutTest, BadNavigationFieldsAreProblemsNamingTheField) {
    struct Case {
        json fields;
        const char* problem;
    };
    // In order: a path with no object behind it, a plain string where a list of types belongs, and
    // an object that exists but carries no view.
    for (const Case& c : {Case{{{"definitions", {{"ShopPopup", "Popups/Missing"}}}}, "definitions.ShopPopup"},
                          Case{{{"panelFilter", {{"InGamePanel", "ShopPopup"}}}}, "panelFilter"},
                          Case{{{"definitions", {{"ShopPopup", "Dim"}}}}, "definitions.ShopPopup"}}) {
        SCOPED_TRACE(c.fields.dump());
        std::string error;
        EXPECT_EQ(Engine::InstantiateTemplate(Layout(c.fields), nullptr, "UI/Navigation", &error), nullptr);
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
}
