#pragma once
// The game's entry point. When created it prepares the player's stored values, shows the
// loading panel and waits for the SDK controller to report that it is ready; then it runs the
// endless level loop: cover the screen, load and start the level for the player's level number,
// uncover; when the level's result panel is done, record the outcome (progress report, the
// first-level report, the level number), throw the level away, show the loading panel and
// load the next one. Pause and quit save the changed player values.

#include <functional>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/events/Subscription.h"
#include "sdk/utils/SingletonBehaviour.h"
#include "game/play/levels/PlayerData.h"

namespace Game::Scripts::Controllers {

// The bootstrap's class-level events, per runtime.
struct GameControllerEvents {
    Engine::Event<bool> Initialized;
};

class GameController : public CobaltUtils::SingletonBehaviour<GameController> {
public:
    static constexpr Engine::RuntimeEvent<&GameControllerEvents::Initialized> Initialized{};
    // The player's coins do not cover a purchase: the coin counter shakes (it listens to the
    // same event through PlayerData).
    static constexpr auto InsufficientFundOccured = Models::PlayerData::InsufficientFundOccured;

    static void Bind(Engine::FieldBinder<GameController>& binder);

    [[nodiscard]] bool IsInitialized() const { return _isInitialized; }
    // Raises Initialized only when the value changes.
    void SetIsInitialized(bool value);

    void InitializeGame();
    void LoadMiniGame();
    // Runs `action` now when the game is initialized, otherwise once, when it becomes so.
    void DoAfterInitialized(std::function<void()> action);
    void InsufficientFunds();

    // Whether start-up waited for the SDK controller (false: the scene had none, so the game
    // started at once).
    [[nodiscard]] bool WaitedForSdk() const { return _waitedForSdk; }

protected:
    void OnAwake() override;
    void OnDestroy() override;

private:
    void OnGameStarted();
    void OnGameEnded(bool success);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    bool _isInitialized = false;
    bool _waitedForSdk = false;
    Engine::Subscription _gameStarted;
    Engine::Subscription _gameEnded;
    Engine::Subscription _levelDecided;  // the level's outcome is known: its payout has begun
    Engine::Subscription _pause;
    Engine::Subscription _quit;
    Engine::Subscription _sdkReady;
    std::vector<Engine::Subscription> _waiting;  // DoAfterInitialized actions not yet run
};

}  // namespace Game::Scripts::Controllers
