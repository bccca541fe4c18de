#pragma once
// Runs one level from loading to result: builds the level for the player's level number,
// changes to the in-level panel and announces the start; when the level completes it waits a
// second, draws a score and changes to the result panel, whose completion announces the end.
// The bootstrap then disposes of the level and asks for the next one.

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"
#include "engine/events/Subscription.h"
#include "engine/core/Routine.h"
#include "sdk/utils/SingletonBehaviour.h"

namespace Game::Scripts::Controllers {

class BladeLevelBehaviour;
class LevelBehaviour;

// The level flow's class-level events, per runtime.
struct InGameEvents {
    Engine::Event<> GameStarted;
    Engine::Event<bool> GameEnding;
    Engine::Event<bool> GameEnded;
    Engine::Event<const std::string&> LevelLoadFailed;
};

class InGameController : public CobaltUtils::SingletonBehaviour<InGameController> {
public:
    static constexpr Engine::RuntimeEvent<&InGameEvents::GameStarted> GameStarted{};
    // The result panel is done (its reward paid): GameEnding, then GameEnded, each with the
    // success. What records the result (the session) listens to GameEnding, so it has run before
    // any GameEnded handler (the bootstrap's, which moves on to the next level) whatever the
    // order they subscribed in.
    static constexpr Engine::RuntimeEvent<&InGameEvents::GameEnding> GameEnding{};
    static constexpr Engine::RuntimeEvent<&InGameEvents::GameEnded> GameEnded{};
    // A level could not be built (a missing template, a template without a level on its root):
    // the message names it and the fix. The game cannot go on.
    static constexpr Engine::RuntimeEvent<&InGameEvents::LevelLoadFailed> LevelLoadFailed{};

    // Template field: "levels", the level names in play order (X of Levels/Level_X).
    static void Bind(Engine::FieldBinder<InGameController>& binder);

    [[nodiscard]] const std::vector<std::string>& Levels() const { return _levelList; }
    void SetLevels(std::vector<std::string> levels) { _levelList = std::move(levels); }
    // The level being played, or none.
    [[nodiscard]] LevelBehaviour* CurrentLevel() const { return _currentLevel.Get(); }
    [[nodiscard]] BladeLevelBehaviour* CurrentBladeLevel() const;
    // The list's name for the level being played, "" when none.
    [[nodiscard]] const std::string& CurrentLevelName() const { return _currentLevelName; }

    // Loads, builds and initializes the level for the stored player level; once it has
    // configured itself, changes to "InGamePanel", starts the game and calls `callback`.
    void Initialize(std::function<void()> callback = {});
    // Disposes of the current level and destroys it.
    void Dispose();
    // The template path for a level number: level 1 is the list's first name, and the list
    // repeats after its last (any number, also 0 or negative, gives an entry).
    [[nodiscard]] std::string GetLevelToLoad(int playerLevel) const;
    // The list entry for a level number (see GetLevelToLoad); `levelCount` must be above 0.
    [[nodiscard]] static size_t LevelIndex(int64_t playerLevel, size_t levelCount);

    // Seconds of game time between a level's completion and the result panel.
    static constexpr float ResultDelay = 1.0f;
    static constexpr int MinScore = 100;  // scores are drawn from [100, 200)
    static constexpr int MaxScore = 200;

protected:
    void OnDestroy() override;

private:
    void StartGame();
    void EndGame(bool success);
    Engine::Routine EndGameRoutine(bool success);
    void RegisterEvents();
    void UnRegisterEvents();
    void OnLevelCompleted(bool isSuccess);

    std::vector<std::string> _levelList;
    Engine::Ref<LevelBehaviour> _currentLevel;
    std::string _currentLevelName;
    Engine::Subscription _completed;
};

}  // namespace Game::Scripts::Controllers
