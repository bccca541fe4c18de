#include "game/loop/GameController.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/input/Input.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/PlayerData.h"
#include "game/loop/CrossfadeBehaviour.h"
#include "game/loop/InGameController.h"
#include "sdk/facebook/CobFacebookController.h"
#include "sdk/gm/CobGm.h"
#include "sdk/gm/CobGmControllerBase.h"
#include "sdk/gm/CobGmPlayerProgress.h"
#include "sdk/navigation/Nav.h"
#include "sdk/navigation/PanelManager.h"
#include "sdk/stats/PlayerStats.h"
#include "sdk/utils/DoAfterReady.h"

namespace Game::Scripts::Controllers {

using Behaviours::CrossfadeBehaviour;
using Models::GameContentTypes;
using Models::PlayerData;
using Plugins::SolStats::PlayerStats;

void GameController::Bind(Engine::FieldBinder<GameController>& binder) { binder.Type("GameController"); }

void GameController::SetIsInitialized(bool value) {
    if (_isInitialized == value) return;
    // Stored before the event is raised, so listeners that ask IsInitialized get the new value.
    _isInitialized = value;
    Initialized.Raise(value);
}

void GameController::DoAfterInitialized(std::function<void()> action) {
    // Cancelled if this controller goes first: the action would reach a scene that is gone.
    Engine::Subscription waiting = CobaltUtils::DoAfterReady(Initialized.Get(), _isInitialized, std::move(action),
                                                             [this](bool) { return _isInitialized; });
    if (waiting.Connected()) _waiting.push_back(std::move(waiting));
}

void GameController::InsufficientFunds() { InsufficientFundOccured.Raise(); }

void GameController::OnAwake() {
    PlayerStats::Initialize(PlayerData::Stats());
    PlayerData::Instance().ApplySoundSettings();
    Engine::Input::SetMultiTouchEnabled(false);
    if (auto* panels = CobaltNavigation::Nav::Panel()) panels->Open(GameContentTypes::LoadingPanel);
    _pause = Engine::Application::PauseChanged.Subscribe([this](bool paused) { OnApplicationPause(paused); });
    _quit = Engine::Application::Quitting.Subscribe([this] { OnApplicationQuit(); });
    if (GetRuntime().GetScene().FindFirst<CobaltGM::CobGmControllerBase>()) {
        _waitedForSdk = true;
        CobaltGM::CobGmControllerBase::DoAfterInitialized([self = Engine::Ref<GameController>(this)] {
            if (GameController* controller = self.Get()) controller->InitializeGame();
        });
    } else {
        // Without an SDK controller nothing would ever report ready and the game would stay on
        // the loading panel for good.
        Engine::Log::Warning("GameController: the scene has no SDK controller; starting without waiting for it");
        InitializeGame();
    }
}

void GameController::OnDestroy() {
    _gameStarted.Reset();
    _gameEnded.Reset();
    _levelDecided.Reset();
    PlayerStats::HoldTimedSaves(false);  // a hold of this controller's level ends with it
    _pause.Reset();
    _quit.Reset();
    _waiting.clear();
}

void GameController::InitializeGame() {
    // Raised before the level is loaded, so listeners to Initialized hear of it ahead of the first
    // level's start.
    SetIsInitialized(true);
    LoadMiniGame();
}

void GameController::LoadMiniGame() {
    auto cover = [] {
        if (InGameController* level = InGameController::Instance())
            level->Initialize([] {
                if (CrossfadeBehaviour* fade = CrossfadeBehaviour::Instance()) fade->EndTransition();
            });
    };
    // Listening before the fade begins: without a fade the level starts within this call.
    _gameStarted = InGameController::GameStarted.Subscribe([this] { OnGameStarted(); });
    _gameEnded = InGameController::GameEnded.Subscribe([this](bool success) { OnGameEnded(success); });
    // From the level's outcome to its end the result panel pays the coins; the timed stats save
    // waits until the level is raised too, so a kill in between never keeps coins without it.
    _levelDecided = LevelBehaviour::Completed.Subscribe([this](bool) {
        _levelDecided.Reset();
        PlayerStats::HoldTimedSaves(true);
    });
    if (CrossfadeBehaviour* fade = CrossfadeBehaviour::Instance())
        fade->BeginTransition(cover);
    else
        cover();  // no fade in the scene: load at once
}

void GameController::OnGameStarted() {
    _gameStarted.Reset();
    // Without a progress object the level is played all the same and just not reported.
    if (auto& progress = CobaltGM::CobGm::PlayerProgress) progress->StartProgress();
}

void GameController::OnGameEnded(bool success) {
    _gameEnded.Reset();
    _levelDecided.Reset();
    PlayerStats::HoldTimedSaves(false);
    PlayerData& data = PlayerData::Instance();
    if (!data.FirstLevelCompleted()) {
        CobaltFacebook::CobFacebookController::ReportFirstLevelCompleted();
        data.SetFirstLevelCompleted(true);
    }
    if (auto& progress = CobaltGM::CobGm::PlayerProgress) progress->StopProgress(success ? 1 : 0);
    if (success) {
        // Saturates at the stat's maximum: a stored level at the top of its range stays there.
        const int level = data.PlayerLevel();
        const int32_t max = PlayerStats::GetMax<int32_t>(Models::StatKeys::PlayerLevel);
        data.SetPlayerLevel(level < max ? level + 1 : max);
    }
    // The coins just paid and the level go to the store in this frame's transaction, with the
    // SDK's record of the level and its level counter: a kill never keeps one without the other.
    PlayerStats::SaveDirtyStats();
    if (InGameController* level = InGameController::Instance()) level->Dispose();
    if (auto* panels = CobaltNavigation::Nav::Panel()) panels->ChangePanel(GameContentTypes::LoadingPanel);
    LoadMiniGame();
}

void GameController::OnApplicationPause(bool paused) {
    // Saves on entering the pause, not on leaving it. Mobile systems may end a paused application
    // without a quit notice.
    if (paused) PlayerStats::SaveDirtyStats();
}

void GameController::OnApplicationQuit() { PlayerStats::SaveDirtyStats(); }

}  // namespace Game::Scripts::Controllers
