// UI layouts read from templates: the example layout builds, lays out and takes presses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"

using namespace Engine;
using namespace Engine::UI;

// Follows one layout from its template to a click: build it, check that the fields arrived in the
// components, check the places on a tall screen, then press the button through the input queue.
TEST(UiTemplate, TheExampleLayoutBuildsAndItsButtonTakesAPress) {
    Runtime runtime;
    InputSystem input;
    runtime.AddSystem(input);
    EventSystem events(runtime);
    RegisterUiComponents();
    Screen::SetSize(1080, 2520);
    std::string error;
    GameObject* root = Instantiate("UI/ExampleLayout", nullptr, &error);
    ASSERT_NE(root, nullptr) << error;
    root->SetActive(true);

    auto* canvas = root->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SortingOrder(), 10);
    auto* level = root->GetTransform().Find("LevelText")->Owner().GetComponent<Text>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetText(), "LEVEL 7");
    const Rect levelRect = level->Rect().ScreenRect();
    // The top edge is 60 below the top of the screen, 2520 - 60 = 2460. A label placed from the
    // bottom edge would not have followed the taller screen.
    EXPECT_FLOAT_EQ(levelRect.Max.y, 2520.0f - 60.0f);  // hangs from the top of the taller screen
    EXPECT_FLOAT_EQ(levelRect.Width(), 1080.0f);

    // Find takes a path of names, so this is the Coin under CoinCounter.
    auto* coin = root->GetTransform().Find("CoinCounter/Coin")->Owner().GetComponent<Image>();
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(coin->GetSprite(), nullptr);
    EXPECT_EQ(coin->GetSprite()->Width(), 128);
    auto* countdown = root->GetTransform().Find("Countdown")->Owner().GetComponent<Image>();
    EXPECT_EQ(countdown->Type(), ImageType::Filled);
    EXPECT_EQ(countdown->GetFillMethod(), FillMethod::Radial360);
    EXPECT_FLOAT_EQ(countdown->FillAmount(), 0.75f);

    GameObject& claim = root->GetTransform().Find("ClaimButton")->Owner();
    auto* button = claim.GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->TargetGraphic(), claim.GetComponent<Image>());
    int clicks = 0;
    // clicks is declared before the listener that captures it by reference, so it is destroyed
    // after it.
    Subscription listener = button->AddListener([&clicks] { ++clicks; });
    const Vector2 centre = claim.GetComponent<RectTransform>()->ScreenRect().Center();
    // The button's bottom edge is at 140 and half its height is 80, which puts the centre at 220.
    EXPECT_NEAR(centre.y, 140.0f + 80.0f, 0.01f);
    ScriptedPointer pointer;
    pointer.Press(centre).Release();
    while (pointer.QueueNextFrame()) runtime.Frame(1.0f / 60.0f);
    // A press and its release on the same spot make one click, not two.
    EXPECT_EQ(clicks, 1);
}

TEST(UiTemplate, MistakesInALayoutAreNamedAndNothingIsBuilt) {
    Runtime runtime;
    RegisterUiComponents();
    LogCapture log;
    // problem is the text the error must contain: the name of the offending field, or of the
    // sprite that could not be found.
    struct Case {
        const char* name;
        nlohmann::json component;
        const char* problem;
    };
    const Case cases[] = {
        {"misspelt field", {{"type", "Image"}, {"colour", "#FFFFFF"}}, "colour"},
        {"fill beyond 1", {{"type", "Image"}, {"fillAmount", 1.5}}, "fillAmount"},
        {"unknown fill method", {{"type", "Image"}, {"fillMethod", "spiral"}}, "fillMethod"},
        {"missing sprite", {{"type", "Image"}, {"sprite", "UI/Sprites/NoSuchSprite"}}, "NoSuchSprite"},
        {"unknown alignment", {{"type", "Text"}, {"alignment", "centre"}}, "alignment"},
        {"canvas reference of zero", {{"type", "Canvas"}, {"referenceResolution", {0, 1920}}}, "referenceResolution"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nlohmann::json description = {{"name", "Broken"}, {"components", {c.component}}};
        // Fresh for each case, so a message from an earlier case can't satisfy the check.
        std::string error;
        EXPECT_EQ(InstantiateTemplate(description, nullptr, "broken layout", &error), nullptr);
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
    // The log runs over all six cases, so it must hold at least six errors in total; a case may
    // log more than one.
    EXPECT_GE(log.Count(LogSeverity::Error), std::size(cases));
}
