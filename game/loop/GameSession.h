#pragma once
// A run of the game: the engine runtime with its systems, the player's persisted values and the
// game's scene (assets/UI/GameScene.json: the panels, the fade and the controllers whose level
// loop plays the level list; a won level raises the player level, a lost one is played again).
// The session builds it, reports what happens and keeps count. Used by the executable (headless
// or in a window) and by tests.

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
#include "engine/tween/TweenSystem.h"
#include "engine/ui/EventSystem.h"
#include "sdk/gm/CobGmControllerBase.h"

namespace Game::Scripts::Controllers {

class BladeLevelBehaviour;

// The run's results so far.
struct SessionResults {
    int Levels = 0;
    int Won = 0;
    int Lost = 0;
    int Coins = 0;
    int PlayerLevel = 1;
    // False while the values above are not all in the preference store: it could not be
    // written (a data folder that cannot be created or written, a full disk) or the last
    // save failed.
    bool ProgressKept = false;
};

struct SessionSettings {
    std::filesystem::path DataDir;  // the preference store's folder
    uint64_t Seed = 0;
    std::optional<int> Levels;  // stop after this many level results
};

class GameSession {
public:
    explicit GameSession(SessionSettings settings);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Reads the level list and builds every level once (a broken level, fighter or animation
    // stops the game here, whichever level it belongs to), opens the store and builds the game's
    // scene, whose bootstrap starts the first level once the SDK is ready. False with `error`
    // naming the file, the problem and the fix, also when another copy of the game uses the
    // same data folder.
    bool Start(std::string& error);
    void Frame(float deltaSeconds);
    // True once the level count is reached (counted when a result panel is done), or when a
    // level could not be loaded (Error()).
    [[nodiscard]] bool Done() const { return _done; }
    // True while the game has nothing to play until the outside world answers: the bootstrap
    // waits on the loading panel for the SDK's readiness.
    [[nodiscard]] bool WaitingForOutsideWorld() const;
    // Why the session stopped early: a level that could not be loaded or played (not logged:
    // the caller reports it); "" otherwise.
    [[nodiscard]] const std::string& Error() const { return _error; }
    [[nodiscard]] const SessionResults& Results() const { return _results; }
    [[nodiscard]] Engine::Runtime& GetRuntime() { return _runtime; }
    [[nodiscard]] const Engine::TweenSystem& Tweens() const { return *_tweens; }
    // The level being played; none between levels.
    [[nodiscard]] BladeLevelBehaviour* CurrentLevel() const;
    // The object kept across levels: the input controller, the SDK controller, the autoplay player.
    [[nodiscard]] Engine::GameObject* KeptObject() const { return _gameObject.Get(); }
    // The game's scene (panels, fade, controllers); none before Start.
    [[nodiscard]] Engine::GameObject* SceneObject() const { return _sceneObject.Get(); }
    // The score the last result panel showed (0 before the first).
    [[nodiscard]] int LastScore() const { return _lastScore; }
    [[nodiscard]] const SessionSettings& Settings() const { return _settings; }
    [[nodiscard]] std::string CurrentLevelName() const;
    // Saves the changed player values (pause, quit), retrying what an earlier save could not
    // write, and updates the results, ProgressKept included.
    void Save();
    // The preference store's file.
    [[nodiscard]] std::filesystem::path StorePath() const { return _settings.DataDir / "prefs.db"; }
    // What to tell the player at the end of a run whose progress was not kept.
    [[nodiscard]] std::string ProgressNotKeptMessage() const;

    // Who joins the kept object after its input controller, in this order, when Start makes it:
    // the SDK controller (the game's start-up waits for it), then an autoplay player with this
    // accuracy. Call before Start.
    void JoinSdk(CobaltGM::CobGmControllerSettings settings) { _sdk = std::move(settings); }
    void PlayWithAutoplay(float accuracy) { _autoplay = accuracy; }

    // A line of progress for a person watching ("level 1 Meadow: won in 12.3 s").
    std::function<void(const std::string&)> OnProgress;

private:
    bool LoadLevelList(std::string& error);
    bool CheckLevels(std::string& error);
    bool BuildScene(std::string& error);
    void Fail(std::string error);
    void OnGameStarted();
    void OnLevelCompleted(bool success);
    void OnGameEnded(bool success);
    void Report(const std::string& line) const;

    SessionSettings _settings;
    std::optional<CobaltGM::CobGmControllerSettings> _sdk;
    std::optional<float> _autoplay;
    // The systems come before the runtime, so that its scene goes first and every component
    // leaves the systems it uses.
    Engine::InputSystem _input;
    std::unique_ptr<Engine::PhysicsSystem> _physics;  // made for the runtime
    Engine::AnimationSystem _animation;
    Engine::ParticleSystem _particles;
    Engine::Runtime _runtime;
    // Made for the runtime, after it (they leave it when destroyed); the event system after the
    // input system, so that it sees each frame's pointer.
    std::unique_ptr<Engine::TweenSystem> _tweens;
    std::unique_ptr<Engine::UI::EventSystem> _events;
    std::vector<std::string> _levelNames;
    Engine::Ref<Engine::GameObject> _gameObject;  // kept across levels: input, autoplay, SDK
    Engine::Ref<Engine::GameObject> _sceneObject;  // the game's scene
    Engine::Ref<Engine::Component> _inGame;  // its InGameController
    Engine::Subscription _started;
    Engine::Subscription _completed;
    Engine::Subscription _ended;
    Engine::Subscription _loadFailed;
    SessionResults _results;
    std::string _levelName;
    int _levelNumber = 0;
    int _lastScore = 0;
    double _levelStartedAt = 0.0;
    bool _levelRunning = false;
    bool _endedThisFrame = false;
    bool _done = false;
    std::string _error;
};

}  // namespace Game::Scripts::Controllers
