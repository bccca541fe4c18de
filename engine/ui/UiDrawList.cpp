/*
 * Flattens the live canvases into one list of draw items. BuildDrawList clears the list, fetches
 * the canvases in order and walks each one's objects, syncing layout before the graphics append
 * their triangles or text. Items refer to shared vertex and character buffers by offset, and to
 * graphics and sprites by raw pointer, so a list must not be used after those objects are gone.
 */
#include "engine/ui/UiDrawList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {
namespace {

// Depth first, parents before children; a canvas further down is drawn in its own turn.
void Walk(Transform& at, bool isCanvasRoot, UiDrawList& out) {
    GameObject& object = at.Owner();
    // Returning here skips the whole subtree, not just this object.
    if (!object.ActiveInHierarchy()) return;
    // Without this, a nested canvas would be drawn twice. A disabled one is walked like an
    // ordinary object, so its children draw with the outer canvas.
    if (!isCanvasRoot)
        if (const Canvas* nested = object.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled()) return;
    if (RectTransform* rect = object.GetComponent<RectTransform>()) rect->Sync();
    const auto& components = object.Components();
    for (size_t i = 0; i < components.size(); ++i)
        if (auto* graphic = dynamic_cast<Graphic*>(components[i].get()); graphic && graphic->IsActiveAndEnabled())
            graphic->Populate(out);
    for (size_t i = 0; i < at.ChildCount(); ++i) Walk(*at.GetChild(i), false, out);
}

std::vector<Canvas*>& Scratch() {
    static std::vector<Canvas*> canvases;  // main thread only; keeps its memory
    return canvases;
}

}  // namespace

void UiDrawList::Clear() {
    _items.clear();
    _vertices.clear();
    _characters.clear();
}

void UiDrawList::AddTriangles(const Object* source, const Sprite* texture, const UiVertex* vertices, size_t count) {
    if (count == 0) return;
    // Only the last item may grow, which keeps the drawing order and its vertices contiguous. Two
    // quads in a row from one image with one texture become a single item with Count 12.
    if (!_items.empty() && _items.back().Kind == UiDrawItem::ItemKind::Triangles && _items.back().Texture == texture &&
        _items.back().Source == source) {
        _items.back().Count += static_cast<uint32_t>(count);
    } else {
        UiDrawItem item;
        item.Source = source;
        item.Texture = texture;
        item.First = static_cast<uint32_t>(_vertices.size());
        item.Count = static_cast<uint32_t>(count);
        _items.push_back(item);
    }
    _vertices.insert(_vertices.end(), vertices, vertices + count);
}

void UiDrawList::AddQuad(const Object* source, const Sprite* texture, const Vector2 corners[4], const Vector2 uvs[4],
                         Color tint) {
    const UiVertex a{corners[0], uvs[0], tint}, b{corners[1], uvs[1], tint}, c{corners[2], uvs[2], tint},
        d{corners[3], uvs[3], tint};
    // The triangles share the diagonal from corner 0 to corner 2, so the corners must be given in
    // order around the quad.
    const UiVertex v[6] = {a, b, c, a, c, d};
    AddTriangles(source, texture, v, 6);
}

void UiDrawList::AddText(const Object* source, std::string_view utf8, Vector2 position, float pixelSize, Color tint,
                         TextAlign align, Color outlineColor, float outlineWidth) {
    if (utf8.empty() || pixelSize <= 0.0f) return;
    UiDrawItem item;
    item.Kind = UiDrawItem::ItemKind::Text;
    item.Source = source;
    // An offset survives the buffer's reallocation, where a view would dangle. After "Hi", the
    // next text starts at 2; lengths are in bytes, not characters.
    item.TextOffset = static_cast<uint32_t>(_characters.size());
    item.TextLength = static_cast<uint32_t>(utf8.size());
    item.Position = position;
    item.PixelSize = pixelSize;
    item.Tint = tint;
    item.Align = align;
    // Unless both are visible, the item keeps its defaults, a clear colour and width 0.
    if (outlineColor.a > 0.0f && outlineWidth > 0.0f) {
        item.OutlineColor = outlineColor;
        item.OutlineWidth = outlineWidth;
    }
    _characters.append(utf8);
    _items.push_back(item);
}

void BuildDrawList(Runtime& runtime, UiDrawList& out) {
    out.Clear();
    std::vector<Canvas*>& canvases = Scratch();
    Canvas::Ordered(runtime, canvases);
    for (size_t i = 0; i < canvases.size(); ++i) Walk(canvases[i]->GetTransform(), true, out);
}

}  // namespace Engine::UI
