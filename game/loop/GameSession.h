#pragma once
// A run of the game: the engine runtime with its systems, the player's persisted values, and
// the level loop over the level list (a won level raises the player level; a lost one is
// played again). Used by the executable (headless or in a window) and by tests.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Runtime.h"
#include "engine/events/Subscription.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/flow/LevelSource.h"

namespace Game::Scripts::Controllers {

class BladeLevelBehaviour;

struct SessionSettings {
    std::filesystem::path DataDir;  // the preference store's folder
    uint64_t Seed = 0;
    std::optional<int> Levels;  // stop after this many level results
    float PauseAfterLevel = 1.0f;  // real seconds between a level's result and the next load
};

class GameSession : public LevelSource {
public:
    explicit GameSession(SessionSettings settings);
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Reads the level list and builds every level once (a broken level, fighter or animation
    // stops the game here, whichever level it belongs to), opens the store and loads the first
    // level. False with `error` naming the file, the problem and the fix, also when another copy
    // of the game uses the same data folder.
    bool Start(std::string& error);
    void Frame(float deltaSeconds);
    // True once the level count is reached, or when a level could not be loaded (Error()).
    [[nodiscard]] bool Done() const { return _done; }
    // Why the session stopped early: a level that could not be loaded or played (not logged:
    // the caller reports it); "" otherwise.
    [[nodiscard]] const std::string& Error() const { return _error; }
    [[nodiscard]] const SessionResults& Results() const override { return _results; }
    [[nodiscard]] Engine::Runtime& GetRuntime() { return _runtime; }
    [[nodiscard]] BladeLevelBehaviour* CurrentLevel() const override;
    // The object kept across levels: the input controller and what OnGameCreated adds.
    [[nodiscard]] Engine::GameObject* KeptObject() const { return _gameObject.Get(); }
    [[nodiscard]] const SessionSettings& Settings() const { return _settings; }
    [[nodiscard]] std::string CurrentLevelName() const override;
    // Saves the changed player values (pause, quit), retrying what an earlier save could not
    // write, and updates the results, ProgressKept included.
    void Save();
    // The preference store's file.
    [[nodiscard]] std::filesystem::path StorePath() const { return _settings.DataDir / "prefs.db"; }
    // What to tell the player at the end of a run whose progress was not kept.
    [[nodiscard]] std::string ProgressNotKeptMessage() const;

    // A line of progress for a person watching ("level 1 Meadow: won in 12.3 s").
    std::function<void(const std::string&)> OnProgress;
    // Called by Start with the kept object right after its input controller is added, before
    // any level exists: who plays (the autoplay player, which sits above this layer) joins here.
    std::function<void(Engine::GameObject& game)> OnGameCreated;

    // The entry of a level list of `levelCount` names for a player level: level 1 is entry 0,
    // the list repeats after its last entry, and any other number (0, negative, the top of
    // the range) still gives an entry. `levelCount` must be above 0.
    [[nodiscard]] static size_t LevelIndex(int64_t playerLevel, size_t levelCount);

private:
    bool LoadLevelList(std::string& error);
    bool CheckLevels(std::string& error);
    void Fail(std::string error);
    void LoadLevel();
    void OnLevelCompleted(bool success);
    void Report(const std::string& line) const;

    SessionSettings _settings;
    // The systems come before the runtime, so that its scene goes first and every component
    // leaves the systems it uses.
    Engine::InputSystem _input;
    std::unique_ptr<Engine::PhysicsSystem> _physics;  // made for the runtime
    Engine::AnimationSystem _animation;
    Engine::ParticleSystem _particles;
    Engine::Runtime _runtime;
    std::vector<std::string> _levelNames;
    Engine::Ref<Engine::GameObject> _levelObject;
    Engine::Ref<Engine::GameObject> _gameObject;  // kept across levels: input, autoplay
    Engine::Subscription _completedSubscription;
    SessionResults _results;
    std::string _levelName;
    double _levelStartedAt = 0.0;
    double _nextLoadAt = -1.0;
    bool _levelRunning = false;
    bool _done = false;
    std::string _error;
};

}  // namespace Game::Scripts::Controllers
