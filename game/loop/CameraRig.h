#pragma once
// Keeps the camera behind and above the current level's player, looking down the level. Each
// level start and restart builds a new player; the camera is put in place at once for it, so a
// level never opens with a glide from where the last one ended.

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

protected:
    void OnUpdate() override;

private:
    const GameSession* _session;
    Engine::Ref<Behaviours::PlayerBehaviour> _placedFor;  // the player it follows; none before the first
};

}  // namespace Game::Scripts::Controllers
