#pragma once
// Plays the game as a person would, through the input layer only: it watches the duels (the
// attack direction the HUD shows), waits a human-like moment, then swipes; it taps to start the
// first stage, and presses the result panel's button where it shows on the screen (the press
// reaches the button through the interface's event system). `accuracy` is the chance of
// swiping the right way (0: always a wrong way).
//
// The session adds one to its kept object when its settings ask for it
// (GameSession::PlayWithAutoplay), before the game's scene exists.

#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/events/Subscription.h"
#include "engine/input/Input.h"
#include "game/play/combat/Combat.h"

namespace Game::Scripts::Controllers {
class BladeLevelBehaviour;
}  // namespace Game::Scripts::Controllers

namespace Game::Scripts::Helpers {

class AutoplayPlayer : public Engine::Component {
public:
    // With `playsGame`, watches every level the game starts and presses its result panel's
    // button (false: only what Watch is given).
    AutoplayPlayer(float accuracy, uint64_t seed, bool playsGame = false)
        : _accuracy(accuracy), _random(seed), _playsGame(playsGame) {}

    // Adds an autoplay player that plays the game to `game`, the object kept across levels,
    // before the game's scene is built; `gameSeed` is the run's seed.
    static AutoplayPlayer& JoinGame(Engine::GameObject& game, float accuracy, uint64_t gameSeed);
    // The autoplay player on `game` (the session's kept object); none when it has none.
    [[nodiscard]] static AutoplayPlayer* Of(const Engine::GameObject* game);

    // Reaction time range, seconds of real time from the moment the attack is shown.
    float MinReaction = 0.35f;
    float MaxReaction = 0.8f;
    // Seconds of real time the player looks at the result panel before pressing its button.
    float MinResultLook = 0.8f;
    float MaxResultLook = 1.6f;
    // Swipe length in pixels and duration in frames.
    float SwipeLength = 220.0f;
    int SwipeFrames = 6;

    void Watch(Controllers::BladeLevelBehaviour* level);
    [[nodiscard]] int SwipesSent() const { return _swipes; }
    [[nodiscard]] int TapsSent() const { return _taps; }
    [[nodiscard]] int ButtonPresses() const { return _presses; }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // A level of the session begins (before its fighters exist).
    void OnLevelStarted();
    void OnNewCombatStarted(std::shared_ptr<Behaviours::Combat> combat);
    [[nodiscard]] Behaviours::CombatDirection Choose(Behaviours::CombatDirection attack);
    [[nodiscard]] Engine::Vector2 ScreenCentre() const;
    // Presses the open result panel's button after a look; false when no button waits.
    bool PressResultButton(double now);

    float _accuracy;
    Engine::Random _random;
    bool _playsGame;
    Engine::Ref<Controllers::BladeLevelBehaviour> _level;
    Engine::Ref<Engine::Component> _watchedController;
    std::weak_ptr<Behaviours::Combat> _combat;
    bool _answered = false;
    double _reactAt = -1.0;
    double _tapAt = -1.0;
    double _pressAt = -1.0;
    Engine::ScriptedPointer& StartScript();

    Engine::ScriptedPointer _script;
    bool _scripting = false;
    int _swipes = 0;
    int _taps = 0;
    int _presses = 0;
    Engine::Subscription _newCombatStarted;  // also removed by identity when it watches another level
    Engine::Subscription _levelStarted;  // the game's levels (when it plays the game only)
};

}  // namespace Game::Scripts::Helpers
