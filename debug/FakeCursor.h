#pragma once
// A cursor drawn by the game in place of the system pointer, for screen recordings: a user
// interface node that follows the pointer and shows one of its cursor images. K and L step to
// the previous and next image (wrapping round), Space hides it and brings the system pointer
// back, or the other way round. Enabling the component hides the system pointer and shows the
// current image; disabling it shows the system pointer again.

#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Game::Scripts::DebugScripts {

class FakeCursor : public Engine::Component {
public:
    // Template fields: "cursors" (paths of the cursor image objects), "currentCursor" (the index
    // shown first).
    static void Bind(Engine::FieldBinder<FakeCursor>& binder);

    int currentCursor = 0;

    [[nodiscard]] bool Shown() const { return _enabled; }
    [[nodiscard]] const std::vector<Engine::Ref<Engine::GameObject>>& Cursors() const { return _cursors; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void ShowOnly(int index);
    [[nodiscard]] Engine::GameObject* CursorAt(int index) const;

    std::vector<Engine::Ref<Engine::GameObject>> _cursors;
    bool _enabled = true;
};

}  // namespace Game::Scripts::DebugScripts
