/*
 * Carries one level at a time through loading, play and teardown. Initialize builds the level
 * object and hands it a callback; when that runs, the panel changes, completion is subscribed to
 * and GameStarted goes out. A completion drops the subscription and starts a delayed routine that
 * opens the result panel, and the panel's callback raises the two ending events. The level object
 * outlives all this until Dispose, which must run before the next Initialize, because Initialize
 * overwrites the reference without tearing the old level down.
 */
#include "game/loop/InGameController.h"

#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/screens/results/GameOverPanelParams.h"
#include "game/screens/tutorials/TutorialController.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/routines/CoroutineController.h"

namespace Game::Scripts::Controllers {

using Models::GameContentTypes;
using Models::PlayerData;

void InGameController::Bind(Engine::FieldBinder<InGameController>& binder) {
    binder.Type("InGameController");
    binder.Field("levels", &InGameController::_levelList);
}

// Null when no level is loaded and also when the loaded one is another kind of LevelBehaviour.
BladeLevelBehaviour* InGameController::CurrentBladeLevel() const {
    return dynamic_cast<BladeLevelBehaviour*>(_currentLevel.Get());
}

size_t InGameController::LevelIndex(int64_t playerLevel, size_t levelCount) {
    // (playerLevel - 1) modulo count, reduced before the subtraction so that no value
    // overflows, and made non-negative, so that levels below 1 (a store edited or written by
    // another build) still pick an entry.
    const auto count = static_cast<int64_t>(levelCount);
    // With 3 names, level 4 gives 4 % 3 - 1 = 0, the first entry again, and level 3 gives 0 - 1 =
    // -1, which the next line lifts to 2. A count of 0 would divide by zero, so both callers test
    // for an empty list first.
    int64_t index = (playerLevel % count - 1) % count;
    if (index < 0) index += count;
    return static_cast<size_t>(index);
}

std::string InGameController::GetLevelToLoad(int playerLevel) const {
    if (_levelList.empty()) return {};
    return "Levels/Level_" + _levelList[LevelIndex(playerLevel, _levelList.size())];
}

// Either failure raises LevelLoadFailed and returns without running the callback.
void InGameController::Initialize(std::function<void()> callback) {
    const int playerLevel = PlayerData::Instance().PlayerLevel();
    if (_levelList.empty()) {
        LevelLoadFailed.Raise("the level controller has no level names; list at least one in its \"levels\"");
        return;
    }
    _currentLevelName = _levelList[LevelIndex(playerLevel, _levelList.size())];
    const std::string path = GetLevelToLoad(playerLevel);
    std::string problem;
    Engine::GameObject* object = Engine::Instantiate(path, nullptr, &problem);
    LevelBehaviour* level = object ? object->GetComponent<LevelBehaviour>() : nullptr;
    if (!level) {
        if (object) Engine::GameObject::DestroyImmediate(object);
        // Copied because the member is cleared before the event, while the message still needs the
        // name.
        const std::string name = _currentLevelName;
        _currentLevelName.clear();
        LevelLoadFailed.Raise(object ? "level \"" + name + "\" has no BladeLevelBehaviour on its root"
                                     : "level \"" + name + "\": " + problem);
        return;
    }
    // Set before the level initializes, so CurrentLevel already answers in the callback and in
    // GameStarted handlers.
    _currentLevel = Engine::Ref<LevelBehaviour>(level);
    level->Initialize([this, callback = std::move(callback)] {
        if (auto* panels = CobaltNavigation::Nav::Panel()) panels->ChangePanel(GameContentTypes::InGamePanel);
        StartGame();
        if (callback) callback();
    });
}

void InGameController::Dispose() {
    LevelBehaviour* level = _currentLevel.Get();
    // Cleared before the teardown, so code that runs during it finds no current level, and a
    // second Dispose returns early.
    _currentLevel.Reset();
    _currentLevelName.clear();
    if (!level) return;
    level->Dispose();
    // At once: the next level is built right after, and the old one must have left the
    // physics world and the scene before it.
    Engine::GameObject::DestroyImmediate(&level->GetGameObject());
}

void InGameController::StartGame() {
    // Subscribed first, so a level that completes inside a GameStarted handler is still heard.
    RegisterEvents();
    GameStarted.Raise();
}

void InGameController::RegisterEvents() {
    _completed = LevelBehaviour::Completed.Subscribe([this](bool success) { OnLevelCompleted(success); });
}

void InGameController::UnRegisterEvents() { _completed.Reset(); }

void InGameController::OnLevelCompleted(bool isSuccess) {
    EndGame(isSuccess);
    // Found, not required: a scene without tutorials has nothing to stop.
    if (GetRuntime().GetScene().FindFirst<Views::TutorialController>())
        if (Views::TutorialController* tutorials = Views::TutorialController::Instance())
            tutorials->StopActiveTutorial();
}

void InGameController::EndGame(bool success) {
    // Dropping the subscription lets one completion start one result routine.
    UnRegisterEvents();
    CobaltCoroutine::CoroutineController::StartCoroutine(EndGameRoutine(success));
}

Engine::Routine InGameController::EndGameRoutine(bool success) {
    co_yield Engine::Wait::Seconds(ResultDelay);
    const int score = Engine::Random::Default().Range(MinScore, MaxScore);
    // The callback keeps the result by value and not the controller, so it can run after this
    // routine has ended.
    auto params = std::make_shared<Models::GameOverPanelParams>(success, score, [success] {
        GameEnding.Raise(success);
        GameEnded.Raise(success);
    });
    if (auto* panels = CobaltNavigation::Nav::Panel()) panels->ChangePanel(params);
}

void InGameController::OnDestroy() { UnRegisterEvents(); }

}  // namespace Game::Scripts::Controllers
