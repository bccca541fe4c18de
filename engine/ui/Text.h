#pragma once
// A UI text label: a string drawn in its rectangle with the game's font, at a size in
// reference units (scaled with the canvas), aligned by a TextAnchor. Lines break at '\n' only;
// text wider than the rectangle runs over its sides.
//
// Readability over any background (white snow, dark sky): an outline (the text drawn in the
// outline colour around itself, on by default, dark) and/or a backing plate (a rectangle in
// the plate colour behind the text, off by default) — set the outline colour's alpha to 0 to
// switch it off.
//
// Not a raycast target by default, so labels over the play area never swallow a swipe; a
// label on a button lets the press through to the button's image.

#include <string>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/graphics/Font.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

class Text : public Graphic {
public:
    Text() : Graphic(false) {}
    static void Bind(FieldBinder<Text>& b);

    [[nodiscard]] const std::string& GetText() const { return _text; }
    void SetText(std::string_view text) { _text.assign(text); }
    // Em size in reference units (typical: 48..120 on a 1080-wide reference).
    [[nodiscard]] float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size > 0.0f ? size : 1.0f; }
    [[nodiscard]] TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment) { _alignment = alignment; }

    [[nodiscard]] Color OutlineColor() const { return _outlineColor; }
    void SetOutlineColor(Color color) { _outlineColor = color; }
    // Reference units around each glyph; 0 switches the outline off.
    [[nodiscard]] float OutlineWidth() const { return _outlineWidth; }
    void SetOutlineWidth(float width) { _outlineWidth = width < 0.0f ? 0.0f : width; }
    [[nodiscard]] Color PlateColor() const { return _plateColor; }
    void SetPlateColor(Color color) { _plateColor = color; }
    // Reference units the plate reaches beyond the text on every side.
    [[nodiscard]] float PlatePadding() const { return _platePadding; }
    void SetPlatePadding(float padding) { _platePadding = padding < 0.0f ? 0.0f : padding; }

    // Where the text lands on the screen this frame: the box around its lines, in pixels.
    [[nodiscard]] UI::Rect TextScreenRect();
    void Populate(UiDrawList& list) override;

private:
    struct Layout {
        Vector2 Position;  // top of the first line: left end, centre or right end
        TextAlign Align;
        float PixelSize;
        UI::Rect Box;  // screen pixels
    };
    Layout Place();

    std::string _text;
    float _fontSize = 64.0f;
    TextAnchor _alignment = TextAnchor::MiddleCenter;
    Color _outlineColor{0.0f, 0.0f, 0.0f, 0.85f};
    float _outlineWidth = 3.0f;
    Color _plateColor = Color::Clear();
    float _platePadding = 12.0f;
};

}  // namespace Engine::UI
