/*
 * Wraps element properties as tweens by giving the TweenSystem a getter, a setter and the
 * component as target. The lambdas run after these functions return, so they hold plain pointers
 * to the component or its Transform, and the tween must end before that object goes.
 */
#include "engine/ui/UiTweens.h"

#include "engine/core/Transform.h"

namespace Engine::UI {

TweenHandle AnchorPos(TweenSystem& tweens, RectTransform& rect, TweenDef<Vector2> def) {
    RectTransform* r = &rect;
    return tweens.To(
        r, [r] { return r->AnchoredPosition(); }, [r](Vector2 v) { r->SetAnchoredPosition(v); }, std::move(def));
}

// The setter rereads y at each step and replaces only x, so an AnchorPosY tween can run on the
// same element at the same time.
TweenHandle AnchorPosX(TweenSystem& tweens, RectTransform& rect, TweenDef<float> def) {
    RectTransform* r = &rect;
    return tweens.To(
        r, [r] { return r->AnchoredPosition().x; },
        [r](float x) {
            r->SetAnchoredPosition({x, r->AnchoredPosition().y});
        },
        std::move(def));
}

TweenHandle AnchorPosY(TweenSystem& tweens, RectTransform& rect, TweenDef<float> def) {
    RectTransform* r = &rect;
    return tweens.To(
        r, [r] { return r->AnchoredPosition().y; },
        [r](float y) {
            r->SetAnchoredPosition({r->AnchoredPosition().x, y});
        },
        std::move(def));
}

// Drives the delta, not the final size: with anchors 0 and 1 in a parent 1080 wide, a target of
// -80 ends at 1000.
TweenHandle SizeDelta(TweenSystem& tweens, RectTransform& rect, TweenDef<Vector2> def) {
    RectTransform* r = &rect;
    return tweens.To(
        r, [r] { return r->SizeDelta(); }, [r](Vector2 v) { r->SetSizeDelta(v); }, std::move(def));
}

// Values go to the Transform, but the target is the element, so KillTarget(rect) ends this tween
// too.
TweenHandle Scale(TweenSystem& tweens, RectTransform& rect, TweenDef<Vector3> def) {
    Transform* t = &rect.GetTransform();
    return tweens.To(
        &rect, [t] { return t->LocalScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, std::move(def));
}

TweenHandle ColorTo(TweenSystem& tweens, Graphic& graphic, TweenDef<Color> def) {
    return tweens.ColorOf(graphic, graphic.ColorRef(), std::move(def));
}

// ColorTo also drives alpha, so running both on one graphic makes them overwrite each other's
// value.
TweenHandle Fade(TweenSystem& tweens, Graphic& graphic, TweenDef<float> alpha) {
    Graphic* g = &graphic;
    return tweens.To(
        g, [g] { return g->Alpha(); }, [g](float a) { g->SetAlpha(a); }, std::move(alpha));
}

TweenHandle FillAmount(TweenSystem& tweens, Image& image, TweenDef<float> def) {
    Image* i = &image;
    return tweens.To(
        i, [i] { return i->FillAmount(); }, [i](float a) { i->SetFillAmount(a); }, std::move(def));
}

}  // namespace Engine::UI
