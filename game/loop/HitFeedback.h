#pragma once
// What a hit feels like: on a sword clash and on a kill the game stops for a moment (a hit-stop:
// game time nearly stands still for a few dozen milliseconds of real time), the camera shakes,
// and the device vibrates while the player's "Vibration" setting is on. Sounds and the parry
// flash are played by the swords and the HUD themselves. The session adds it to its kept object.

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/events/Subscription.h"

namespace Game::Scripts::Behaviours {
class EnemyBehaviour;
}

namespace Game::Scripts::Controllers {

class HitFeedback : public Engine::Component {
public:
    struct Kick {
        float StopSeconds;  // real seconds of the hit-stop
        float ShakeAmplitude;  // metres
        float ShakeSeconds;  // real seconds
        int VibrateMilliseconds;
    };
    static constexpr float StopTimeScale = 0.05f;  // game time's speed during a hit-stop
    static constexpr Kick ClashKick{0.06f, 0.08f, 0.2f, 30};
    static constexpr Kick KillKick{0.08f, 0.14f, 0.3f, 60};

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static void Give(const Kick& kick);
    void OnClashed(Engine::Vector3 point);
    void OnEnemyCut(Behaviours::EnemyBehaviour* enemy);

    Engine::Subscription _clashed;
    Engine::Subscription _cut;
};

}  // namespace Game::Scripts::Controllers
