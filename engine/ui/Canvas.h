#pragma once
// The root of a user-interface tree: the elements below it are drawn over the 3D scene, and
// pointer presses reach them first.
//
// A root canvas (no element above it) covers the whole screen. It is laid out in reference units,
// scaled to the screen so that the whole reference rectangle is visible on any screen shape:
// scale = min(screen width / reference width, screen height / reference height). A 1080 x 1920
// reference fills a 9:16 phone exactly, gets extra height on a 9:21 one (elements anchored to
// the top and bottom move to the edges), and is scaled down whole into a desktop window. Its
// object's Transform is driven (position at the screen's centre, scale = the scale factor), so
// world positions of elements are screen pixels.
//
// Canvases draw in ascending SortingOrder, and among equal orders in hierarchy order (later on
// top); inside a canvas, elements draw in hierarchy order (children over parents, later siblings
// over earlier ones). A canvas below another canvas lays out like an element and sorts by its
// own SortingOrder. The pointer reaches the topmost element under it.

#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/ui/RectTransform.h"

namespace Engine {
class Runtime;
}

namespace Engine::UI {

class Canvas : public Component {
public:
    static constexpr float DefaultReferenceWidth = 1080.0f;
    static constexpr float DefaultReferenceHeight = 1920.0f;

    Canvas() = default;
    ~Canvas() override;
    static void Bind(FieldBinder<Canvas>& b);

    [[nodiscard]] int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    [[nodiscard]] Vector2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vector2 resolution);
    // Screen pixels per reference unit (root canvases); 1 for a canvas inside another.
    [[nodiscard]] float ScaleFactor() const;
    // No element above it: it covers the screen and its Transform is driven.
    [[nodiscard]] bool IsRootCanvas() const;
    // The canvas's element (every canvas has one; it is added when missing).
    [[nodiscard]] RectTransform& Rect();

    // Every canvas live (enabled on an active object) in `runtime`'s scene, bottom first (the
    // draw order; the pointer is tested top first). Reuses `out`'s memory.
    static void Ordered(Runtime& runtime, std::vector<Canvas*>& out);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Leave();

    int _sortingOrder = 0;
    Vector2 _referenceResolution{DefaultReferenceWidth, DefaultReferenceHeight};
    std::vector<Canvas*>* _liveList = nullptr;  // its runtime's live canvases, while this one is in it
};

// Makes a root canvas object (with its element) in the current runtime's scene.
Canvas& CreateCanvas(std::string name, int sortingOrder = 0, Transform* parent = nullptr);
// Makes an element object under `parent` (an element or a canvas's object) with anchors,
// pivot, anchored position and size delta as given.
RectTransform& CreateElement(std::string name, Transform& parent, Vector2 anchorMin = Vector2(0.5f),
                             Vector2 anchorMax = Vector2(0.5f), Vector2 anchoredPosition = Vector2(0.0f),
                             Vector2 sizeDelta = Vector2(100.0f));

}  // namespace Engine::UI
