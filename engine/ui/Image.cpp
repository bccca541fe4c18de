/*
 * Draws an image as textured, tinted triangles, whole or cut down to its fill amount. Populate
 * gathers the transform, rectangle, sprite and colour into one Placement, shrinks its area if the
 * aspect ratio is to be kept, and then emits a quad or hands over to Radial for a pie. Both build
 * their corners through Placement::At, so position and texture coordinates come from the same
 * local point and a partial fill crops the sprite instead of squeezing it.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

namespace Engine::UI {
namespace {

constexpr float Pi = 3.14159265358979f;

struct Placement {
    Matrix4x4 ToScreen;
    Rect Area;  // own units
    // Borrowed from the image's shared sprite; null when the image is a plain colour.
    const Sprite* Texture;
    Color Tint;

    // Texture coordinates are the point's fraction of Area with the vertical axis flipped: in an
    // area from (-50, -50) to (50, 50), the top left corner (-50, 50) has fractions (0, 1) and
    // gets (0, 0). The lower bound on the size avoids dividing by zero in an empty rectangle.
    [[nodiscard]] UiVertex At(Vector2 local) const {
        const Vector4 p = ToScreen * Vector4(local.x, local.y, 0.0f, 1.0f);
        const Vector2 size = Area.Size();
        const Vector2 f = (local - Area.Min) / glm::max(size, Vector2(1e-6f));
        return {{p.x, p.y}, {f.x, 1.0f - f.y}, Tint};
    }
    // The corners run bottom left, top left, top right, bottom right, and the two triangles share
    // the diagonal from a to c.
    void Quad(UiDrawList& list, const Object* source, Vector2 min, Vector2 max) const {
        const UiVertex a = At(min), b = At({min.x, max.y}), c = At(max), d = At({max.x, min.y});
        const UiVertex v[6] = {a, b, c, a, c, d};
        list.AddTriangles(source, Texture, v, 6);
    }
};

// The pie of `amount` (0..1) swept from `origin` (0 bottom, 1 right, 2 top, 3 left) round the
// centre: one triangle between each pair of neighbouring angles among the sweep's ends and the
// corners inside it, so every triangle's outer edge lies on one side of the rectangle.
void Radial(UiDrawList& list, const Object* source, const Placement& at, float amount, int origin, bool clockwise) {
    static constexpr std::array<Vector2, 4> Origins{Vector2(0, -1), Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0)};
    const Vector2 from = Origins[static_cast<size_t>(std::clamp(origin, 0, 3))];
    const Vector2 centre = at.Area.Center();
    const Vector2 half = at.Area.Size() * 0.5f;
    const float sweep = amount * 2.0f * Pi;
    const float turn = clockwise ? -1.0f : 1.0f;  // angles grow in the sweep's direction
    // Gives the angle from the origin direction to v, measured along the sweep and brought into 0
    // to 2 pi. Starting at the bottom and going clockwise in a square, the bottom left corner has
    // a signed angle of -45 degrees, which turns into 45.
    auto angleOf = [&](Vector2 v) {
        float a = turn * std::atan2(from.x * v.y - from.y * v.x, glm::dot(from, v));
        if (a < 0.0f) a += 2.0f * Pi;
        return a;
    };
    // Rotates the origin direction by the angle and extends it to whichever side it meets first. A
    // direction parallel to an axis gets a huge distance for the sides it never meets, so the
    // other one wins.
    auto border = [&](float angle) {
        const float c = std::cos(turn * angle), s = std::sin(turn * angle);
        const Vector2 d(from.x * c - from.y * s, from.x * s + from.y * c);
        const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
        return centre + d * std::min(tx, ty);
    };
    std::array<float, 6> angles{};
    size_t count = 0;
    angles[count++] = 0.0f;
    for (const Vector2 corner :
         {at.Area.Min, Vector2(at.Area.Min.x, at.Area.Max.y), at.Area.Max, Vector2(at.Area.Max.x, at.Area.Min.y)}) {
        const float a = angleOf(corner - centre);
        // Corners exactly on either end of the sweep are left out, as the ends are already listed.
        // A quarter sweep clockwise from the bottom of a square keeps only the 45 degree corner,
        // giving angles 0, 45 and 90 and two triangles.
        if (a > 0.0f && a < sweep) angles[count++] = a;
    }
    angles[count++] = sweep;
    // At most six angles: an insertion sort (g++ 12 at -O3 warns falsely about std::sort here).
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && angles[j] < angles[j - 1]; --j) std::swap(angles[j], angles[j - 1]);
    const UiVertex middle = at.At(centre);
    for (size_t i = 0; i + 1 < count; ++i) {
        // Corners of a rectangle without width or height can share an angle, and such a slice has
        // no area.
        if (angles[i + 1] - angles[i] <= 0.0f) continue;
        const UiVertex v[3] = {middle, at.At(border(angles[i])), at.At(border(angles[i + 1]))};
        list.AddTriangles(source, at.Texture, v, 3);
    }
}

}  // namespace

void Image::Bind(FieldBinder<Image>& b) {
    b.Type("Image");
    b.Inherit<Graphic>(&Graphic::BindCommon);
    b.Field<std::string>("sprite", [](Image& image, const std::string& name, const FieldInput& in) {
         std::string problem;
         if (name.empty()) {
             image._sprite.reset();
             return;
         }
         auto sprite = Sprite::Load(name, &problem);
         // A failed load reports the problem and leaves the earlier sprite in place; only an empty
         // name clears it.
         if (!sprite)
             in.Problem(problem);
         else
             image._sprite = std::move(sprite);
     }).Hint("a PNG asset name such as \"UI/Sprites/Coin\"");
    b.Field("imageType", &Image::_type)
        .Names<ImageType>({{"simple", ImageType::Simple}, {"filled", ImageType::Filled}});
    b.Field("fillMethod", &Image::_fillMethod)
        .Names<UI::FillMethod>({{"horizontal", UI::FillMethod::Horizontal},
                                {"vertical", UI::FillMethod::Vertical},
                                {"radial360", UI::FillMethod::Radial360}});
    b.Field("fillAmount", &Image::SetFillAmount).AtLeast(0).AtMost(1);
    b.Field("fillOrigin", &Image::_fillOrigin).AtLeast(0).AtMost(3).Hint("see assets/UI/README.md");
    b.Field("fillClockwise", &Image::_fillClockwise);
    b.Field("preserveAspect", &Image::_preserveAspect);
}

bool Image::SetSprite(std::string_view assetName) {
    if (assetName.empty()) {
        _sprite.reset();
        return true;
    }
    auto sprite = Sprite::Load(assetName);
    if (!sprite) return false;
    _sprite = std::move(sprite);
    return true;
}

void Image::SetFillAmount(float amount) { _fillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Image::Populate(UiDrawList& list) {
    RectTransform& rect = Rect();
    // Sync has to come before the matrix and the local rectangle are read into the placement.
    rect.Sync();
    Placement at{GetTransform().LocalToWorldMatrix(), rect.LocalRect(), _sprite.get(), DrawnColor()};
    if (_preserveAspect && _sprite) {
        const Vector2 size = at.Area.Size();
        const float aspect = _sprite->Aspect();
        Vector2 fitted = size;
        // A 200 x 100 rectangle with a square sprite is too wide, so it becomes 100 x 100; with an
        // aspect of 4 it becomes 200 x 50. Only the drawn area shrinks: the hit test still uses
        // the whole rectangle.
        if (size.x > size.y * aspect)
            fitted.x = size.y * aspect;
        else
            fitted.y = size.x / aspect;
        const Vector2 centre = at.Area.Center();
        at.Area = {centre - fitted * 0.5f, centre + fitted * 0.5f};
    }
    const UI::Rect r = at.Area;
    // Full and empty fills are settled here and just below, so the fill code works with amounts
    // strictly between 0 and 1.
    if (_type == ImageType::Simple || _fillAmount >= 1.0f) {
        at.Quad(list, this, r.Min, r.Max);
        return;
    }
    if (_fillAmount <= 0.0f) return;
    switch (_fillMethod) {
        case UI::FillMethod::Horizontal: {
            const float w = r.Width() * _fillAmount;
            // For a width of 200 and an amount of 0.25, origin 1 draws the right 50 units with the
            // sprite's last quarter. Any other origin fills from the left.
            if (_fillOrigin == 1)
                at.Quad(list, this, {r.Max.x - w, r.Min.y}, r.Max);
            else
                at.Quad(list, this, r.Min, {r.Min.x + w, r.Max.y});
            break;
        }
        case UI::FillMethod::Vertical: {
            const float h = r.Height() * _fillAmount;
            if (_fillOrigin == 1)
                at.Quad(list, this, {r.Min.x, r.Max.y - h}, r.Max);
            else
                at.Quad(list, this, r.Min, {r.Max.x, r.Min.y + h});
            break;
        }
        case UI::FillMethod::Radial360:
            Radial(list, this, at, _fillAmount, _fillOrigin, _fillClockwise);
            break;
    }
}

}  // namespace Engine::UI
