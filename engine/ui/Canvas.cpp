/*
 * Keeps a per-runtime list of enabled canvases and sorts it into drawing order on request.
 * Canvases join the list in OnEnable and leave through Leave, which OnDisable and the destructor
 * share. Ordered copies the list and sorts the copy by sorting order, then by place in the scene
 * hierarchy. The rest works out a canvas's scale from the screen size and builds canvas and
 * element objects.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <array>

#include "engine/assets/FieldBinder.h"
#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace Engine::UI {
namespace {

// One runtime's live canvases, in enable order; a canvas leaves when it is disabled or destroyed,
// so nothing here outlives its canvas.
struct LiveCanvases {
    std::vector<Canvas*> List;
};

std::vector<Canvas*>& LiveIn(Runtime& runtime) { return runtime.Context().Services.Get<LiveCanvases>().List; }

// The sibling indices from the scene root down to `t` (the root's place among the scene's
// roots first); deeper levels than the key holds compare as equal.
struct HierarchyKey {
    static constexpr size_t Capacity = 32;
    std::array<size_t, Capacity> Index{};
    size_t Depth = 0;
};

HierarchyKey KeyOf(const Transform& t) {
    size_t depth = 0;
    for (const Transform* at = &t; at; at = at->Parent()) ++depth;
    // Past the key's capacity the deepest levels are left out (the walk up skips them).
    const Transform* at = &t;
    // With 34 levels, this climbs two parents, so the key describes the top 32 levels.
    for (; depth > HierarchyKey::Capacity; --depth) at = at->Parent();
    HierarchyKey key;
    key.Depth = depth;
    const auto& roots = t.Owner().OwningScene().RootTransforms();
    // Filled from the back because the walk goes from child to parent; the last step, at index 0,
    // reaches the root.
    for (size_t i = depth; i-- > 0; at = at->Parent()) {
        if (at->Parent())
            key.Index[i] = at->SiblingIndex();
        else
            key.Index[i] = static_cast<size_t>(std::find(roots.begin(), roots.end(), at) - roots.begin());
    }
    return key;
}

bool DrawsBefore(const Canvas& a, const Canvas& b) {
    if (a.SortingOrder() != b.SortingOrder()) return a.SortingOrder() < b.SortingOrder();
    const HierarchyKey ka = KeyOf(a.GetTransform()), kb = KeyOf(b.GetTransform());
    // A parent's key is a prefix of its child's, so the parent draws first: {0, 2} comes before
    // {0, 2, 1}, which comes before {0, 3}.
    return std::lexicographical_compare(ka.Index.begin(), ka.Index.begin() + static_cast<std::ptrdiff_t>(ka.Depth),
                                        kb.Index.begin(), kb.Index.begin() + static_cast<std::ptrdiff_t>(kb.Depth));
}

}  // namespace

void Canvas::Bind(FieldBinder<Canvas>& b) {
    b.Type("Canvas");
    b.Field("sortingOrder", &Canvas::SetSortingOrder).Hint("higher draws on top and takes the pointer first");
    b.Field("referenceResolution", &Canvas::SetReferenceResolution)
        .Above(0)
        .Hint("reference units the layout is made for, width and height");
}

Canvas::~Canvas() { Leave(); }

// At least 1 per axis, so ScaleFactor never divides by zero.
void Canvas::SetReferenceResolution(Vector2 resolution) { _referenceResolution = glm::max(resolution, Vector2(1.0f)); }

bool Canvas::IsRootCanvas() const {
    const Transform* parent = GetTransform().Parent();
    return !parent || !parent->Owner().GetComponent<RectTransform>();
}

float Canvas::ScaleFactor() const {
    if (!IsRootCanvas()) return 1.0f;
    const Vector2 screen = Screen::Size();
    // The smaller ratio makes the whole reference area fit: a 1000 x 2000 reference on a 500 x
    // 1500 screen gives min(0.5, 0.75) = 0.5. A screen with a zero side gives 1 instead of 0.
    const float scale = std::min(screen.x / _referenceResolution.x, screen.y / _referenceResolution.y);
    return scale > 0.0f ? scale : 1.0f;
}

RectTransform& Canvas::Rect() {
    if (RectTransform* rect = GetComponent<RectTransform>()) return *rect;
    return GetGameObject().AddComponent<RectTransform>();
}

void Canvas::OnCreate() { (void)Rect(); }

void Canvas::OnEnable() {
    // Leaving first keeps the canvas from being listed twice if it is enabled again without a
    // disable.
    Leave();
    _liveList = &LiveIn(GetRuntime());
    _liveList->push_back(this);
}

void Canvas::OnDisable() { Leave(); }

void Canvas::Leave() {
    // A null list means not enabled, which makes repeated calls harmless, such as the destructor's
    // after OnDisable.
    if (!_liveList) return;
    _liveList->erase(std::remove(_liveList->begin(), _liveList->end(), this), _liveList->end());
    _liveList = nullptr;
}

void Canvas::Ordered(Runtime& runtime, std::vector<Canvas*>& out) {
    out.clear();
    // The live list itself stays in enable order, which decides between canvases that compare
    // equal.
    for (Canvas* canvas : LiveIn(runtime)) out.push_back(canvas);
    // Insertion sort: a handful of canvases, stable, and it allocates nothing.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && DrawsBefore(*out[j], *out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

Canvas& CreateCanvas(std::string name, int sortingOrder, Transform* parent) {
    GameObject& object = GameObject::Create(std::move(name), parent);
    // Added before the Canvas, so that Rect() finds this one instead of adding its own.
    object.AddComponent<RectTransform>();
    Canvas& canvas = object.AddComponent<Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    return canvas;
}

RectTransform& CreateElement(std::string name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                             Vector2 anchoredPosition, Vector2 sizeDelta) {
    GameObject& object = GameObject::Create(std::move(name), &parent);
    auto& rect = object.AddComponent<RectTransform>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetSizeDelta(sizeDelta);
    rect.SetAnchoredPosition(anchoredPosition);
    return rect;
}

}  // namespace Engine::UI
