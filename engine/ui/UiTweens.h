#pragma once
// Tweens of interface elements, on the TweenSystem. The target of each is the element's
// component, so KillTarget(rect) or KillTarget(image) ends them, and they stop by themselves
// when the element is destroyed.
//
//   UI::AnchorPosX(tweens, hand, {.To = 120.0f, .Duration = 0.5f, .Loops = 2, .LoopType = LoopType::Yoyo});
//   UI::ColorTo(tweens, label, {.To = Color::Red(), .Duration = 0.2f});

#include "engine/tween/TweenSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

TweenHandle AnchorPos(TweenSystem& tweens, RectTransform& rect, TweenDef<Vector2> def);
TweenHandle AnchorPosX(TweenSystem& tweens, RectTransform& rect, TweenDef<float> def);
TweenHandle AnchorPosY(TweenSystem& tweens, RectTransform& rect, TweenDef<float> def);
TweenHandle SizeDelta(TweenSystem& tweens, RectTransform& rect, TweenDef<Vector2> def);
// The element object's local scale, with the element as the target.
TweenHandle Scale(TweenSystem& tweens, RectTransform& rect, TweenDef<Vector3> def);
// Image or text colour (alpha included).
TweenHandle ColorTo(TweenSystem& tweens, Graphic& graphic, TweenDef<Color> def);
TweenHandle Fade(TweenSystem& tweens, Graphic& graphic, TweenDef<float> alpha);
TweenHandle FillAmount(TweenSystem& tweens, Image& image, TweenDef<float> def);

}  // namespace Engine::UI
