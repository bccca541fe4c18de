#include "game/loop/CameraRig.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/loop/GameSession.h"
#include "game/play/levels/LevelBehaviour.h"

namespace Game::Scripts::Controllers {

void CameraRig::OnUpdate() {
    BladeLevelBehaviour* level = _session->CurrentLevel();
    Behaviours::PlayerBehaviour* player = level ? level->Player() : nullptr;
    if (!player) return;
    // The level's forward axis is +z; the camera follows the player's position only, so it
    // does not swing when the player turns to face an enemy.
    const Engine::Vector3 anchor = player->GetTransform().Position();
    const Engine::Vector3 wanted = anchor + Offset;
    Engine::Transform& transform = GetTransform();
    const bool following = _placedFor == player;
    const float t = following ? std::min(1.0f, Follow * Engine::Time::UnscaledDeltaTime()) : 1.0f;
    transform.SetPosition(glm::mix(transform.Position(), wanted, t));
    transform.LookAt(anchor + LookAhead);
    _placedFor = player;
}

}  // namespace Game::Scripts::Controllers
