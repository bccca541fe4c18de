/*
 * Draws the player's next action straight to the screen, worked out anew each frame from the
 * session's level. OnUpdate goes from the general to the particular and returns at the first state
 * that applies: no level, waiting for a tap, defeated, then the running duel. Only the duel part
 * keeps state between frames: which duel is shown, when its attack was first seen and whether the
 * player has answered.
 */
#include "game/ui/DuelHints.h"

#include <fmt/format.h>

#include "engine/core/Time.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/graphics/Text.h"
#include "game/combat/CombatController.h"
#include "game/combat/PlayerBehaviour.h"
#include "game/flow/LevelSource.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/StageController.h"

namespace Game::Scripts::Views {

using Behaviours::CombatDirection;

namespace {
// The swipe that parries an attack from `attack` (the attacker's side).
const char* SwipeFor(CombatDirection attack) {
    // Side attacks are answered by swiping away from the attacker's side, but an attack from above
    // by swiping up, towards it.
    switch (attack) {
        case CombatDirection::Left:
            return "SWIPE RIGHT";
        case CombatDirection::Right:
            return "SWIPE LEFT";
        case CombatDirection::Up:
            return "SWIPE UP";
    }
    return "";
}
const char* ArrowFor(CombatDirection attack) {
    switch (attack) {
        case CombatDirection::Left:
            return "attack from the left";
        case CombatDirection::Right:
            return "attack from the right";
        case CombatDirection::Up:
            return "attack from above";
    }
    return "";
}
}  // namespace

void DuelHints::OnUpdate() {
    const float width = static_cast<float>(Engine::ScreenInfo::Width());
    const float height = static_cast<float>(Engine::ScreenInfo::Height());
    // On a 720 px wide screen the unit is about 0.67, so 44 becomes about 29 px.
    const float unit = width / 1080.0f;  // sizes are designed for a 1080 px wide screen
    const Engine::Vector2 top(width * 0.5f, height - 80.0f * unit);

    Controllers::BladeLevelBehaviour* level = _session->CurrentLevel();
    const auto& results = _session->Results();
    Engine::Text::DrawText(fmt::format("{}   won {}  lost {}", _session->CurrentLevelName(), results.Won, results.Lost),
                           top, 44.0f * unit, Engine::Color::White(), Engine::TextAlign::Center);
    if (!level) return;

    if (Controllers::StageController* stage = level->ActiveStage(); stage && stage->IsWaitingForTap()) {
        Engine::Text::DrawText("TAP TO START", {width * 0.5f, height * 0.55f}, 96.0f * unit, Engine::Color::White(),
                               Engine::TextAlign::Center);
        return;
    }
    Behaviours::PlayerBehaviour* player = level->Player();
    Behaviours::CombatController* controller = level->GetCombatController();
    // The shared pointer keeps the duel alive while this frame reads it; the stored _duel is only
    // compared, never dereferenced.
    std::shared_ptr<Behaviours::Combat> duel = controller ? controller->ActiveCombat() : nullptr;
    if (player && player->GetState() == Behaviours::State::Dead) {
        Engine::Text::DrawText("DEFEATED", {width * 0.5f, height * 0.55f}, 110.0f * unit, Engine::Color::Red(),
                               Engine::TextAlign::Center);
        return;
    }
    if (!duel || !duel->AttackDeclared() || duel->CombatFinished() || player->ActiveCombat() != duel) return;
    // A duel not shown before: its countdown starts at the first frame that sees the attack
    // declared, and the parried flag is cleared. Later frames of the same duel skip this, so the
    // clock isn't restarted.
    if (duel.get() != _duel) {
        _duel = duel.get();
        _attackSeenAt = Engine::Time::GameTime();
        _parried = false;
        _parrySent = duel->PlayerSentInput.Subscribe([this] { _parried = true; });  // the last duel's is dropped
    }
    // Once the player's input is sent, the swipe hint stays hidden for the rest of this duel.
    if (_parried) return;
    // With a 1.5 s window first seen at 10.0, a frame at 10.6 shows "0.9 s"; from 11.5 on nothing
    // is drawn.
    const double left = duel->WaitForParryInSeconds() - (Engine::Time::GameTime() - _attackSeenAt);
    if (left > 0.0) {
        Engine::Text::DrawText(SwipeFor(duel->AttackDirection()), {width * 0.5f, height * 0.6f}, 120.0f * unit,
                               Engine::Color{1.0f, 0.85f, 0.2f, 1.0f}, Engine::TextAlign::Center);
        Engine::Text::DrawText(fmt::format("{}  {:.1f} s", ArrowFor(duel->AttackDirection()), std::max(0.0, left)),
                               {width * 0.5f, height * 0.6f - 140.0f * unit}, 52.0f * unit, Engine::Color::White(),
                               Engine::TextAlign::Center);
    }
}

}  // namespace Game::Scripts::Views
