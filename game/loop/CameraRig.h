#pragma once
// Keeps the camera behind and above the current level's player, looking down the level. Each
// level start and restart builds a new player; the camera is put in place at once for it, so a
// level never opens with a glide from where the last one ended. A shake (a clash, a kill) moves
// the view around that place for a moment, on real time, so it shakes through a hit-stop too.

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"

namespace Game::Scripts::Controllers {
class GameSession;
}
namespace Game::Scripts::Behaviours {
class PlayerBehaviour;
}

namespace Game::Scripts::Controllers {

class CameraRig : public Engine::Component {
public:
    explicit CameraRig(const GameSession& session) : _session(&session) {}

    Engine::Vector3 Offset{1.6f, 3.6f, -6.2f};  // from the player, metres
    Engine::Vector3 LookAhead{0.0f, 1.1f, 3.5f};  // the point looked at, from the player
    float Follow = 4.0f;  // how quickly the camera catches up (per second)

    // Shakes the current runtime's camera rig by up to `amplitude` metres for `seconds` of real
    // time, fading out; a shake asked for during another takes the stronger of the two.
    static void Shake(float amplitude, float seconds);
    // The shake's offset from the followed place `secondsIn` seconds into a shake of `amplitude`
    // and `seconds` (sideways and up, in the camera's own axes): fixed waves, no random numbers,
    // so a shake never changes what the game's seeded random source draws next.
    [[nodiscard]] static Engine::Vector2 ShakeOffset(float amplitude, float seconds, float secondsIn);
    // The place the camera follows, without the shake.
    [[nodiscard]] Engine::Vector3 FollowedPosition() const { return _followed; }

    struct ShakeState {
        float Amplitude = 0.0f;
        float Seconds = 0.0f;
        float Elapsed = 0.0f;
    };

protected:
    void OnUpdate() override;

private:
    const GameSession* _session;
    Engine::Vector3 _followed{0.0f};
    Engine::Ref<Behaviours::PlayerBehaviour> _placedFor;  // the player it follows; none before the first
};

}  // namespace Game::Scripts::Controllers
