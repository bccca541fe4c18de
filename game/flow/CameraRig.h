#pragma once
// Keeps the camera behind and above the current level's player, looking down the level.

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"

namespace Game::Scripts::Controllers {

class LevelSource;

class CameraRig : public Engine::Component {
public:
    explicit CameraRig(const LevelSource& session) : _session(&session) {}

    Engine::Vector3 Offset{1.6f, 3.6f, -6.2f};  // from the player, metres
    Engine::Vector3 LookAhead{0.0f, 1.1f, 3.5f};  // the point looked at, from the player
    float Follow = 4.0f;  // how quickly the camera catches up (per second)

protected:
    void OnUpdate() override;

private:
    const LevelSource* _session;
    bool _placed = false;
};

}  // namespace Game::Scripts::Controllers
