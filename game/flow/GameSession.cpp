/*
 * Runs a whole play session: it owns the runtime and its systems, opens the preference store, and
 * moves from one level to the next. Start prepares everything and loads the first level; after
 * that Frame must be called repeatedly. When a level completes, its result is recorded and saved
 * at once, but the change of level is merely scheduled, and Frame carries it out between runtime
 * frames. Progress picks the next level, so a lost level is played again.
 */
#include "game/flow/GameSession.h"

#include <fmt/format.h>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/prefs/Preferences.h"
#include "game/flow/GameComponents.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/PlayerData.h"
#include "game/input/AutoplayPlayer.h"
#include "game/input/InputController.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/PlayerStats.h"

namespace Game::Scripts::Controllers {

using Models::PlayerData;

// The runtime comes first because the physics system is constructed with a reference to it.
GameSession::GameSession(SessionSettings settings) : _settings(std::move(settings)) {
    _runtime = std::make_unique<Engine::Runtime>();
    _runtime->AddSystem(_input);
    _physics = std::make_unique<Engine::PhysicsSystem>(*_runtime);
    _runtime->AddSystem(*_physics);
    _runtime->AddSystem(_animation);
    _runtime->AddSystem(_particles);
}

GameSession::~GameSession() {
    // The handler captures this session, so it must not outlive it on the static event.
    if (_completedSubscription) LevelBehaviour::Completed.Unsubscribe(_completedSubscription);
    if (Engine::Preferences::IsOpen()) {
        // Runs while the store is still open, because closing it ends the chance to write stats.
        Plugins::SolStats::PlayerStats::OnAppQuit();
        Engine::Preferences::Close();
    }
    _runtime.reset();  // the scene goes before the systems its components use
    _physics.reset();
    // From here on the state is static or global and would otherwise carry over into another
    // session in the same process.
    Plugins::SolStats::PlayerStats::Reset();
    CobaltCoroutine::CoroutineController::Reset();
    InputController::ClearSubscribers();
    LevelBehaviour::ClearSubscribers();
    Engine::Input::Reset();
    Engine::Clock::ResetGlobalClocks();
}

void GameSession::Report(const std::string& line) const {
    if (OnProgress) OnProgress(line);
}

bool GameSession::Start(std::string& error) {
    // Seeded before any level is built, so the random choices made while building follow from the
    // setting.
    Engine::Random::Seed(_settings.Seed);
    PrepareGameTypes();

    auto list = Engine::Resources::LoadJson("Levels/LevelList");
    if (!list || !list->contains("levels") || !(*list)["levels"].is_array() || (*list)["levels"].empty()) {
        error = "the level list assets/Levels/LevelList.json is missing or has no \"levels\"; reinstall the assets folder";
        return false;
    }
    for (const auto& name : (*list)["levels"])
        if (name.is_string()) _levelNames.push_back(name.get<std::string>());

    // A store in use by another copy stops the start, while one that cannot be written gives a
    // warning and lets the game run without keeping progress.
    Engine::Preferences& prefs = Engine::Preferences::Open(StorePath());
    if (!prefs.InUseBy().empty()) {
        // Two copies on one store would each overwrite the other's progress with their own.
        error = fmt::format("the data folder {} is in use by {}; close that copy, or pass another --data-dir to "
                            "play a separate game",
                            _settings.DataDir.string(), prefs.InUseBy());
        Engine::Preferences::Close();
        return false;
    }
    if (!prefs.IsPersistent())
        Report("warning: the preference store at " + StorePath().string() +
               " cannot be written; progress of this run will not be kept (choose another --data-dir)");
    _results.ProgressKept = prefs.IsPersistent();
    PlayerData::ResetDeclarations();
    // Has to come before LoadLevel, which picks the level from the stored player level.
    Plugins::SolStats::PlayerStats::Initialize(PlayerData::Stats());

    Engine::GameObject& game = Engine::GameObject::Create("Game");
    game.KeepAcrossSceneChanges();
    game.AddComponent<InputController>();
    // The xor gives autoplay a seed different from the main one, yet the same for the same
    // setting.
    if (_settings.Autoplay) game.AddComponent<Helpers::AutoplayPlayer>(_settings.Accuracy, _settings.Seed ^ 0xA11CEull);
    _gameObject = Engine::Ref<Engine::GameObject>(&game);

    // Subscribed before the first level loads, so that even a completion raised during its
    // Initialize is heard.
    _completedSubscription = LevelBehaviour::Completed.Subscribe([this](bool success) { OnLevelCompleted(success); });
    LoadLevel();
    if (!_levelObject) {
        error = "the level \"" + _levelName + "\" cannot be built; see the errors above";
        return false;
    }
    return true;
}

BladeLevelBehaviour* GameSession::CurrentLevel() const {
    Engine::GameObject* level = _levelObject.Get();
    return level ? level->GetComponent<BladeLevelBehaviour>() : nullptr;
}

Helpers::AutoplayPlayer* GameSession::Autoplay() const {
    Engine::GameObject* game = _gameObject.Get();
    return game ? game->GetComponent<Helpers::AutoplayPlayer>() : nullptr;
}

std::string GameSession::CurrentLevelName() const { return _levelName; }

// Failure is signalled by an empty _levelObject, which both Start and Frame test after the call.
void GameSession::LoadLevel() {
    const int playerLevel = PlayerData::Instance().PlayerLevel();
    // Player levels count from 1 and wrap around the list: with three names, levels 1, 2 and 3
    // take indexes 0, 1 and 2, and level 4 returns to index 0.
    _levelName = _levelNames[static_cast<size_t>((playerLevel - 1) % static_cast<int>(_levelNames.size()))];
    Engine::GameObject* level = Engine::Instantiate("Levels/Level_" + _levelName);
    _levelObject = Engine::Ref<Engine::GameObject>(level);
    BladeLevelBehaviour* blade = CurrentLevel();
    if (!blade) {
        Engine::Log::Error("Level \"" + _levelName + "\" has no BladeLevelBehaviour on its root.");
        if (level) Engine::GameObject::DestroyImmediate(level);
        _levelObject.Reset();
        return;
    }
    // Set before Initialize, because OnLevelCompleted ignores a completion while no level is
    // marked as running.
    _levelRunning = true;
    _levelStartedAt = Engine::Time::RealTime();
    if (Helpers::AutoplayPlayer* autoplay = Autoplay()) autoplay->Watch(blade);
    blade->Initialize();
    Report(fmt::format("level {} ({}) started: {} stage(s)", playerLevel, _levelName, blade->_stageControllers.size()));
}

void GameSession::OnLevelCompleted(bool success) {
    // A second completion of the same level is dropped, so it is counted and rewarded once.
    if (!_levelRunning) return;
    _levelRunning = false;
    ++_results.Levels;
    const int playerLevel = PlayerData::Instance().PlayerLevel();
    if (success) {
        ++_results.Won;
        PlayerData::Instance().SetFirstLevelCompleted(true);
        PlayerData::Instance().SetPlayerLevel(playerLevel + 1);
    } else {
        ++_results.Lost;
    }
    Save();
    Report(fmt::format("level {} ({}): {} in {:.1f} s", playerLevel, _levelName, success ? "won" : "lost",
                       Engine::Time::RealTime() - _levelStartedAt));
    // Wins and losses both count towards the limit. With a limit of 3, the third result ends the
    // session and schedules no further level; without a limit play goes on.
    if (_settings.Levels && _results.Levels >= *_settings.Levels) {
        _done = true;
        return;
    }
    _nextLoadAt = Engine::Time::RealTime() + _settings.PauseAfterLevel;
}

void GameSession::Save() {
    // Moves changed stats into the store first; the save further down then writes the store
    // itself.
    Plugins::SolStats::PlayerStats::SaveDirtyStats();
    _results.Coins = PlayerData::Instance().CurrencyAmount();
    _results.PlayerLevel = PlayerData::Instance().PlayerLevel();
    if (!Engine::Preferences::IsOpen()) {
        _results.ProgressKept = false;
        return;
    }
    Engine::Preferences& prefs = Engine::Preferences::Instance();
    // Stats already written to the store's table stay pending there after a failed save.
    if (prefs.HasUnsavedChanges()) prefs.Save();
    // Changes still unsaved at this point mean that the write failed. A later successful save
    // turns the flag true again.
    _results.ProgressKept = prefs.IsPersistent() && !prefs.HasUnsavedChanges();
}

std::string GameSession::ProgressNotKeptMessage() const {
    return fmt::format(
        "the progress of this run was NOT kept: the preference store {} could not be written (see the errors "
        "above), so the level and coins reached are lost. Make the data folder writable, free some disk space or "
        "pass another --data-dir.",
        StorePath().string());
}

void GameSession::Frame(float deltaSeconds) {
    _runtime->Frame(deltaSeconds);
    // A negative time means that no load is waiting. It is cleared before the change of level, so
    // one completion leads to one load.
    if (_nextLoadAt >= 0.0 && Engine::Time::RealTime() >= _nextLoadAt && !_done) {
        _nextLoadAt = -1.0;
        if (BladeLevelBehaviour* level = CurrentLevel()) level->Dispose();
        // Outside the frame, so the old level can go at once, before the next one is built.
        if (Engine::GameObject* old = _levelObject.Get()) Engine::GameObject::DestroyImmediate(old);
        _levelObject.Reset();
        // A time scale left behind by the old level would otherwise slow down or speed up the next
        // one.
        Engine::Clock::RootClock().SetLocalTimeScale(1.0f);
        LoadLevel();
        if (!_levelObject) _done = true;
    }
}

}  // namespace Game::Scripts::Controllers
