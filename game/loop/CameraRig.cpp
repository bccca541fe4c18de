/*
 * Moves the camera towards a point offset from the current level's player, aims it ahead of that
 * player and adds a fading shake on top. Shake only stores a request in per-runtime state;
 * OnUpdate advances it and asks ShakeOffset for the displacement. With no level or player, the
 * camera and the shake clock both stand still.
 */
#include "game/loop/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/core/Time.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/loop/GameSession.h"
#include "game/play/levels/LevelBehaviour.h"

namespace Game::Scripts::Controllers {

void CameraRig::Shake(float amplitude, float seconds) {
    if (!(amplitude > 0.0f) || !(seconds > 0.0f)) return;
    ShakeState& shake = Engine::CurrentState<ShakeState>();
    const bool running = shake.Elapsed < shake.Seconds;
    // What is left of the running shake, fading linearly: 0.2 m over 0.4 s, asked again at 0.1 s,
    // counts as 0.15 m, so a new 0.1 m is ignored and 0.3 m replaces it.
    const float current = running ? shake.Amplitude * (1.0f - shake.Elapsed / shake.Seconds) : 0.0f;
    if (current >= amplitude) return;
    shake = ShakeState{amplitude, seconds, 0.0f};
}

Engine::Vector2 CameraRig::ShakeOffset(float amplitude, float seconds, float secondsIn) {
    if (!(seconds > 0.0f) || secondsIn < 0.0f || secondsIn >= seconds) return Engine::Vector2(0.0f);
    const float fade = 1.0f - secondsIn / seconds;
    constexpr float TwoPi = 6.2831853f;
    // Two unrelated frequencies, so the view wobbles rather than swings along a line.
    return amplitude * fade * fade *
           Engine::Vector2(std::sin(TwoPi * 23.0f * secondsIn), std::sin(TwoPi * 17.0f * secondsIn + 1.3f));
}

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
    // At 60 frames per second a Follow of 4 closes about 7% of the gap each frame; the cap stops
    // frames longer than 0.25 s from overshooting.
    const float t = following ? std::min(1.0f, Follow * Engine::Time::UnscaledDeltaTime()) : 1.0f;
    _followed = glm::mix(following ? _followed : wanted, wanted, t);
    transform.SetPosition(_followed);
    transform.LookAt(anchor + LookAhead);
    ShakeState& shake = Engine::CurrentState<ShakeState>();
    if (shake.Elapsed < shake.Seconds) {
        shake.Elapsed += Engine::Time::UnscaledDeltaTime();
        const Engine::Vector2 offset = ShakeOffset(shake.Amplitude, shake.Seconds, shake.Elapsed);
        // Added to the transform and not to _followed, so the shake does not feed into the next
        // frame's follow.
        transform.SetPosition(_followed + transform.Right() * offset.x + transform.Up() * offset.y);
    }
    _placedFor = player;
}

}  // namespace Game::Scripts::Controllers
