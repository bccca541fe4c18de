// What the page may ask the running game, for the browser test (tests/web) and nothing else:
// plain C functions the page calls when it wants an answer, so a game that nobody asks spends
// nothing on them. Positions are fractions of the canvas from its top left corner.

#include <emscripten/emscripten.h>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/play/levels/StageController.h"
#include "game/screens/hud/ParryDirectionIndicatorElement.h"
#include "game/screens/results/GameOverPanel.h"

namespace {

Engine::Scene* CurrentScene() {
    return Engine::Runtime::HasCurrent() ? &Engine::Runtime::Current().GetScene() : nullptr;
}

}  // namespace

extern "C" {

// The direction whose parry arrow shows (0 left, 1 right, 2 up: the attack's side), or -1.
EMSCRIPTEN_KEEPALIVE int parry_probe_arrow() {
    Engine::Scene* scene = CurrentScene();
    auto* arrows = scene ? scene->FindFirst<Game::Scripts::Views::ParryDirectionIndicatorElement>() : nullptr;
    return arrows ? arrows->ShownDirection() : -1;
}

// 1 while the stage being played waits for the tap that starts it.
EMSCRIPTEN_KEEPALIVE int parry_probe_waiting_for_tap() {
    Engine::Scene* scene = CurrentScene();
    if (!scene) return 0;
    for (auto* stage : scene->FindAll<Game::Scripts::Controllers::StageController>())
        if (stage->IsWaitingForTap()) return 1;
    return 0;
}

// 1 with the centre of the result panel's pressable button in `where` (x, y), else 0.
EMSCRIPTEN_KEEPALIVE int parry_probe_result_button(float* where) {
    Engine::Scene* scene = CurrentScene();
    auto* panel = scene ? scene->FindFirst<Game::Scripts::Views::GameOverPanel>() : nullptr;
    if (!panel) return 0;
    for (Engine::UI::Button* button : {panel->ClaimButton(), panel->RetryButton()}) {
        if (!button || !button->Interactable() || !button->GetGameObject().ActiveInHierarchy()) continue;
        auto* rect = button->GetGameObject().GetComponent<Engine::UI::RectTransform>();
        if (!rect) continue;
        const Engine::Vector2 centre = rect->ScreenRect().Center();  // render pixels, y up
        where[0] = centre.x / static_cast<float>(Engine::ScreenInfo::Width());
        where[1] = 1.0f - centre.y / static_cast<float>(Engine::ScreenInfo::Height());
        return 1;
    }
    return 0;
}

// Enemies lying dead (each stays about 5 s before it is removed), and whether the player is.
EMSCRIPTEN_KEEPALIVE int parry_probe_enemies_down() {
    Engine::Scene* scene = CurrentScene();
    int down = 0;
    if (scene)
        for (auto* enemy : scene->FindAll<Game::Scripts::Behaviours::EnemyBehaviour>(true))
            if (enemy->GetState() == Game::Scripts::Behaviours::State::Dead) ++down;
    return down;
}

EMSCRIPTEN_KEEPALIVE int parry_probe_player_down() {
    Engine::Scene* scene = CurrentScene();
    auto* player = scene ? scene->FindFirst<Game::Scripts::Behaviours::PlayerBehaviour>() : nullptr;
    return player && player->GetState() == Game::Scripts::Behaviours::State::Dead ? 1 : 0;
}

// The pointer as the game last saw it, as fractions of the canvas (x, y), and 1 when that spot
// is over the interface.
EMSCRIPTEN_KEEPALIVE int parry_probe_pointer(float* where) {
    if (!Engine::Runtime::HasCurrent()) return 0;
    const Engine::Vector2 position = Engine::Input::MousePosition();
    where[0] = position.x / static_cast<float>(Engine::ScreenInfo::Width());
    where[1] = 1.0f - position.y / static_cast<float>(Engine::ScreenInfo::Height());
    return Engine::Input::IsOverUi(position) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int parry_probe_player_level() {
    return Engine::Runtime::HasCurrent() ? Game::Scripts::Models::PlayerData::Instance().PlayerLevel() : -1;
}

EMSCRIPTEN_KEEPALIVE int parry_probe_coins() {
    return Engine::Runtime::HasCurrent() ? Game::Scripts::Models::PlayerData::Instance().CurrencyAmount() : -1;
}

}  // extern "C"

namespace App {

void LinkPageProbe() {}

}  // namespace App
