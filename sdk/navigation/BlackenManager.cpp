/*
 * Turns the events of two content managers into two scene edits: where the shared background
 * hangs, and which listed objects are its children. Both are worked out from the managers' active
 * views when an event arrives, so no separate record of the current state is kept.
 * ContentManagerBase raises Opening before the new view becomes active, so the opening handlers
 * pass the new content type along; it raises Closed after clearing the view, so the closing
 * handlers pass nothing. OnCreate records the original parents before it subscribes, because an
 * event may already move the objects.
 */
#include "sdk/navigation/BlackenManager.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldBinder.h"
#include "engine/assets/TemplateContext.h"
#include "engine/core/Log.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/OverlayManager.h"
#include "sdk/navigation/PopupManager.h"

namespace CobaltNavigation {

namespace {
bool IsBlank(const std::string& text) {
    // An empty text counts as blank too, since all_of holds for an empty range. The unsigned char
    // parameter matters: std::isspace is undefined for negative values, which plain char can give
    // for non-ASCII bytes.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

void BlackenManager::OnCreate() {
    // Object must be resolved by now; an entry without one gets no OriginalParent. An object at
    // the top of the scene records null, and HandleElementElevation later puts it back there by
    // passing a null parent.
    for (NonBlockedObjectInfo& info : NonBlockedObjects)
        if (Engine::GameObject* object = info.Object.Get()) {
            Engine::Transform* parent = object->GetTransform().Parent();
            info.OriginalParent = parent ? &parent->Owner() : nullptr;
        }
    OverlayManager* overlays = Nav::Overlay();
    PopupManager* popups = Nav::Popup();
    if (!overlays || !popups)
        Engine::Log::Error("BlackenManager on " + GetGameObject().Name() +
                           " follows the popup and overlay managers, but the scene lacks " +
                           (!overlays ? "an active OverlayManager" : "an active PopupManager") +
                           ": create the managers before the dimming.");
    // Each manager is followed independently, so with one missing the events of the other still
    // drive the dim.
    if (overlays) {
        _overlayOpening = overlays->Opening.Subscribe(this, &BlackenManager::OverlayOnOpening);
        _overlayClosed = overlays->Closed.Subscribe(this, &BlackenManager::OverlayOnClosed);
    }
    if (popups) {
        _popupOpening = popups->Opening.Subscribe(this, &BlackenManager::PopupOnOpening);
        _popupClosed = popups->Closed.Subscribe(this, &BlackenManager::PopupOnClosed);
        _allPopupsClosed = popups->AllPopupsClosed.Subscribe(this, &BlackenManager::PopupOnAllPopupsClosed);
    }
}

void BlackenManager::OnDestroy() {
    _overlayOpening.Reset();
    _overlayClosed.Reset();
    _popupOpening.Reset();
    _popupClosed.Reset();
    _allPopupsClosed.Reset();
}

std::string BlackenManager::ActiveContentType(const ContentManagerBase* manager) {
    const Models::ContentBase* view = manager ? manager->ActiveView() : nullptr;
    return view ? view->ContentType : std::string();
}

void BlackenManager::ShowBackgroundUnder(Engine::GameObject* root) {
    Engine::GameObject* background = BackgroundObject.Get();
    if (!background) return;
    if (!background->ActiveSelf()) background->SetActive(true);
    // Without a root the background is still switched on, but stays under whatever parent it has.
    if (!root) return;
    background->GetTransform().SetParent(&root->GetTransform());
    background->GetTransform().SetSiblingIndex(0);
}

void BlackenManager::OverlayOnOpening(const std::string& contentType) {
    if (Engine::GameObject* background = BackgroundObject.Get(); background && !background->ActiveSelf())
        background->SetActive(true);
    // The overlay manager does not report this view as active yet, so its type is handed over; the
    // popup is left empty and looked up.
    HandleElementElevation({"", contentType});
    ShowBackgroundUnder(OverlayRoot.Get());
}

void BlackenManager::PopupOnOpening(const std::string& contentType) {
    HandleElementElevation({contentType, ""});
    OverlayManager* overlays = Nav::Overlay();
    if (overlays && overlays->ActiveView()) return;  // the dim stays at the overlay
    ShowBackgroundUnder(PopupRoot.Get());
}

void BlackenManager::OverlayOnClosed(const std::string& /*contentType*/) {
    HandleElementElevation({});
    PopupManager* popups = Nav::Popup();
    // With a popup still active the dim moves down to the popup root instead of going out.
    if (!popups || !popups->ActiveView()) {
        if (Engine::GameObject* background = BackgroundObject.Get()) background->SetActive(false);
        return;
    }
    ShowBackgroundUnder(PopupRoot.Get());
}

// Only the lifted objects are reconsidered here. The background is left alone until
// AllPopupsClosed, as another popup may still be showing.
void BlackenManager::PopupOnClosed(const std::string& /*contentType*/) { HandleElementElevation({}); }

void BlackenManager::PopupOnAllPopupsClosed() {
    OverlayManager* overlays = Nav::Overlay();
    // An active overlay still needs the dim, which OverlayOnClosed will then switch off.
    if (overlays && overlays->ActiveView()) return;
    if (Engine::GameObject* background = BackgroundObject.Get()) background->SetActive(false);
}

void BlackenManager::HandleElementElevation(const ViewState& activatingViews) {
    Engine::GameObject* background = BackgroundObject.Get();
    for (NonBlockedObjectInfo& info : NonBlockedObjects) {
        // A type handed in by an opening handler wins over the manager's active view; a blank one
        // falls back to that view, and to an empty string when the manager is idle or absent.
        const std::string overlay = !activatingViews.Overlay.empty() && !IsBlank(activatingViews.Overlay)
                                        ? activatingViews.Overlay
                                        : ActiveContentType(Nav::Overlay());
        const std::string popup = !activatingViews.Popup.empty() && !IsBlank(activatingViews.Popup)
                                      ? activatingViews.Popup
                                      : ActiveContentType(Nav::Popup());
        Engine::GameObject* object = info.Object.Get();
        if (!object) continue;
        // An overlay takes precedence over a popup. With popup "Shop" alone, an entry listing
        // "Shop" is lifted; once "NoInternetOverlay" shows as well, only entries listing that
        // overlay match, and the "Shop" entry goes back to its parent.
        const bool lift = ((overlay.empty() || IsBlank(overlay)) && Contains(info.ContentTypes, popup)) ||
                          Contains(info.ContentTypes, overlay);
        if (lift) {
            if (background) object->GetTransform().SetParent(&background->GetTransform(), true);
            // The first match ends the walk, so list order decides between entries that match
            // together, and later entries keep their present parent.
            return;
        }
        Engine::GameObject* parent = info.OriginalParent.Get();
        object->GetTransform().SetParent(parent ? &parent->GetTransform() : nullptr, true);
        // Only the parent was recorded, not the position in it, so the object becomes the first
        // child, even if it was never lifted.
        if (parent) object->GetTransform().SetSiblingIndex(0);
    }
}

void BlackenManager::Bind(Engine::FieldBinder<BlackenManager>& b) {
    b.Type("BlackenManager");
    b.Field("popupRoot", &BlackenManager::PopupRoot);
    b.Field("overlayRoot", &BlackenManager::OverlayRoot);
    b.Field("background", &BlackenManager::BackgroundObject);
    b.Field<nlohmann::json>(
        "nonBlocked", [](BlackenManager& manager, const nlohmann::json& value, const Engine::FieldInput& in) {
            const char* expected = "a list of {\"object\": \"<path>\", \"contentTypes\": [\"<content type>\", ...]}";
            if (!value.is_array()) {
                in.Expected(expected);
                return;
            }
            for (const auto& entry : value) {
                const auto object = entry.find("object");
                const auto types = entry.find("contentTypes");
                // Every entry is checked before the first one is added, so a malformed list leaves
                // NonBlockedObjects unchanged. The size test rejects extra keys. An empty
                // contentTypes list is accepted, but such an entry never matches and is never
                // lifted.
                if (!entry.is_object() || entry.size() != 2 || object == entry.end() || !object->is_string() ||
                    types == entry.end() || !types->is_array() ||
                    !std::all_of(types->begin(), types->end(), [](const nlohmann::json& t) { return t.is_string(); })) {
                    in.Expected(expected);
                    return;
                }
            }
            Engine::TemplateContext* context = in.Template();
            Engine::GameObject* self = in.Self();
            if (!context || !self) {
                in.Problem("refers to objects by path, which only an object template can resolve");
                return;
            }
            // Entries are made now (their order is the lift order) and their objects found once
            // the whole template exists.
            const size_t first = manager.NonBlockedObjects.size();
            for (const auto& entry : value)
                manager.NonBlockedObjects.push_back(
                    {nullptr, nullptr, entry["contentTypes"].get<std::vector<std::string>>()});
            // The step runs later, so it holds its own copy of the JSON, and it uses an index
            // because the vector may reallocate. With two entries already present, first is 2 and
            // value[0] fills NonBlockedObjects[2]; entries must therefore not be removed or
            // reordered before it runs.
            context->Defer([&manager, value, first, at = in.At(), self] {
                for (size_t i = 0; i < value.size(); ++i) {
                    const std::string field = "nonBlocked[" + std::to_string(i) + "].object";
                    manager.NonBlockedObjects[first + i].Object =
                        Engine::Binding::FindReferenced(at, field, value[i]["object"].get<std::string>(), *self);
                }
            });
        });
}

}  // namespace CobaltNavigation
