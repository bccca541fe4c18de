/*
 * Builds a mask for an image with an off-centre pivot and checks what the mask shares with its
 * source: type, sprite, aspect setting and size. The colour, tag, name suffix and place in the
 * hierarchy are checked separately. A frame is then run to show that layout leaves the mask where
 * it was put.
 */
#include "extensions/ImageExtensions.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;
using namespace Engine::UI;
using Game::Scripts::Extensions::ImageExtensions;

TEST(ImageExtensions, CreateMaskCoversTheImageInHalfTransparentBlack) {
    Runtime runtime;
    Canvas& canvas = CreateCanvas("Canvas");
    // Anchors from (0, 0) to (0.5, 0.5) span 540 by 960 here, and the size offset of -40 narrows
    // that to 500.
    RectTransform& rect = CreateElement("Portrait", canvas.GetTransform(), {0, 0}, {0.5f, 0.5f}, {30, 40}, {-40, 0});
    rect.SetPivot({0.0f, 0.0f});  // a pivot off centre: the mask still sits at local zero
    Image& image = rect.GetGameObject().AddComponent<Image>();
    image.SetType(ImageType::Filled);
    image.SetPreserveAspect(true);
    ASSERT_TRUE(image.SetSprite("UI/Sprites/Coin"));

    Image* mask = ImageExtensions::CreateMask(image);
    ASSERT_NE(mask, nullptr);
    GameObject& object = mask->GetGameObject();
    EXPECT_EQ(object.Name(), "PortraitMask");
    EXPECT_EQ(object.Tag(), "ImageMask");
    EXPECT_EQ(object.GetTransform().Parent(), &image.GetTransform());
    EXPECT_EQ(mask->Type(), ImageType::Filled);
    EXPECT_EQ(mask->GetSprite(), image.GetSprite());
    EXPECT_TRUE(mask->PreserveAspect());
    EXPECT_EQ(mask->GetColor(), (Color{0.0f, 0.0f, 0.0f, 0.5f}));
    EXPECT_EQ(mask->Rect().Size(), Vector2(500, 960));  // the source's 540 - 40 by 960
    EXPECT_EQ(object.GetTransform().LocalScale(), Vector3(1.0f));

    runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(object.GetTransform().LocalPosition(), Vector3(0.0f));  // kept through layout
    const Vector2 maskCentre = mask->Rect().ScreenRect().Center();
    // The source's pivot is at (30, 40) and the mask is centred there, so with a width of 500 it
    // spans x from -220 to 280.
    EXPECT_EQ(maskCentre, Vector2(30, 40));  // centred on the source's pivot (its lower-left corner)
}
