#pragma once
// A UI image: a sprite (or plain colour without one) over its rectangle, tinted by its colour.
// Filled images show only FillAmount of it (a bar, a countdown ring). Raycast targets catch the
// pointer even when fully transparent (an invisible full-screen catcher is an image of alpha 0).

#include <memory>
#include <string>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace Engine::UI {

class Image : public Graphic {
public:
    Image() : Graphic(true) {}
    static void Bind(FieldBinder<Image>& b);

    [[nodiscard]] const std::shared_ptr<const UI::Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<const UI::Sprite> sprite) { _sprite = std::move(sprite); }
    // Loads the sprite asset by name ("UI/Sprites/Coin"); false (logged) when it cannot. An
    // empty name clears the sprite.
    bool SetSprite(std::string_view assetName);

    [[nodiscard]] ImageType Type() const { return _type; }
    void SetType(ImageType type) { _type = type; }
    [[nodiscard]] UI::FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(UI::FillMethod method) { _fillMethod = method; }
    // 0..1 of the image shown when Type is Filled.
    [[nodiscard]] float FillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
    // 2 top, 3 left.
    [[nodiscard]] int FillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { _fillOrigin = origin; }
    [[nodiscard]] bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool clockwise) { _fillClockwise = clockwise; }
    // Keeps the sprite's width-to-height ratio, fitted and centred in the rectangle.
    [[nodiscard]] bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }

    void Populate(UiDrawList& list) override;

private:
    std::shared_ptr<const UI::Sprite> _sprite;
    ImageType _type = ImageType::Simple;
    UI::FillMethod _fillMethod = UI::FillMethod::Horizontal;
    float _fillAmount = 1.0f;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
    bool _preserveAspect = false;
};

}  // namespace Engine::UI
