/*
 * Moves its own object to the pointer every frame and keeps one of several cursor images active.
 * The keys step `currentCursor` through the list, and ShowOnly turns that index into active flags.
 */
#include "debug/FakeCursor.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"

namespace Game::Scripts::DebugScripts {

using Engine::Input;
using Engine::KeyCode;

// Gives null for an index outside the list. The template check only keeps `currentCursor` from
// being negative, so an index past the end gets this far and shows no image.
Engine::GameObject* FakeCursor::CursorAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _cursors.size()) return nullptr;
    return _cursors[static_cast<size_t>(index)].Get();
}

void FakeCursor::ShowOnly(int index) {
    for (const auto& cursor : _cursors)
        if (Engine::GameObject* object = cursor.Get()) object->SetActive(false);
    if (Engine::GameObject* object = CursorAt(index)) object->SetActive(true);
}

void FakeCursor::OnEnable() {
    Input::SetCursorVisible(false);
    ShowOnly(currentCursor);
    _enabled = true;
}

void FakeCursor::OnDisable() { Input::SetCursorVisible(true); }

void FakeCursor::OnUpdate() {
    const Engine::Vector2 pointer = Input::MousePosition();
    Engine::Transform& transform = GetTransform();
    // Only x and y follow the pointer; z is kept as it was.
    transform.SetPosition({pointer.x, pointer.y, transform.Position().z});
    const int count = static_cast<int>(_cursors.size());
    if (Input::GetKeyDown(KeyCode::K)) {
        if (count == 0) return;
        // With three images, 0 steps back to 2. The empty list has to return first, as this would
        // otherwise store -1.
        currentCursor = currentCursor - 1 < 0 ? count - 1 : currentCursor - 1;
        ShowOnly(currentCursor);
    } else if (Input::GetKeyDown(KeyCode::L)) {
        if (count == 0) return;
        // With three images, 2 steps on to 0, and so does an index that started past the end.
        currentCursor = currentCursor + 1 >= count ? 0 : currentCursor + 1;
        ShowOnly(currentCursor);
    } else if (Input::GetKeyDown(KeyCode::Space)) {
        Engine::GameObject* current = CursorAt(currentCursor);
        if (_enabled) {
            Input::SetCursorVisible(true);
            if (current) current->SetActive(false);
        } else {
            Input::SetCursorVisible(false);
            if (current) current->SetActive(true);
        }
        _enabled = !_enabled;
    }
}

void FakeCursor::Bind(Engine::FieldBinder<FakeCursor>& b) {
    b.Type("FakeCursor");
    b.Field("cursors", &FakeCursor::_cursors).Hint("the cursor image objects");
    b.Field("currentCursor", &FakeCursor::currentCursor).AtLeast(0).Hint("an index into cursors");
}

}  // namespace Game::Scripts::DebugScripts
