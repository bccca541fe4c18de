#include "game/loop/GameSession.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/prefs/Preferences.h"
#include "game/flow/CharacterData.h"
#include "game/flow/GameComponents.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/PlayerData.h"
#include "game/input/InputController.h"
#include "sdk/routines/CoroutineController.h"
#include "sdk/stats/PlayerStats.h"

namespace Game::Scripts::Controllers {

using Models::PlayerData;

GameSession::GameSession(SessionSettings settings) : _settings(std::move(settings)) {
    _runtime.AddSystem(_input);
    _physics = std::make_unique<Engine::PhysicsSystem>(_runtime);
    _runtime.AddSystem(_animation);
    _runtime.AddSystem(_particles);
}

GameSession::~GameSession() {
    _completedSubscription.Reset();
    if (Engine::Preferences::IsOpen()) {
        Plugins::SolStats::PlayerStats::OnAppQuit();
        Engine::Preferences::Close();
    }
}

void GameSession::Report(const std::string& line) const {
    if (OnProgress) OnProgress(line);
}

size_t GameSession::LevelIndex(int64_t playerLevel, size_t levelCount) {
    // (playerLevel - 1) modulo count, reduced before the subtraction so that no value
    // overflows, and made non-negative, so that levels below 1 (a store edited or written by
    // another build) still pick an entry.
    const auto count = static_cast<int64_t>(levelCount);
    int64_t index = (playerLevel % count - 1) % count;
    if (index < 0) index += count;
    return static_cast<size_t>(index);
}

bool GameSession::LoadLevelList(std::string& error) {
    constexpr const char* ListAsset = "Levels/LevelList";
    const std::string file = Engine::Resources::DescribeFile(ListAsset);
    auto list = Engine::Resources::LoadJson(ListAsset);
    if (!list) {
        error = "the level list " + file + " is missing or not valid JSON (see above)";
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
            error = "the level list " + file + " has an unknown field \"" + item.key() + "\" (expected levels)";
            return false;
        }
    for (size_t i = 0; i < levels->size(); ++i) {
        const nlohmann::json& name = (*levels)[i];
        if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
            error = fmt::format(
                "entry {} of \"levels\" in the level list {} must be a level name (the X of "
                "Levels/Level_X.json), not {}",
                i, file, name.dump());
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
        if (!level)
            error = "level \"" + name + "\": " + problem;
        else if (!blade)
            error = "level \"" + name + "\" (" + Engine::Resources::DescribeFile(asset) +
                    ") has no BladeLevelBehaviour on its root";
        else if (!blade->GetCharacterData() || !blade->GetCharacterData()->CheckTemplates(problem))
            error = "level \"" + name + "\": its fighters cannot be built: " + problem;
        if (!error.empty()) break;
    }
    Engine::GameObject::DestroyImmediate(&holder);
    return error.empty();
}

void GameSession::Fail(std::string error) {
    _error = std::move(error);
    _done = true;
}

bool GameSession::Start(std::string& error) {
    Engine::Random::Seed(_settings.Seed);
    PrepareGameTypes();

    if (!LoadLevelList(error) || !CheckLevels(error)) {
        error += "; fix the file or reinstall the assets folder";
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
    PlayerData::ResetDeclarations();
    Plugins::SolStats::PlayerStats::Initialize(PlayerData::Stats());

    Engine::GameObject& game = Engine::GameObject::Create("Game");
    game.KeepAcrossSceneChanges();
    game.AddComponent<InputController>();
    _gameObject = Engine::Ref<Engine::GameObject>(&game);
    if (OnGameCreated) OnGameCreated(game);

    _completedSubscription = LevelBehaviour::Completed.Subscribe([this](bool success) { OnLevelCompleted(success); });
    LoadLevel();
    if (!_error.empty()) {
        error = _error;
        return false;
    }
    return true;
}

BladeLevelBehaviour* GameSession::CurrentLevel() const {
    Engine::GameObject* level = _levelObject.Get();
    return level ? level->GetComponent<BladeLevelBehaviour>() : nullptr;
}

std::string GameSession::CurrentLevelName() const { return _levelName; }

void GameSession::LoadLevel() {
    const int playerLevel = PlayerData::Instance().PlayerLevel();
    _levelName = _levelNames[LevelIndex(playerLevel, _levelNames.size())];
    std::string problem;
    Engine::GameObject* level = Engine::Instantiate("Levels/Level_" + _levelName, nullptr, &problem);
    _levelObject = Engine::Ref<Engine::GameObject>(level);
    BladeLevelBehaviour* blade = CurrentLevel();
    if (!blade) {
        if (level) Engine::GameObject::DestroyImmediate(level);
        _levelObject.Reset();
        Fail(level ? "level \"" + _levelName + "\" has no BladeLevelBehaviour on its root"
                   : "level \"" + _levelName + "\": " + problem);
        return;
    }
    _levelRunning = true;
    _levelStartedAt = Engine::Time::RealTime();
    blade->Initialize();
    if (!blade->Player()) {
        // A level without its player would never end.
        _levelRunning = false;
        Fail("level \"" + _levelName + "\" cannot be played: its player fighter could not be created (see above)");
        return;
    }
    Report(
        fmt::format("level {} ({}) started: {} stage(s)", playerLevel, _levelName, blade->StageControllers().size()));
}

void GameSession::OnLevelCompleted(bool success) {
    if (!_levelRunning) return;
    _levelRunning = false;
    ++_results.Levels;
    PlayerData& data = PlayerData::Instance();
    const int playerLevel = data.PlayerLevel();
    // The first level that ends, won or lost, is the first completed one.
    if (!data.FirstLevelCompleted()) data.SetFirstLevelCompleted(true);
    if (success) {
        ++_results.Won;
        // Saturates at the stat's maximum: a stored level at the top of its range stays there.
        const int32_t max = Plugins::SolStats::PlayerStats::GetMax<int32_t>(Models::StatKeys::PlayerLevel);
        data.SetPlayerLevel(playerLevel < max ? playerLevel + 1 : max);
    } else {
        ++_results.Lost;
    }
    Save();
    Report(fmt::format("level {} ({}): {} in {:.1f} s", playerLevel, _levelName, success ? "won" : "lost",
                       Engine::Time::RealTime() - _levelStartedAt));
    if (_settings.Levels && _results.Levels >= *_settings.Levels) {
        _done = true;
        return;
    }
    _nextLoadAt = Engine::Time::RealTime() + _settings.PauseAfterLevel;
}

void GameSession::Save() {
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
    if (_nextLoadAt >= 0.0 && Engine::Time::RealTime() >= _nextLoadAt && !_done) {
        _nextLoadAt = -1.0;
        if (BladeLevelBehaviour* level = CurrentLevel()) level->Dispose();
        // Outside the frame, so the old level can go at once, before the next one is built.
        if (Engine::GameObject* old = _levelObject.Get()) Engine::GameObject::DestroyImmediate(old);
        _levelObject.Reset();
        Engine::Clock::RootClock().SetLocalTimeScale(1.0f);
        LoadLevel();
    }
}

}  // namespace Game::Scripts::Controllers
