#pragma once
// Plays the game as a person would, through the input layer only: it watches the duels (the
// attack direction the HUD shows), waits a human-like moment, then swipes; it taps to start the
// first stage. `accuracy` is the chance of swiping the right way (0: always a wrong way).

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/events/Subscription.h"
#include "engine/input/Input.h"
#include "game/combat/Combat.h"

namespace Game::Scripts::Controllers {
class BladeLevelBehaviour;
}

namespace Game::Scripts::Helpers {

class AutoplayPlayer : public Engine::Component {
public:
    AutoplayPlayer(float accuracy, uint64_t seed) : _accuracy(accuracy), _random(seed) {}

    // Reaction time range, seconds of real time from the moment the attack is shown.
    float MinReaction = 0.35f;
    float MaxReaction = 0.8f;
    // Swipe length in pixels and duration in frames.
    float SwipeLength = 220.0f;
    int SwipeFrames = 6;

    void Watch(Controllers::BladeLevelBehaviour* level);
    [[nodiscard]] int SwipesSent() const { return _swipes; }
    [[nodiscard]] int TapsSent() const { return _taps; }

protected:
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void OnNewCombatStarted(std::shared_ptr<Behaviours::Combat> combat);
    [[nodiscard]] Behaviours::CombatDirection Choose(Behaviours::CombatDirection attack);
    [[nodiscard]] Engine::Vector2 ScreenCentre() const;

    float _accuracy;
    Engine::Random _random;
    Engine::Ref<Controllers::BladeLevelBehaviour> _level;
    Engine::Ref<Engine::Component> _watchedController;
    std::weak_ptr<Behaviours::Combat> _combat;
    bool _answered = false;
    double _reactAt = -1.0;
    double _tapAt = -1.0;
    Engine::ScriptedPointer& StartScript();

    Engine::ScriptedPointer _script;
    bool _scripting = false;
    int _swipes = 0;
    int _taps = 0;
    Engine::Subscription _newCombatStarted;  // also removed by identity when it watches another level
};

}  // namespace Game::Scripts::Helpers
