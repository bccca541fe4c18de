/*
 * Shows the result of a level and hands out its reward after a button press. Open stores the
 * parameters, settles the score and picks the victory or defeat layout. Both buttons lead to
 * OnButtonPressed, which starts two independent things: a tween that counts the shown score down
 * to zero, and the coin flight, whose callbacks credit the currency and later raise the next-level
 * or retry event. Which event is raised depends on the parameters' IsSuccess, not on which button
 * was pressed.
 */
#include "game/screens/results/GameOverPanel.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/play/combat/GameSounds.h"
#include "game/play/levels/PlayerData.h"
#include "game/screens/results/KiloFormatter.h"
#include "game/screens/results/MovingCoinAnimator.h"
#include "sdk/routines/CoroutineController.h"

namespace Game::Scripts::Views {

using Helpers::KiloFormatter;
using Models::GameOverPanelParams;

void GameOverPanel::Bind(Engine::FieldBinder<GameOverPanel>& binder) {
    binder.Type("GameOverPanel");
    ContentBase::BindContent(binder);
    binder.Field("victoryContainer", &GameOverPanel::_victoryContainer).Required();
    binder.Field("defeatContainer", &GameOverPanel::_defeatContainer).Required();
    binder.Field("scoreText", &GameOverPanel::_scoreText).Required();
    binder.Field("movingCoin", &GameOverPanel::_movingCoin).Required();
    binder.Field("regularClaimButton", &GameOverPanel::_regularClaimButton).Required();
    binder.Field("regularRetryButton", &GameOverPanel::_regularRetryButton).Required();
    binder.Field("coinCounter", &GameOverPanel::_coinCounter);
}

void GameOverPanel::OnCreate() {
    PanelView::OnCreate();
    if (Engine::UI::Button* claim = _regularClaimButton.Get())
        _claimClicked = claim->AddListener(this, &GameOverPanel::OnRegularClaimButtonClicked);
    if (Engine::UI::Button* retry = _regularRetryButton.Get())
        _retryClicked = retry->AddListener(this, &GameOverPanel::OnRegularRetryButtonClicked);
}

void GameOverPanel::OnDestroy() {
    _claimClicked.Reset();
    _retryClicked.Reset();
    // The tween's callbacks hold a raw pointer to this panel, so it has to stop before the panel
    // goes.
    if (auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>()) tweens->Kill(_countDown);
    PanelView::OnDestroy();
}

void GameOverPanel::Open(std::shared_ptr<CobaltNavigation::Models::PanelParams> panelParams) {
    _params = std::dynamic_pointer_cast<GameOverPanelParams>(panelParams);
    if (!_params) return;
    // The chosen score is written back into the shared parameters, so the number shown, the
    // countdown and the credited reward all agree, and the caller sees it too. A draw of 150 gives
    // 1500, shown as "1.500".
    if (_params->Score == -1) _params->Score = Engine::Random::Default().Range(100, 200) * 10;
    ShowScore(_params->Score);
    if (Engine::GameObject* victory = _victoryContainer.Get()) victory->SetActive(_params->IsSuccess);
    if (Engine::GameObject* defeat = _defeatContainer.Get()) defeat->SetActive(!_params->IsSuccess);
    // A press disables its button, so each opening has to enable both again.
    if (Engine::UI::Button* claim = _regularClaimButton.Get()) claim->SetInteractable(true);
    if (Engine::UI::Button* retry = _regularRetryButton.Get()) retry->SetInteractable(true);
    Sounds::Play(_params->IsSuccess ? Sounds::Victory : Sounds::Defeat);
    PanelView::Open(std::move(panelParams));
}

void GameOverPanel::Close() {
    GetGameObject().SetActive(false);
    OnClosed();
}

void GameOverPanel::ShowScore(int value) {
    _shownScore = value;
    // The cast selects the 32-bit overload, which has no "T" form. A score of 12345 is shown as
    // "12.3K": tenths are cut, not rounded.
    if (Engine::UI::Text* text = _scoreText.Get())
        text->SetText(KiloFormatter::KiloFormat(static_cast<int32_t>(value)));
}

// The value changes on nearly every frame, far too often for a sound each time. A tick therefore
// needs both a changed value and 0.07 seconds since the last one, roughly 14 ticks in the
// one-second countdown. The text is updated regardless.
void GameOverPanel::CountDownTo(int value) {
    const double now = Engine::Time::RealTime();
    if (value != _shownScore && now - _lastTickAt >= TickSeconds) {
        _lastTickAt = now;
        Sounds::Play(Sounds::CounterTick);
    }
    ShowScore(value);
}

// Climbs to the topmost parent and searches from there by name, since the counter lives outside
// this panel. With no name set or no match, the animator keeps the target it already had.
void GameOverPanel::AimCoinsAtCounter() {
    MovingCoinAnimator* coins = _movingCoin.Get();
    if (!coins || _coinCounter.empty()) return;
    Engine::Transform* root = &GetTransform();
    while (root->Parent()) root = root->Parent();
    if (Engine::Transform* counter = root->Find(_coinCounter)) coins->SetTargetPosition(counter->Owner());
}

void GameOverPanel::OnRegularClaimButtonClicked() { OnButtonPressed(_regularClaimButton.Get()); }
void GameOverPanel::OnRegularRetryButtonClicked() { OnButtonPressed(_regularRetryButton.Get()); }

void GameOverPanel::OnButtonPressed(Engine::UI::Button* pressed) {
    if (pressed) pressed->SetInteractable(false);
    // A local copy for the callbacks below to share: they may run after the panel has been
    // reopened with other parameters, and must still pay out this press's score.
    const std::shared_ptr<GameOverPanelParams> params = _params;
    if (!params) {
        _log.Error("pressed without parameters; open the panel with GameOverPanelParams first");
        return;
    }
    _log.Debug("Reward " + std::to_string(params->Score) + (params->IsSuccess ? ", next level" : ", retry"));

    if (auto* tweens = GetRuntime().FindSystem<Engine::TweenSystem>()) {
        tweens->Kill(_countDown);
        // The tween reads its current value through this field, so it is reset along with the
        // start value.
        _shownScore = params->Score;
        // One full interval before zero, so the check in CountDownTo passes at any real time from
        // 0 on.
        _lastTickAt = -TickSeconds;  // the first step ticks
        _countDown = tweens->To(
            this, [this] { return _shownScore; }, [this](int value) { CountDownTo(value); },
            Engine::TweenDef<int>{.To = 0,
                                  .From = params->Score,
                                  .Duration = CountDownSeconds,
                                  .Ease = Engine::Ease::OutCubic,
                                  .RealTime = true});
    }

    // The events belong to the runtime and not to the panel, so the callbacks can keep this
    // reference. They capture nothing of the panel itself.
    Engine::Event<>& chosen = params->IsSuccess ? NextLevelButtonClicked.Get() : RetryButtonClicked.Get();
    MovingCoinAnimator* coins = _movingCoin.Get();
    if (!coins) {
        _log.Error("has no coin animator; give the layout its \"movingCoin\"");
        return;
    }
    AimCoinsAtCounter();
    // The first callback credits the whole score at once, not a share per coin: 300 coins plus a
    // score of 1500 become 1800. The second waits CompletionDelay in game time, so unlike the
    // countdown it stretches when time is slowed, then raises the event before running
    // OnCompleted.
    coins->Move(
        [params] {
            Models::PlayerData& data = Models::PlayerData::Instance();
            data.SetCurrencyAmount(data.CurrencyAmount() + params->Score);
        },
        [params, &chosen] {
            CobaltCoroutine::CoroutineController::DoAfterGivenTime(
                CompletionDelay,
                [params, &chosen] {
                    chosen.Raise();
                    if (params->OnCompleted) params->OnCompleted();
                },
                std::nullopt, false, /*ignoreTimeScale*/ false);
        });
}

}  // namespace Game::Scripts::Views
