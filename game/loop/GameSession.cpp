#include "game/loop/GameSession.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/StartupHooks.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/audio/Audio.h"
#include "engine/assets/Resources.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/prefs/Preferences.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/play/combat/GameSounds.h"
#include "game/play/combat/WeaponBehaviour.h"
#include "game/play/levels/CharacterData.h"
#include "game/play/levels/GameComponents.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/play/input/InputController.h"
#include "game/loop/GameController.h"
#include "game/loop/HitFeedback.h"
#include "game/loop/InGameController.h"
#include "game/loop/LoopComponents.h"
#include "game/screens/ButtonSounds.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/hud/ParryFlash.h"
#include "game/screens/results/GameOverPanel.h"
#include "sdk/navigation/Nav.h"
#include "sdk/gm/CobGmController.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/PlayerStats.h"

namespace Game::Scripts::Controllers {

using Models::PlayerData;

GameSession::GameSession(SessionSettings settings) : _settings(std::move(settings)) {
    _runtime.AddSystem(_input);
    _physics = std::make_unique<Engine::PhysicsSystem>(_runtime);
    _runtime.AddSystem(_animation);
    _runtime.AddSystem(_particles);
    _tweens = std::make_unique<Engine::TweenSystem>(_runtime);
    _events = std::make_unique<Engine::UI::EventSystem>(_runtime);
}

// The handlers capture this, so they are dropped before anything else. The stats are written while
// the store is still open; a session that never opened the store, or closed it again in Start,
// skips both steps.
GameSession::~GameSession() {
    _started.Reset();
    _completed.Reset();
    _ended.Reset();
    _loadFailed.Reset();
    if (Engine::Preferences::IsOpen()) {
        if (Plugins::SolStats::PlayerStats::Table()) Plugins::SolStats::PlayerStats::OnAppQuit();
        Engine::Preferences::Close();
    }
}

void GameSession::Report(const std::string& line) const {
    if (OnProgress) OnProgress(line);
}

bool GameSession::LoadLevelList(std::string& error) {
    constexpr const char* ListAsset = "Levels/LevelList";
    const std::string file = Engine::Resources::DescribeFile(ListAsset);
    std::string problem;
    auto list = Engine::Resources::LoadJson(ListAsset, &problem);
    if (!list) {
        error = "the level list cannot be loaded: " + problem;
        return false;
    }
    const auto levels = list->is_object() ? list->find("levels") : list->end();
    if (levels == list->end() || !levels->is_array() || levels->empty()) {
        error = "the level list " + file +
                " must be an object whose \"levels\" lists at least one level name, e.g. {\"levels\": [\"Meadow\"]}";
        return false;
    }
    for (const auto& item : list->items())
        if (item.key() != "levels" && !item.key().starts_with('_')) {
            error = "the level list " + file + " has an unknown field " + Engine::QuotedExcerpt(item.key()) +
                    " (expected levels)";
            return false;
        }
    for (size_t i = 0; i < levels->size(); ++i) {
        const nlohmann::json& name = (*levels)[i];
        if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
            error = fmt::format(
                "entry {} of \"levels\" in the level list {} must be a level name (the X of "
                "Levels/Level_X.json), not {}",
                i, file, Engine::Excerpt(name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
            return false;
        }
        _levelNames.push_back(name.get<std::string>());
    }
    return true;
}

bool GameSession::CheckLevels(std::string& error) {
    // Every level is built once before play, under an inactive holder (no creation hook runs,
    // nothing joins the physics world), so a broken one stops the game now and not when it is
    // reached.
    Engine::GameObject& holder = Engine::GameObject::Create("LevelCheck");
    holder.SetActive(false);
    std::vector<std::string> checked;
    for (const std::string& name : _levelNames) {
        if (std::find(checked.begin(), checked.end(), name) != checked.end()) continue;
        checked.push_back(name);
        const std::string asset = "Levels/Level_" + name;
        std::string problem;
        Engine::GameObject* level = Engine::Instantiate(asset, &holder.GetTransform(), &problem);
        auto* blade = level ? level->GetComponent<BladeLevelBehaviour>() : nullptr;
        const std::string quoted = "level " + Engine::QuotedExcerpt(name);
        if (!level)
            error = quoted + ": " + problem;
        else if (!blade)
            error = quoted + " (" + Engine::Resources::DescribeFile(asset) + ") has no BladeLevelBehaviour on its root";
        else if (!blade->GetCharacterData() || !blade->GetCharacterData()->CheckTemplates(problem))
            error = quoted + ": its fighters cannot be built: " + problem;
        if (!error.empty()) break;
    }
    // The effects the fighters spawn in play (sparks, blood), built once here like the levels.
    for (const char* effect : Behaviours::EffectTemplates) {
        if (!error.empty()) break;
        std::string problem;
        if (!Engine::Instantiate(effect, &holder.GetTransform(), &problem))
            error = "the effect template " + Engine::Resources::DescribeFile(effect) + " cannot be built: " + problem;
    }
    Engine::GameObject::DestroyImmediate(&holder);
    return error.empty();
}

// Only records the problem, since it is called from event handlers that cannot return one. Start
// looks at _error after building the scene; later on, _done carries the news.
void GameSession::Fail(std::string error) {
    _error = std::move(error);
    _done = true;
}

bool GameSession::Start(std::string& error) {
    Engine::Random::Seed(_settings.Seed);
    PrepareGameTypes();
    RegisterScreenComponents();
    RegisterLoopComponents();

    if (!LoadLevelList(error) || !CheckLevels(error)) {
        error += "; fix the file or reinstall the assets folder";
        return false;
    }
    std::string soundProblem;
    if (!Engine::Audio::LoadSounds(Sounds::Folder, soundProblem)) {
        error = "the game's sounds cannot be loaded: " + soundProblem;
        return false;
    }

    Engine::Preferences& prefs = Engine::Preferences::Open(StorePath());
    if (!prefs.InUseBy().empty()) {
        // Two copies on one store would each overwrite the other's progress with their own.
        error = fmt::format(
            "the data folder {} is in use by {}; close that copy, or pass another --data-dir to "
            "play a separate game",
            _settings.DataDir.string(), prefs.InUseBy());
        Engine::Preferences::Close();
        return false;
    }
    if (!prefs.IsPersistent())
        Report("warning: the preference store at " + StorePath().string() +
               " cannot be written; progress of this run will not be kept (choose another --data-dir)");
    _results.ProgressKept = prefs.IsPersistent();
    // Fresh declarations for this run; the bootstrap hands them to the stats store when the
    // scene is built. Until then no table: an earlier run's must not be saved into this store.

    Engine::GameObject& game = Engine::GameObject::Create("Game");
    game.KeepAcrossSceneChanges();
    game.AddComponent<InputController>();
    game.AddComponent<HitFeedback>();
    game.AddComponent<Views::ButtonSounds>();
    Views::ParryFlash::Create(&game.GetTransform());
    _gameObject = Engine::Ref<Engine::GameObject>(&game);
    // Who else plays joins before the game's scene and any level exist: the SDK first, since the
    // game's start-up waits for it.
    if (_sdk) game.AddComponent<CobaltGM::CobGmController>(*_sdk);
    if (_autoplay) Helpers::AutoplayPlayer::JoinGame(game, *_autoplay, _settings.Seed);

    _started = InGameController::GameStarted.Subscribe([this] { OnGameStarted(); });
    _completed = LevelBehaviour::Completed.Subscribe([this](bool success) { OnLevelCompleted(success); });
    // GameEnding comes before GameEnded, whose handlers (the bootstrap's) move on to the next
    // level: the result is counted and reported while the result panel still shows it.
    _ended = InGameController::GameEnding.Subscribe([this](bool success) { OnGameEnded(success); });
    _loadFailed = InGameController::LevelLoadFailed.Subscribe([this](const std::string& problem) { Fail(problem); });
    if (!BuildScene(error)) return false;
    if (!_error.empty()) {
        error = _error;
        return false;
    }
    return true;
}

bool GameSession::BuildScene(std::string& error) {
    constexpr const char* SceneAsset = "UI/GameScene";
    std::string problem;
    Engine::GameObject* scene = Engine::Instantiate(SceneAsset, nullptr, &problem);
    if (!scene) {
        error = "the game's scene " + Engine::Resources::DescribeFile(SceneAsset) + " cannot be built: " + problem +
                "; fix the file or reinstall the assets folder";
        return false;
    }
    _sceneObject = Engine::Ref<Engine::GameObject>(scene);
    scene->KeepAcrossSceneChanges();
    // Searched in the inactive tree: nothing in it has run yet.
    InGameController* inGame = nullptr;
    // The argument true includes inactive objects. If there are several, the last one found is
    // used.
    for (InGameController* found : _runtime.GetScene().FindAll<InGameController>(true)) inGame = found;
    if (!inGame) {
        error = "the game's scene " + Engine::Resources::DescribeFile(SceneAsset) +
                " has no InGameController; add one to its Controllers object";
        return false;
    }
    // Has to come before SetActive, which can already load the first level from this list.
    inGame->SetLevels(_levelNames);
    _inGame = Engine::Ref<Engine::Component>(inGame);
    // Its bootstrap starts the level loop from here (at once, or once the SDK is ready).
    scene->SetActive(true);
    Engine::StartupHooks::SceneLoaded();
    return true;
}

BladeLevelBehaviour* GameSession::CurrentLevel() const {
    // The cast holds because BuildScene stores only an InGameController here. The reference is
    // empty until the scene has been built.
    auto* inGame = static_cast<InGameController*>(_inGame.Get());
    return inGame ? inGame->CurrentBladeLevel() : nullptr;
}

std::string GameSession::CurrentLevelName() const { return _levelName; }

bool GameSession::WaitingForOutsideWorld() const {
    if (!GameController::HasInstance()) return false;
    const GameController* controller = GameController::Instance();
    return controller->WaitedForSdk() && !controller->IsInitialized();
}

void GameSession::OnGameStarted() {
    BladeLevelBehaviour* blade = CurrentLevel();
    if (!blade) return;
    if (!blade->Player()) {
        // A level without its player would never end.
        Fail("level \"" + static_cast<InGameController*>(_inGame.Get())->CurrentLevelName() +
             "\" cannot be played: its player fighter could not be created (see above)");
        return;
    }
    _levelName = static_cast<InGameController*>(_inGame.Get())->CurrentLevelName();
    _levelNumber = PlayerData::Instance().PlayerLevel();
    _levelRunning = true;
    _levelStartedAt = Engine::Time::RealTime();
    Report(
        fmt::format("level {} ({}) started: {} stage(s)", _levelNumber, _levelName, blade->StageControllers().size()));
}

void GameSession::OnLevelCompleted(bool success) {
    // Lets through one completion for each started level; repeats, and levels whose start was not
    // recorded, are ignored.
    if (!_levelRunning) return;
    _levelRunning = false;
    Report(fmt::format("level {} ({}): {} in {:.1f} s", _levelNumber, _levelName, success ? "won" : "lost",
                       Engine::Time::RealTime() - _levelStartedAt));
}

void GameSession::OnGameEnded(bool success) {
    // Raised by the result panel once its reward is paid, through GameEnding: before the
    // bootstrap's GameEnded work (which raises the level number, saves it with the coins and
    // loads the next level), whatever the order of subscription. The save of the results and the
    // stop are done after the frame.
    ++_results.Levels;
    ++(success ? _results.Won : _results.Lost);
    // The score has to be read now, as GameController's handler replaces the result panel with the
    // loading panel. It stays 0 if another panel is showing or the panel has no parameters.
    _lastScore = 0;
    if (auto* panels = CobaltNavigation::Nav::Panel())
        if (auto* result = dynamic_cast<Views::GameOverPanel*>(panels->ActivePanelView()))
            if (result->CurrentParams()) _lastScore = result->CurrentParams()->Score;
    Report(fmt::format("level {} ({}): result panel score {}, coins {}", _levelNumber, _levelName, _lastScore,
                       PlayerData::Instance().CurrencyAmount()));
    // Frame picks this up once the runtime's frame is over and all handlers have run.
    _endedThisFrame = true;
    // The slow motion of the last duel must not reach the next level.
    Engine::Clock::RootClock().SetLocalTimeScale(1.0f);
}

// Writes the changed stats, copies coins and level into the results, and works out whether the
// progress really reached the store.
void GameSession::Save() {
    if (!Plugins::SolStats::PlayerStats::Table()) {
        // The scene (whose bootstrap opens the stats) was never built: nothing was played.
        _results.ProgressKept = false;
        return;
    }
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
    // Both conditions count: a store can be writable in general and still hold changes that a full
    // disk kept from being written.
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
    _runtime.Frame(deltaSeconds);
    // By now GameController has raised the level number, so a win at level 4 is saved, and shown
    // in the results, as 5.
    if (_endedThisFrame) {
        _endedThisFrame = false;
        Save();
        // Wins and losses both count: with a limit of 3 the session is done after the third ended
        // level. With no limit set, ended levels do not stop it.
        if (_settings.Levels && _results.Levels >= *_settings.Levels) _done = true;
    }
}

}  // namespace Game::Scripts::Controllers
