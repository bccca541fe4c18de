#pragma once
// The in-game debug options panel: a key (F3) opens it over whatever the scene shows and closes
// it again. It lists the debug options' actions as buttons named after them (FpsCam1, FpsCam2,
// TpsCam); a click runs the action and the status line says what happened. It lives on an object
// kept across scene changes, in a canvas of its own above the game's canvases and its fade, so it
// opens in the game's scene and in the camera test alike, and does not go through the game's
// panel manager: the game's panel stays open underneath and play goes on.

#include <string>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/events/Subscription.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Game::Scripts::DebugScripts {

class DebugOptionsPanel : public Engine::Component {
public:
    static constexpr Engine::KeyCode ToggleKey = Engine::KeyCode::F3;

    // Template fields: "panel" (the panel's object, authored inactive), "buttons" (one Button per
    // action, each object named after its action), "status" (a Text for what the last click did).
    static void Bind(Engine::FieldBinder<DebugOptionsPanel>& binder);

    [[nodiscard]] bool IsOpen() const;
    void SetOpen(bool open);
    // The names of the actions the panel lists, in order.
    [[nodiscard]] std::vector<std::string> ListedActions() const;
    [[nodiscard]] Engine::UI::Button* ButtonFor(std::string_view action) const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::GameObject> _panel;
    std::vector<Engine::Ref<Engine::UI::Button>> _buttons;
    Engine::Ref<Engine::UI::Text> _status;
    std::vector<Engine::Subscription> _clicks;
};

}  // namespace Game::Scripts::DebugScripts
