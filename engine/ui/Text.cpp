/*
 * Places a label's text inside its element's screen box and emits it as draw items. Place measures
 * the string at its final pixel size and aligns it; Populate and TextScreenRect both use that
 * result, so the reported box matches what is drawn. Populate then adds the optional plate and the
 * text run, converting reference units to pixels.
 */
#include "engine/ui/Text.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

namespace Engine::UI {

void Text::Bind(FieldBinder<Text>& b) {
    b.Type("Text");
    b.Inherit<Graphic>(&Graphic::BindCommon);
    b.Field("text", &Text::_text);
    // The numeric fields use the setters for their clamping; the others are written straight to
    // the members.
    b.Field("fontSize", &Text::SetFontSize).Above(0).Hint("em size in reference units");
    b.Field("alignment", &Text::_alignment)
        .Names<TextAnchor>({{"upperLeft", TextAnchor::UpperLeft},
                            {"upperCenter", TextAnchor::UpperCenter},
                            {"upperRight", TextAnchor::UpperRight},
                            {"middleLeft", TextAnchor::MiddleLeft},
                            {"middleCenter", TextAnchor::MiddleCenter},
                            {"middleRight", TextAnchor::MiddleRight},
                            {"lowerLeft", TextAnchor::LowerLeft},
                            {"lowerCenter", TextAnchor::LowerCenter},
                            {"lowerRight", TextAnchor::LowerRight}});
    b.Field("outlineColor", &Text::_outlineColor);
    b.Field("outlineWidth", &Text::SetOutlineWidth).AtLeast(0).Hint("reference units; 0: no outline");
    b.Field("plateColor", &Text::_plateColor).Hint("alpha 0: no plate");
    b.Field("platePadding", &Text::SetPlatePadding).AtLeast(0).Hint("reference units");
}

Text::Layout Text::Place() {
    RectTransform& rect = Rect();
    // For a rotated element this is the box around its corners, so the text is aligned to that
    // box.
    const UI::Rect area = rect.ScreenRect();
    const float pixelSize = _fontSize * rect.PixelsPerUnit();
    const Vector2 size = Engine::Text::MeasureText(_text, pixelSize);
    // Relies on TextAnchor listing three columns per row: MiddleRight is 5, giving column 2 and
    // row 1. Reordering the enum breaks this.
    const int column = static_cast<int>(_alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(_alignment) / 3;  // upper, middle, lower
    Layout l{};
    l.PixelSize = pixelSize;
    l.Align = column == 0 ? TextAlign::Left : (column == 1 ? TextAlign::Center : TextAlign::Right);
    l.Position.x = column == 0 ? area.Min.x : (column == 1 ? area.Center().x : area.Max.x);
    // Position is the text's top edge with y upwards: in an area from 100 to 200, text 40 high
    // starts at 200, 170 or 140.
    l.Position.y = row == 0 ? area.Max.y : (row == 1 ? area.Center().y + size.y * 0.5f : area.Min.y + size.y);
    const float left =
        column == 0 ? l.Position.x : (column == 1 ? l.Position.x - size.x * 0.5f : l.Position.x - size.x);
    l.Box = {{left, l.Position.y - size.y}, {left + size.x, l.Position.y}};
    return l;
}

UI::Rect Text::TextScreenRect() { return Place().Box; }

void Text::Populate(UiDrawList& list) {
    if (_text.empty()) return;
    const Layout l = Place();
    if (l.PixelSize <= 0.0f) return;
    // SetFontSize keeps the divisor above zero. Size 64 drawn at 128 pixels gives 2, so a 3-unit
    // outline becomes 6 pixels.
    const float unit = l.PixelSize / _fontSize;  // pixels per reference unit
    const Color tint = DrawnColor();
    // Plate and outline keep their own colour but share the label's alpha, so fading the label
    // fades them too.
    auto faded = [&](Color c) { return Color{c.r, c.g, c.b, c.a * tint.a}; };
    if (_plateColor.a > 0.0f) {
        const float pad = _platePadding * unit;
        const Vector2 corners[4] = {l.Box.Min - pad,
                                    {l.Box.Min.x - pad, l.Box.Max.y + pad},
                                    l.Box.Max + pad,
                                    {l.Box.Max.x + pad, l.Box.Min.y - pad}};
        const Vector2 uvs[4] = {Vector2(0.0f), Vector2(0.0f), Vector2(0.0f), Vector2(0.0f)};
        // Added before the text so that it lies underneath.
        list.AddQuad(this, nullptr, corners, uvs, faded(_plateColor));
    }
    // The outline reads on light and dark backgrounds; the renderer draws it under the whole run's fill.
    list.AddText(this, _text, l.Position, l.PixelSize, tint, l.Align, faded(_outlineColor), _outlineWidth * unit);
}

}  // namespace Engine::UI
