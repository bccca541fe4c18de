/*
 * Starts tweens on canvas elements and checks position, colour and alpha after a known amount of
 * frame time. The TweenSystem advances with the runtime's frames, so the frame calls decide how
 * far each tween has come. The same elements then show tweens ending early: killed by target,
 * killed with completion, and dropped once their object is destroyed.
 */
#include "engine/ui/UiTweens.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

using namespace Engine;
using namespace Engine::UI;

TEST(UiTweens, MoveAndColourElementsAndDieWithTheirTarget) {
    Runtime runtime;
    TweenSystem tweens(runtime);
    Canvas& canvas = CreateCanvas("Canvas");
    RectTransform& hand = CreateElement("Hand", canvas.GetTransform());
    Image& image = hand.GetGameObject().AddComponent<Image>();
    Text& label = CreateElement("Label", canvas.GetTransform()).GetGameObject().AddComponent<Text>();

    // Out to x = 120 and back in 2 x 0.5 s, like a swinging hint.
    AnchorPosX(tweens, hand,
               {.To = 120.0f, .Duration = 0.5f, .Ease = Ease::Linear, .Loops = 2, .LoopType = LoopType::Yoyo});
    ColorTo(tweens, label, {.To = Color::Red(), .Duration = 0.5f, .Ease = Ease::Linear});
    Fade(tweens, image, {.To = 0.0f, .Duration = 1.0f, .Ease = Ease::Linear});
    runtime.Frame(0.0f);  // starts them
    // 30 frames of 1/60 s make 0.5 s: the hand ends its outward loop at 120, the label's colour
    // tween is done, and the 1 s fade is halfway, at alpha 0.5.
    runtime.RunFrames(30, 1.0f / 60.0f);
    EXPECT_NEAR(hand.AnchoredPosition().x, 120.0f, 1e-3f);
    EXPECT_NEAR(hand.ScreenRect().Center().x, 540.0f + 120.0f, 1e-3f);
    EXPECT_EQ(label.GetColor(), Color::Red());
    EXPECT_NEAR(image.Alpha(), 0.5f, 1e-3f);
    runtime.RunFrames(30, 1.0f / 60.0f);
    EXPECT_NEAR(hand.AnchoredPosition().x, 0.0f, 1e-3f);

    // Kill by target works for element tweens.
    Scale(tweens, hand, {.To = Vector3(2.0f), .Duration = 1.0f, .Loops = -1});
    AnchorPos(tweens, hand, {.To = {5, 5}, .Duration = 1.0f});
    // The endless scale counts as well as the move, hence 2.
    EXPECT_EQ(tweens.KillTarget(hand), 2);
    const TweenHandle fade = Fade(tweens, label, {.To = 0.0f, .Duration = 1.0f});
    // Completing on kill jumps to the end value, so alpha reads 0 although no frame has run since
    // the fade was made.
    EXPECT_EQ(tweens.KillTarget(label, /*complete*/ true), 1);
    EXPECT_FALSE(tweens.IsActive(fade));
    EXPECT_EQ(label.Alpha(), 0.0f);

    const TweenHandle fill = FillAmount(tweens, image, {.To = 0.0f, .Duration = 1.0f});
    GameObject::Destroy(&hand.GetGameObject());
    runtime.RunFrames(2, 1.0f / 60.0f);
    EXPECT_FALSE(tweens.IsActive(fill));
}
