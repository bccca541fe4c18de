#pragma once
// What the interface looks like this frame, as flat draw items in drawing order (bottom first):
// coloured, textured triangles (images, text plates) and text runs. Built from the live
// canvases by BuildDrawList, the same headless as with a window: the renderer only turns the
// items into GL calls, and tests read them to see what is visible where. The lists keep their
// memory, so a steady interface allocates nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Font.h"

namespace Engine {
class Object;
class Runtime;
}  // namespace Engine

namespace Engine::UI {

class Sprite;

struct UiVertex {
    Vector2 Position{0.0f};  // screen pixels, y upwards
    Vector2 Uv{0.0f};  // 0..1 over the sprite, v = 0 at its top row
    Color Tint = Color::White();
};

struct UiDrawItem {
    enum class ItemKind : uint8_t { Triangles, Text };
    ItemKind Kind = ItemKind::Triangles;
    const Object* Source = nullptr;  // the graphic (image or text label) it belongs to
    // Triangles: Count vertices from First; Texture none draws plain colour.
    const Sprite* Texture = nullptr;
    uint32_t First = 0, Count = 0;
    // Text: the characters, the top of the first line (left end, centre or right end by Align),
    // the em size in pixels and the colour; an outline OutlineWidth pixels wide round the glyphs,
    // under all of the run's fill, when OutlineWidth > 0.
    uint32_t TextOffset = 0, TextLength = 0;
    Vector2 Position{0.0f};
    float PixelSize = 0.0f;
    Color Tint = Color::White();
    TextAlign Align = TextAlign::Left;
    Color OutlineColor = Color::Clear();
    float OutlineWidth = 0.0f;
};

class UiDrawList {
public:
    void Clear();
    // Three vertices a triangle; quads as two. Joins the previous item when it draws the same texture.
    void AddTriangles(const Object* source, const Sprite* texture, const UiVertex* vertices, size_t count);
    void AddQuad(const Object* source, const Sprite* texture, const Vector2 corners[4], const Vector2 uvs[4],
                 Color tint);
    void AddText(const Object* source, std::string_view utf8, Vector2 position, float pixelSize, Color tint,
                 TextAlign align, Color outlineColor = Color::Clear(), float outlineWidth = 0.0f);

    [[nodiscard]] const std::vector<UiDrawItem>& Items() const { return _items; }
    [[nodiscard]] const std::vector<UiVertex>& Vertices() const { return _vertices; }
    [[nodiscard]] std::string_view TextOf(const UiDrawItem& item) const {
        return std::string_view(_characters).substr(item.TextOffset, item.TextLength);
    }

private:
    std::vector<UiDrawItem> _items;
    std::vector<UiVertex> _vertices;
    std::string _characters;
};

// Fills `out` with every live canvas of `runtime`, in draw order.
void BuildDrawList(Runtime& runtime, UiDrawList& out);

}  // namespace Engine::UI
